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
# The same for a test script that starts test programs itself: the preload
# comes as QM_SANITIZER_PRELOAD, which the script puts on those programs only,
# since the shell running them is not built with the sanitizers.
set(QM_SANITIZER_SCRIPT_ENV)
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
    set(QM_SANITIZER_SCRIPT_ENV "QM_SANITIZER_PRELOAD=${qm_preload}"
        "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/../scripts/lsan-suppressions.txt"
        "ASAN_OPTIONS=alloc_dealloc_mismatch=0")
endif()

# A window test runs through this launcher: on the display ctest gave it from
# the resource "display" (scripts/test.sh), or else in turn with the other
# window tests on $DISPLAY.  Commands added by hand prefix it the same way and
# set RESOURCE_GROUPS to display:1.
set(QM_DISPLAY_LAUNCHER ${CMAKE_CURRENT_LIST_DIR}/../scripts/run-on-display.sh
    ${CMAKE_BINARY_DIR}/window-tests.lock)
set(QM_SUITE_LISTER ${CMAKE_CURRENT_LIST_DIR}/QmListSuites.cmake)

# qm_check_headers(<owner> <globs…>): every header the globs match is compiled
# alone, in a source of its own that includes only it, with the include folders
# and definitions of <owner> (a library or a test program).  A header that
# leans on an include of whoever included it before fails here, whatever the
# unity batches happen to put in front of it.  Without code generation a
# header costs little more than its parse.
function(qm_check_headers owner)
    if(NOT QM_HEADER_CHECK OR NOT TARGET ${owner})
        return()
    endif()
    file(GLOB headers CONFIGURE_DEPENDS ${ARGN})
    if(NOT headers)
        return()
    endif()
    set(sources)
    foreach(header ${headers})
        file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${header})
        string(MAKE_C_IDENTIFIER ${relative} id)
        set(source ${CMAKE_BINARY_DIR}/headercheck/${id}.cpp)
        file(CONFIGURE OUTPUT ${source} CONTENT "#include \"${header}\"\n")
        list(APPEND sources ${source})
    endforeach()
    set(check ${owner}_headercheck)
    if(TARGET ${check})
        target_sources(${check} PRIVATE ${sources})
        return()
    endif()
    add_library(${check} OBJECT ${sources})
    # The owner's libraries bring the third-party folders as system folders;
    # g++ ignores the same folder when it comes again with -I below.
    target_link_libraries(${check} PRIVATE $<TARGET_PROPERTY:${owner},LINK_LIBRARIES>)
    target_include_directories(${check} PRIVATE $<TARGET_PROPERTY:${owner},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${check} PRIVATE $<TARGET_PROPERTY:${owner},COMPILE_DEFINITIONS>)
    target_compile_options(${check} PRIVATE -O0 -g0 $<$<CXX_COMPILER_ID:GNU>:-Wsubobject-linkage>)
    set_target_properties(${check} PROPERTIES UNITY_BUILD OFF AUTOMOC OFF)
    add_dependencies(qm_headercheck ${check})
endfunction()

# qm_unity_exclude(<files…>): sources that define a file-local name (in an
# anonymous namespace) that another source of the same target defines too are
# compiled on their own instead of in a unity batch (QM_UNITY).  Paths are
# relative to the calling folder.
function(qm_unity_exclude)
    set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# qm_add_tests(<name> [DISPLAY] SOURCES <files…> LIBS <libs…>)
# DISPLAY: the tests open windows; each holds a virtual display of its own
# while it runs (QM_DISPLAY_LAUNCHER, below).
# One test executable per subsystem folder, linking the folder's own library,
# so the tests exercise the real code.  Every suite is a ctest test.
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
    if(QM_TEST_LINE_INFO)
        target_compile_options(${name} PRIVATE -g1)
    endif()
    # The variables reach the tests through env(1) as the launcher.
    set(launcher env ALSOFT_DRIVERS=null QT_QPA_PLATFORM=offscreen QM_NONINTERACTIVE=1 ${QM_SANITIZER_TEST_ENV}
                 ${ARG_ENV})
    set(properties)
    if(ARG_DISPLAY)
        set(launcher ${QM_DISPLAY_LAUNCHER} ${launcher})
        set(properties RESOURCE_GROUPS display:1)
    endif()
    # One ctest test per GoogleTest suite, listed when ctest starts
    # (cmake/QmListSuites.cmake).
    set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites_include.cmake)
    file(GENERATE OUTPUT ${include_file} CONTENT
"set(QM_SUITE_PROGRAM [==[$<TARGET_FILE:${name}>]==])
set(QM_SUITE_LAUNCHER [==[${launcher}]==])
set(QM_SUITE_WORKDIR [==[${CMAKE_CURRENT_SOURCE_DIR}/tests]==])
set(QM_SUITE_PROPERTIES [==[${properties}]==])
set(QM_SUITE_LIST [==[${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake]==])
include([==[${QM_SUITE_LISTER}]==])
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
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
    qm_check_headers(${name} ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    qm_check_headers(${name}_tests ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.h)
endfunction()

# qm_add_subsystem_folder(<library> <tests> [DISPLAY] [TEST_LIBS <libs…>])
# A further folder of a library that spans several folders (the unit world is
# one library over units/, ai/ and the kinds' folders, because its classes call
# each other both ways): every .cpp of the folder joins <library>, its headers
# are reachable by every user of the library, and tests/ makes the folder's own
# test program <tests>.  Call it after the library's first folder made it;
# nothing is added while the folder has no sources yet.
function(qm_add_subsystem_folder library tests)
    cmake_parse_arguments(ARG "DISPLAY" "" "TEST_LIBS" ${ARGN})
    if(NOT TARGET ${library})
        return()
    endif()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(NOT sources)
        return()
    endif()
    target_sources(${library} PRIVATE ${sources})
    target_include_directories(${library} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
    set(display)
    if(ARG_DISPLAY)
        set(display DISPLAY)
    endif()
    qm_add_tests(${tests} ${display} SOURCES ${test_sources} LIBS ${library} ${ARG_TEST_LIBS})
    qm_check_headers(${library} ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    qm_check_headers(${tests} ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.h)
endfunction()

# qm_strict_float(<targets…>): libraries whose arithmetic the lock-step logic
# runs.  Every machine of a network battle must round alike, so no build may
# fuse a multiply and an add where another would not, nor take fast-math's
# liberties; warning and sanitizer options are untouched.  Targets not made
# in this build are skipped.
function(qm_strict_float)
    foreach(target ${ARGN})
        if(TARGET ${target})
            target_compile_options(${target} PRIVATE -fno-fast-math -ffp-contract=off)
        endif()
    endforeach()
endfunction()
