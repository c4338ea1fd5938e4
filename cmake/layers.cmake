# One static library per folder of src/, declared bottom-up in one line each:
#   tessak_layer(<folder> DEPENDS <folders below it> LIBRARIES <outside libraries>
#                COMMON_LIBRARIES <outside libraries every folder above may use too>)
# A folder's library is compiled seeing only its own headers and those of the folders it
# names, each through an include root of its own (build/layers/<folder>/<folder> links to
# src/<folder>). Dependencies are PRIVATE and must already be declared, so an include that
# runs back up the line, or across to a folder not named, fails to build, and no cycle can
# be written down. Outside libraries are PRIVATE to the folder that declares them (their include
# paths and definitions reach no other folder; scripts/check-layers refuses their headers
# elsewhere), except the few named COMMON_LIBRARIES that the whole line speaks (JSON, formatting,
# threads). A folder with no sources yet is declared all the same.
function(tessak_layer name)
  cmake_parse_arguments(LAYER "" "" "DEPENDS;LIBRARIES;COMMON_LIBRARIES" ${ARGN})
  set(target tessak_${name})
  set(include_root ${CMAKE_BINARY_DIR}/layers/${name})
  file(MAKE_DIRECTORY ${include_root})
  if(NOT IS_SYMLINK ${include_root}/${name})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${name} ${include_root}/${name} SYMBOLIC)
  endif()
  foreach(dep IN LISTS LAYER_DEPENDS)
    if(NOT TARGET tessak_${dep})
      message(FATAL_ERROR "layer ${name} depends on ${dep}, which is not declared below it")
    endif()
  endforeach()
  list(TRANSFORM LAYER_DEPENDS PREPEND tessak_ OUTPUT_VARIABLE dep_targets)

  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${name}/*.cpp)
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${include_root})
    target_link_libraries(${target} PRIVATE ${dep_targets})
    target_link_libraries(${target} PRIVATE ${LAYER_LIBRARIES} PUBLIC ${LAYER_COMMON_LIBRARIES})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${include_root})
    target_link_libraries(${target} INTERFACE ${LAYER_COMMON_LIBRARIES})
  endif()
  set_property(GLOBAL APPEND PROPERTY TESSAK_LAYERS ${target})
endfunction()
