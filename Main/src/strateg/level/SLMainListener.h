#pragma once

#include <OgreExt/ActionListener.h>

#include <string>

// Turns the main screen's button actions into Lua calls: every button calls
// the Lua function of its name in the strategic script context, so the
// campaign's scripts decide what the buttons do.  Also the default listener
// of the popup menu, whose items' commands begin with "MenuItem" and are
// heard by their own handlers.  A member of the module; listens to the main
// screen's buttons from its construction to its end.  Main thread only.
class SLMainListener : public OgreExt::ActionListener
{
public:
    // Listens to the buttons that exist; a missing one that the screen must
    // have is logged.  Without the GUI system it listens to nothing.
    SLMainListener();
    ~SLMainListener() override;

    void actionPerformed(OgreExt::ActionEvent* event) override;
    // What an action of that command does.  A missing function is logged
    // once per command as not available yet; one that raises an error is
    // logged and the action ends: a faulty button script must not end the game.
    static void runCommand(const std::string& command);
};
