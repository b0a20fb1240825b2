# Makes the Debian package from the build, as a packager would with `cpack -G DEB`,
# and checks its name, version, contents and the dependencies shlibdeps found.
# -DBUILD_DIR=... -DVERSION=x.y.z
set(out "${BUILD_DIR}/package-check")
file(REMOVE_RECURSE "${out}")
execute_process(COMMAND cpack -G DEB -B "${out}" --config "${BUILD_DIR}/CPackConfig.cmake"
                WORKING_DIRECTORY "${BUILD_DIR}" RESULT_VARIABLE result OUTPUT_VARIABLE log
                ERROR_VARIABLE log)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cpack -G DEB failed:\n${log}")
endif()
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE arch
                OUTPUT_STRIP_TRAILING_WHITESPACE)
set(deb "${out}/padloom_${VERSION}_${arch}.deb")
if(NOT EXISTS "${deb}")
  file(GLOB made "${out}/*.deb")
  message(FATAL_ERROR "no ${deb}; made: ${made}")
endif()

execute_process(COMMAND dpkg-deb -f "${deb}" Version Depends OUTPUT_VARIABLE fields)
if(NOT fields MATCHES "Version: ${VERSION}\n")
  message(FATAL_ERROR "the package's version is not ${VERSION}:\n${fields}")
endif()
# Libraries the programs link directly, found by dpkg-shlibdeps; the OpenGL
# drivers, which nothing links, are named by hand.
foreach(package libc6 libstdc\\+\\+6 libglfw3 libgtk-3-0 librtmidi libfreetype6 libfontconfig1 libcairo2
        libgl1-mesa-dri)
  if(NOT fields MATCHES "Depends: (.*[ ,])?${package}")
    message(FATAL_ERROR "Depends lacks ${package}:\n${fields}")
  endif()
endforeach()

set(id io.github.padloom.Padloom)
execute_process(COMMAND dpkg-deb --fsys-tarfile "${deb}" COMMAND tar -t OUTPUT_VARIABLE listing)
string(REGEX REPLACE "\n$" "" listing "${listing}")
string(REPLACE "\n" ";" listing "${listing}")
list(FILTER listing EXCLUDE REGEX "/$") # directories
list(SORT listing)
set(expected ./usr/bin/padloom ./usr/bin/padloom-virtual-unit ./usr/libexec/padloom/padloom-window
    ./usr/share/applications/${id}.desktop ./usr/share/icons/hicolor/scalable/apps/${id}.svg
    ./usr/share/metainfo/${id}.metainfo.xml ./usr/share/man/man1/padloom.1.gz
    ./usr/share/man/man1/padloom-virtual-unit.1.gz)
list(SORT expected)
if(NOT listing STREQUAL expected)
  message(FATAL_ERROR "the package holds:\n  ${listing}\nexpected:\n  ${expected}")
endif()
file(REMOVE_RECURSE "${out}")
message(STATUS "${deb} holds the programs and their desktop files; ${fields}")
