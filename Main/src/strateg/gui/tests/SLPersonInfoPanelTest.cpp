/*
 * Checks the window that shows a person's name, rank, description and abilities, and what closing
 * it reports to scripts. Each test builds an SLPerson from attributes, shows it and reads the
 * result back from the overlay elements by name. The texts come from the test host's maps, so the
 * expected captions follow from what SetUp puts there. A Lua function registered with the host
 * records the name that a closing window passes on.
 */
#include "SLPersonInfoPanel.h"

#include "OverlayAccess.h"
#include "SLGuiTestSupport.h"
#include "SLPerson.h"
#include "ScriptContext.h"
#include "TreeValues.h"

#include <OgreExt/GuiElement.h>

#include <OgreOverlayElement.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
class SLPersonInfoPanelTest : public ::testing::Test, public SLGuiWindow
{
protected:
    void SetUp() override
    {
        if (!available())
            GTEST_SKIP() << "no window";
        host.strings["IDS_Rank_Captain"] = utf8ToUtf16("Captain");
        // The charisma hint has no entry, so the host answers with the key itself, which its
        // tooltip is expected to show.
        host.strings["IDS_HINT_Experience"] = utf8ToUtf16("How seasoned");
        host.oneLineTexts["Person_Test"] = utf8ToUtf16("R. Test");
        host.longTexts["Person_Test"] = utf8ToUtf16("Served at sea");
        panel = std::make_unique<SLPersonInfoPanel>();
    }

    // A captain of experience 50 and no charisma, with a portrait nobody
    // painted.
    std::unique_ptr<SLPerson> makePerson(const std::string& name) const
    {
        // The name doubles as the key of the one-line and long texts, so "Person_Test" finds both
        // entries from SetUp. No "Charisma" child is added, and the tests expect that to count as
        // 0.
        const ObjectAttributeRef data = makeObjectAttribute(name);
        data->addChild(AttributeRef(new StringAttribute("Picture", "nobody")));
        data->addChild(AttributeRef(new StringAttribute("Rank", "IDS_Rank_Captain")));
        data->addChild(AttributeRef(new IntegerAttribute("Experience", 50)));
        return std::make_unique<SLPerson>(data, 0);
    }
    static std::string caption(const std::string& name)
    {
        const OgreExt::GuiElement* element = OgreExt::GuiElement::from(findOverlayElement(name));
        // A text that no test expects makes a missing element fail the comparison instead of
        // dereferencing null.
        return element != nullptr ? utf16ToUtf8(element->getCaptionW()) : "<missing>";
    }
    static float width(const std::string& name)
    {
        const Ogre::OverlayElement* element = findOverlayElement(name);
        // No width is negative, so -1 cannot be mistaken for an empty bar, whose expected width is
        // 0.
        return element != nullptr ? element->getWidth() : -1.0f;
    }
    static std::string tooltip(const std::string& name)
    {
        const OgreExt::GuiElement* element = OgreExt::GuiElement::from(findOverlayElement(name));
        return element != nullptr ? utf16ToUtf8(element->getToolTip()) : "<missing>";
    }
    void watchCloseHandler()
    {
        // Setting the global to nil first clears the name left by an earlier pass, so closedName()
        // reports only what happened since.
        context().doString("closed = nil function on_person_closed (name) closed = name end");
        host.handlers["person_info_close_handler"] = context().getGlobal("on_person_closed");
    }
    std::string closedName()
    {
        return context().getGlobal("closed").isNil() ? "<none>" : globalText(context(), "closed");
    }

    std::unique_ptr<SLPersonInfoPanel> panel;
};
}

TEST_F(SLPersonInfoPanelTest, showingAPersonFillsAndShowsTheWindow)
{
    const std::unique_ptr<SLPerson> person = makePerson("Person_Test");

    panel->showPerson(person.get());

    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(isOverlayShown("SL/PersonInfo"));
    EXPECT_EQ(person.get(), panel->getPerson());
    EXPECT_EQ("R. Test", caption("SL/PersonInfo/Name"));
    EXPECT_EQ("Captain", caption("SL/PersonInfo/Rank"));
    EXPECT_EQ("Served at sea", caption("SL/PersonInfo/Desc"));
    EXPECT_EQ("Experience", caption("SL/PersonInfo/Experience/Title"));
    // The bars and the tooltips show the same values: 50 gives a width of 100 and " 50%", and the
    // absent charisma gives 0 for both.
    EXPECT_FLOAT_EQ(100.0f, width("SL/PersonInfo/Experience/Progress"));
    EXPECT_FLOAT_EQ(0.0f, width("SL/PersonInfo/Charisma/Progress"));
    EXPECT_EQ(" 50%. How seasoned", tooltip("SL/PersonInfo/Experience"));
    EXPECT_EQ(" 0%. IDS_HINT_Charisma", tooltip("SL/PersonInfo/Charisma"));
}

TEST_F(SLPersonInfoPanelTest, noPersonLeavesTheWindowAsItWas)
{
    const std::unique_ptr<SLPerson> person = makePerson("Person_Test");
    panel->showPerson(person.get());

    // Null clears the stored person only; the window stays open with the captions of the person
    // shown before.
    panel->showPerson(nullptr);

    EXPECT_EQ(nullptr, panel->getPerson());
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(isOverlayShown("SL/PersonInfo"));
    EXPECT_EQ("R. Test", caption("SL/PersonInfo/Name"));
}

TEST_F(SLPersonInfoPanelTest, closingHidesTheWindowAndTellsAMissionWhoWasShown)
{
    // The handler is registered in both passes, so the mission flag alone decides whether it hears
    // the name.
    for (const bool mission : {false, true})
    {
        SCOPED_TRACE(mission);
        host.mission = mission;
        watchCloseHandler();
        const std::unique_ptr<SLPerson> person = makePerson("Person_Test");
        panel->showPerson(person.get());

        panel->close();

        EXPECT_FALSE(panel->isVisible());
        EXPECT_FALSE(isOverlayShown("SL/PersonInfo"));
        EXPECT_EQ(mission ? "Person_Test" : "<none>", closedName());
    }
}

TEST_F(SLPersonInfoPanelTest, theCloseButtonsFunctionClosesTheWindowEvenAfterThePersonIsGone)
{
    host.mission = true;
    watchCloseHandler();
    std::unique_ptr<SLPerson> person = makePerson("Person_Gone");
    panel->showPerson(person.get());
    // The person dies while its window is open. getPerson() must then give null instead of a
    // dangling pointer, yet the name reported on closing is still the right one, so it cannot be
    // read from the person at that moment.
    person.reset();
    EXPECT_EQ(nullptr, panel->getPerson());

    ASSERT_EQ(0, context().doString("sl_person_info_close_btn ()"));

    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(isOverlayShown("SL/PersonInfo"));
    EXPECT_EQ("Person_Gone", closedName());
    // The script function outlives the panel. With the global pointer null it must return without
    // an error, so a late button click does no harm.
    panel.reset();
    EXPECT_EQ(nullptr, theSLPersonInfoPanel);
    EXPECT_EQ(0, context().doString("sl_person_info_close_btn ()")) << "no window: nothing to close";
}
