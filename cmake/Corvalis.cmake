# Helpers shared by every CMakeLists.txt of the project.

# Adds every folder below DIR that holds a CMakeLists.txt, so each area plugs itself in
# without editing a central list. Rule: no CMakeLists.txt below DIR adds subfolders itself.
function(corvalis_add_tree dir)
    file(GLOB_RECURSE lists "${CMAKE_SOURCE_DIR}/${dir}/*/CMakeLists.txt")
    list(SORT lists)
    foreach(list_file IN LISTS lists)
        get_filename_component(folder "${list_file}" DIRECTORY)
        if(NOT CORVALIS_BUILD_SERVER AND folder MATCHES "/server$")
            continue() # the server's tests and benchmarks need the server
        endif()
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

# Our libraries that LIBS reach, directly or through their own links.
function(corvalis_reachable_libraries out)
    get_property(ours GLOBAL PROPERTY CORVALIS_GAME_LIBRARIES)
    set(found)
    set(queue ${ARGN})
    while(queue)
        list(POP_FRONT queue lib)
        if(NOT TARGET ${lib} OR lib IN_LIST found)
            continue()
        endif()
        if(lib IN_LIST ours)
            list(APPEND found ${lib})
        endif()
        get_target_property(deps ${lib} INTERFACE_LINK_LIBRARIES)
        if(deps)
            list(APPEND queue ${deps})
        endif()
    endwhile()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# corvalis_game_library(NAME SOURCES ... [LIBS ...]): a library of game code. It sees every
# engine library (src/platform/*), linked once all of them are defined.
function(corvalis_game_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    if(NOT ARG_SOURCES)
        return() # a game folder with no code yet
    endif()
    corvalis_library(${name} SOURCES ${ARG_SOURCES} LIBS ${ARG_LIBS})
    cmake_language(EVAL CODE
        "cmake_language(DEFER DIRECTORY \"${CMAKE_SOURCE_DIR}\" CALL corvalis_link_engine ${name})")
endfunction()

function(corvalis_link_engine name)
    get_property(ours GLOBAL PROPERTY CORVALIS_GAME_LIBRARIES)
    foreach(lib IN LISTS ours)
        # Game libraries see the engine and each other (static libraries may form cycles).
        if(lib MATCHES "^corvalis_platform_" OR (lib MATCHES "^corvalis_game_" AND NOT lib STREQUAL name))
            target_link_libraries(${name} PUBLIC ${lib})
        endif()
    endforeach()
endfunction()

# Links LIBS into TARGET, and each game library they reach whole, once: components register
# from static initialisers, which a plain static link would drop when nothing names them.
# Deferred to the end of configuration, when every library and its links are known.
function(corvalis_link_whole target)
    # Deferred arguments expand when the call runs, so bake the values in now.
    cmake_language(EVAL CODE
        "cmake_language(DEFER DIRECTORY \"${CMAKE_SOURCE_DIR}\" CALL corvalis_link_whole_now ${target} ${ARGN})")
endfunction()

function(corvalis_link_whole_now target)
    # Game folders with no code yet make no library; everything else must exist.
    set(libs)
    foreach(lib IN LISTS ARGN)
        if(TARGET ${lib} OR NOT lib MATCHES "^corvalis_game_")
            list(APPEND libs ${lib})
        endif()
    endforeach()
    target_link_libraries(${target} PRIVATE ${libs})
    corvalis_reachable_libraries(reached ${libs})
    set(archives)
    foreach(lib IN LISTS reached)
        list(APPEND archives "$<TARGET_FILE:${lib}>")
    endforeach()
    if(archives)
        target_link_options(${target} PRIVATE "LINKER:--whole-archive" ${archives} "LINKER:--no-whole-archive")
    endif()
endfunction()

# corvalis_add_test(NAME SOURCES ... [LIBS ...]): a GoogleTest executable run by CTest.
function(corvalis_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    if(NOT ARG_SOURCES)
        return() # a test folder with no tests yet
    endif()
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
