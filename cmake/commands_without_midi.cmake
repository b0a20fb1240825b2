# The editor and the command line built once more over a MIDI layer with no
# ports (fuzz/no_unit_backend.cpp) in place of the system's, so that commands
# run in-process need no MIDI service: for the fuzz targets, which build it
# over their instrumented protocol library, and for the unit test that replays
# the command-line fuzzer's inputs.
function(padloom_commands_without_midi name protocol)
  find_package(CLI11 2 REQUIRED)
  pkg_check_modules(${name}_SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
  file(GLOB editor_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/editor/*.cpp
    ${PROJECT_SOURCE_DIR}/src/library/*.cpp)
  # Every MIDI source but the services' own backends.
  file(GLOB_RECURSE midi_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/midi/*.cpp)
  list(FILTER midi_sources EXCLUDE REGEX "/backends/|/(jack|alsa|rtmidi)_[^/]*\\.cpp$")
  # The printed sheet and the note maps, with the geometry and font files they use.
  pkg_check_modules(${name}_PRINT REQUIRED IMPORTED_TARGET cairo cairo-ft cairo-pdf cairo-svg
    freetype2 fontconfig)
  file(GLOB print_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/print/*.cpp)
  # The system's face without its window, dialogs and toolkit.
  set(face_sources)
  foreach(source paths process terminal local_time midi_services fontconfig_font_files)
    list(APPEND face_sources ${PROJECT_SOURCE_DIR}/src/platform/linux/${source}.cpp)
  endforeach()
  add_library(${name} STATIC ${editor_sources} ${midi_sources} ${print_sources}
    ${PROJECT_SOURCE_DIR}/src/ui/surface_geometry.cpp
    ${face_sources}
    ${PROJECT_SOURCE_DIR}/src/platform/command_tool.cpp
    ${PROJECT_SOURCE_DIR}/src/platform/settings_file.cpp
    ${PROJECT_SOURCE_DIR}/fuzz/no_unit_backend.cpp)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${protocol} padloom_version PkgConfig::${name}_SQLITE3
    Threads::Threads PRIVATE CLI11::CLI11 PkgConfig::${name}_PRINT)
endfunction()
