cmake_minimum_required(VERSION 3.16)
# cmake -DOUT=<file> -P ActionButtonMaterials.cmake
# Writes the battle screen's action-button materials: for every action an up
# ("UP"), a highlighted up ("UPHL") and a pressed ("DNHL") look, flat colours
# (the sample data has no button pictures), and the unit-class icons of the
# attack-priority menu.  A "Light" action, which shows a state already in
# force, is drawn brighter than its plain twin.

# name:red:green:blue (0 to 100)
set(actions
    "Stop:70:20:20" "Dontfire:55:45:15" "Canfire:20:55:20" "AttackPoint:65:30:10"
    "Autolanding:20:40:60" "Landing:15:35:55" "Kamikadze:60:15:40" "Protect:25:45:45"
    "RotateToPoint:35:35:60" "SubSurface:15:45:55" "SubPeriscope:15:40:50" "SubMaxDepth:10:25:45"
    "Throwtorpedo:50:40:20" "Back:40:40:40" "Autotakeoff:20:50:40" "Takeoffhangar:30:45:25"
    "ActivityPassive:30:30:50" "ActivityStop:40:30:50" "ActivityActive:50:30:50"
    "DistanceFar:30:50:30" "DistanceMiddle:35:50:35" "DistanceNear:40:50:40" "Priorities:50:50:25")
set(lit_actions Dontfire Canfire Autolanding Autotakeoff Kamikadze SubSurface SubPeriscope SubMaxDepth)
set(unit_classes "Fighter:45:45:60" "Bomber:50:40:55" "Scout:40:50:55" "Avianosec:35:35:45" "Linkor:30:30:40"
                 "Esminec:40:40:50" "Submarine:25:35:45" "Transport:45:45:35")

function(percent_to_fraction value out)
    if(value GREATER 100)
        set(value 100)
    endif()
    if(value LESS 10)
        set(${out} "0.0${value}" PARENT_SCOPE)
    elseif(value EQUAL 100)
        set(${out} "1" PARENT_SCOPE)
    else()
        set(${out} "0.${value}" PARENT_SCOPE)
    endif()
endfunction()

function(append_material name red green blue)
    percent_to_fraction(${red} r)
    percent_to_fraction(${green} g)
    percent_to_fraction(${blue} b)
    file(APPEND ${OUT} "material ${name}\n{\n    technique\n    {\n        pass\n        {\n"
                       "            lighting off\n            depth_check off\n            texture_unit\n"
                       "            {\n                colour_op_ex source1 src_manual src_current ${r} ${g} ${b}\n"
                       "            }\n        }\n    }\n}\n\n")
endfunction()

# The three looks of one button from its up colour.
function(append_button prefix packed boost)
    string(REPLACE ":" ";" entry "${packed}")
    list(GET entry 1 red)
    list(GET entry 2 green)
    list(GET entry 3 blue)
    math(EXPR red "${red} + ${boost}")
    math(EXPR green "${green} + ${boost}")
    math(EXPR blue "${blue} + ${boost}")
    append_material(${prefix}UP ${red} ${green} ${blue})
    math(EXPR hr "${red} + 20")
    math(EXPR hg "${green} + 20")
    math(EXPR hb "${blue} + 20")
    append_material(${prefix}UPHL ${hr} ${hg} ${hb})
    math(EXPR dr "${red} / 2")
    math(EXPR dg "${green} / 2")
    math(EXPR db "${blue} / 2")
    append_material(${prefix}DNHL ${dr} ${dg} ${db})
endfunction()

file(WRITE ${OUT} "// Generated at build time; the action panel's button looks.\n\n")
foreach(entry ${actions})
    string(REGEX REPLACE ":.*" "" name "${entry}")
    append_button("TL/Button/${name}" "${entry}" 0)
    if(name IN_LIST lit_actions)
        append_button("TL/Button/${name}Light" "${entry}" 30)
    endif()
endforeach()
foreach(entry ${unit_classes})
    string(REGEX REPLACE ":.*" "" name "${entry}")
    append_button("TL/GUI/Main/UnitIcon${name}" "${entry}" 0)
endforeach()

# The unit bar beside the panel: a picture per unit icon of the sample
# templates (the button shows one look in every state) and the eleven
# status icons, which the game sets by name.
set(unit_icons "SampleCarrier:30:35:55" "SampleBomber:55:40:30" "SampleBunker:45:40:30"
               "SampleTorpedoBomber:50:35:45" "SampleGlider:50:50:40" "tanker_small:35:45:35"
               "SampleFighter:40:45:70" "SampleDestroyer:30:45:60" "SampleDivebomber:60:35:35"
               "SampleCruiser:25:40:55" "Sample_sub:20:35:45" "SampleEnemyDestroyer:60:30:30"
               "SampleSeaplane:35:55:60")
set(status_icons "HavePersona:90:90:90" "Landing:20:80:90" "Retreating:90:80:20" "HaveBigBomb:100:20:100"
                 "HaveBomb:90:45:10" "HaveNoAA:60:60:60" "HaveRockets:100:60:80" "HaveTorpedo:20:60:100"
                 "AttackingEnemy:100:10:10" "Defending:10:90:40" "ShipStop:70:20:70")
# One flat material per "name:red:green:blue" entry, named prefix + name.
function(append_flat_materials prefix)
    foreach(entry ${ARGN})
        string(REPLACE ":" ";" parts "${entry}")
        list(GET parts 0 name)
        list(GET parts 1 red)
        list(GET parts 2 green)
        list(GET parts 3 blue)
        append_material("${prefix}${name}" ${red} ${green} ${blue})
    endforeach()
endfunction()
# The ammunition icons of the information panel, by the IconName of the
# sample ammunition templates.
set(ammo_icons "AmmoBomb:75:55:25" "AmmoTorpedo:30:60:85" "AmmoShellHE:85:70:20" "AmmoShellAP:70:70:75"
               "AmmoCharge:40:40:85" "AmmoRocket:90:40:30" "AmmoMissile:85:30:70")
append_flat_materials("TL/Icon/Unit/" ${unit_icons})
append_flat_materials("TL/Icon/Ammo/" ${ammo_icons})
append_flat_materials("TL/Icon/UnitStatus/" ${status_icons})
