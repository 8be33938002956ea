// The sample data set carries the screen parts and looks a battle asks for by
// name; a missing one would only show up as a blank spot in the game.

#include "SampleGuiData.h"
#include "StringTable.h"

#include "OgreExt/GuiElement.h"

#include <OgreMaterialManager.h>
#include <OgreOverlay.h>
#include <OgreOverlayContainer.h>
#include <OgreOverlayManager.h>

#include <gtest/gtest.h>

// Asks the sample GUI data for names and fails for each one that is absent. Tests of screen parts
// open a GuiTestWindow, load the two overlay scripts into it and then query Ogre's overlay and
// material managers; tests of texts open TacticLevel.st and expect a non-empty string per key. No
// test relies on another, since each builds its own window or table. The tests that use both
// sources do the window part first, so without a display their text checks are skipped too.
TEST(TacticLevelSampleScreen, holdsTheBattlesOverlaysTemplatesAndMaterials)
{
    // The window comes before every use of Ogre's managers, because the singletons below are asked
    // for without a check. GTEST_SKIP returns from the test body, so nothing after it runs when
    // there is no display.
    GuiTestWindow window;
    if (!window.available())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    samplegui::load(window, {"Dialogs.overlay", "TacticLevel.overlay"});

    // The name streamed into each check is what tells the failing entry apart, as the loop reports
    // the same source line for all of them.
    for (const char* name : {"GUI/Indicator", "GUI/Transparent", "QM/Cursors/Default"})
        EXPECT_TRUE(Ogre::MaterialManager::getSingleton().resourceExists(name)) << name;
    Ogre::OverlayManager& overlays = Ogre::OverlayManager::getSingleton();
    EXPECT_NE(nullptr, overlays.getByName("TL/Pause"));
    EXPECT_TRUE(overlays.hasOverlayElement("TL/Main/MissionData"));
    // Lit by the pause and by the reinforcement markers: they must be the
    // game's own elements, which can pulse.
    for (const char* name : {"PauseTitle1", "TL/Main/Minimap/Reinforcement1", "TL/Main/Minimap/Reinforcement2"})
    {
        // This has to stop the test rather than just record a failure: getOverlayElement throws
        // for an unknown name, which would hide the plain message.
        ASSERT_TRUE(overlays.hasOverlayElement(name)) << name;
        // The cast yields null for an element of a stock Ogre type, so a part that has the right
        // name but was declared with the wrong type still fails here.
        EXPECT_NE(nullptr, dynamic_cast<OgreExt::GuiElement*>(overlays.getOverlayElement(name))) << name;
    }
    // An element that sits in no container has a null parent, hence the assertion before the
    // panel's name is read.
    Ogre::OverlayContainer* titlePanel = overlays.getOverlayElement("PauseTitle1")->getParent();
    ASSERT_NE(nullptr, titlePanel);
    // Overlay::getChild searches only the overlay's top-level containers and gives null for other
    // names, so equal pointers prove that the title's panel hangs directly in the pause overlay
    // and not deeper or elsewhere.
    EXPECT_EQ(titlePanel, overlays.getByName("TL/Pause")->getChild(titlePanel->getName()));
    // The rack builder's debug lines.
    for (const char* name : {"TL/Debug/CMx", "TL/Debug/CMx_"})
        EXPECT_TRUE(overlays.hasOverlayElement(name)) << name;
    // Ogre keeps templates apart from ordinary elements; the second argument selects the
    // templates, and without it these names would be looked up among the instances.
    for (const char* name : {"SL/Templates/ArialBold10", "Common/ToolTip"})
        EXPECT_TRUE(overlays.hasOverlayElement(name, true)) << name;
    EXPECT_EQ("ToolTip", overlays.getOverlayElement("Common/ToolTip", true)->getTypeName());
}

TEST(TacticLevelSampleScreen, textTableHoldsTheBattlesNoticesAndHints)
{
    const StringTable texts(QM_DATA_DIR "/arch0000/gui/TacticLevel.st", false);
    // An empty string counts as missing, so a key that is present but has no text fails as well.
    for (const char* key : {"IDS_GAME_SPEED", "IDS_NETWORK_WAIT_FOR_PLAYER", "IDS_TL_NETWORK_DISCONNECT",
                            "IDS_HELP_MESSAGE_TO_EXIT_ON_STRATEG", "IDS_HELP_MESSAGE_ABOUT_BUILDINGS_HEALTH",
                            "IDS_PRESS_ANY_KEY_TO_SKIP"})
        EXPECT_FALSE(texts.get(key).empty()) << key;
}

// What a player flying an aircraft, landing one or launching from a hangar
// reads on the message lines: without an entry the line would show the id.
TEST(TacticLevelSampleScreen, textTableHoldsThePilotsAndTheHangarsMessages)
{
    const StringTable texts(QM_DATA_DIR "/arch0000/gui/TacticLevel.st", false);
    for (const char* key :
         {"IDS_THRUST", "IDS_RATE_OF_FIRE", "IDS_VOLLEY", "IDS_SINGLE_SHOT", "IDS_ON", "IDS_OFF",
          "IDS_MISSILE_CONTROLLING", "IDS_METHANOL", "IDS_METHANOL_NOWAY", "IDS_METHANOL_OFF",
          "IDS_AUTOLANDING_IMMEDIATELY", "IDS_AUTOTAKEOFF_ENABLED", "IDS_AUTOTAKEOFF_DISABLED",
          "IDS_HINT_AUTO_TAKEOFF_ENABLE", "IDS_HINT_AUTO_TAKEOFF_DISABLE", "IDS_HINT_TAKEOFF_UNIT_FROM_HANGAR",
          "IDS_BAD_ANGULAR", "IDS_BAD_ORIENTATION", "IDS_BAD_ORIENTATION_HOR", "IDS_BAD_ORIENTATION_VER",
          "IDS_BAD_SPEED_LAND", "IDS_BAYS_OPEN", "IDS_BAYS_CLOSE", "IDS_BAYS_CLOSED", "IDS_NO_OPEN_BAYS",
          "IDS_OPEN_WHEELS", "IDS_CLOSE_WHEELS", "IDS_FLAPS_FULLY_DOWN", "IDS_FLAPS_FULLY_UP",
          "IDS_NO_MISSILE_TARGET", "IDS_TORPEDO_POFIG", "IDS_TORPEDO_WARNING", "IDS_SWITCH_CONTROLLER_TO_JOYSTICK",
          "IDS_SWITCH_CONTROLLER_TO_KEYBOARD", "IDS_ERROR_NO_HAVE_JOYSTICK", "IDS_CANNOT_RETREAT_WHEN_BASE_DEFEND",
          "IDS_MAX_PLANES_COUNT_REACHED"})
        EXPECT_FALSE(texts.get(key).empty()) << key;
}

TEST(TacticLevelSampleScreen, loadingScreenHasTextsToShowInsteadOfNoMessage)
{
    // The loading screen counts "IDS_LOADTEXT_1", "_2", ... up to the first
    // missing key and picks one of them; with none it shows "No message".
    const StringTable texts(QM_DATA_DIR "/arch0000/gui/TacticLevel.st", false);
    int count = 0;
    // The loop ends at the first key that gives an empty text. With texts 1, 2 and 3 in the table
    // it asks for 4, gets nothing and leaves count at 3.
    while (!texts.get("IDS_LOADTEXT_" + std::to_string(count + 1)).empty())
        ++count;
    EXPECT_GE(count, 2);
    // A text after a gap would never be shown.
    for (int n = count + 2; n < count + 20; ++n)
        EXPECT_TRUE(texts.get("IDS_LOADTEXT_" + std::to_string(n)).empty()) << n;
}

TEST(TacticLevelSampleScreen, holdsTheUnitBarsElementsTemplatesAndTexts)
{
    GuiTestWindow window;
    if (!window.available())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    samplegui::load(window, {"Dialogs.overlay", "TacticLevel.overlay"});
    Ogre::OverlayManager& overlays = Ogre::OverlayManager::getSingleton();
    for (const char* name : {"TL/Main/UnitPanel", "TL/Main/UnitPanel/PS", "TL/Main/UnitInfo",
                             "TL/Main/UnitInfo/RetreatUnit"})
        EXPECT_TRUE(overlays.hasOverlayElement(name)) << name;
    // The panel stands in pixels, 666 wide, so that ten 64-pixel buttons fit.
    Ogre::OverlayElement* panel = overlays.getOverlayElement("TL/Main/UnitPanel");
    // The mode is checked along with the width because the number means nothing without it: in
    // relative mode a width is a share of the screen. Ten buttons take 640 pixels, which leaves 26
    // of the 666.
    EXPECT_EQ(Ogre::GMM_PIXELS, panel->getMetricsMode());
    EXPECT_FLOAT_EQ(666.0f, panel->getWidth());
    // The info panel must come out of the script hidden.
    EXPECT_FALSE(overlays.getOverlayElement("TL/Main/UnitInfo")->isVisible());
    for (const char* name : {"TL/Main/UnitButton", "TL/Main/UnitHealthRedButton", "TL/Main/UnitHealthGreenButton",
                             "TL/Main/UnitStarExperience", "TL/UnitInfo/UnitHealthRedButton",
                             "TL/UnitInfo/UnitHealthGreenButton"})
        EXPECT_TRUE(overlays.hasOverlayElement(name, true)) << name;
    // A button made from its template has the picture and the four slots the
    // bar looks up by name.
    overlays.createOverlayElementFromTemplate("TL/Main/UnitButton", "", "UnitButtonX");
    // Ogre names the children of an instance by putting the instance's name and a slash before
    // their own, so "Pic" becomes "UnitButtonX/Pic". The std::string is needed because two
    // character pointers cannot be added.
    for (const char* child : {"/Pic", "/Status1", "/Status2", "/Status3", "/Status4"})
        EXPECT_TRUE(overlays.hasOverlayElement(std::string("UnitButtonX") + child)) << child;
    // Having the name is not enough for the picture; it must also be the game's own element class.
    EXPECT_NE(nullptr, dynamic_cast<OgreExt::GuiElement*>(overlays.getOverlayElement("UnitButtonX/Pic")));

    const StringTable texts(QM_DATA_DIR "/arch0000/gui/TacticLevel.st", false);
    for (const char* key :
         {"IDS_HINT_UNIT_BEGIN", "IDS_HINT_UNIT_END", "IDS_FUEL_LEVEL", "IDS_AMMO_LEVEL", "IDS_HEALTH_LEVEL",
          "TL_HINT_STATUS_HAVE_PERSONA", "TL_HINT_STATUS_LANDING", "TL_HINT_STATUS_RETREATING",
          "TL_HINT_STATUS_HAVE_BIG_BOMB", "TL_HINT_STATUS_HAVE_BOMB", "TL_HINT_STATUS_HAVE_NO_AA",
          "TL_HINT_STATUS_HAVE_ROCKETS", "TL_HINT_STATUS_HAVE_TORPEDO", "TL_HINT_STATUS_ATTACKING",
          "TL_HINT_STATUS_DEFENDING", "TL_HINT_STATUS_SHIP_STOP", "IDS_NAME_PUSHKA1", "IDS_NAME_PUSHKA2",
          "IDS_NAME_BUNKER_BIG", "IDS_NAME_PU_V1", "IDS_NAME_PU_V2", "IDS_NAME_PU_Rheintochter",
          "IDS_ADD_INFO_UNIT_TYPE_Esminec", "IDS_ADD_INFO_UNIT_TYPE_Fighter", "IDS_ADD_INFO_UNIT_TYPE_Cruiser"})
        EXPECT_FALSE(texts.get(key).empty()) << key;
}

TEST(TacticLevelSampleScreen, holdsTheSightsTheCursorPanelAndTheInformationPanel)
{
    GuiTestWindow window;
    if (!window.available())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    samplegui::load(window, {"Dialogs.overlay", "TacticLevel.overlay"});
    Ogre::OverlayManager& overlays = Ogre::OverlayManager::getSingleton();
    // Unlike getOverlayElement, getByName returns null for an unknown overlay, so it can be called
    // without asking first.
    for (const char* name : {"TL/Debug/Aim", "TL/Debug/BombAim", "TL/PCC/MyInfo"})
        EXPECT_NE(nullptr, overlays.getByName(name)) << name;
    for (const char* name : {"TL/Debug/AimPanel", "TL/Debug/AimPanelTargetName", "TL/Debug/AimPanelTargetHealth",
                             "TL/Debug/BombAimPanel", "TL/Debug/BombAimPanelTargetName",
                             "TL/Debug/BombAimPanelTargetHealth", "TL/PCC/MyInfoPanel", "TL/PCC/PlaneHealthBar",
                             "TL/PCC/PlaneFuelBar", "TL/PCC/PlaneAmmoBar", "TL/PCC/SPEED", "TL/PCC/SPEED_Text",
                             "TL/PCC/ALTITUDE", "TL/PCC/ALTITUDE_Text"})
        EXPECT_TRUE(overlays.hasOverlayElement(name)) << name;
    // The cursor panel sizes its text to the words.
    EXPECT_EQ("TextArea", overlays.getOverlayElement("TL/Debug/AimPanelTargetName")->getTypeName());
    // This shows that the materials are declared, not that their textures can be loaded.
    for (const char* name : {"TL/AimMat", "TL/AimMatGreen", "TL/AimMatRed", "TL/AimMatNo", "TL/BombAimMat"})
        EXPECT_TRUE(Ogre::MaterialManager::getSingleton().resourceExists(name)) << name;

    const StringTable texts(QM_DATA_DIR "/arch0000/gui/TacticLevel.st", false);
    for (const char* key : {"ID_KM_MINI", "IDS_DISTANCE", "IDS_HEALTH", "IDS_HOUSE", "IDS_RETREATING_IN_PROCESS",
                            "IDS_SPEED", "IDS_KPH", "IDS_ALTITUDE", "IDS_METERS"})
        EXPECT_FALSE(texts.get(key).empty()) << key;
}
