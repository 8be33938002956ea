-- The mission editor's sample: the check functions its mission-text dialog
-- offers for the mission.
CountFuncs = 2
Functions_list = {"sample_editor_checkUSA", "sample_editor_checkJap"}

function sample_editor_checkUSA()
    return 0
end

function sample_editor_checkJap()
    return 0
end
