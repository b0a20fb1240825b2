# Installs the build into a scratch prefix and checks that it holds exactly the
# programs and what a desktop needs to find them: no test or benchmark slips in.
set(prefix "${BUILD_DIR}/install-check")
set(id io.github.padloom.Padloom)
file(REMOVE_RECURSE "${prefix}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
set(expected bin/padloom bin/padloom-virtual-unit libexec/padloom/padloom-window
    share/applications/${id}.desktop
    share/icons/hicolor/scalable/apps/${id}.svg share/metainfo/${id}.metainfo.xml
    share/man/man1/padloom.1.gz share/man/man1/padloom-virtual-unit.1.gz)
file(GLOB_RECURSE installed RELATIVE "${prefix}" "${prefix}/*")
list(SORT installed)
list(SORT expected)
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "installed:\n  ${installed}\nexpected:\n  ${expected}")
endif()

file(STRINGS "${prefix}/share/applications/${id}.desktop" entry)
foreach(line "Name=Padloom" "Exec=padloom" "Icon=${id}" "Type=Application")
  list(FIND entry "${line}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "desktop entry lacks ${line}")
  endif()
endforeach()
string(REGEX MATCH "Categories=[^;]*(;[^;]*)*" categories "${entry}")
if(NOT categories MATCHES "Audio" OR NOT categories MATCHES "Midi")
  message(FATAL_ERROR "desktop entry is not in Audio/MIDI: ${categories}")
endif()

# The metadata names the desktop entry and the version the programs print.
file(READ "${prefix}/share/metainfo/${id}.metainfo.xml" metainfo)
if(NOT metainfo MATCHES "<launchable type=\"desktop-id\">${id}.desktop</launchable>" OR
   NOT metainfo MATCHES "<release version=\"${VERSION}\"")
  message(FATAL_ERROR "metainfo does not name ${id}.desktop and version ${VERSION}")
endif()
foreach(page padloom padloom-virtual-unit)
  execute_process(COMMAND gzip -dc "${prefix}/share/man/man1/${page}.1.gz" OUTPUT_VARIABLE text
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0 OR NOT text MATCHES "^\\.TH [^\n]*\"Padloom ${VERSION}\"")
    message(FATAL_ERROR "manual page ${page}.1.gz is not readable or not of version ${VERSION}")
  endif()
endforeach()
file(REMOVE_RECURSE "${prefix}")
message(STATUS "installed layout is complete")

# The installed command starts the installed window: without a display the
# window itself answers (it cannot open), not a missing program.
unset(ENV{DISPLAY})
unset(ENV{WAYLAND_DISPLAY})
execute_process(COMMAND "${prefix}/bin/padloom" RESULT_VARIABLE status
                OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 20)
if(err MATCHES "could not start" OR status EQUAL 0)
  message(FATAL_ERROR "the installed padloom did not reach its window (${status}): ${err}")
endif()
