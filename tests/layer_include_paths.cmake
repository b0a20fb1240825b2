# The build keeps the layers too: no folder on a layer target's include path, as
# the compiler gets it with everything the target links, holds a layer above the
# target's own, and each layer at or below it is found. A target that linked a
# higher layer or added src/ itself would fail here. The paths are written at
# configure time by cmake/layer_targets.cmake.
# Usage: cmake -DPATHS=<build>/layer_paths.cmake -DSOURCE_DIR=<checkout> -P tests/layer_include_paths.cmake
cmake_minimum_required(VERSION 3.22)
if(NOT PATHS OR NOT SOURCE_DIR)
  message(FATAL_ERROR "usage: cmake -DPATHS=<file> -DSOURCE_DIR=<checkout> -P layer_include_paths.cmake")
endif()
include(${SOURCE_DIR}/cmake/layers.cmake)
include(${PATHS})
string(REPLACE ";" ", " layers_text "${PADLOOM_LAYERS}")

set(faults)
foreach(target IN LISTS targets)
  list(FIND PADLOOM_LAYERS ${${target}_layer} rank)
  set(index 0)
  foreach(layer IN LISTS PADLOOM_LAYERS)
    set(found "")
    foreach(folder IN LISTS ${target}_folders)
      if(IS_DIRECTORY ${folder}/${layer})
        set(found ${folder})
        break()
      endif()
    endforeach()
    if(index GREATER rank AND found)
      list(APPEND faults "${target} (layer ${${target}_layer}) reaches ${layer}/ through ${found}")
    elseif(index LESS_EQUAL rank AND NOT found)
      list(APPEND faults "${target} (layer ${${target}_layer}) does not find ${layer}/")
    endif()
    math(EXPR index "${index} + 1")
  endforeach()
endforeach()

if(faults)
  string(REPLACE ";" "\n" text "${faults}")
  message(NOTICE "${text}")
  message(FATAL_ERROR "layer targets whose include paths break the layers (lowest first: ${layers_text})")
endif()
list(LENGTH targets count)
message(STATUS "the include paths of ${count} layer targets reach no layer above their own")
