# Shared helpers for the project's targets.

# Precompiled standard headers for a target; OGRE's are added with OGRE.
function(qm_use_pch target)
    cmake_parse_arguments(ARG "OGRE" "" "" ${ARGN})
    set(headers <string> <vector> <map> <memory> <algorithm> <functional> <cstdint>)
    if(ARG_OGRE)
        list(APPEND headers <Ogre.h>)
    endif()
    target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# qm_add_tests(<name> SOURCES <files…> LIBS <libs…>)
# One test executable per subsystem folder, linking the folder's own library,
# so the tests exercise the real code.  Every test is listed by ctest.
function(qm_add_tests name)
    if(NOT QM_BUILD_TESTS)
        return()
    endif()
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;ENV" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
    qm_use_pch(${name})
    set(env "ALSOFT_DRIVERS=null;QT_QPA_PLATFORM=offscreen;QM_NONINTERACTIVE=1;${ARG_ENV}")
    gtest_discover_tests(${name}
        WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/tests
        DISCOVERY_MODE PRE_TEST
        PROPERTIES ENVIRONMENT "${env}")
endfunction()
