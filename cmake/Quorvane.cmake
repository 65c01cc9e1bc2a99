# Shared build helpers.

set(QUORVANE_SUBSYSTEMS foundation script ui engine console equipment remote cuesheet
    sequencing levels)

# GCC 12 reports false overlaps in inlined std::string copies at -O3 (-Wrestrict);
# they stay visible as warnings but do not fail the build.
set(QUORVANE_WARNINGS -Wall -Wextra -Werror)
# At -O3 (Release) it also reports impossible sizes and offsets in inlined
# std::string and std::vector copies (-Wstringop-overflow, -Warray-bounds;
# GCC bugs 56456 and 88443) all over the tests: there they stay warnings. The
# compile check builds at -O2, where each such report is silenced at its
# line, so a new one still stops it.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND QUORVANE_WARNINGS -Wno-error=restrict
       $<$<CONFIG:Release>:-Wno-error=stringop-overflow> $<$<CONFIG:Release>:-Wno-error=array-bounds>)
  # The ThreadSanitizer build optimises too (-O1) and meets the same reports.
  if(QUORVANE_SANITIZE MATCHES "thread")
    list(APPEND QUORVANE_WARNINGS -Wno-error=stringop-overflow -Wno-error=array-bounds)
  endif()
endif()

# The project's libraries as shared libraries (the test build): the ~300 test
# programs then load one copy of each instead of each carrying its own, which
# keeps their links short and the build tree small. The libraries get no
# export macro, so their compile commands are those of the static build and
# share its compiler cache entries.
option(QUORVANE_SHARED_LIBS "Build the project's libraries as shared libraries" OFF)
if(QUORVANE_SHARED_LIBS AND NOT QUORVANE_FUZZ)
  set(QUORVANE_LIBRARY_TYPE SHARED)
else()
  set(QUORVANE_LIBRARY_TYPE STATIC)
endif()

# Unity builds (the test build): the sources of a library, and the tests of
# a folder, are compiled several at a time as one unit, so that the headers
# they share and the code made from them are compiled once for all. A helper
# in a source's anonymous namespace must then not share its name with one in
# another source of the same library. Builds without it (the compile check)
# show a source that leans on what another one included.
option(QUORVANE_UNITY "Compile several sources of a library or test folder as one unit" OFF)
# The test programs alone as unity builds (the compile check's clang pass,
# which reads each library source on its own but the tests a folder at a
# time, as the test build compiles them).
if(QUORVANE_UNITY)
  set(QUORVANE_TEST_UNITY ON)
endif()
option(QUORVANE_TEST_UNITY "Compile several sources of a test folder as one unit" OFF)

# quorvane_add_library(<target> <source>...): a project library of the type
# chosen above.
function(quorvane_add_library target)
  add_library(${target} ${QUORVANE_LIBRARY_TYPE} ${ARGN})
  set_target_properties(${target} PROPERTIES DEFINE_SYMBOL "")
  if(QUORVANE_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
  endif()
endfunction()

# mold links several times faster than the system's default linker: used
# wherever it is installed (scripts/install-deps.sh installs it).
option(QUORVANE_USE_MOLD "Link with mold where it is installed" ON)
if(QUORVANE_USE_MOLD)
  find_program(QUORVANE_MOLD mold)
  if(QUORVANE_MOLD)
    add_link_options(-fuse-ld=mold)
  endif()
endif()

# quorvane_library(<name> [DEPENDS <lib>...] [SYSTEM_LIBS <lib>...])
# Builds the library quorvane_<name> from every .cpp below the calling
# folder (sub-folders that are backends of their own are excluded with EXCLUDE).
function(quorvane_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;SYSTEM_LIBS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${ex}/")
  endforeach()
  set(target quorvane_${name})
  if(sources)
    quorvane_add_library(${target} ${sources})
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
