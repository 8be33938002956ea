// The groups panel drawn in a real window from the battle screen's overlay
// script and the generated button materials.

#include "GuiTestWindow.h"
#include "TLGroup.h"
#include "TLGroupManager.h"
#include "TLSelectionMarkManager.h"
#include "TLShip.h"
#include "TLUnitManager.h"
#include "TLUnitTemplateInfo.h"
#include "UnitTestScene.h"

#include "OgreExt/ButtonGuiElement.h"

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
std::string readGroupText(const std::string& path)
{
    // A file that cannot be opened gives an empty string and no error, so a bad path shows up only
    // later, when a block or a material is not found.
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The block that starts with `head`, up to its closing brace; empty when
// the script has no such block.
std::string cutBlock(const std::string& script, const std::string& head)
{
    const std::size_t start = script.find(head);
    if (start == std::string::npos)
        return std::string();
    std::size_t end = script.find('{', start);
    // The scan starts on the opening brace itself, which takes the depth to 1, so it cannot stop
    // before the block has begun. Nested blocks are carried along: `{ a { b } }` runs 1, 2, 1, 0
    // and ends on the last brace.
    for (int depth = 0; end < script.size(); ++end)
    {
        depth += script[end] == '{' ? 1 : script[end] == '}' ? -1 : 0;
        if (depth == 0)
            break;
    }
    return script.substr(start, end + 1 - start) + "\n";
}

// The panel, cut out of the battle screen into an overlay of its own, and
// the three templates, which must sit in the same file as the screen.
std::string groupsOverlayScript()
{
    const std::string screen = readGroupText(QM_DATA_DIR "/arch0000/gui/TacticLevel.overlay");
    const std::string panel = cutBlock(screen, "overlay_element TL/Main/GroupsPanel Panel");
    std::string templates;
    for (const char* name : {"TL/Main/GroupOneButton", "TL/Main/GroupShowHideIcon", "TL/Main/GroupShowShowIcon"})
    {
        const std::string block = cutBlock(screen, std::string("overlay_element ") + name + " Button");
        // One absent template empties the whole result, and the test stops on that before it
        // parses the overlay.
        if (block.empty())
            return std::string();
        templates += block;
    }
    if (panel.empty())
        return std::string();
    // Only the panel goes inside the overlay's braces; the templates stay at the top level. The
    // brace added at the end closes the overlay, since cutBlock() already kept the panel's own.
    return templates + "TL/GroupDrawTest\n{\n    zorder 300\n" + panel + "}\n";
}

void parseGroupMaterials(const std::string& path)
{
    std::string text = readGroupText(path);
    // The stream reads straight from `text` and does not free it (the `false`), so the string has
    // to outlive the parse.
    Ogre::DataStreamPtr stream(new Ogre::MemoryDataStream(path, text.data(), text.size(), false, true));
    Ogre::MaterialManager::getSingleton().parseScript(stream, "General");
}

// Gives the colour that a material sets as first blend argument of its first texture unit, to be
// compared with a rendered pixel. An unknown material gives magenta, so a missing script ends in a
// failed comparison and not in a null access.
Ogre::ColourValue drawnGroupColour(const std::string& material)
{
    Ogre::MaterialPtr found = Ogre::MaterialManager::getSingleton().getByName(material, "General");
    if (!found)
        return Ogre::ColourValue(1, 0, 1);
    return found->getTechnique(0)->getPass(0)->getTextureUnitState(0)->getColourBlendMode().colourArg1;
}

// The ship is entered twice, by add() and by addActiveUnit(), and belongs to player 0, whose group
// manager the test reads.
TLUnitRef drawnShip(TLUnitManager& manager, Ogre::SceneNode* root, const std::string& name,
                    const TLUnitTemplateInfo& info)
{
    TLUnitRef ship(new TLShip(name, makeObjectAttribute("GroupDrawShip"), root));
    ship->Flags |= TLUnit::UF_SHIP | TLUnit::UF_SELECTABLE | TLUnit::UF_UPDATEABLE;
    ship->PlayerID = 0;
    ship->setTemplateParams(&info);
    manager.add(ship);
    manager.addActiveUnit(ship.get());
    return ship;
}
}

// Two groups show both looks: ShipA and ShipB form group 1, while ShipC alone forms group 2 and is
// selected.
TEST(TLGroupManagerDraw, twoShipGroupsShowTheirButtonsDownTheFirstColumn)
{
    GuiTestWindow window;
    if (!window.available())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    // Fonts and icon materials are loaded ahead of the overlay script, so that names used there
    // can already be resolved.
    window.loadFont();
    std::string font = readGroupText(QM_DATA_DIR "/arch0000/gui/Sample.fontdef");
    Ogre::DataStreamPtr fontScript(new Ogre::MemoryDataStream("Sample.fontdef", font.data(), font.size(), false, true));
    Ogre::FontManager::getSingleton().parseScript(fontScript, "General");
    parseGroupMaterials(QM_GROUP_ICON_MATERIALS);
    const std::string script = groupsOverlayScript();
    ASSERT_FALSE(script.empty());
    GuiTestWindow::parse(script, "GroupDrawTest.overlay");
    Ogre::Overlay* overlay = Ogre::OverlayManager::getSingleton().getByName("TL/GroupDrawTest");
    ASSERT_NE(nullptr, overlay);
    window.own(overlay);
    overlay->show();
    for (const char* name : {"TL/UnitSelection/Green", "TL/UnitSelection/Red", "TL/UnitSelection/White"})
        Ogre::MaterialManager::getSingleton().create(name, "General");
    for (const char* mesh : {"GUI/Empty", "GUI/EmptyZEnabled"})
        UnitTestScene::makeMesh(mesh);

    FakeUnitHost host;
    // The host is installed before the managers are made and taken away only after the inner scope
    // has destroyed them, so they have it for their whole life.
    TLUnitHost::install(&host);
    {
        TLSelectionMarkManager marks;
        Ogre::SceneNode* root = window.sceneManager()->getRootSceneNode()->createChildSceneNode("UnitRoot");
        TLUnitManager manager(makeObjectAttribute("UnitManager"), window.sceneManager(), root);
        TLUnitTemplateInfo info;
        info.Icon = "Cruiser";
        TLGroupManager& groups = *manager.getPlayerGroupManager(0);
        for (const char* name : {"ShipA", "ShipB"})
            drawnShip(manager, root, name, info)->setGroupID(&groups, 1);
        drawnShip(manager, root, "ShipC", info)->setGroupID(&groups, 2);
        // The selection is what gives group 2 the "Light" material in the table below.
        manager.selectUnitByName(0, "ShipC");

        groups.refresh();
        window.render();
        struct Case
        {
            std::int32_t group;
            // Top edge in window pixels. A button is 32 high with a gap of 4, so the second one
            // starts at 46 + 36 = 82 and a third would start at 118.
            int top;
            const char* material;
        };
        for (const Case& c : {Case{1, 46, "TL_GUI_ShipsUP"}, Case{2, 82, "TL_GUI_ShipsLightUP"}})
        {
            SCOPED_TRACE(c.group);
            auto* button = dynamic_cast<OgreExt::ButtonGuiElement*>(groups.getGroup(c.group, false)->getButton());
            ASSERT_NE(nullptr, button);
            EXPECT_EQ(c.material, button->getUpMaterialName());
            // Inside the button's corner, away from the caption in its middle.
            EXPECT_TRUE(window.near(drawnGroupColour(c.material), window.pixel(6 + 4, c.top + 4)))
                << window.pixel(6 + 4, c.top + 4);
            // The opposite corner: x = 66 and top + 28 are still inside a button that ends at x =
            // 70 and top + 32, so both pixels together show that it has its full size.
            EXPECT_TRUE(window.near(drawnGroupColour(c.material), window.pixel(6 + 60, c.top + 28)));
        }
        // Nothing below the second button.
        EXPECT_TRUE(window.near(Ogre::ColourValue::Black, window.pixel(6 + 4, 118 + 4)));
        // The hide button stands above the column, with its corner at 6, 6.
        EXPECT_TRUE(window.near(drawnGroupColour("TL_GUI_GroupsHideUP"), window.pixel(6 + 4, 6 + 4)));
    }
    TLUnitHost::install(nullptr);
}
