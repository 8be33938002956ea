# Run by ctest before the tests (a TEST_INCLUDE_FILES script, see
# qm_add_tests): lists the test program's GoogleTest suites and adds one ctest
# test per suite, which runs the whole suite in one process.  Most of a window
# test's time is the start of its process and the engine, so a process per
# suite instead of per test takes a third of the time; the tests of a suite
# share a fixture class and run together by hand anyway.
#
# Set by the includer: QM_SUITE_PROGRAM, QM_SUITE_LAUNCHER (a list),
# QM_SUITE_WORKDIR, QM_SUITE_PROPERTIES (a list), QM_SUITE_LIST (the cached
# list of tests, remade whenever the program is newer).

function(qm_write_suite_list)
    if(NOT EXISTS "${QM_SUITE_PROGRAM}")
        # Not built (QM_BUILD_TARGETS left it out): nothing to list.
        file(WRITE "${QM_SUITE_LIST}" "")
        return()
    endif()
    execute_process(
        COMMAND ${QM_SUITE_LAUNCHER} "${QM_SUITE_PROGRAM}" --gtest_list_tests
        WORKING_DIRECTORY "${QM_SUITE_WORKDIR}"
        OUTPUT_VARIABLE listing
        ERROR_VARIABLE errors
        RESULT_VARIABLE status
        TIMEOUT 120)
    if(NOT status EQUAL 0)
        # A test that fails keeps the broken program in the results.
        file(WRITE "${QM_SUITE_LIST}"
             "add_test([==[${QM_SUITE_PROGRAM}.listing]==] \"${QM_SUITE_PROGRAM}\" --gtest_list_tests)\n")
        message(WARNING "${QM_SUITE_PROGRAM} --gtest_list_tests failed (${status}): ${errors}")
        return()
    endif()
    string(REPLACE ";" "\\;" listing "${listing}")
    string(REPLACE "\n" ";" lines "${listing}")
    set(content "")
    foreach(line IN LISTS lines)
        # A suite line starts in the first column and ends its name with a
        # dot; a parameterised suite may be followed by a comment.
        if(line MATCHES "^([^ #][^ ]*)\\.( |$)")
            set(suite "${CMAKE_MATCH_1}")
            string(APPEND content
                "add_test([==[${suite}]==]")
            foreach(word IN LISTS QM_SUITE_LAUNCHER)
                string(APPEND content " [==[${word}]==]")
            endforeach()
            string(APPEND content " [==[${QM_SUITE_PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n")
            string(APPEND content "set_tests_properties([==[${suite}]==] PROPERTIES"
                                  " WORKING_DIRECTORY [==[${QM_SUITE_WORKDIR}]==]")
            foreach(word IN LISTS QM_SUITE_PROPERTIES)
                string(APPEND content " [==[${word}]==]")
            endforeach()
            string(APPEND content ")\n")
        endif()
    endforeach()
    file(WRITE "${QM_SUITE_LIST}" "${content}")
endfunction()

if(NOT EXISTS "${QM_SUITE_LIST}" OR "${QM_SUITE_PROGRAM}" IS_NEWER_THAN "${QM_SUITE_LIST}")
    qm_write_suite_list()
endif()
include("${QM_SUITE_LIST}")
