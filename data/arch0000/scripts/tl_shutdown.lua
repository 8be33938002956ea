-- Runs each time a battle has been torn down.
log_message ("tl_shutdown.lua: battle released")

-- The battle's keys leave with it: no other screen has their functions.
unbind_group ("TL/INTERFACE")
