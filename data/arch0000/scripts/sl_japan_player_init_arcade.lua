-- Japan's starting forces of the sample campaign, run once when a new
-- campaign starts: a division waits at sea in the south of its home waters,
-- far from Yokosuka and from the USA's divisions.  The computer player's
-- planning gives it its orders later.

sl_create_formation ("Japan", "Division_japan", 700, 1900)
log_message ("sample campaign: Japan's division waits at sea")
