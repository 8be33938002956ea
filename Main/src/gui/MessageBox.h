#pragma once

#include "TextConvert.h"

#include <OgreColourValue.h>

#include <string>

// The program's message box, up from showMessageBox until one of its buttons
// closes it.  The short box "MsgBox" and the long box "MsgBoxBig" may be up
// together, each answered on its own; a box shown over one of the same size
// replaces it.  The action string pairs a button's element name with the
// Lua code to run when the box closes by it, separated by "|" (for instance
// "MsgBox/Yes|tl_mission_failed ()|MsgBox/No|toggle_pause ()"), and names
// always the "MsgBox/…" buttons, also when the long box "MsgBoxBig" is up.
// The marker "!show_paused!" pauses the tactical level while the box is up
// (not in network play).  While a box is up sound effects are silent and the
// cursor shown; closing it restores both and the pause.  Main thread only.
void showMessageBox(const StringW& text, int type, const std::string& actions,
                    const std::string& yesKey = std::string(), const std::string& noKey = std::string(),
                    bool centred = false, const std::string& pictureName = std::string(),
                    const Ogre::ColourValue& colour = Ogre::ColourValue::White);
// Takes the top box down without running an action; the box below, if any,
// gets the input back.  Sound, cursor and pause are restored as when a button
// closes the last box.
void hideMessageBox();
// Keeps the cursor shown after the box closes (the player took direct control
// of a unit, which needs it).
void keepCursorAfterMessageBox();
// A message box is up: other subsystems hold back their own keys and popups.
bool msgBoxShown();
