# One static library per folder of src/, declared bottom-up in one line each:
#   tessak_layer(<folder> DEPENDS <folders below it> LIBRARIES <outside libraries>
#                COMMON_LIBRARIES <outside libraries every folder above may use too>
#                SURFACE <its headers other folders may include> INTERNALS_OF <folders>)
# A folder's library is compiled seeing only its own headers and those of the folders it
# names, each through an include root of its own (build/layers/<folder>/<folder> links to
# src/<folder>). Dependencies are PRIVATE and must already be declared, so an include that
# runs back up the line, or across to a folder not named, fails to build, and no cycle can
# be written down. Outside libraries are PRIVATE to the folder that declares them (their flags
# and definitions reach no other folder; their headers, on the system include path, reach every
# folder, so scripts/check-layers is what refuses them elsewhere), except the few named
# COMMON_LIBRARIES that the whole line speaks (JSON, formatting, threads). A folder with no
# sources yet is declared all the same.
# A folder that names its SURFACE (paths below the folder) offers other folders those headers
# only: scripts/check-layers refuses an include of any other of its headers from another folder
# of src/ (the tests and benchmarks may look into any). A folder that names no surface is not
# walled that way yet. INTERNALS_OF lists the walled folders whose other headers this folder
# still includes: a debt written where it shows, to be paid by moving to their surfaces.
function(tessak_layer name)
  cmake_parse_arguments(LAYER "" "" "DEPENDS;LIBRARIES;COMMON_LIBRARIES;SURFACE;INTERNALS_OF" ${ARGN})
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
  foreach(header IN LISTS LAYER_SURFACE)
    if(NOT EXISTS ${CMAKE_SOURCE_DIR}/src/${name}/${header})
      message(FATAL_ERROR "layer ${name} names ${header} in its surface, which is not in src/${name}/")
    endif()
  endforeach()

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
