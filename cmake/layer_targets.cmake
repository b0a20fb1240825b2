# Each layer's headers, reachable only from its own layer and the ones above it.
#
# For every layer of cmake/layers.cmake the build tree holds a folder
# <build>/layers/<layer>/<layer>/ with one forwarding header per header of
# src/<layer>/ (the same relative path, a single #include of the real file).
# A target of a layer gets the folders of its layer and of those below it, so
# `#include "editor/actions.h"` keeps its spelling, and the same include from
# src/midi finds no such file and stops the build. Forwarding headers in place of
# links: they work in a build tree that cannot hold symbolic links.
include(${CMAKE_CURRENT_LIST_DIR}/layers.cmake)

set(PADLOOM_LAYER_ROOT ${CMAKE_BINARY_DIR}/layers)

function(padloom_write_layer_headers)
  set(kept_layers)
  foreach(layer IN LISTS PADLOOM_LAYERS)
    set(source ${CMAKE_SOURCE_DIR}/src/${layer})
    set(folder ${PADLOOM_LAYER_ROOT}/${layer})
    # A header added, moved or removed is seen at the next build.
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${source} ${source}/*.h ${source}/*.hpp)
    set(wanted)
    foreach(header IN LISTS headers)
      set(forward ${folder}/${layer}/${header})
      list(APPEND wanted ${forward})
      # Written only when it changes, so that a new configure rebuilds nothing.
      file(CONFIGURE OUTPUT ${forward} CONTENT
        "// Made by the build: src/${layer}/${header} for the layers that may include it.\n#pragma once\n#include \"${source}/${header}\"\n"
        @ONLY)
    endforeach()
    # A forwarder of a header that is gone would still be found: it goes too.
    file(GLOB_RECURSE present ${folder}/*)
    foreach(file IN LISTS present)
      if(NOT file IN_LIST wanted)
        file(REMOVE ${file})
      endif()
    endforeach()
    list(APPEND kept_layers ${folder})
  endforeach()
  file(GLOB folders LIST_DIRECTORIES true ${PADLOOM_LAYER_ROOT}/*)
  foreach(folder IN LISTS folders)
    if(IS_DIRECTORY ${folder} AND NOT folder IN_LIST kept_layers)
      file(REMOVE_RECURSE ${folder})
    endif()
  endforeach()
endfunction()
padloom_write_layer_headers()

# The include folders of LAYER and of the layers below it, in VARIABLE.
function(padloom_layer_folders variable layer)
  list(FIND PADLOOM_LAYERS ${layer} rank)
  if(rank EQUAL -1)
    message(FATAL_ERROR "'${layer}' is not a layer of cmake/layers.cmake (${PADLOOM_LAYERS})")
  endif()
  set(folders)
  foreach(index RANGE ${rank})
    list(GET PADLOOM_LAYERS ${index} below)
    list(APPEND folders ${PADLOOM_LAYER_ROOT}/${below})
  endforeach()
  set(${variable} ${folders} PARENT_SCOPE)
endfunction()

# padloom_layer(TARGET LAYER): TARGET is code of src/LAYER. It sees that layer's
# headers and those below it, and passes them on to what links it.
function(padloom_layer target layer)
  padloom_layer_folders(folders ${layer})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_include_directories(${target} PRIVATE ${folders})
  elseif(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${folders})
  else()
    target_include_directories(${target} PUBLIC ${folders})
  endif()
  set_property(TARGET ${target} PROPERTY PADLOOM_LAYER ${layer})
  set_property(GLOBAL APPEND PROPERTY PADLOOM_LAYER_TARGETS ${target})
endfunction()

# Once every target is known: a layer's target links nothing of a layer above
# it, since that would hand it the layer's headers. And each one's include path
# as the compiler gets it, for tests/layer_include_paths.cmake to look into.
function(padloom_check_layer_links)
  get_property(targets GLOBAL PROPERTY PADLOOM_LAYER_TARGETS)
  set(paths "set(targets \"${targets}\")\n")
  foreach(target IN LISTS targets)
    get_target_property(layer ${target} PADLOOM_LAYER)
    # A target of headers alone has only the path it hands on.
    get_target_property(type ${target} TYPE)
    set(property INCLUDE_DIRECTORIES)
    if(type STREQUAL "INTERFACE_LIBRARY")
      set(property INTERFACE_INCLUDE_DIRECTORIES)
    endif()
    string(APPEND paths "set(${target}_layer ${layer})\n"
      "set(${target}_folders \"$<TARGET_PROPERTY:${target},${property}>\")\n")
    list(FIND PADLOOM_LAYERS ${layer} rank)
    set(links)
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(more ${target} ${property})
      if(more)
        list(APPEND links ${more})
      endif()
    endforeach()
    foreach(link IN LISTS links)
      if(TARGET ${link})
        get_target_property(other ${link} PADLOOM_LAYER)
        if(other)
          list(FIND PADLOOM_LAYERS ${other} other_rank)
          if(other_rank GREATER rank)
            message(FATAL_ERROR "${target} (layer ${layer}) links ${link} of the layer above, ${other}")
          endif()
        endif()
      endif()
    endforeach()
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/layer_paths.cmake CONTENT "${paths}")
endfunction()
cmake_language(DEFER CALL padloom_check_layer_links)
