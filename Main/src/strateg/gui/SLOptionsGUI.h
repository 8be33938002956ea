#pragma once

#include "ObjectAttribute.h"
#include "SLGuiPage.h"

#include "OgreExt/ActionListener.h"

#include <string>

// The options window "SL/Options": fourteen check boxes ("SL/Options/" + the
// option's name) over the strategic map's switches.  The switches live in
// the map; the window shows them, changes them at a click, resets them to
// the configured defaults ("StrategLevel.Options") and keeps them in the
// campaign's save ("SLOptions").  The module makes one window beside the map
// and deletes it before the map; the script functions "sl_main_options_btn",
// "sl_options_close_btn" and "sl_options_default_optionse_btn" reach it
// through theSLOptionsGUI.  Main thread only.
class SLOptionsGUI : public SLGuiPage, public OgreExt::ActionListener
{
public:
    SLOptionsGUI();
    ~SLOptionsGUI() override;
    SLOptionsGUI(const SLOptionsGUI&) = delete;
    SLOptionsGUI& operator=(const SLOptionsGUI&) = delete;

    // A second show hides the window: the options button toggles it.  A
    // running game pauses while the window is open and runs again, at the
    // speed it had, when the window closes.
    void show() override;
    void hide() override;
    // A check box was clicked: its option follows its state.
    void actionPerformed(OgreExt::ActionEvent* event) override;

    // The options from the configuration (the built-in defaults where it
    // says nothing); nothing without a map.
    static void loadDefaults();
    // Back to the defaults, with the boxes showing them.
    void resetToDefaults();

    // One integer per option of the map, in the section "SLOptions".
    static bool save(const ObjectAttributeRef& tree);
    // False, and nothing changes, without a section "SLOptions"; options the
    // section leaves out keep their values.
    static bool load(const ObjectAttributeRef& tree);

private:
    void listenToBoxes(bool listen);
    static void runPauseButton();

    bool mPausedTheGame = false;
};

extern SLOptionsGUI* theSLOptionsGUI;
