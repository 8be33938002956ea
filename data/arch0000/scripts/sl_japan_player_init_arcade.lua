-- Japan's starting forces of the sample campaign, run once when a new
-- campaign starts: a division waits at sea in the south of its home waters,
-- far from Yokosuka and from the USA's divisions.  The computer player's
-- planning gives it its orders later.

sl_create_formation ("Japan", "Division_japan", 700, 1900)
log_message ("sample campaign: Japan's division waits at sea")

-- Yokosuka gets an airfield: the computer player's occasional
-- reinforcements bring aircraft only to a base that has one.
local yokosuka = get_base ("Yokosuka")
if yokosuka and yokosuka:get_building_count ("Airport") == 0 then
    yokosuka:get_player ():add_building ("Airport", "building", 1, "Yokosuka")
end
