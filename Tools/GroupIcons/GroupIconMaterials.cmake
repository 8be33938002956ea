cmake_minimum_required(VERSION 3.16)
# cmake -DOUT=<file> -P GroupIconMaterials.cmake
# Writes the groups panel's materials: for every group icon an up ("UP"), a
# highlighted up ("UPHL") and a pressed ("DNHL") look, each also as the
# brighter "Light" look of a selected group, and the looks of the buttons
# that hide and show the group buttons.  Flat colours: the sample data has
# no button pictures.

# name:red:green:blue (0 to 100)
set(icons
    "TL_GUI_GroupIcon_AllDead:25:25:25" "TL_GUI_AirstripeLand:55:45:20" "TL_GUI_Torpedo:20:30:65"
    "TL_GUI_Airstrips:50:35:15" "TL_GUI_Ships:15:25:55" "TL_GUI_Fighters:20:55:20" "TL_GUI_Bombers:55:20:20"
    "TL_GUI_Air_Mixed:45:45:15" "TL_GUI_LandAA:45:20:45" "TL_GUI_LandEE:35:30:20" "TL_GUI_Mixed:35:35:45")
set(switches "TL_GUI_GroupsHide:40:40:40" "TL_GUI_GroupsShow:30:45:30")

function(group_icon_fraction value out)
    if(value GREATER 99)
        set(${out} "1" PARENT_SCOPE)
    elseif(value LESS 10)
        set(${out} "0.0${value}" PARENT_SCOPE)
    else()
        set(${out} "0.${value}" PARENT_SCOPE)
    endif()
endfunction()

function(append_group_material name red green blue)
    group_icon_fraction(${red} r)
    group_icon_fraction(${green} g)
    group_icon_fraction(${blue} b)
    file(APPEND ${OUT} "material ${name}\n{\n    technique\n    {\n        pass\n        {\n"
                       "            lighting off\n            depth_check off\n            texture_unit\n"
                       "            {\n                colour_op_ex source1 src_manual src_current ${r} ${g} ${b}\n"
                       "            }\n        }\n    }\n}\n\n")
endfunction()

# The three looks of one button from its up colour raised by `boost`.
function(append_group_button name packed boost)
    string(REPLACE ":" ";" entry "${packed}")
    list(GET entry 1 red)
    list(GET entry 2 green)
    list(GET entry 3 blue)
    math(EXPR red "${red} + ${boost}")
    math(EXPR green "${green} + ${boost}")
    math(EXPR blue "${blue} + ${boost}")
    append_group_material(${name}UP ${red} ${green} ${blue})
    math(EXPR hr "${red} + 20")
    math(EXPR hg "${green} + 20")
    math(EXPR hb "${blue} + 20")
    append_group_material(${name}UPHL ${hr} ${hg} ${hb})
    math(EXPR dr "${red} / 2")
    math(EXPR dg "${green} / 2")
    math(EXPR db "${blue} / 2")
    append_group_material(${name}DNHL ${dr} ${dg} ${db})
endfunction()

file(WRITE ${OUT} "// Generated at build time; the groups panel's button looks.\n\n")
foreach(entry ${icons})
    string(REGEX REPLACE ":.*" "" name "${entry}")
    append_group_button(${name} "${entry}" 0)
    append_group_button(${name}Light "${entry}" 30)
endforeach()
foreach(entry ${switches})
    string(REGEX REPLACE ":.*" "" name "${entry}")
    append_group_button(${name} "${entry}" 0)
endforeach()
