#pragma once

class QuillmarApplication;

// Makes the game's modules and registers them with the application's module
// manager in the game's order: the tactical level (with the command line's
// environment and a battle handed over through the environment), the
// strategic level, then the main menu.  The module manager keeps them until
// the application goes.
void registerGameModules(QuillmarApplication& application);
