-- Runs once the application is set up, before the main loop.  The game opens
-- on the main menu unless the command line named the first module.
log_message ("init.lua: application set up")
if command_line_module == nil or command_line_module == "" then
    activate_game_module ("MainMenu")
end
