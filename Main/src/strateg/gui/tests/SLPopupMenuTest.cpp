/*
 * Runs the popup menu against a real window, with Lua fillers. The fixture registers the item
 * function and defines the fillers in the script context. The tests then call buildPopupMenu with
 * a filler's name, a flags string and a listener, and look at the outcome through the popup root,
 * the overlay manager and the current keeper. The overlay manager is shared state: items stay in
 * it after their menu is destroyed, so a later build meets them again by name.
 */
#include "SLPopupMenu.h"

#include "SLGuiTestSupport.h"

#include <OgreExt/ActionEvent.h>
#include <OgreExt/GuiSystem.h>
#include <OgreExt/MouseEvent.h>
#include <QMGuiCtrls/CPictTextGuiElement.h>
#include <QMGuiCtrls/CPopupMenuGuiElement.h>

#include <OgreOverlay.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
// Stands in for the owner of a menu. It keeps the commands in order of arrival, so comparing the
// whole list also catches a choice that is reported twice.
struct ChoiceLog : OgreExt::ActionListener
{
    void actionPerformed(OgreExt::ActionEvent* event) override
    {
        if (event != nullptr)
            commands.push_back(event->getActionCommand());
    }
    std::vector<std::string> commands;
};

class SLPopupMenuTest : public ::testing::Test, public SLGuiWindow
{
protected:
    void SetUp() override
    {
        // A skip in SetUp ends it here and keeps the test body from running, so nothing below
        // touches the GUI without a window.
        if (!available())
            GTEST_SKIP() << "no window";
        // The fillers look add_item_to_popup_menu up as a global when they run, so it has to be
        // registered before the first build.
        registerPopupMenuFunction(context());
        captureAlerts(context());
        // IDS_Rest gets no entry, and the item that uses it is expected to show the key itself as
        // its caption.
        host.strings["IDS_Attack"] = u"Attack";
        host.strings["IDS_Supply"] = u"Supply the formation";
        host.strings["IDS_NoSupply"] = u"No base in reach";
        // make_test_popup copies its second argument to a global, where a test can read what
        // arrived. Level 0 in error() keeps Lua from putting a position before the message.
        // forged_popup passes a fresh table where the menu belongs.
        ASSERT_EQ(0, context().doString(R"(
function make_test_popup(menu, mask)
    seen_mask = mask
    add_item_to_popup_menu(menu, 'PM/Attack', 'IDS_Attack', 'GUI/ButtonUp', '', true)
    add_item_to_popup_menu(menu, 'PM/Supply', 'IDS_Supply', '', 'IDS_NoSupply', false)
    add_item_to_popup_menu(menu, 'PM/Rest', 'IDS_Rest', '', '', false)
end
function broken_popup(menu)
    error('typo in the filler', 0)
end
function forged_popup(menu)
    add_item_to_popup_menu({}, 'PM/Forged', 'IDS_Attack', '', '', true)
end
)"));
    }
    static Ogre::OverlayElement* element(const std::string& name)
    {
        return Ogre::OverlayManager::getSingleton().getOverlayElement(name);
    }
    static Ogre::Overlay* popupOverlay() { return Ogre::OverlayManager::getSingleton().getByName("SL/PopupMenu"); }
};
}

TEST_F(SLPopupMenuTest, aFillerAddsItemsAndTheMenuOpensAtTheCursor)
{
    // The menu converts the cursor with the viewport size of the last frame.
    window.frame();
    // The position is a fraction of the window, so the menu's corner is expected at a quarter of
    // the width and three tenths of the height, in pixels.
    setCursor(0.25f, 0.3f);
    ChoiceLog choices;
    ASSERT_TRUE(buildPopupMenu("make_test_popup", "101", &choices));
    EXPECT_EQ("101", globalText(context(), "seen_mask"));
    auto* menu = dynamic_cast<QM::CPopupMenuGuiElement*>(getPopupRoot());
    ASSERT_NE(nullptr, menu);
    EXPECT_EQ(3u, menu->getNumChildren());
    EXPECT_TRUE(menu->isVisible());
    // The keeper is the overlay that holds the input, so the popup opens as a modal one.
    EXPECT_EQ(popupOverlay(), OgreExt::GuiSystem::getSingleton().getCurrentKeeper());
    EXPECT_NEAR(0.25f * WIDTH, menu->getLeft(), 1.0f);
    EXPECT_NEAR(0.3f * HEIGHT, menu->getTop(), 1.0f);

    auto* attack = dynamic_cast<QM::CPictTextGuiElement*>(element("PM/Attack"));
    ASSERT_NE(nullptr, attack);
    EXPECT_EQ("GUI/ButtonUp", attack->getPictureMaterialName());
    EXPECT_EQ(u"Attack", OgreExt::GuiElement::from(attack)->getCaptionW());
    // A hint key together with a false flag disables the item, greys it to 0.6 and makes the hint
    // its tooltip.
    Ogre::OverlayElement* supply = element("PM/Supply");
    EXPECT_FALSE(supply->isEnabled());
    EXPECT_EQ(Ogre::ColourValue(0.6f, 0.6f, 0.6f, 1), supply->getColour());
    EXPECT_EQ(u"No base in reach", OgreExt::GuiElement::from(supply)->getToolTip());
    // Without a hint key the item keeps its template's state: enabled.
    Ogre::OverlayElement* rest = element("PM/Rest");
    EXPECT_TRUE(rest->isEnabled());
    EXPECT_EQ(u"IDS_Rest", OgreExt::GuiElement::from(rest)->getCaptionW());

    // The widest item, the one with the long caption, sets the menu's width.
    const float widest = std::max({getPictTextWidth(attack), getPictTextWidth(supply), getPictTextWidth(rest)});
    EXPECT_EQ(getPictTextWidth(supply), widest);
    // Rules out widths of zero, with which the equalities before and after this line would hold
    // without proving anything.
    EXPECT_GT(widest, 40.0f);
    EXPECT_FLOAT_EQ(widest, menu->getWidth());
}

TEST_F(SLPopupMenuTest, aChosenItemReachesTheListenerByName)
{
    ChoiceLog choices;
    ASSERT_TRUE(buildPopupMenu("make_test_popup", "", &choices));
    OgreExt::GuiElement* item = OgreExt::GuiElement::from(element("PM/Attack"));
    // The event is handed straight to the item, so the cursor plays no part. The item answers the
    // click with an action whose command is its element name.
    OgreExt::MouseEvent click(item, OgreExt::MouseEvent::MOUSE_CLICKED, 0, 0, 0.3f, 0.3f);
    item->processEvent(&click);
    EXPECT_EQ(std::vector<std::string>{"PM/Attack"}, choices.commands);
}

TEST_F(SLPopupMenuTest, aFailingFillerIsLoggedAndThePopupClosesAgain)
{
    // Three ways to fail: the filler raises an error itself, the name is no function so that Lua
    // cannot call it, or the filler adds to something other than the menu it was given.
    const struct { const char* filler; const char* error; } cases[] = {
        {"broken_popup", "typo in the filler"},
        {"no_such_filler", "attempt to call"},
        {"forged_popup", "not the popup menu"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.filler);
        // Without this a message left by the previous case could satisfy the checks below.
        env.log.lines.clear();
        EXPECT_FALSE(buildPopupMenu(c.filler, "", nullptr));
        EXPECT_TRUE(env.log.contains(std::string("Error in popup filler ") + c.filler + ": "));
        EXPECT_TRUE(env.log.contains(c.error));
        EXPECT_FALSE(popupOverlay()->isVisible());
        // Hiding the overlay is not enough: the input must be given back too, or the rest of the
        // GUI would stay locked out.
        EXPECT_EQ(nullptr, OgreExt::GuiSystem::getSingleton().getCurrentKeeper());
    }
    // The wrong menu is refused without leaving an item behind.
    EXPECT_FALSE(Ogre::OverlayManager::getSingleton().hasOverlayElement("PM/Forged"));
}

TEST_F(SLPopupMenuTest, removePopupRootDestroysTheMenuAndTheNextOneIsMadeAgain)
{
    ASSERT_TRUE(buildPopupMenu("make_test_popup", "", nullptr));
    // The argument is the overlay's name. The overlay itself stays and is merely emptied, which is
    // why it can still be asked for its elements below.
    removePopupRoot("SL/PopupMenu");
    EXPECT_EQ(nullptr, getPopupRoot());
    EXPECT_TRUE(popupOverlay()->get2DElements().empty());
    // Asking for the menu creates it when there is none, here without any items.
    QM::CPopupMenuGuiElement* again = getPopupMenu(nullptr);
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(again, getPopupRoot());
    EXPECT_EQ(0u, again->getNumChildren());
    // The items outlived the menu and join the next one.
    ASSERT_TRUE(buildPopupMenu("make_test_popup", "", nullptr));
    // Element names are unique in the overlay manager, so the second build has to take up the
    // three surviving items instead of creating them.
    EXPECT_EQ(3u, static_cast<Ogre::OverlayContainer*>(getPopupRoot())->getChildren().size());
}

TEST_F(SLPopupMenuTest, theSampleBasePopupEnablesItsEntriesByTheFlags)
{
    // The sample script places the board's decorations as it loads; the map
    // that would hold them is not part of this test.
    ASSERT_EQ(0, context().doString("function sl_create_decoration () end"));
    ASSERT_EQ(0, context().execScript(QM_DATA_DIR "/arch0000/scripts/sl_init.lua"));
    struct Case
    {
        const char* flags;
        bool mainBase;
    };
    // The two cases differ in the first flag alone: "111" enables the main base entry and "011"
    // disables it, while the entry that opens the base is enabled in both.
    for (const Case& c : {Case{"111", true}, Case{"011", false}})
    {
        SCOPED_TRACE(c.flags);
        ASSERT_TRUE(buildPopupMenu("sl_make_base_popup", c.flags, nullptr));
        auto* menu = dynamic_cast<QM::CPopupMenuGuiElement*>(getPopupRoot());
        ASSERT_NE(nullptr, menu);
        EXPECT_EQ(3u, menu->getNumChildren());
        EXPECT_EQ(c.mainBase, element("sl_menuitem_to_make_main_base")->isEnabled());
        EXPECT_TRUE(element("sl_menuitem_open_base")->isEnabled());
        // The next round then starts from a newly made menu.
        removePopupRoot("SL/PopupMenu");
    }
}
