# Shared build helpers.

set(QUORVANE_SUBSYSTEMS foundation script ui engine console equipment remote cuesheet
    sequencing levels)

# GCC 12 reports false overlaps in inlined std::string copies at -O3 (-Wrestrict);
# they stay visible as warnings but do not fail the build.
set(QUORVANE_WARNINGS -Wall -Wextra -Werror)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND QUORVANE_WARNINGS -Wno-error=restrict)
endif()

# quorvane_library(<name> [DEPENDS <lib>...] [SYSTEM_LIBS <lib>...])
# Builds the static library quorvane_<name> from every .cpp below the calling
# folder (sub-folders that are backends of their own are excluded with EXCLUDE).
function(quorvane_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;SYSTEM_LIBS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${ex}/")
  endforeach()
  set(target quorvane_${name})
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_compile_options(${target} PRIVATE ${QUORVANE_WARNINGS})
    set(scope PUBLIC)
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    set(scope INTERFACE)
  endif()
  foreach(dep IN LISTS ARG_DEPENDS)
    target_link_libraries(${target} ${scope} quorvane_${dep})
  endforeach()
  if(ARG_SYSTEM_LIBS)
    target_link_libraries(${target} ${scope} ${ARG_SYSTEM_LIBS})
  endif()
endfunction()
