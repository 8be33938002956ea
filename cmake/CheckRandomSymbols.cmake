# Lock-step randomness must come from the layer's synchronised table.  Whatever
# the spelling in the source (a using-directive, a namespace alias, an inline
# engine helper such as Vector3::randomDeviant), a call of the engine's own
# random functions ends as a reference to one of these symbols, so the check
# reads the symbol tables rather than the text.
#   cmake -DNM=<nm> -DFILES=<file>,<file>… [-DEXPECT=offenders] -P CheckRandomSymbols.cmake
# EXPECT=offenders turns the check round: every file must hold a reference
# (the check's own test, on fixtures that call the engine in each spelling).
cmake_minimum_required(VERSION 3.20)
set(pattern "_ZN4Ogre4Math(10UnitRandom|11RangeRandom|15SymmetricRandom)E[vf]*")
string(REPLACE "," ";" files "${FILES}")
if(NOT files)
    message(FATAL_ERROR "no files to check")
endif()
set(offenders)
set(clean)
foreach(file ${files})
    execute_process(COMMAND ${NM} --undefined-only ${file}
                    OUTPUT_VARIABLE symbols ERROR_VARIABLE errors RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${NM} failed on ${file}: ${errors}")
    endif()
    string(REGEX MATCHALL "${pattern}" found "${symbols}")
    if(found)
        list(REMOVE_DUPLICATES found)
        list(APPEND offenders "${file}: ${found}")
    else()
        list(APPEND clean "${file}")
    endif()
endforeach()
if(EXPECT STREQUAL "offenders")
    if(clean)
        string(REPLACE ";" "\n  " list "${clean}")
        message(FATAL_ERROR "calls of the engine's random functions not found in:\n  ${list}")
    endif()
elseif(offenders)
    string(REPLACE ";" "\n  " list "${offenders}")
    message(FATAL_ERROR "use OgreExt::Math instead of the engine's random functions; referenced by:\n  ${list}")
endif()
