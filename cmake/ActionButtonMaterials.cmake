cmake_minimum_required(VERSION 3.16)
# cmake -DOUT=<file> -P ActionButtonMaterials.cmake
# Writes the battle screen's action-button materials: for every action an up
# ("UP"), a highlighted up ("UPHL") and a pressed ("DNHL") look of its
# generated picture ("Button" + action + ".png", terrainsamples), and the
# unit-class icons of the attack-priority menu ("UnitClass" + class + ".png").
# A "Light" action, which shows a state already in force, is drawn brighter
# than its plain twin.

set(actions
    Stop Dontfire Canfire AttackPoint Autolanding Landing Kamikadze Protect RotateToPoint SubSurface SubPeriscope
    SubMaxDepth Throwtorpedo Back Autotakeoff Takeoffhangar ActivityPassive ActivityStop ActivityActive
    DistanceFar DistanceMiddle DistanceNear Priorities)
set(lit_actions Dontfire Canfire Autolanding Autotakeoff Kamikadze SubSurface SubPeriscope SubMaxDepth)
set(unit_classes Fighter Bomber Scout Avianosec Linkor Esminec Submarine Transport)

# One look of a picture: `operation` is a texture blend of the picture with
# the manual colour, "" for the picture as it is.
function(append_picture_material name picture operation)
    set(blend "")
    if(operation)
        set(blend "                colour_op_ex ${operation}\n")
    endif()
    file(APPEND ${OUT} "material ${name}\n{\n    technique\n    {\n        pass\n        {\n"
                       "            lighting off\n            depth_check off\n            texture_unit\n"
                       "            {\n                texture ${picture}\n${blend}"
                       "            }\n        }\n    }\n}\n\n")
endfunction()

# The three looks of one button: the picture, lighter under the mouse and
# darker while pressed; `lift` lightens all three.
function(append_button prefix picture lift)
    if(lift)
        append_picture_material(${prefix}UP ${picture} "add src_texture src_manual 0.2 0.2 0.2")
        append_picture_material(${prefix}UPHL ${picture} "add src_texture src_manual 0.35 0.35 0.35")
    else()
        append_picture_material(${prefix}UP ${picture} "")
        append_picture_material(${prefix}UPHL ${picture} "add src_texture src_manual 0.15 0.15 0.15")
    endif()
    append_picture_material(${prefix}DNHL ${picture} "modulate src_texture src_manual 0.6 0.6 0.6")
endfunction()

file(WRITE ${OUT} "// Generated at build time; the action panel's button looks.\n\n")
foreach(name ${actions})
    append_button("TL/Button/${name}" Button${name}.png FALSE)
    if(name IN_LIST lit_actions)
        append_button("TL/Button/${name}Light" Button${name}.png TRUE)
    endif()
endforeach()
foreach(name ${unit_classes})
    append_button("TL/GUI/Main/UnitIcon${name}" UnitClass${name}.png FALSE)
endforeach()

# The unit bar beside the panel: the picture of every unit icon of the
# sample templates ("Unit" + icon + ".png"; the button shows one look in
# every state) and the eleven status icons, which the game sets by name.
set(unit_icons SampleCarrier SampleBomber SampleBunker SampleTorpedoBomber SampleGlider tanker_small SampleFighter
               SampleDestroyer SampleDivebomber SampleCruiser Sample_sub SampleEnemyDestroyer SampleSeaplane)
set(status_icons "HavePersona:90:90:90" "Landing:20:80:90" "Retreating:90:80:20" "HaveBigBomb:100:20:100"
                 "HaveBomb:90:45:10" "HaveNoAA:60:60:60" "HaveRockets:100:60:80" "HaveTorpedo:20:60:100"
                 "AttackingEnemy:100:10:10" "Defending:10:90:40" "ShipStop:70:20:70")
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
foreach(name ${unit_icons})
    append_picture_material("TL/Icon/Unit/${name}" Unit${name}.png "")
endforeach()
append_flat_materials("TL/Icon/Ammo/" ${ammo_icons})
append_flat_materials("TL/Icon/UnitStatus/" ${status_icons})
