/*
 * Checks the unit bar's behaviour through its elements, without drawing a frame. A test puts units
 * into a selection, calls the bar's update, and reads the positions, sizes, materials, tips and
 * visibility of the elements that result. Clicks are handed straight to a button's picture, while
 * held keys and network play come from the shared panelHost, which must be set before the call
 * that reads it. A click acts on the selection or the focus at once, but the buttons and the focus
 * frame follow at the next update.
 */
#include "TLUIUnitBar.h"

#include "TLGroup.h"
#include "TLSelectionMark.h"
#include "TLSelectionMarkManager.h"
#include "UnitBarFixture.h"

#include "OgreExt/ActionEvent.h"

#include <OgreBillboardSet.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Passed in the event's modifiers, these tell which mouse button made the click. Shift and Control
// do not travel with them but are read from panelHost.keysDown.
const int LEFT_BUTTON = 0x10;
const int RIGHT_BUTTON = 0x20;

// Adds clicking and look-up helpers to the shared fixture. Its bar serves player 0, and bars[1]
// and bars[2] serve players 3 and -1 on the same panel.
class TLUIUnitBarTest : public UnitBarFixture
{
protected:
    // A click on the button's picture as the window system delivers it.
    static void click(Ogre::OverlayElement* button, int modifiers)
    {
        // The picture child receives the click, not the button itself, so the button must have its
        // "/Pic" element.
        OgreExt::GuiElement* picture = element(button->getName() + "/Pic");
        OgreExt::ActionEvent event(picture, OgreExt::ActionEvent::ACTION_PERFORMED, picture->getOverlayElement()->getName(),
                                   0, modifiers);
        // The event is handled inside this call, so a test may check the selection right after
        // click returns.
        picture->processActionEvent(&event);
    }
    std::vector<std::string> selected() const
    {
        std::vector<std::string> names;
        for (const auto& entry : manager->getSelection(0).getMembers())
            names.push_back(entry.first);
        return names;
    }
    static std::string markMaterial(const TLUnit& unit)
    {
        TLSelectionMark* mark = unit.getSelectionMark();
        auto* set = mark != nullptr ? dynamic_cast<Ogre::BillboardSet*>(mark->getDrawable()) : nullptr;
        // The text stands in for a missing mark, so a comparison with a material name fails
        // readably.
        return set != nullptr ? set->getMaterialName() : std::string("(no mark)");
    }
    Ogre::OverlayElement* buttonOf(const std::string& unitName)
    {
        // The tip reads "<IDS_HINT_UNIT_BEGIN> a. <IDS_HINT_UNIT_END>". Searching for the name
        // with its leading blank and closing dot finds "a" but not "ba" or "a1". A unit without a
        // button gives null, which click must not be given.
        for (Ogre::OverlayElement* button : buttons())
            if (pictureTip(button).find(" " + unitName + ".") != std::string::npos)
                return button;
        return nullptr;
    }
};

TEST_F(TLUIUnitBarTest, onlyTheLocalPlayersBarActs)
{
    for (const char* name : {"a", "b", "c"})
        unitOf(name, "T");
    // Both other players get a selection of their own, so an empty panel below comes from the bars
    // refusing to act and not from a lack of units.
    for (std::int32_t player : {3, -1})
        for (const char* name : {"a", "b"})
            manager->getSelection(player).add(manager->getUnit(name));
    // Even a forced update does nothing for a player who is not the one at this machine.
    bars[1]->update(true);
    bars[2]->update(true);
    EXPECT_TRUE(buttons().empty());
    EXPECT_EQ(nullptr, registry->getUnitBarUnit(3));
    select({"a", "b", "c"});
    bar->update();
    EXPECT_EQ(3u, buttons().size());
    // On a machine of player 3 his bar acts; the panel is shared, so its two
    // buttons join the three of player 0's bar in this test.
    panelHost.myPlayer = 3;
    bars[1]->update(true);
    EXPECT_EQ(5u, buttons().size());
    panelHost.myPlayer = -1;
    bars[2]->update(true);
    // The count would become seven if this bar added its two buttons to the five.
    EXPECT_EQ(5u, buttons().size()) << "the bar of player -1 never acts";
}

TEST_F(TLUIUnitBarTest, rebuildsAfterAChangeOnForceAndEveryFiftiethCall)
{
    TLUnit& a = unitOf("a", "A");
    unitOf("b", "B");
    select({"a", "b"});
    EXPECT_TRUE(bar->needsRebuild());
    bar->update();
    EXPECT_FALSE(bar->needsRebuild());
    ASSERT_NE(nullptr, barAt("Green", 0, -4));
    // Writing the field does not ask for a rebuild, so the width on screen stays old until the
    // period ends or an update is forced.
    a.FuelPercent = 0.5f;
    // Runs one call short of the period. The green bar must still be 63 wide after it, and the
    // single call that follows completes the period and gives 63 * 0.5 = 31.5.
    for (int call = 1; call < TLUIUnitBar::REBUILD_PERIOD; ++call)
        bar->update();
    EXPECT_FLOAT_EQ(63.0f, barAt("Green", 0, -4)->getOverlayElement()->getWidth());
    bar->update();
    EXPECT_FLOAT_EQ(31.5f, barAt("Green", 0, -4)->getOverlayElement()->getWidth());
    a.FuelPercent = 0.2f;
    bar->update();
    // The count starts again after a periodic rebuild, so one more ordinary call still shows the
    // old width.
    EXPECT_FLOAT_EQ(31.5f, barAt("Green", 0, -4)->getOverlayElement()->getWidth());
    bar->update(true);
    // Forcing skips the wait: 63 * 0.2 = 12.6.
    EXPECT_FLOAT_EQ(12.6f, barAt("Green", 0, -4)->getOverlayElement()->getWidth());
}

TEST_F(TLUIUnitBarTest, emptySelectionHidesTheActionsAndDropsTheFocusButKeepsTheFlag)
{
    // Units have marks to colour only while a mark manager exists, so the tests that read mark
    // materials create one before their units.
    TLSelectionMarkManager marks;
    TLUnit& a = unitOf("a", "A");
    unitOf("b", "B");
    select({"a", "b"});
    rebuild();
    EXPECT_TRUE(visible("TL/Main/ActionButtons"));
    bar->setFocusedUnit(&a, true);
    EXPECT_EQ("TL/UnitSelection/White", markMaterial(a));
    manager->unselectAll(0);
    // No force is needed, because the changed selection has already asked for a rebuild.
    bar->update();
    EXPECT_FALSE(visible("TL/Main/ActionButtons"));
    EXPECT_EQ(nullptr, bar->getFocusedUnit());
    EXPECT_TRUE(bar->needsRebuild()) << "an empty selection keeps asking for a rebuild";
    EXPECT_TRUE(buttons().empty());
    EXPECT_FALSE(visible(TLUIUnitBar::FOCUS_MARKER));
}

TEST_F(TLUIUnitBarTest, anAirfieldsGroupKeepsTheActionsThroughAnEmptySelection)
{
    TLUIActionPanel* panel = registry->getElementAs<TLUIActionPanel>(TLUIActionPanel::ELEMENT_NAME);
    ASSERT_NE(nullptr, panel);
    TLGroup airfield(2);
    airfield.setAirstripGroup(true);
    // Opening the group hands it to the panel.
    airfield.selectFromNetForAirstripGroup();
    ASSERT_TRUE(panel->hasAirstripGroup());
    // Shown by hand because nothing was selected in this test that would have shown it. The check
    // below then proves that the update left it alone.
    element("TL/Main/ActionButtons")->getOverlayElement()->show();
    manager->unselectAll(0);
    bar->update(true);
    EXPECT_TRUE(visible("TL/Main/ActionButtons"));
    // With the group taken away, the same empty selection now hides the actions. It also leaves
    // the panel without a pointer to the local group before that goes out of scope.
    panel->setAirstripGroup(nullptr);
    bar->update(true);
    EXPECT_FALSE(visible("TL/Main/ActionButtons"));
}

TEST_F(TLUIUnitBarTest, networkPlayKeepsTheFocusThroughAnEmptySelection)
{
    TLUnit& a = unitOf("a", "A");
    unitOf("b", "B");
    select({"a", "b"});
    bar->setFocusedUnit(&a, true);
    panelHost.netClient = true;
    // Emptied on the selection itself, and the forced update then meets it empty. Outside network
    // play the same state drops the focus, as the earlier test shows.
    manager->getSelection(0).clear();
    bar->update(true);
    EXPECT_EQ(&a, bar->getFocusedUnit());
}

TEST_F(TLUIUnitBarTest, oneUnitShowsTheInformationPanelAndTwoTheButtons)
{
    unitOf("a", "A");
    unitOf("b", "B");
    // Hidden first, so that its later appearance can only come from the switch set below.
    element(TLUIUnitBar::MORE_UNIT_INFO)->getOverlayElement()->hide();
    select({"a"});
    bar->update();
    EXPECT_TRUE(visible(TLUIUnitBar::UNIT_INFO));
    EXPECT_FALSE(visible(TLUIUnitBar::MORE_UNIT_INFO));
    EXPECT_TRUE(buttons().empty());
    TLUIUnitBar::setMoreUnitInfoShown(true);
    // The selection has not changed since the last update, so the new setting needs a forced one
    // to show at once.
    bar->update(true);
    EXPECT_TRUE(visible(TLUIUnitBar::MORE_UNIT_INFO));
    select({"a", "b"});
    bar->update();
    EXPECT_FALSE(visible(TLUIUnitBar::UNIT_INFO));
    // The switch is still on here; two units hide both information panels regardless of it.
    EXPECT_FALSE(visible(TLUIUnitBar::MORE_UNIT_INFO));
    EXPECT_EQ(2u, buttons().size());
}

TEST_F(TLUIUnitBarTest, retreatButtonFollowsTheScriptsSwitchAtEveryRebuild)
{
    unitOf("a", "A");
    select({"a"});
    // Going there and back shows that a rebuild both hides and shows the button, and that an
    // earlier value does not stick.
    for (bool disabled : {true, false, true})
    {
        panelHost.retreatingDisabled = disabled;
        rebuild();
        EXPECT_EQ(!disabled, visible(TLUIUnitBar::RETREAT_BUTTON)) << disabled;
    }
}

TEST_F(TLUIUnitBarTest, buttonsStandByTemplateThenSelectionOrder)
{
    // Names sort otherwise than their templates.
    const std::vector<std::pair<const char*, const char*>> units = {
        {"u1", "C"}, {"u2", "B"}, {"u3", "A"}, {"u4", "C"}, {"u5", "B"}, {"u6", "C"}, {"u7", "A"}, {"u8", "B"}};
    std::vector<std::string> names;
    for (const auto& [name, templateName] : units)
    {
        unitOf(name, templateName);
        names.push_back(name);
    }
    select(names);
    bar->update();
    const std::vector<Ogre::OverlayElement*> shown = buttons();
    ASSERT_EQ(8u, shown.size());
    // Template A gives u3 and u7, B gives u2, u5 and u8, C gives u1, u4 and u6. Within a template
    // the units keep the order in which they were selected.
    const std::vector<std::string> order = {"u3", "u7", "u2", "u5", "u8", "u1", "u4", "u6"};
    for (std::size_t i = 0; i < shown.size(); ++i)
    {
        // Up to ten buttons stand 64 apart, so the fifth, u8, starts at 256.
        EXPECT_FLOAT_EQ(64.0f * static_cast<float>(i), shown[i]->getLeft()) << i;
        EXPECT_FLOAT_EQ(0.0f, shown[i]->getTop());
        EXPECT_FLOAT_EQ(64.0f, shown[i]->getWidth());
        EXPECT_EQ("<IDS_HINT_UNIT_BEGIN> " + order[i] + ". <IDS_HINT_UNIT_END>", pictureTip(shown[i]));
    }
}

TEST_F(TLUIUnitBarTest, buttonsSqueezeBeyondTenUnits)
{
    // Ten buttons still fit at their full width. From eleven on the step is 666 divided by the
    // count: about 60.55 for eleven and 33.3 for twenty.
    const struct
    {
        int count;
        float step;
    } cases[] = {{10, 64.0f}, {11, 666.0f / 11.0f}, {20, 33.3f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.count);
        std::vector<std::string> names;
        for (int i = 0; i < c.count; ++i)
        {
            // The count keeps the names of one case apart from those of the cases before it.
            // Starting at 100 gives the numbers equal length, so sorting by name equals sorting by
            // number.
            const std::string name = "s" + std::to_string(c.count) + "_" + std::to_string(100 + i);
            unitOf(name, "T");
            names.push_back(name);
        }
        select(names);
        bar->update();
        const std::vector<Ogre::OverlayElement*> shown = buttons();
        ASSERT_EQ(static_cast<std::size_t>(c.count), shown.size());
        for (std::size_t i = 0; i < shown.size(); ++i)
            EXPECT_NEAR(c.step * static_cast<float>(i), shown[i]->getLeft(), 0.001f) << i;
    }
    // The twenty buttons of the last case are still up, and the last of them starts at 19 * 33.3 =
    // 632.7.
    EXPECT_NEAR(632.7f, buttons().back()->getLeft(), 0.001f);
}

TEST_F(TLUIUnitBarTest, levelBarsShowFuelAmmunitionAndHealth)
{
    // Text and width are worked out apart. A width is 63 times the level, so fuel of 0.985 gives
    // 62.055, while its text drops the fraction and reads 98%. At the ends the text departs from
    // that: 0.004 reads 1% and 0.99 reads 100%.
    struct Case
    {
        const char* what;
        float fuel;
        std::int32_t rounds, fullLoad;  // fullLoad 0: never loaded
        float health;
        const char* fuelText;
        float fuelWidth;
        const char* ammoText;
        float ammoWidth;
        const char* healthText;
        float healthWidth;
    };
    const Case cases[] = {
        {"a trace of fuel reads 1%", 0.004f, 0, 0, 1.0f, "1%", 0.252f, "100%", 63.0f, "100%", 63.0f},
        {"nearly full reads full", 0.99f, 5, 10, 0.5f, "100%", 62.37f, "50%", 31.5f, "50%", 31.5f},
        {"no ammunition left reads 0%", 0.5f, 0, 10, 0.001f, "50%", 31.5f, "0%", 0.0f, "1%", 0.063f},
        {"more than a full load: a full bar", 0.985f, 15, 10, 0.985f, "98%", 62.055f, "100%", 63.0f, "98%", 62.055f},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string name = "a" + std::to_string(n++);
        TLUnit& unit = unitOf(name, "A");
        // The second unit is there because a single one would bring up the information panel and
        // no buttons. Its template Z sorts last, which keeps the unit under test at position 0.
        unitOf(name + "z", "Z");
        unit.FuelPercent = c.fuel;
        unit.getAmmo()->availableBombs = {{"shell", c.rounds}};
        // Ammunition is the rounds left over the full load: 5 of 10 gives 50%, and 15 of 10 is
        // held at 100%. A full load of 0 counts as full and not as empty.
        unit.getAmmo()->MaximumAvailableBombsCount = c.fullLoad;
        // With a maximum other than 100, health points and percent differ, so a bar that showed
        // points would fail: half health is 100 points but reads 50%.
        unit.setMaxHealth(200.0f);
        unit.setHealthFraction(c.health);
        select({name, name + "z"});
        bar->update();
        // The rows stand 4 apart and are 3 high, which leaves a gap of one between them.
        const struct
        {
            float y;
            const char* label;
            const char* text;
            float width;
        } rows[] = {{-4, "IDS_FUEL_LEVEL", c.fuelText, c.fuelWidth},
                    {-8, "IDS_AMMO_LEVEL", c.ammoText, c.ammoWidth},
                    {-12, "IDS_HEALTH_LEVEL", c.healthText, c.healthWidth}};
        for (const auto& row : rows)
        {
            SCOPED_TRACE(row.label);
            OgreExt::GuiElement* red = barAt("Red", 0, row.y);
            OgreExt::GuiElement* green = barAt("Green", 0, row.y);
            ASSERT_NE(nullptr, red);
            ASSERT_NE(nullptr, green);
            const std::string text = "<" + std::string(row.label) + "> " + row.text;
            EXPECT_EQ(text, utf16ToUtf8(red->getToolTip()));
            // Both bars carry the tip, so it is found over the green part and over the red part
            // where the level is short.
            EXPECT_EQ(text, utf16ToUtf8(green->getToolTip()));
            // The red bar keeps its full length whatever the level, and the green one lies over it
            // with the level's share.
            EXPECT_FLOAT_EQ(63.0f, red->getOverlayElement()->getWidth());
            EXPECT_NEAR(row.width, green->getOverlayElement()->getWidth(), 0.0001f);
            EXPECT_FLOAT_EQ(3.0f, green->getOverlayElement()->getHeight());
        }
    }
}

TEST_F(TLUIUnitBarTest, experienceStarFollowsProfessionalismTimesExperience)
{
    // The product picks the star: 0.5 gives the first, 0.6 and 0.75 the second, 0.8 the third. Two
    // halves make 0.25, which is too little for a star.
    const struct
    {
        float professionalism, experience;
        const char* material;  // null: no star
    } cases[] = {{0.5f, 1.0f, "SL/FishIcons_HStar1"}, {1.0f, 0.8f, "SL/FishIcons_HStar3"},
                 {0.6f, 1.0f, "SL/FishIcons_HStar2"}, {0.5f, 0.5f, nullptr},
                 {1.0f, 0.75f, "SL/FishIcons_HStar2"}};
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(n);
        const std::string name = "e" + std::to_string(n++);
        TLUnit& unit = unitOf(name, "A");
        unitOf(name + "z", "Z");
        unit.ProfessionalismPercent = c.professionalism;
        unit.Experience = c.experience;
        // A product of 0 gives the companion no star, so the single star counted below belongs to
        // the unit under test.
        manager->getUnit(name + "z")->Experience = 0.0f;
        select({name, name + "z"});
        bar->update();
        const std::vector<Ogre::OverlayElement*> stars = placed("StarETL/Main/UnitButton");
        if (c.material == nullptr)
        {
            EXPECT_TRUE(stars.empty());
            continue;
        }
        ASSERT_EQ(1u, stars.size());
        EXPECT_EQ(c.material, stars[0]->getMaterialName());
        EXPECT_FLOAT_EQ(0.0f, stars[0]->getLeft());
        EXPECT_FLOAT_EQ(0.0f, stars[0]->getTop());
        EXPECT_FLOAT_EQ(5.0f, stars[0]->getWidth());
        EXPECT_FLOAT_EQ(20.0f, stars[0]->getHeight());
    }
}

TEST_F(TLUIUnitBarTest, buttonsShowTheUnitsStatusIcons)
{
    TLUnit& a = unitOf("a", "A");
    unitOf("b", "B");
    a.setFlags(TLUnit::UF_RETREATING);
    select({"a", "b"});
    bar->update();
    // The slots are children of the button and are found by adding "/Status1" to "/Status4" to its
    // name.
    const std::string button = buttonOf("a")->getName();
    EXPECT_TRUE(visible(button + "/Status1"));
    EXPECT_EQ("TL/Icon/UnitStatus/Retreating", element(button + "/Status1")->getOverlayElement()->getMaterialName());
    EXPECT_EQ("<TL_HINT_STATUS_RETREATING>", utf16ToUtf8(element(button + "/Status1")->getToolTip()));
    // The icons fill the slots from the first one, and the slots left over stay hidden.
    for (const char* slot : {"/Status2", "/Status3", "/Status4"})
        EXPECT_FALSE(visible(button + slot)) << slot;
    EXPECT_FALSE(visible(buttonOf("b")->getName() + "/Status1"));
}

TEST_F(TLUIUnitBarTest, warmPoolsCreateNothingAndTheBarLeavesNothingBehind)
{
    std::vector<std::string> names;
    for (int i = 0; i < 5; ++i)
    {
        const std::string name = "p" + std::to_string(i);
        TLUnit& unit = unitOf(name, "T");
        // Full professionalism and experience give every unit a star, so the stars take part in
        // the count of created elements too.
        unit.ProfessionalismPercent = 1.0f;
        unit.Experience = 1.0f;
        names.push_back(name);
    }
    select(names);
    bar->update();
    const int afterFive = TLUIUnitBar::getCreatedElementCount();
    // Going down to three gives back two buttons with their parts. Going up to five again must
    // take those and create none, which the unchanged count proves.
    select({names[0], names[1], names[2]});
    bar->update();
    EXPECT_EQ(3u, buttons().size());
    select(names);
    bar->update();
    EXPECT_EQ(5u, buttons().size());
    EXPECT_EQ(afterFive, TLUIUnitBar::getCreatedElementCount());
    // The name is copied out, because the element itself is gone after the reset. Finding the
    // element first makes the later null mean that it was removed.
    const std::string picture = buttons().front()->getName() + "/Pic";
    ASSERT_NE(nullptr, element(picture));
    // The bars go with the registry, so the fixture's pointers to them must not be used from here
    // on.
    registry.reset();
    EXPECT_EQ(nullptr, element(picture));
    // Numbers in element names come from a running count, so the sweep covers far more of them
    // than five units need and would find a leftover from any pool.
    for (int i = 0; i < 1000; ++i)
    {
        // A button's picture and slots go with it.
        for (const char* prefix : {"TL/Main/UnitButton", "RedTL/Main/UnitButton", "GreenTL/Main/UnitButton",
                                   "StarETL/Main/UnitButton"})
            for (const char* child : {"", "/Pic", "/Status4"})
                EXPECT_EQ(nullptr, element(prefix + std::to_string(i) + child)) << prefix << i << child;
        for (const char* bar : {"_UnitBar0", "_UnitBar3", "_UnitBar-1"})
            EXPECT_EQ(nullptr, element("UnitHealthRedButton" + std::to_string(i) + bar)) << i << bar;
    }

    // No bar hears the selection any more.
    select({names[0]});
}

TEST_F(TLUIUnitBarTest, clicksNarrowDropOrFocusTheUnit)
{
    TLSelectionMarkManager marks;
    // Each unit's name is also its template, so the buttons stand in the order of the names.
    for (const char* name : {"a", "b", "c", "d", "e"})
        unitOf(name, name);
    select({"a", "b", "c", "d", "e"});
    bar->update();
    // A right click leaves the selection alone.
    click(buttonOf("c"), RIGHT_BUTTON);
    // Updating before the check gives a wrongly changed selection the chance to show.
    bar->update();
    EXPECT_EQ(5u, selected().size());
    // Shift drops the unit.
    panelHost.keysDown = {42};
    click(buttonOf("b"), LEFT_BUTTON);
    bar->update();
    EXPECT_EQ((std::vector<std::string>{"a", "c", "d", "e"}), selected());
    EXPECT_EQ(4u, buttons().size());
    // Control singles the unit out; its mark turns white and the frame
    // stands at its button.
    panelHost.keysDown = {157};
    click(buttonOf("d"), LEFT_BUTTON);
    // The focus and the mark change at the click itself; the frame waits for the update below.
    EXPECT_EQ(manager->getUnit("d").get(), bar->getFocusedUnit());
    // The registry finds the same unit by the player's number, without the caller knowing the bar.
    EXPECT_EQ(manager->getUnit("d").get(), registry->getUnitBarUnit(0));
    EXPECT_EQ("TL/UnitSelection/White", markMaterial(*manager->getUnit("d")));
    bar->update();
    EXPECT_TRUE(visible(TLUIUnitBar::FOCUS_MARKER));
    EXPECT_FLOAT_EQ(buttonOf("d")->getLeft(), element(TLUIUnitBar::FOCUS_MARKER)->getOverlayElement()->getLeft());
    // Another unit takes the focus over.
    click(buttonOf("a"), LEFT_BUTTON);
    // The unit that loses the focus is still selected, so its mark goes back to green and does not
    // vanish.
    EXPECT_EQ("TL/UnitSelection/Green", markMaterial(*manager->getUnit("d")));
    EXPECT_EQ("TL/UnitSelection/White", markMaterial(*manager->getUnit("a")));
    bar->update();
    // A second Control-click gives the focus back.
    click(buttonOf("a"), LEFT_BUTTON);
    // Clicking the focused unit again releases it, whereas clicking another one moves the focus
    // there.
    EXPECT_EQ(nullptr, bar->getFocusedUnit());
    EXPECT_EQ("TL/UnitSelection/Green", markMaterial(*manager->getUnit("a")));
    bar->update();
    EXPECT_FALSE(visible(TLUIUnitBar::FOCUS_MARKER));
    // A plain click leaves the unit alone selected; the panel follows.
    panelHost.keysDown.clear();
    click(buttonOf("e"), LEFT_BUTTON);
    EXPECT_EQ(std::vector<std::string>{"e"}, selected());
    bar->update();
    EXPECT_TRUE(visible(TLUIUnitBar::UNIT_INFO));
    EXPECT_TRUE(buttons().empty());
}

TEST_F(TLUIUnitBarTest, networkPlayClicksBecomeCommandsAndNeverFocus)
{
    for (const char* name : {"a", "b", "c"})
        unitOf(name, name);
    select({"a", "b", "c"});
    // The buttons are built before network play is switched on, so that there is something to
    // click.
    bar->update();
    panelHost.netClient = true;
    panelHost.network = true;
    panelHost.keysDown = {29};
    click(buttonOf("b"), LEFT_BUTTON);
    EXPECT_EQ(nullptr, bar->getFocusedUnit());
    // A Control-click in network play is dropped whole: it sets no focus and sends no command
    // either.
    EXPECT_TRUE(panelHost.sent.empty());
    panelHost.keysDown.clear();
    click(buttonOf("b"), LEFT_BUTTON);
    EXPECT_EQ(3u, selected().size()) << "the commands change the selection when their cycle closes";
    // The order counts. Clearing has to come before selecting b, since the other way round would
    // leave nothing selected.
    ASSERT_EQ(2u, panelHost.sent.size());
    EXPECT_EQ(TLUnitHost::SelectionCommand::UNSELECT_ALL, panelHost.sent[0].command);
    EXPECT_EQ(TLUnitHost::SelectionCommand::SELECT, panelHost.sent[1].command);
    EXPECT_EQ("b", panelHost.sent[1].name);
}

TEST_F(TLUIUnitBarTest, goneUnitsAreNeverUsed)
{
    TLSelectionMarkManager marks;
    for (const char* name : {"a", "b", "c"})
        unitOf(name, name);
    select({"a", "b", "c"});
    bar->update();
    // Kept on purpose across the removal. Without an update in between, the button still stands on
    // the panel for a unit that is gone.
    Ogre::OverlayElement* gone = buttonOf("b");
    panelHost.keysDown = {29};
    click(buttonOf("c"), LEFT_BUTTON);
    ASSERT_NE(nullptr, bar->getFocusedUnit());
    // Both leave the battle between two rebuilds.
    manager->getSelection(0).remove("b");
    manager->getSelection(0).remove("c");
    for (const char* name : {"b", "c"})
    {
        // The active list is told by pointer, which is looked up by name, so this has to come
        // before the manager forgets the name.
        manager->removeActiveUnit(manager->getUnit(name).get());
        manager->remove(name);
    }
    // No update has run since the removal, so the bar itself must notice that its focused unit is
    // gone when it is asked.
    EXPECT_EQ(nullptr, bar->getFocusedUnit());
    EXPECT_EQ(nullptr, registry->getUnitBarUnit(0));
    panelHost.keysDown.clear();
    // A plain click would narrow the selection to b if the bar still used that unit; instead a
    // stays selected.
    click(gone, LEFT_BUTTON);
    EXPECT_EQ(std::vector<std::string>{"a"}, selected()) << "a gone unit's button does nothing";
    // The rebuild has to get through with the two units gone, and it has no result of its own to
    // check.
    bar->update(true);
}
}
