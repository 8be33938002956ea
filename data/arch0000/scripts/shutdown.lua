-- Runs after the main loop has ended.
log_message ("shutdown.lua: main loop ended")
