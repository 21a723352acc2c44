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

# corvalis_library(NAME [STANDALONE] SOURCES ... [LIBS ...]): a static library of ours,
# includes rooted at src/. Unless STANDALONE, it is linked whole into the game executable,
# so the component types it registers from static initialisers are all there.
function(corvalis_library name)
    cmake_parse_arguments(ARG "STANDALONE" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}/src")
    target_link_libraries(${name} PUBLIC ${ARG_LIBS} PRIVATE corvalis::warnings)
    if(NOT ARG_STANDALONE)
        set_property(GLOBAL APPEND PROPERTY CORVALIS_GAME_LIBRARIES ${name})
    endif()
endfunction()

# Links LIBS whole (static registrations kept) into TARGET.
function(corvalis_link_whole target)
    foreach(lib IN LISTS ARGN)
        if(TARGET ${lib})
            target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
        else()
            target_link_libraries(${target} PRIVATE ${lib})
        endif()
    endforeach()
endfunction()

# corvalis_add_test(NAME SOURCES ... [LIBS ...]): a GoogleTest executable run by CTest.
function(corvalis_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
    corvalis_link_whole(${name} ${ARG_LIBS})
    target_link_libraries(${name} PRIVATE corvalis_test_main corvalis::warnings)
    target_compile_definitions(${name} PRIVATE CORVALIS_ASSET_DIR="${CORVALIS_ASSET_DIR}"
        CORVALIS_SOURCE_DIR="${CMAKE_SOURCE_DIR}" CORVALIS_BIN_DIR="${CORVALIS_BIN_DIR}")
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
        WORKING_DIRECTORY "${CMAKE_BINARY_DIR}")
endfunction()

# corvalis_add_benchmark(NAME SOURCES ... [LIBS ...]): a Google Benchmark executable.
function(corvalis_add_benchmark name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    corvalis_link_whole(${name} ${ARG_LIBS})
    target_link_libraries(${name} PRIVATE benchmark::benchmark_main corvalis::warnings)
    target_compile_definitions(${name} PRIVATE CORVALIS_ASSET_DIR="${CORVALIS_ASSET_DIR}")
endfunction()
