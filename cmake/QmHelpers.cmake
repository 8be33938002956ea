# Shared helpers for the project's targets.

# Sanitizer builds run every test program with the leak suppressions for system
# libraries, and with Mesa's software GL driver and GLX library kept loaded:
# the display's close unloads them otherwise, which leaves their own
# allocations unattributable and reported as leaks of the test.  OGRE 1.12's
# image codec hands the engine buffers from malloc that the engine's Image
# frees with delete[]: a mismatch inside the system's libraries that no
# suppression can single out, so that one check is off.  Set on the test
# programs only, never on the display server or ctest.
set(QM_SANITIZER_TEST_ENV)
# The ThreadSanitizer build ("thread") has its own runtime and none of this.
if(QM_SANITIZE AND NOT QM_SANITIZE STREQUAL "thread")
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
                    OUTPUT_VARIABLE qm_asan_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(qm_preload ${qm_asan_runtime})
    foreach(library /usr/lib/x86_64-linux-gnu/dri/swrast_dri.so /usr/lib/x86_64-linux-gnu/libGLX_mesa.so.0)
        if(EXISTS ${library})
            list(APPEND qm_preload ${library})
        endif()
    endforeach()
    string(JOIN " " qm_preload ${qm_preload})
    set(QM_SANITIZER_TEST_ENV "LD_PRELOAD=${qm_preload}"
        "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/../scripts/lsan-suppressions.txt"
        "ASAN_OPTIONS=alloc_dealloc_mismatch=0")
endif()

# qm_add_tests(<name> [DISPLAY] SOURCES <files…> LIBS <libs…>)
# DISPLAY: the tests open windows on the one virtual display; they take turns,
# since a window of another test taking the focus would release held keys.
# One test executable per subsystem folder, linking the folder's own library,
# so the tests exercise the real code.  Every test is listed by ctest.
function(qm_add_tests name)
    if(NOT QM_BUILD_TESTS)
        return()
    endif()
    cmake_parse_arguments(ARG "DISPLAY" "" "SOURCES;LIBS;ENV" ${ARGN})
    if(NOT ARG_SOURCES)
        return()
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
    # gtest_discover_tests splits a list-valued ENVIRONMENT property, so the
    # variables reach the tests through env(1) as the launcher instead.
    set(launcher env ALSOFT_DRIVERS=null QT_QPA_PLATFORM=offscreen QM_NONINTERACTIVE=1 ${QM_SANITIZER_TEST_ENV}
                 ${ARG_ENV})
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${launcher}")
    set(properties)
    if(ARG_DISPLAY)
        set(properties PROPERTIES RESOURCE_LOCK display)
    endif()
    gtest_discover_tests(${name}
        WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/tests
        DISCOVERY_MODE PRE_TEST
        ${properties})
endfunction()

# qm_add_subsystem(<name> [DISPLAY] LIBS <libs…> [TEST_LIBS <libs…>])
# A subsystem folder: every .cpp of the folder makes the static library <name>,
# every .cpp of tests/ its test program <name>_tests.  Nothing is made while the
# folder has no sources yet.
function(qm_add_subsystem name)
    cmake_parse_arguments(ARG "DISPLAY" "" "LIBS;TEST_LIBS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(NOT sources)
        return()
    endif()
    # A sibling subsystem that has no sources yet makes no target: skip it.
    set(libs)
    foreach(lib ${ARG_LIBS})
        if(TARGET ${lib})
            list(APPEND libs ${lib})
        endif()
    endforeach()
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${libs})
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
    set(display)
    if(ARG_DISPLAY)
        set(display DISPLAY)
    endif()
    qm_add_tests(${name}_tests ${display} SOURCES ${tests} LIBS ${name} ${ARG_TEST_LIBS})
endfunction()
