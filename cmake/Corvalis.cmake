# Helpers shared by every CMakeLists.txt of the project.

# Adds every folder below DIR that holds a CMakeLists.txt, so each area plugs itself in
# without editing a central list. Rule: no CMakeLists.txt below DIR adds subfolders itself.
function(corvalis_add_tree dir)
    file(GLOB_RECURSE lists "${CMAKE_SOURCE_DIR}/${dir}/*/CMakeLists.txt")
    list(SORT lists)
    foreach(list_file IN LISTS lists)
        get_filename_component(folder "${list_file}" DIRECTORY)
        add_subdirectory("${folder}")
    endforeach()
endfunction()

# corvalis_library(NAME SOURCES ... [LIBS ...]): a static library of ours, includes rooted at src/.
function(corvalis_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}/src")
    target_link_libraries(${name} PUBLIC ${ARG_LIBS} PRIVATE corvalis::warnings)
endfunction()

# corvalis_add_test(NAME SOURCES ... [LIBS ...]): a GoogleTest executable run by CTest.
function(corvalis_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} corvalis_test_main corvalis::warnings)
    target_compile_definitions(${name} PRIVATE CORVALIS_ASSET_DIR="${CORVALIS_ASSET_DIR}"
        CORVALIS_SOURCE_DIR="${CMAKE_SOURCE_DIR}" CORVALIS_BIN_DIR="${CORVALIS_BIN_DIR}")
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
        WORKING_DIRECTORY "${CMAKE_BINARY_DIR}")
endfunction()

# corvalis_add_benchmark(NAME SOURCES ... [LIBS ...]): a Google Benchmark executable.
function(corvalis_add_benchmark name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark_main corvalis::warnings)
    target_compile_definitions(${name} PRIVATE CORVALIS_ASSET_DIR="${CORVALIS_ASSET_DIR}")
endfunction()
