// The sample data set carries the screen parts and looks a battle asks for by
// name; a missing one would only show up as a blank spot in the game.

#include "SampleGuiData.h"

#include <OgreMaterialManager.h>
#include <OgreOverlayManager.h>

#include <gtest/gtest.h>

TEST(TacticLevelSampleScreen, holdsTheBattlesOverlaysTemplatesAndMaterials)
{
    GuiTestWindow window;
    if (!window.available())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    samplegui::load(window, {"Dialogs.overlay", "TacticLevel.overlay"});

    for (const char* name : {"GUI/Indicator", "GUI/Transparent", "QM/Cursors/Default"})
        EXPECT_TRUE(Ogre::MaterialManager::getSingleton().resourceExists(name)) << name;
    Ogre::OverlayManager& overlays = Ogre::OverlayManager::getSingleton();
    EXPECT_NE(nullptr, overlays.getByName("TL/Pause"));
    EXPECT_TRUE(overlays.hasOverlayElement("TL/Main/MissionData"));
    for (const char* name : {"SL/Templates/ArialBold10", "Common/ToolTip"})
        EXPECT_TRUE(overlays.hasOverlayElement(name, true)) << name;
    EXPECT_EQ("ToolTip", overlays.getOverlayElement("Common/ToolTip", true)->getTypeName());
}
