// The action panel drawn in a real window from the sample screen's overlay
// and the generated button materials.

#include "TLUIActionPanel.h"

#include "GuiTestWindow.h"
#include "PanelTestSupport.h"
#include "SampleScreenSupport.h"
#include "TLSelectionMarkManager.h"
#include "TLUserInterface.h"

#include "OgreExt/ButtonGuiElement.h"
#include "OgreExt/GuiManager.h"

#include <OgreFontManager.h>
#include <OgreMaterialManager.h>
#include <OgreOverlay.h>
#include <OgreOverlayManager.h>
#include <OgrePass.h>
#include <OgreTechnique.h>
#include <OgreTextureUnitState.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace
{
// The panel's container, cut with its buttons out of the battle screen's
// overlay script and put into an overlay of its own.
std::string panelOverlayScript()
{
    // The panel's block is cut out of the shipped screen script at run time, so a change to its
    // layout there reaches this test without a copy to keep in step.
    const std::string screen = readText(QM_DATA_DIR "/arch0000/gui/TacticLevel.overlay");
    const std::string panel = scriptBlock(screen, "overlay_element TL/Main/ActionButtons Panel");
    // A block that is not found gives an empty string rather than an empty overlay; the test
    // asserts on that before it parses the script.
    if (panel.empty())
        return std::string();
    return "TL/PanelDrawTest\n{\n    zorder 300\n" + panel + "\n}\n";
}

// The pixel in the middle of an element, as drawn.
Ogre::ColourValue centreOf(GuiTestWindow& window, const std::string& name)
{
    // Derived positions and sizes are fractions of the screen, so they are scaled by the window's
    // size. With a left edge of 0.5, a width of 0.25 and a window 800 pixels wide, x is (0.5 +
    // 0.125) * 800 = 500.
    Ogre::OverlayElement* element = Ogre::OverlayManager::getSingleton().getOverlayElement(name);
    const int x = int((element->_getDerivedLeft() + element->_getWidth() / 2) * float(window.width()));
    const int y = int((element->_getDerivedTop() + element->_getHeight() / 2) * float(window.height()));
    return window.pixel(x, y);
}

// Returns the key itself as the text, so hints and captions need no string table.
class PanelDrawHost : public FakeUnitHost
{
public:
    StringW getTacticalText(const std::string& key) const override { return utf8ToUtf16(key); }
};
}

TEST(TLUIActionPanelDraw, twoSelectedShipsShowTheirButtonsUpAndAnEmptySelectionHidesThePanel)
{
    // Reading pixels back needs a real window; without a display the test is skipped, not failed.
    GuiTestWindow window;
    if (!window.available())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    window.loadFont();
    std::string font = readText(QM_DATA_DIR "/arch0000/gui/Sample.fontdef");
    // The stream reads the string's own memory: it makes no copy and, with the false flag, does
    // not free it. The string must therefore outlive the parsing.
    Ogre::DataStreamPtr fontScript(new Ogre::MemoryDataStream("Sample.fontdef", font.data(), font.size(), false, true));
    Ogre::FontManager::getSingleton().parseScript(fontScript, "General");
    parseMaterials(QM_DATA_DIR "/arch0000/gui/Sample.material");
    addSamplePictures(QM_TERRAIN_SAMPLES, QM_OGRE_PLUGIN_FOLDER);
    // Font, pictures and materials are loaded before the overlay script, whose elements refer to
    // them by name.
    parseMaterials(QM_ACTION_BUTTON_MATERIALS);
    const std::string script = panelOverlayScript();
    ASSERT_FALSE(script.empty());
    GuiTestWindow::parse(script, "PanelDrawTest.overlay");
    Ogre::Overlay* overlay = Ogre::OverlayManager::getSingleton().getByName("TL/PanelDrawTest");
    window.own(overlay);
    overlay->show();
    for (const char* name : {"TL/UnitSelection/Green", "TL/UnitSelection/Red", "TL/UnitSelection/White"})
        Ogre::MaterialManager::getSingleton().create(name, "General");
    for (const char* mesh : {"GUI/Empty", "GUI/EmptyZEnabled"})
        UnitTestScene::makeMesh(mesh);

    PanelDrawHost host;
    TLUnitHost::install(&host);
    {
        // The inner block sets the lifetimes: the registry with its panel goes first, then the
        // unit manager, then the marks, all while the host is still installed.
        TLSelectionMarkManager marks;
        Ogre::SceneNode* root = window.sceneManager()->getRootSceneNode()->createChildSceneNode("UnitRoot");
        TLUnitManager manager(makeObjectAttribute("UnitManager"), window.sceneManager(), root);
        for (const char* name : {"ShipA", "ShipB"})
        {
            TLUnitRef ship(new TLShip(name, makeObjectAttribute("DrawShip"), root));
            ship->Flags |= TLUnit::UF_SHIP | TLUnit::UF_SELECTABLE | TLUnit::UF_UPDATEABLE;
            ship->PlayerID = 0;
            manager.add(ship);
            manager.addActiveUnit(ship.get());
        }
        TLUserInterface registry;
        // The registry holds the panel through a reference, so the raw pointer stays usable as
        // long as the registry keeps the element.
        TLUIActionPanel* panel = new TLUIActionPanel();
        registry.addElement(TLUIElementRef(panel));
        panel->init(AttributeRef());

        // The second call adds to the selection. The update then dresses the grid, and the pixels
        // can be read after the render that follows it.
        manager.selectUnitByName(0, "ShipA");
        manager.selectUnitByName(0, "ShipB");
        registry.update();
        window.render();
        const std::string stop = panel->getGUIElement(0)->getUpMaterialName();
        const std::string fire = panel->getGUIElement(2)->getUpMaterialName();
        EXPECT_EQ("TL/Button/StopUP", stop);
        EXPECT_EQ("TL/Button/CanfireLightUP", fire);
        // Each shows its picture: the stop sign's white middle, the lit fire
        // button's shell, lightened as its look says.
        EXPECT_TRUE(window.near(drawnPicture(stop, 0.5f, 0.5f), centreOf(window, TLUIActionPanel::GRID_BUTTONS[0])))
            << drawnPicture(stop, 0.5f, 0.5f) << " " << centreOf(window, TLUIActionPanel::GRID_BUTTONS[0]);
        EXPECT_TRUE(window.near(drawnPicture(fire, 0.5f, 0.5f), centreOf(window, TLUIActionPanel::GRID_BUTTONS[2])))
            << drawnPicture(fire, 0.5f, 0.5f) << " " << centreOf(window, TLUIActionPanel::GRID_BUTTONS[2]);
        // Guards the comparison above: if the picture had one colour throughout, a wrongly scaled
        // or shifted button would match as well. The middle and a point at 15% of the width must
        // differ.
        EXPECT_FALSE(window.near(drawnPicture(stop, 0.5f, 0.5f), drawnPicture(stop, 0.15f, 0.5f)))
            << "the stop picture shows no sign";
        // Plain ships leave slots 3 to 5 empty, and the container's middle is expected to show its
        // own background, within a tolerance of 0.03.
        EXPECT_TRUE(window.near(drawnColour("Sample/PanelBack"), centreOf(window, "TL/Main/ActionButtons"), 0.03f));

        // The same points are read again after an update and a render. Black means that neither
        // the buttons nor the container is drawn there any more.
        manager.unselectAll(0);
        registry.update();
        window.render();
        for (const char* name : {TLUIActionPanel::GRID_BUTTONS[0], TLUIActionPanel::GRID_BUTTONS[2], "TL/Main/ActionButtons"})
            EXPECT_TRUE(window.near(Ogre::ColourValue::Black, centreOf(window, name))) << name;
    }
    TLUnitHost::install(nullptr);
}
