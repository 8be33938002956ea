# Which header checks may read the engine's prerequisites precompiled
# (qm_reads_engine_first).  A header wrongly taken for one would have its
# missing standard includes hidden by the precompiled header, so every way a
# header can put something of its own before the engine must say no.
#   cmake -DWORK=<scratch folder> -P EngineFirstHeaders.cmake
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/../QmHelpers.cmake)
if(NOT WORK)
    message(FATAL_ERROR "WORK (a scratch folder) is not set")
endif()
file(REMOVE_RECURSE ${WORK})
set(engine ${WORK}/engine)
set(project ${WORK}/project)

# Lines are split by "|"; "%" stands for a semicolon, which would split a list.
function(write path)
    string(JOIN "" text ${ARGN})
    string(REPLACE "|" "\n" text "${text}")
    string(REPLACE "%" ";" text "${text}")
    file(WRITE ${path} "${text}\n")
endfunction()

# A stand-in for the engine's folder: its headers open with a licence comment
# and a guard, and read the prerequisites first, as the real ones do.
write(${engine}/OgrePrerequisites.h "#pragma once|#include <string>")
write(${engine}/OgreVector3.h
      "/*-----|  licence, with an #include <vector> in its text|-----*/|#ifndef __Vector3_H__|#define __Vector3_H__|"
      "#include \"OgrePrerequisites.h\"|namespace Ogre { class Vector3 {}% }|#endif")
write(${engine}/OgreLate.h "#pragma once|namespace Ogre { class Late% }|#include \"OgrePrerequisites.h\"")

# <file under project/> <expected> <text, lines split by |>
set(cases
    "direct.h|TRUE|#pragma once|#include <OgreVector3.h>|class A {}%"
    "standardFirst.h|TRUE|#pragma once|#include <vector>|#include <OgreVector3.h>|std::vector<int> f()%"
    "guarded.h|TRUE|// why it exists|#ifndef QM_GUARDED_H|#define QM_GUARDED_H|#include <OgreVector3.h>|#endif"
    "trailingComment.h|TRUE|#pragma once|#include <OgreVector3.h> // the vector type"
    "codeFirst.h|FALSE|#pragma once|#include <string>|std::string f()%|#include <OgreVector3.h>"
    "macroFirst.h|FALSE|#pragma once|#define QM_ENGINE_OPTION 1|#include <OgreVector3.h>"
    "conditional.h|FALSE|#pragma once|#ifdef QM_WITH_ENGINE|#include <OgreVector3.h>|#endif"
    "commentedOut.h|FALSE|/* #include <OgreVector3.h> */|// #include <OgreVector3.h>|#pragma once|#include <vector>|std::vector<int> f()%"
    "noEngine.h|FALSE|#pragma once|#include <vector>|std::vector<int> f()%"
    "lateEngineHeader.h|FALSE|#pragma once|#include <OgreLate.h>"
    "sub/Reads.h|TRUE|#pragma once|#include <OgreVector3.h>"
    "throughProject.h|TRUE|#pragma once|#include <cstdint>|#include \"sub/Reads.h\"|std::uint8_t f()%"
    "throughSibling.h|TRUE|#pragma once|#include \"direct.h\""
    "throughLateProject.h|FALSE|#pragma once|#include \"codeFirst.h\""
    "one/Same.h|TRUE|#pragma once|#include <OgreVector3.h>"
    "two/Same.h|TRUE|#pragma once|#include <OgreVector3.h>"
    "ambiguous.h|FALSE|#pragma once|#include \"Same.h\""
    "cycleA.h|TRUE|#pragma once|#include \"cycleB.h\"|#include <OgreVector3.h>"
    "cycleB.h|TRUE|#pragma once|#include \"cycleA.h\"|#include <OgreVector3.h>")

set(headers)
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" fields "${case}")
    list(POP_FRONT fields file expected)
    string(JOIN "|" text ${fields})
    write(${project}/${file} "${text}")
    list(APPEND headers ${project}/${file})
endforeach()
qm_index_headers(${engine} ${headers})

set(wrong)
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" fields "${case}")
    list(GET fields 0 file)
    list(GET fields 1 expected)
    qm_reads_engine_first(${project}/${file} result)
    if(NOT result STREQUAL expected)
        list(APPEND wrong "${file}: ${result}, expected ${expected}")
    endif()
endforeach()
if(wrong)
    string(REPLACE ";" "\n  " list "${wrong}")
    message(FATAL_ERROR "engine-first headers misjudged:\n  ${list}")
endif()
