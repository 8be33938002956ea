-- Runs each time a battle has been built, before its mission loads.
log_message ("tl_init.lua: battle set up")
