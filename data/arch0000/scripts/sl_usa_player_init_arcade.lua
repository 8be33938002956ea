-- The USA's starting forces of the sample campaign, run once when a new
-- campaign starts.  Both divisions put to sea from Pearl Harbor: the first
-- crosses to a point in the neutral waters to the west, the second sails to
-- the north-east and turns home once it stands there (sl_usa_daily).

local home = get_base ("PearlHarbor")
if not home then
    log_message ("sl_usa_player_init_arcade: Pearl Harbor is missing")
    return
end
local at = home:get_position ()

local first = sl_create_formation ("USA", "Division_usa", at.x - 40, at.y + 40)
if first then
    first:send_to (2300, 1500)
end

local far = sl_create_formation ("USA", "Division_usa", at.x + 40, at.y + 40)
if far then
    far:send_to (sl_usa_far_point.x, sl_usa_far_point.y)
end
log_message ("sample campaign: the USA's divisions put to sea")
