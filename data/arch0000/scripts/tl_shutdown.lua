-- Runs each time a battle has been torn down.
log_message ("tl_shutdown.lua: battle released")
