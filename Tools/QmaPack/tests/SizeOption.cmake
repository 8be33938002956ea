# Runs qmapack with each --size and checks the exit status and what is left on
# disk.  Called as: cmake -DQMAPACK=<program> -DWORK=<scratch folder> -P SizeOption.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/in)
file(WRITE ${WORK}/in/a.txt "0123456789012345678901234567890123456789")

# size text; expected to succeed?
set(cases "-1;NO" "-5000;NO" "abc;NO" "12x;NO" "0;NO" "10;NO" "99999999999999999999999;NO" "5000;YES")
list(LENGTH cases count)
math(EXPR last "${count} - 1")
foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET cases ${i} size)
    list(GET cases ${j} succeeds)
    set(archive ${WORK}/out.qma)
    file(REMOVE ${archive})
    execute_process(COMMAND ${QMAPACK} --size ${size} ${WORK}/in ${archive}
                    RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
    if(succeeds)
        file(SIZE ${archive} written)
        if(NOT status EQUAL 0 OR NOT written EQUAL ${size})
            message(FATAL_ERROR "--size ${size}: status ${status}, expected an archive of ${size} bytes")
        endif()
    elseif(status EQUAL 0 OR EXISTS ${archive})
        message(FATAL_ERROR "--size ${size}: accepted (status ${status}) or left a file behind")
    endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
