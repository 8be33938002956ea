// The unit bar drawn in a real window from the sample screen's overlay and
// the generated materials, and clicked through the window system's events.

#include "TLUIUnitBar.h"

#include "GuiTestWindow.h"
#include "PanelTestSupport.h"
#include "SampleScreenSupport.h"
#include "TLSelectionMark.h"
#include "TLSelectionMarkManager.h"
#include "TLUserInterface.h"
#include "UnitBarButtons.h"

#include "OgreExt/InputReader.h"

#include <OgreBillboardSet.h>
#include <OgreMaterialManager.h>
#include <OgreOverlay.h>
#include <OgreOverlayContainer.h>
#include <OgreOverlayManager.h>
#include <OgrePass.h>
#include <OgreRenderWindow.h>
#include <OgreTechnique.h>
#include <OgreTextureUnitState.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
const int WIDTH = 1024;
const int HEIGHT = 768;

// The bar's panels and templates, cut out of the battle screen's script.
std::string unitBarSampleScript()
{
    // The script is cut from the data set's own overlay file, so the tests draw the panels with
    // the layout the battle screen uses.
    const std::string screen = readText(QM_DATA_DIR "/arch0000/gui/TacticLevel.overlay");
    std::string script;
    // The templates: elements outside any overlay.
    for (const char* name : {"TL/Main/UnitButton", "TL/Main/UnitHealthRedButton", "TL/Main/UnitHealthGreenButton",
                             "TL/Main/UnitStarExperience", "TL/UnitInfo/UnitHealthRedButton",
                             "TL/UnitInfo/UnitHealthGreenButton"})
    {
        // The blank after the name ends it, so that a longer element name beginning the same way
        // is not taken for this one.
        const std::string block = scriptBlock(screen, "overlay_element " + std::string(name) + " ");
        // One missing template empties the whole result, and SetUp stops on an empty script
        // instead of drawing a bar with parts lacking.
        if (block.empty())
            return std::string();
        script += block + "\n";
    }
    // The two panels go inside an overlay of their own, while the templates stand before it at the
    // top level. SetUp finds the overlay by the name given here, so both places must agree.
    return script + "TL/UnitBarDrawTest\n{\n    zorder 300\n" +
           scriptBlock(screen, "overlay_element TL/Main/UnitPanel Panel") + "\n" +
           scriptBlock(screen, "overlay_element TL/Main/UnitInfo Panel") + "\n}\n";
}

// The level as the bar reads it, its keys from the window's keyboard.
class DrawHost : public PanelTestHost
{
public:
    // Without a reader no key counts as held. SetUp fills the pointer before it installs the host,
    // so the bar can ask for keys from its first update on.
    bool isKeyDown(int keyCode) const override { return reader != nullptr && reader->isKeyDown(keyCode); }
    OgreExt::InputReader* reader = nullptr;
};

// Builds the bar with five units of player 0 in a real window. A test selects units, clicks
// buttons through window events, and then reads the selection, the elements or the pixels of the
// last frame. SetUp creates things in the order they depend on each other, and TearDown takes them
// down again with the bar first.
class TLUIUnitBarDraw : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping leaves SetUp here and the test body does not run, but TearDown still does, with
        // all the pointers below still null.
        if (!window.available())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        parseMaterials(QM_DATA_DIR "/arch0000/gui/Sample.material");
        parseMaterials(QM_DATA_DIR "/arch0000/gui/StrategLevel.material");
        parseMaterials(QM_DATA_DIR "/arch0000/gui/UnitBar.material");
        addSamplePictures(QM_TERRAIN_SAMPLES, QM_OGRE_PLUGIN_FOLDER);
        parseMaterials(QM_ACTION_BUTTON_MATERIALS);
        // The selection marks name these materials. Empty ones are enough, because markMaterial
        // compares names and not colours, and the check keeps a second test from creating a name
        // twice.
        for (const char* name : {"TL/UnitSelection/Green", "TL/UnitSelection/Red", "TL/UnitSelection/White"})
            if (!Ogre::MaterialManager::getSingleton().resourceExists(name, "General"))
                Ogre::MaterialManager::getSingleton().create(name, "General");
        for (const char* mesh : {"GUI/Empty", "GUI/EmptyZEnabled"})
            UnitTestScene::makeMesh(mesh);
        const std::string script = unitBarSampleScript();
        ASSERT_FALSE(script.empty());
        GuiTestWindow::parse(script, "UnitBarDrawTest.overlay");
        Ogre::Overlay* overlay = Ogre::OverlayManager::getSingleton().getByName("TL/UnitBarDrawTest");
        ASSERT_NE(nullptr, overlay);
        // The window takes charge of the overlay, so TearDown has no step for it.
        window.own(overlay);
        overlay->show();

        reader = std::make_unique<OgreExt::InputReader>(window.engine.input.get());
        host.reader = reader.get();
        // The host is reached through a global pointer, so it is installed before the manager, the
        // units and the bar are made, and removed after they are gone.
        TLUnitHost::install(&host);
        marks = std::make_unique<TLSelectionMarkManager>();
        root = window.sceneManager()->getRootSceneNode()->createChildSceneNode("UnitRoot");
        manager = std::make_unique<TLUnitManager>(makeObjectAttribute("UnitManager"), window.sceneManager(), root);
        // Ordered by template name the five stand as Bomber1, Cruiser1, Destroyer1, then the two
        // fighters. The tests count on this order for the buttons.
        addUnit<TLShip>("Cruiser1", "SampleCruiser", "Cruiser", TLUnit::UF_SHIP);
        addUnit<TLShip>("Destroyer1", "SampleDestroyer", "Esminec", TLUnit::UF_SHIP);
        addUnit<TLAirUnit>("Fighter1", "SampleFighter", "Fighter", TLUnit::UF_IS_PLANE);
        addUnit<TLAirUnit>("Fighter2", "SampleFighter", "Fighter", TLUnit::UF_IS_PLANE);
        addUnit<TLAirUnit>("Bomber1", "SampleBomber", "Bomber", TLUnit::UF_IS_PLANE);
        registry = std::make_unique<TLUserInterface>();
        // The registry holds the bar through the reference it is given. The plain pointer stays
        // good until TearDown resets the registry.
        bar = new TLUIUnitBar(0);
        registry->addElement(TLUIElementRef(bar));
    }
    void TearDown() override
    {
        // A skipped run has built nothing and installed no host, so there is nothing to undo.
        if (!window.available())
            return;
        // The bar goes first, while the units, the marks and the host it works with still exist.
        // After a SetUp that stopped halfway these resets meet null pointers and do nothing.
        registry.reset();
        manager.reset();
        marks.reset();
        TLUnitHost::install(nullptr);
    }

    template <class Kind>
    void addUnit(const std::string& name, const std::string& templateName, const std::string& type,
                 std::uint32_t flags)
    {
        // The first unit of a template finds a null entry and fills it; the next one shares it, as
        // Fighter2 does with Fighter1. The map owns the information and the unit gets a plain
        // pointer, so the map must outlive the manager.
        std::unique_ptr<TLUnitTemplateInfo>& info = infos[templateName];
        if (!info)
        {
            info = std::make_unique<TLUnitTemplateInfo>();
            info->IconName = templateName;
            info->Icon = type;
        }
        TLUnitRef unit(new Kind(name, makeObjectAttribute("Draw" + templateName), root));
        unit->TemplateName = templateName;
        unit->setTemplateParams(info.get());
        // The flags are added to those the constructor set, not put in their place.
        unit->Flags |= flags | TLUnit::UF_SELECTABLE | TLUnit::UF_UPDATEABLE;
        unit->PlayerID = 0;
        unit->setMaxHealth(100.0f);
        unit->setHealthFraction(1.0f);
        manager->add(unit);
        // The manager already holds the reference when the plain pointer is entered among the
        // active units.
        manager->addActiveUnit(unit.get());
    }
    void select(const std::vector<std::string>& names)
    {
        // Clearing first makes the names the whole selection, whatever an earlier step of the test
        // left behind.
        manager->unselectAll(0);
        for (const std::string& name : names)
            manager->selectUnitByName(0, name);
        show();
    }
    // The frame the player sees next: the interface updated, then drawn.
    void show()
    {
        // Updating comes before drawing, so that a change in the selection reaches the elements
        // first and the pixels read afterwards belong to the new state.
        registry->update();
        window.render();
    }
    std::vector<std::string> selected() const
    {
        std::vector<std::string> names;
        for (const auto& entry : manager->getSelection(0).getMembers())
            names.push_back(entry.first);
        return names;
    }
    static std::vector<Ogre::OverlayElement*> buttons() { return unitbar::buttons(); }
    static Ogre::OverlayElement& picture(Ogre::OverlayElement* button) { return unitbar::picture(button); }
    Ogre::OverlayElement* buttonOf(const std::string& unit) const { return unitbar::buttonOf(*bar, unit); }
    // The button's top left corner in window pixels.
    static int leftOf(Ogre::OverlayElement* button) { return int(button->_getDerivedLeft() * WIDTH + 0.5f); }
    // The derived position is a fraction of the window. Adding 0.5 before the cut to int rounds to
    // the nearest pixel, so a product of 575.9999 gives 576 and not 575.
    static int topOf(Ogre::OverlayElement* button) { return int(button->_getDerivedTop() * HEIGHT + 0.5f); }
    // A click on the picture's upper half, clear of the status icons, with
    // the keys held; the interface hears it in the frame after.
    void click(Ogre::OverlayElement* button, Uint8 mouse = SDL_BUTTON_LEFT, SDL_Scancode held = SDL_SCANCODE_UNKNOWN)
    {
        // A null button fails the test and leaves this helper at once, before any event is sent.
        ASSERT_NE(nullptr, button);
        if (held != SDL_SCANCODE_UNKNOWN)
            window.key(true, held);
        // The button is 64 pixels wide, so 32 is its middle. The pointer gets a frame of its own
        // to arrive before the mouse button goes down.
        window.moveTo(leftOf(button) + 32, topOf(button) + 20);
        window.frame();
        window.button(true, mouse);
        window.frame();
        window.button(false, mouse);
        window.frame();
        if (held != SDL_SCANCODE_UNKNOWN)
            window.key(false, held);
        // The held key went up only after the frame that follows the release, so the click was
        // heard with the key still down. This frame lets the key's release arrive too, and the
        // next click starts without it.
        window.frame();
        show();
    }
    std::string markMaterial(const std::string& name) const
    {
        TLSelectionMark* mark = manager->getUnit(name)->getSelectionMark();
        auto* set = mark != nullptr ? dynamic_cast<Ogre::BillboardSet*>(mark->getDrawable()) : nullptr;
        // A missing mark gives a text that equals no material name, so the comparison fails with a
        // readable message and not with a null pointer.
        return set != nullptr ? set->getMaterialName() : std::string("(no mark)");
    }
    static bool visible(const char* name) { return Ogre::OverlayManager::getSingleton().getOverlayElement(name)->isVisible(); }
    // The last frame drawn, as a PPM picture where QM_UNIT_BAR_PICTURES
    // names a folder.
    void keep(const std::string& name) const
    {
        const char* folder = std::getenv("QM_UNIT_BAR_PICTURES");
        // Without the variable no file is written, and the test's result does not depend on the
        // picture.
        if (folder == nullptr)
            return;
        std::ofstream out(std::string(folder) + "/" + name + ".ppm", std::ios::binary);
        // The header is followed by three bytes a pixel, row by row from the top. A channel of 0.5
        // becomes 127.5 + 0.5 = 128.
        out << "P6\n" << WIDTH << " " << HEIGHT << "\n255\n";
        for (int y = 0; y < HEIGHT; ++y)
            for (int x = 0; x < WIDTH; ++x)
            {
                const Ogre::ColourValue c = window.pixel(x, y);
                out.put(char(c.r * 255.0f + 0.5f)).put(char(c.g * 255.0f + 0.5f)).put(char(c.b * 255.0f + 0.5f));
            }
    }
    // Declared first and therefore destroyed last, since the reader, the scene node and the units
    // all rest on the window's engine.
    GuiTestWindow window{GuiTestWindow::Options{WIDTH, HEIGHT, true}};
    DrawHost host;
    std::unique_ptr<OgreExt::InputReader> reader;
    std::unique_ptr<TLSelectionMarkManager> marks;
    Ogre::SceneNode* root = nullptr;
    std::unique_ptr<TLUnitManager> manager;
    std::map<std::string, std::unique_ptr<TLUnitTemplateInfo>> infos;
    std::unique_ptr<TLUserInterface> registry;
    TLUIUnitBar* bar = nullptr;
};
}

TEST_F(TLUIUnitBarDraw, fiveUnitsShowFiveButtonsWithPicturesLevelBarsAndStatusIcons)
{
    // Set before the selection so that the first build of the buttons already sees it. The cast
    // holds because SetUp made Cruiser1 as a TLShip.
    static_cast<TLShip&>(*manager->getUnit("Cruiser1")).AAVitality = 0.0f;
    select({"Cruiser1", "Destroyer1", "Fighter1", "Fighter2", "Bomber1"});
    keep("unit_bar_five");
    const std::vector<Ogre::OverlayElement*> shown = buttons();
    ASSERT_EQ(5u, shown.size());
    EXPECT_FALSE(visible(TLUIUnitBar::UNIT_INFO));
    // Side by side from the panel's left edge, ordered by template.
    for (std::size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ(leftOf(shown[0]) + 64 * int(i), leftOf(shown[i])) << i;
    // SampleBomber sorts before the other templates, although Bomber1 was added and selected last.
    EXPECT_EQ(shown[0], buttonOf("Bomber1"));

    Ogre::OverlayElement* cruiser = buttonOf("Cruiser1");
    ASSERT_NE(nullptr, cruiser);
    const int left = leftOf(cruiser);
    const int top = topOf(cruiser);
    // The cruiser's picture: its tile above the hull and its hull below.
    EXPECT_TRUE(window.pixelIs(left + 32, top + 20, drawnPicture("TL/Icon/Unit/SampleCruiser", 0.5f, 20.0f / 64.0f)));
    EXPECT_TRUE(window.pixelIs(left + 20, top + 40, drawnPicture("TL/Icon/Unit/SampleCruiser", 20.0f / 64.0f, 40.0f / 64.0f)));
    // Its first status slot shows the lost anti-aircraft guns.
    EXPECT_TRUE(window.pixelIs(left + 9, top + 55, drawnColour("TL/Icon/UnitStatus/HaveNoAA")));
    // Fuel at the bottom row, health at the top row, both full and green;
    // the red background shows where a level is short.
    EXPECT_TRUE(window.pixelIs(left + 60, top - 3, drawnColour("TL/UnitBar/Green")));
    // The health row starts 12 pixels above the button and is 3 high, so 11 above is its middle.
    // At 60 pixels across, the point lies near the end of a full bar of 63.
    EXPECT_TRUE(window.pixelIs(left + 60, top - 11, drawnColour("TL/UnitBar/Green")));
    manager->getUnit("Cruiser1")->setHealthFraction(0.5f);
    // A changed level does not wait for the periodic rebuild when the update is forced.
    bar->update(true);
    window.render();
    // Half of 63 is 31.5, so 20 pixels across is still green, and 50 lies past the green bar where
    // the red one shows.
    EXPECT_TRUE(window.pixelIs(left + 20, top - 11, drawnColour("TL/UnitBar/Green")));
    EXPECT_TRUE(window.pixelIs(left + 50, top - 11, drawnColour("TL/UnitBar/Red")));
}

TEST_F(TLUIUnitBarDraw, clicksNarrowFocusAndDropTheSelection)
{
    select({"Cruiser1", "Destroyer1", "Fighter1", "Fighter2", "Bomber1"});
    std::vector<Ogre::OverlayElement*> shown = buttons();
    ASSERT_EQ(5u, shown.size());
    // The name is read before any click, because narrowing the selection to one unit takes the
    // buttons away.
    const std::string third = bar->getButtonUnit(picture(shown[2]).getName())->getNameRef();

    click(shown[2], SDL_BUTTON_RIGHT);
    EXPECT_EQ(5u, selected().size()) << "a right click changes nothing in the selection";

    click(shown[2]);
    // A plain click leaves the clicked unit alone, and one unit is shown by the information panel
    // and not by buttons.
    EXPECT_EQ(std::vector<std::string>{third}, selected());
    EXPECT_TRUE(visible(TLUIUnitBar::UNIT_INFO));
    EXPECT_TRUE(buttons().empty());

    select({"Cruiser1", "Destroyer1", "Fighter1"});
    ASSERT_EQ(3u, buttons().size());
    // Focusing marks one unit and leaves the selection at three, unlike the plain click above.
    click(buttonOf("Destroyer1"), SDL_BUTTON_LEFT, SDL_SCANCODE_LCTRL);
    ASSERT_NE(nullptr, bar->getFocusedUnit());
    EXPECT_EQ("Destroyer1", bar->getFocusedUnit()->getNameRef());
    EXPECT_EQ("TL/UnitSelection/White", markMaterial("Destroyer1"));
    EXPECT_EQ("TL/UnitSelection/Green", markMaterial("Cruiser1"));
    EXPECT_EQ(3u, selected().size());
    keep("unit_bar_focus");
    Ogre::OverlayElement* focused = buttonOf("Destroyer1");
    // One pixel in from the left edge is where the frame lies; the same point is read again once
    // the focus is given back.
    EXPECT_TRUE(window.pixelIs(leftOf(focused) + 1, topOf(focused) + 30, drawnColour("TL/UnitBar/Focus")))
        << "the frame is drawn round the focused button";
    // Inside the frame the destroyer's picture stays whole: its tile above
    // the hull and its hull below.
    EXPECT_TRUE(window.pixelIs(leftOf(focused) + 32, topOf(focused) + 20,
                               drawnPicture("TL/Icon/Unit/SampleDestroyer", 0.5f, 20.0f / 64.0f)));
    EXPECT_TRUE(window.pixelIs(leftOf(focused) + 20, topOf(focused) + 40,
                               drawnPicture("TL/Icon/Unit/SampleDestroyer", 20.0f / 64.0f, 40.0f / 64.0f)));

    // The right Control key works like the left one, and a second click on the focused unit
    // releases it.
    click(buttonOf("Destroyer1"), SDL_BUTTON_LEFT, SDL_SCANCODE_RCTRL);
    EXPECT_EQ(nullptr, bar->getFocusedUnit());
    EXPECT_EQ("TL/UnitSelection/Green", markMaterial("Destroyer1"));
    // The button is looked up again, since the rebuild after the click may have given the elements
    // to other units.
    focused = buttonOf("Destroyer1");
    EXPECT_FALSE(window.pixelIs(leftOf(focused) + 1, topOf(focused) + 30, drawnColour("TL/UnitBar/Focus")));

    click(buttonOf("Fighter1"), SDL_BUTTON_LEFT, SDL_SCANCODE_LSHIFT);
    // Shift takes the clicked unit out and keeps the others, the reverse of a plain click.
    EXPECT_EQ((std::vector<std::string>{"Cruiser1", "Destroyer1"}), selected());
    EXPECT_EQ(2u, buttons().size());
    keep("unit_bar_two");
}
