-- Runs once the application is set up, before the main loop.  It chooses the
-- first game module; this installation has none yet, so it only reports.
log_message ("init.lua: application set up; no game module is installed yet")
