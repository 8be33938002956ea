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

# The header checks' compiler launcher: it writes the empty object that a
# compile with -fsyntax-only leaves out.
set(QM_SYNTAX_ONLY_LAUNCHER ${CMAKE_CURRENT_LIST_DIR}/SyntaxOnly.sh)
# With QM_HEADER_CHECK_COMPILER the checks that read the precompiled engine
# prerequisites, and that header itself, go to that compiler instead
# (HeaderCheckCompiler.sh).
set(QM_HEADER_CHECK_COMPILER_LAUNCHER ${CMAKE_CURRENT_LIST_DIR}/HeaderCheckCompiler.sh)
set(QM_OTHER_COMPILER_LAUNCHER ${CMAKE_CURRENT_LIST_DIR}/OtherCompiler.sh)

# qm_use_test_compiler(<target>): a test program's or benchmark's sources go
# to QM_TEST_COMPILER when it is set (OtherCompiler.sh).  A sanitizer build
# keeps one compiler: the runtime g++ links must be the one the code was
# instrumented for.
function(qm_use_test_compiler target)
    if(QM_TEST_COMPILER AND NOT QM_SANITIZE)
        set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
            "sh;${QM_OTHER_COMPILER_LAUNCHER};${QM_TEST_COMPILER};${CMAKE_CXX_COMPILER};${CMAKE_CXX_COMPILER_LAUNCHER}")
    endif()
endfunction()

# The launcher list of a header check's compiles (<syntax only>: the checks
# themselves, which write no object).
function(qm_header_check_launcher target syntax_only)
    set(launcher)
    if(syntax_only)
        list(APPEND launcher sh ${QM_SYNTAX_ONLY_LAUNCHER})
    endif()
    if(QM_HEADER_CHECK_COMPILER)
        list(APPEND launcher sh ${QM_HEADER_CHECK_COMPILER_LAUNCHER} ${QM_HEADER_CHECK_COMPILER}
                             ${CMAKE_CXX_COMPILER})
    endif()
    list(APPEND launcher ${CMAKE_CXX_COMPILER_LAUNCHER})
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER "${launcher}")
endfunction()

# The engine's prerequisites header (the standard library's containers,
# strings and streams behind it) is most of a header check's time.  A header
# whose include lines reach it before the header's own first line of code
# reads it first anyway, so for such a header its check reads the precompiled
# copy (qm_headercheck_pch) and misses nothing: what it includes before that
# point is checked by its own check.  Every other header is still compiled
# with nothing in front.
set(QM_ENGINE_PREREQUISITES OgrePrerequisites.h)

# Called once, after the project-wide compile options: the checks reuse this
# target's precompiled header, so it is built with the checks' own options.
function(qm_add_headercheck_pch)
    if(NOT QM_HEADER_CHECK OR NOT TARGET OgreMain)
        return()
    endif()
    get_target_property(dirs OgreMain INTERFACE_INCLUDE_DIRECTORIES)
    file(GLOB_RECURSE project_headers ${PROJECT_SOURCE_DIR}/Libs/*.h ${PROJECT_SOURCE_DIR}/Main/*.h
                                      ${PROJECT_SOURCE_DIR}/Tools/*.h ${PROJECT_SOURCE_DIR}/bench/*.h
                                      ${PROJECT_SOURCE_DIR}/fuzz/*.h)
    qm_index_headers("${dirs}" ${project_headers})
    set(source ${CMAKE_BINARY_DIR}/headercheck/engine_prerequisites.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "// The precompiled header is all this target is for.\n")
    add_library(qm_headercheck_pch OBJECT ${source})
    target_link_libraries(qm_headercheck_pch PRIVATE OgreMain)
    qm_header_check_options(qm_headercheck_pch)
    qm_header_check_launcher(qm_headercheck_pch FALSE)
    target_precompile_headers(qm_headercheck_pch PRIVATE <${QM_ENGINE_PREREQUISITES}>)
endfunction()

# qm_index_headers(<engine include folders> <project headers…>): where
# qm_resolve_include looks.
function(qm_index_headers engine_dirs)
    set_property(GLOBAL PROPERTY QM_ENGINE_INCLUDE_DIRS ${engine_dirs})
    foreach(header ${ARGN})
        get_filename_component(name ${header} NAME)
        string(MAKE_C_IDENTIFIER ${name} key)
        set_property(GLOBAL APPEND PROPERTY QM_PROJECT_HEADERS_${key} ${header})
    endforeach()
endfunction()

function(qm_header_check_options target)
    target_compile_options(${target} PRIVATE -O0 -g0 $<$<CXX_COMPILER_ID:GNU>:-Wsubobject-linkage>)
    set_target_properties(${target} PROPERTIES UNITY_BUILD OFF AUTOMOC OFF)
endfunction()

# qm_resolve_include(<including file> <name> <out>): the file an #include of
# <name> in <including file> opens: beside the includer, in the engine's
# folders, or the one project header whose path ends so.  Empty when unknown
# (a standard header, or a name two project headers share).
function(qm_resolve_include from name out)
    get_filename_component(dir ${from} DIRECTORY)
    get_property(engine_dirs GLOBAL PROPERTY QM_ENGINE_INCLUDE_DIRS)
    foreach(candidate_dir ${dir} ${engine_dirs})
        if(EXISTS ${candidate_dir}/${name} AND NOT IS_DIRECTORY ${candidate_dir}/${name})
            set(${out} ${candidate_dir}/${name} PARENT_SCOPE)
            return()
        endif()
    endforeach()
    get_filename_component(base ${name} NAME)
    string(MAKE_C_IDENTIFIER ${base} key)
    get_property(candidates GLOBAL PROPERTY QM_PROJECT_HEADERS_${key})
    set(found "")
    foreach(candidate ${candidates})
        string(LENGTH "${candidate}" length)
        string(LENGTH "/${name}" tail)
        math(EXPR start "${length} - ${tail}")
        if(start GREATER_EQUAL 0)
            string(SUBSTRING "${candidate}" ${start} -1 end)
            if(end STREQUAL "/${name}")
                list(APPEND found ${candidate})
            endif()
        endif()
    endforeach()
    list(LENGTH found count)
    if(count EQUAL 1)
        set(${out} ${found} PARENT_SCOPE)
    else()
        set(${out} "" PARENT_SCOPE)
    endif()
endfunction()

# qm_reads_engine_first(<header> <out>): TRUE when the header's include lines
# reach the engine's prerequisites header before any line of its own (code or
# a conditional; comments, the include guard and #pragma once are not code).
function(qm_reads_engine_first header out)
    string(MAKE_C_IDENTIFIER "${header}" key)
    get_property(known GLOBAL PROPERTY QM_ENGINE_FIRST_${key} SET)
    if(known)
        get_property(result GLOBAL PROPERTY QM_ENGINE_FIRST_${key})
        set(${out} ${result} PARENT_SCOPE)
        return()
    endif()
    # An include cycle meets the header again while it is being read: no.
    set_property(GLOBAL PROPERTY QM_ENGINE_FIRST_${key} FALSE)
    set(result FALSE)
    get_filename_component(name ${header} NAME)
    if(name STREQUAL QM_ENGINE_PREREQUISITES)
        set(result TRUE)
    else()
        # The include block sits at the top; a licence comment comes first.
        file(READ ${header} text LIMIT 24000)
        string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" "" text "${text}")
        string(REGEX REPLACE "//[^\n]*" "" text "${text}")
        string(REPLACE ";" "," text "${text}")
        string(REPLACE "[" "(" text "${text}")
        string(REPLACE "]" ")" text "${text}")
        string(REPLACE "\n" ";" lines "${text}")
        set(guard "")
        foreach(line IN LISTS lines)
            string(STRIP "${line}" line)
            if(line STREQUAL "" OR line MATCHES "^#[ \t]*pragma[ \t]+once$")
                continue()
            elseif(guard STREQUAL "" AND line MATCHES "^#[ \t]*ifndef[ \t]+([A-Za-z0-9_]+)$")
                set(guard ${CMAKE_MATCH_1})
                continue()
            elseif(NOT guard STREQUAL "" AND line MATCHES "^#[ \t]*define[ \t]+${guard}$")
                continue()
            elseif(line MATCHES "^#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"]$")
                qm_resolve_include(${header} ${CMAKE_MATCH_1} included)
                if(included)
                    qm_reads_engine_first(${included} included_first)
                    if(included_first)
                        set(result TRUE)
                        break()
                    endif()
                endif()
                continue()
            endif()
            break()
        endforeach()
    endif()
    set_property(GLOBAL PROPERTY QM_ENGINE_FIRST_${key} ${result})
    set(${out} ${result} PARENT_SCOPE)
endfunction()

# The checks of headers that do not read the engine first get nothing in front.
function(qm_compile_plain check)
    if(ARGN)
        set_source_files_properties(${ARGN} TARGET_DIRECTORY ${check} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
endfunction()

# qm_check_headers(<owner> <globs…>): every header the globs match is compiled
# alone, in a source of its own that includes only it, with the include folders
# and definitions of <owner> (a library or a test program).  A header that
# leans on an include of whoever included it before fails here, whatever the
# unity batches happen to put in front of it.  The checks only parse
# (-fsyntax-only, through QM_SYNTAX_ONLY_LAUNCHER): code generation finds
# nothing the parse misses but the middle end's "defined but not used" of a
# static in a header, which a source that includes the header and leaves the
# static unused still gives.
function(qm_check_headers owner)
    if(NOT QM_HEADER_CHECK OR NOT TARGET ${owner})
        return()
    endif()
    get_target_property(test_program ${owner} QM_TEST_PROGRAM)
    if(test_program AND NOT QM_HEADER_CHECK_TESTS)
        return()
    endif()
    file(GLOB headers CONFIGURE_DEPENDS ${ARGN})
    if(NOT headers)
        return()
    endif()
    set(sources)
    set(plain)
    foreach(header ${headers})
        file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${header})
        string(MAKE_C_IDENTIFIER ${relative} id)
        set(source ${CMAKE_BINARY_DIR}/headercheck/${id}.cpp)
        file(CONFIGURE OUTPUT ${source} CONTENT "#include \"${header}\"\n")
        list(APPEND sources ${source})
        set(engine_first FALSE)
        if(TARGET qm_headercheck_pch)
            qm_reads_engine_first(${header} engine_first)
        endif()
        if(NOT engine_first)
            list(APPEND plain ${source})
        endif()
    endforeach()
    set(check ${owner}_headercheck)
    if(TARGET ${check})
        target_sources(${check} PRIVATE ${sources})
        qm_compile_plain(${check} ${plain})
        return()
    endif()
    add_library(${check} OBJECT ${sources})
    qm_compile_plain(${check} ${plain})
    # The owner's libraries bring the third-party folders as system folders;
    # g++ ignores the same folder when it comes again with -I below.
    target_link_libraries(${check} PRIVATE $<TARGET_PROPERTY:${owner},LINK_LIBRARIES>)
    target_include_directories(${check} PRIVATE $<TARGET_PROPERTY:${owner},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${check} PRIVATE $<TARGET_PROPERTY:${owner},COMPILE_DEFINITIONS>)
    qm_header_check_options(${check})
    target_compile_options(${check} PRIVATE -fsyntax-only)
    qm_header_check_launcher(${check} TRUE)
    if(TARGET qm_headercheck_pch)
        target_precompile_headers(${check} REUSE_FROM qm_headercheck_pch)
    endif()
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
    set_target_properties(${name} PROPERTIES QM_TEST_PROGRAM ON)
    qm_use_test_compiler(${name})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
    # A test source is small next to the GoogleTest and engine headers every
    # one of them reads, so twice the batch of a library pays for those headers
    # half as often: a third less compile time for the test programs.
    set_target_properties(${name} PROPERTIES UNITY_BUILD_BATCH_SIZE ${QM_TEST_UNITY_BATCH})
    if(QM_TEST_LINE_INFO)
        target_compile_options(${name} PRIVATE -g1)
    endif()
    if(NOT QM_TEST_OPTIMIZE)
        # After the build type's -O2 on the command line, so it wins.
        target_compile_options(${name} PRIVATE -O0)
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
