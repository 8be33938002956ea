// Interface scripts in the staged battle: the message lines and their log,
// message boxes answered by a click, the progress bar, the cursor, the
// statistics window, the landing party's panel and the screen's switches.

#include "StagedScriptFixture.h"
#include "TLPlayerInterface.h"

#include "BattlePlacer.h"
#include "MessageBox.h"
#include "TLAirUnit.h"
#include "TLArea.h"
#include "TLAreaAppearance.h"
#include "TLAreaManager.h"
#include "TLBattleOnBase.h"
#include "TLGroup.h"
#include "TLGroupManager.h"
#include "TLIconManager.h"
#include "TLStatisticsWindow.h"
#include "TacticLevelModule.h"

#include "OgreExt/CursorOverlay.h"
#include "OgreExt/GuiElement.h"
#include "OgreExt/GuiManager.h"
#include "OgreExt/TextAreaGuiElement.h"

#include <OgreOverlay.h>
#include <OgreOverlayContainer.h>
#include <OgreOverlayManager.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
// Each test drives the level through Lua calls in `script->run` and then reads the result back
// from the C++ objects or the screen. A `check` that fails inside a script is gathered there, so
// it surfaces only where the test asks for `script->passed()`.
class TacticLevelInterfaceScriptTest : public StagedScriptFixture
{
protected:
    // Counts the message lines that contain the text anywhere and are drawn in red; a line with
    // the same words in another colour counts as nothing. An absent text gives 0.
    int linesWith(const StringW& text) const
    {
        int count = 0;
        for (const TLMessage& line : game.level->getMessageLines().getLines())
            count += line.text.find(text) != StringW::npos && line.colour == Ogre::ColourValue::Red ? 1 : 0;
        return count;
    }
    // Asks Ogre for the overlay itself, not the battle's own state, so it tells what the player
    // would see. The overlay has to be loaded already, because the result of the lookup is used at
    // once.
    static bool landingPanelShown()
    {
        return Ogre::OverlayManager::getSingleton().getByName(TLBattleOnBase::OVERLAY)->isVisible();
    }
    // Gives the whole caption. The tests compare `find` with 0, which holds only when the caption
    // begins with the wanted text; an absent text gives `npos`.
    static StringW boxText()
    {
        return OgreExt::GuiManager::getSingleton().getGuiElement("MsgBox/MultiString")->getCaptionW();
    }
};
}

TEST_F(TacticLevelInterfaceScriptTest, messagesReplaceTheirNumberedLineAndTheLogAndPrefixAreTheModules)
{
    // The battle may show its speed already.
    const int speedLines = linesWith(u"Game speed");
    // The two speed messages share the number 5, so the second takes the first one's place, while
    // the two unnumbered greetings each get a line. The empty table must add to neither count.
    script->run("tl_add_message ('IDS_GAME_SPEED', 5) tl_add_message ('IDS_GAME_SPEED', 5) "
                "tl_add_message ('hello') tl_add_message ('hello') tl_add_message ({})");
    // If one speed line was there before, two are expected here, not three.
    EXPECT_EQ(speedLines + 1, linesWith(u"Game speed"));
    EXPECT_EQ(2, linesWith(u"hello"));
    // Without waiting units the placer stays shut and the player is told.
    script->run("tl_toggle_reinforcement ()");
    EXPECT_EQ(1, linesWith(u"No reinforcements are waiting"));
    EXPECT_FALSE(game.level->isDeployMode(0));
    // The log's state is checked from both sides: by the script's own query and by the visibility
    // of its element below.
    script->run("tl_show_message_log (true) check (tl_message_log_is_visible (), 'log hidden') "
                "tl_set_msg_line_prefix ('X')");
    EXPECT_TRUE(element(TLMessageLines::LOG_ELEMENT).isVisible());
    EXPECT_EQ("X", game.level->getMessageLines().getLinePrefix());
    // The prefix is changed back from 'X' before the frames at the end of the test are run.
    script->run("tl_set_msg_line_prefix ('TL/Main/Message') tl_show_message_log (false)");
    EXPECT_FALSE(element(TLMessageLines::LOG_ELEMENT).isVisible());
    // The two lookups differ for an unknown key: `tl_i18n` hands the key back, `tl_i18nMTT` gives
    // an empty string.
    script->run("check (tl_i18n ('IDS_GAME_SPEED') == 'Game speed', 'i18n') "
                "check (tl_i18n ('nope') == 'nope', 'missing key') check (tl_i18nMTT ('nope') == '', 'MTT') "
                "local bar = tl_get_progress_bar () bar:set_current_max (5) "
                "check (bar:get_current_max () == 5, 'bar')");
    EXPECT_TRUE(script->passed()) << script->failures();
    EXPECT_TRUE(frames(2));
}

TEST_F(TacticLevelInterfaceScriptTest, aMessageBoxShowsTheMissionsTextAndItsButtonRunsTheScript)
{
    // The last argument joins a button's element name and the script for its click with a bar:
    // here the OK button sets the global `x` to 1.
    script->run("tl_show_msg_box ('IDS_SAMPLE_MESSAGE_BOX', 0, 'MsgBox/OK|x = 1')");
    ASSERT_TRUE(frames(2));
    ASSERT_TRUE(msgBoxShown());
    EXPECT_EQ(0u, boxText().find(u"The convoy is in sight."));
    keepPicture("QM_INTERFACE_SCRIPT_PICTURES", "mission_box");
    clickCentreOf("MsgBox/OK");
    EXPECT_FALSE(msgBoxShown());
    // The number can come only from the button's script, as nothing else in this test sets `x`.
    EXPECT_EQ(1.0, script->context().getGlobal("x").getNumber());

    // A type without buttons could never be closed: refused.
    script->run("tl_show_msg_box_center ('k', 2, '') tl_show_msg_box_picture ('k', 1, '', nil, nil, nil, true)");
    ASSERT_TRUE(frames(2));
    ASSERT_TRUE(msgBoxShown());
    // Both calls carry the text 'k', so the caption cannot tell which box is up. The Yes button
    // does: it belongs to type 1, the second call.
    EXPECT_TRUE(element("MsgBox/Yes").isVisible());
    EXPECT_EQ(0u, boxText().find(u"k"));
    clickCentreOf("MsgBox/No");
    EXPECT_FALSE(msgBoxShown());
}

// A mission's line longer than the box is wide goes on over the next lines:
// it adds no text beside the box.
TEST_F(TacticLevelInterfaceScriptTest, aLongLineInAMessageBoxWrapsWithinTheBox)
{
    // Eight sentences of 32 characters make one line of 256. It holds no line break, so extra
    // lines in the box come from wrapping, and no quote that would end the Lua string it is put
    // into.
    std::string line;
    for (int i = 0; i < 8; ++i)
        line += "The convoy turns north at dawn. ";
    // Counts white samples on a grid of 0.002 of the screen, from just right of the box's frame to
    // the screen's right edge, over the height of the text area. The elements are measured anew at
    // each call, so a box of another size is followed; the 0.005 margin keeps the frame's own edge
    // out.
    const auto whiteBesideTheBox = [](const Frame& frame) {
        Ogre::OverlayElement& box = element("MsgBox/Frame");
        Ogre::OverlayElement& area = element("MsgBox/MultiString");
        int count = 0;
        for (float y = area._getDerivedTop(); y < area._getDerivedTop() + area._getHeight(); y += 0.002f)
            for (float x = box._getDerivedLeft() + box._getWidth() + 0.005f; x < 1.0f; x += 0.002f)
                count += shows(frame.atScreen(x, y), Ogre::ColourValue::White) ? 1 : 0;
        return count;
    };
    script->run("tl_show_msg_box ('short', 0, '')");
    ASSERT_TRUE(frames(2));
    // The white already in the scene beside a box with a short text is the measure for the long
    // one.
    const int before = whiteBesideTheBox(Frame(game.window()));
    clickCentreOf("MsgBox/OK");
    script->run("tl_show_msg_box ('" + line + "', 0, '')");
    ASSERT_TRUE(frames(2));
    ASSERT_TRUE(msgBoxShown());
    auto* text = dynamic_cast<OgreExt::TextAreaGuiElement*>(&element("MsgBox/MultiString"));
    ASSERT_NE(nullptr, text);
    EXPECT_GT(text->getLineCount(), 3u);
    const Frame frame(game.window());
    keepPicture("QM_INTERFACE_SCRIPT_PICTURES", "long_line_box");
    // Without this the check beside the box would also pass if no text were drawn at all.
    EXPECT_GT(pixelsOf(frame, "MsgBox/MultiString", Ogre::ColourValue::White), 200);
    // The battle goes on behind the box: a wake may whiten a few pixels.
    EXPECT_LE(whiteBesideTheBox(frame), before + 20);
    clickCentreOf("MsgBox/OK");
    EXPECT_FALSE(msgBoxShown());
}

// The kamikaze switch as the player meets it: the action panel offers the
// action for his selected aircraft of a ramming country, and a click on it
// arms them; with the switch off the panel offers it no more.
TEST_F(TacticLevelInterfaceScriptTest, theKamikazeSwitchTakesTheActionOffThePanel)
{
    auto* plane = dynamic_cast<TLAirUnit*>(units().getUnit("Fighter1").get());
    ASSERT_NE(nullptr, plane);
    // The staged fleet is American; this fighter flies for Japan.
    plane->Country = 2;
    // The country is set before the selection and the frames, so the panel is filled for an
    // aircraft that may ram.
    units().selectUnitFromNet(game.level->getMyPlayerNum(), plane->getNameRef());
    ASSERT_TRUE(frames(2));
    OgreExt::ButtonGuiElement* offered = player_hands::actionButton(*game.level, "Kamikadze");
    ASSERT_NE(nullptr, offered);
    // Not armed beforehand, so the flag found after the click is the click's doing.
    ASSERT_FALSE(plane->IsKamikadzeEnabled);
    clickCentreOf(offered->getName().c_str());
    EXPECT_TRUE(plane->IsKamikadzeEnabled);
    ASSERT_TRUE(frames(1));
    EXPECT_NE(nullptr, player_hands::actionButton(*game.level, "KamikadzeLight")) << "lit once armed";

    script->run("tl_enable_kamikaze_mode (false)");
    ASSERT_TRUE(frames(2));
    EXPECT_EQ(nullptr, player_hands::actionButton(*game.level, "Kamikadze"));
    // The aircraft was armed by the click and so is offered under the lit name; looking for the
    // plain name alone would not show that the action is gone.
    EXPECT_EQ(nullptr, player_hands::actionButton(*game.level, "KamikadzeLight"));
    EXPECT_TRUE(script->passed()) << script->failures();
}

TEST_F(TacticLevelInterfaceScriptTest, theCursorStatisticsAndSwitchesChangeTheScreen)
{
    // The second material does not exist and must leave the first cursor in place.
    script->run("tl_set_cursor ('QM/Cursors/Attack') tl_set_cursor ('No/Such/Material')");
    EXPECT_EQ("QM/Cursors/Attack", OgreExt::CursorOverlay::getSingletonPtr()->getCursorGui()->getMaterialName());
    script->run("tl_enable_landing_window (false) tl_enable_kamikaze_mode (false) tl_set_only_direct_action (true) "
                "tl_set_icons_type (2)");
    EXPECT_FALSE(game.level->isLandingWindowEnabled());
    EXPECT_FALSE(game.level->isKamikazeModeEnabled());
    EXPECT_TRUE(game.level->isOnlyDirectAction());
    EXPECT_EQ(2, game.level->getIconManager()->getMode());
    // The local player's group buttons pulse; another player's stay still.
    TLGroup* mine = units().getPlayerGroupManager(0)->getGroup(40, true);
    TLGroup* theirs = units().getPlayerGroupManager(1)->getGroup(41, true);
    ASSERT_NE(nullptr, mine->getButton());
    // Both groups need a button, or the still one would prove nothing.
    ASSERT_NE(nullptr, theirs->getButton());
    script->run("tl_light_group_icons (true) tl_show_directions () tl_show_ranges ()");
    EXPECT_TRUE(mine->getButton()->isLighting());
    EXPECT_FALSE(theirs->getButton()->isLighting());
    EXPECT_TRUE(units().ShowDirections);
    EXPECT_TRUE(units().ShowRanges);
    // Each switch is tried in both directions, so a value that merely never changed cannot pass.
    script->run("tl_light_group_icons (false) tl_hide_directions () tl_hide_ranges ()");
    EXPECT_FALSE(mine->getButton()->isLighting());
    EXPECT_FALSE(units().ShowDirections);
    EXPECT_FALSE(units().ShowRanges);
    script->run("tl_set_only_direct_action (false) tl_show_statistics ('s = 1')");
    ASSERT_TRUE(frames(2));
    ASSERT_TRUE(theTLStatisticsWindow->isShown());
    // The script handed to the window waits for its OK button: `s` is still nil while the window
    // is open and becomes 1 after the click.
    EXPECT_TRUE(script->context().getGlobal("s").isNil());
    clickCentreOf(TLStatisticsWindow::OK_BUTTON);
    EXPECT_FALSE(theTLStatisticsWindow->isShown());
    EXPECT_EQ(1.0, script->context().getGlobal("s").getNumber());
    EXPECT_TRUE(script->passed()) << script->failures();
}

TEST_F(TacticLevelInterfaceScriptTest, theLandingPanelOfABasesAttackerShowsTheZoneInFaintRed)
{
    script->run("tl_desant_toggle ()");
    EXPECT_FALSE(landingPanelShown()) << "no base to land on";
    // With player 1 as the base's owner the local player, 0, is the attacker, and the same call
    // that did nothing before opens the panel.
    script->run("tl_set_base_player (1) tl_desant_toggle ()");
    ASSERT_TRUE(landingPanelShown());
    TLArea* zone = theTLAreaManager->getArea("LandingZone");
    ASSERT_NE(nullptr, zone);
    EXPECT_TRUE(zone->isVisible());
    EXPECT_TRUE(zone->isMinimapVisible());
    // The alpha of 0.2 lets the map show through the red.
    EXPECT_EQ(Ogre::ColourValue(1.0f, 0.0f, 0.0f, 0.2f), zone->getAppearance()->getColour());
    ASSERT_TRUE(frames(2));
    keepPicture("QM_INTERFACE_SCRIPT_PICTURES", "landing_panel");
    script->run("tl_desant_toggle ()");
    EXPECT_FALSE(landingPanelShown());
    EXPECT_FALSE(zone->isVisible());
    EXPECT_FALSE(zone->isMinimapVisible());
    EXPECT_TRUE(script->passed()) << script->failures();
}

// The battle screen's "Landing" button clicked through SDL's event queue: it
// is offered, drawn and answers only where the window may open.
TEST_F(TacticLevelInterfaceScriptTest, theLandingButtonOpensAndClosesThePanelOnlyForABasesAttacker)
{
    const char* const button = "TL/Main/Landing";
    // Takes a new picture at each call, so a change shows in the count only after a frame has been
    // drawn.
    const auto captionPixels = [&]() {
        const Frame frame(game.window());
        return pixelsOf(frame, button, Ogre::ColourValue::White);
    };
    ASSERT_TRUE(frames(1));
    EXPECT_FALSE(element(button).isVisible()) << "no base to land on";
    // The hidden button's place is clicked all the same: being invisible must also mean that it
    // does not answer.
    clickCentreOf(button);
    EXPECT_FALSE(landingPanelShown());
    script->run("tl_set_base_player (0)");
    ASSERT_TRUE(frames(1));
    EXPECT_FALSE(element(button).isVisible()) << "the local player owns the base";
    clickCentreOf(button);
    EXPECT_FALSE(landingPanelShown());
    // The pointer stays on the button's place: only the caption adds white.
    const int withoutButton = captionPixels();
    script->run("tl_set_base_player (1)");
    ASSERT_TRUE(frames(1));
    ASSERT_TRUE(element(button).isVisible());
    EXPECT_GT(captionPixels(), withoutButton + 20) << "the caption is drawn";
    clickCentreOf(button);
    ASSERT_TRUE(landingPanelShown());
    EXPECT_TRUE(theTLAreaManager->getArea("LandingZone")->isVisible());
    keepPicture("QM_INTERFACE_SCRIPT_PICTURES", "landing_button");
    // A right click is no order to the button.
    Ogre::OverlayElement& box = element(button);
    // The same point that a click on the centre would hit, as a fraction of the screen: a left
    // edge of 0.4 and a width of 0.1 give 0.45. Only the mouse button differs.
    clickAt(box._getDerivedLeft() + box._getWidth() / 2.0f, box._getDerivedTop() + box._getHeight() / 2.0f,
            SDL_BUTTON_RIGHT);
    EXPECT_TRUE(landingPanelShown());
    clickCentreOf(button);
    EXPECT_FALSE(landingPanelShown());
    EXPECT_FALSE(theTLAreaManager->getArea("LandingZone")->isVisible());
    // The script's switch withdraws the button and the window it opened.
    clickCentreOf(button);
    ASSERT_TRUE(landingPanelShown());
    script->run("tl_enable_landing_window (false)");
    // The panel and its zone are gone as soon as the script has run; the button is looked at after
    // the next frame.
    EXPECT_FALSE(landingPanelShown());
    EXPECT_FALSE(theTLAreaManager->getArea("LandingZone")->isVisible());
    ASSERT_TRUE(frames(1));
    EXPECT_FALSE(element(button).isVisible());
    clickCentreOf(button);
    EXPECT_FALSE(landingPanelShown());
    script->run("tl_enable_landing_window (true)");
    ASSERT_TRUE(frames(1));
    // The base still belongs to player 1, so lifting the switch is enough to bring the button
    // back.
    EXPECT_TRUE(element(button).isVisible());
    EXPECT_TRUE(script->passed()) << script->failures();
}

TEST_F(TacticLevelInterfaceScriptTest, waitingReinforcementsOpenThePlacerAndTheOpenPlacerCloses)
{
    BattlePlacer* placer = game.level->getBattlePlacer();
    ASSERT_NE(nullptr, placer);
    // The waiting unit is put straight into the placer's list for player 0. `begin()` below is
    // this unit as long as the list was empty before, which the count of 1 confirms.
    placer->mDelayedUnitsByPlayer[0].emplace(
        "Ships.Reserve.A", SharedRef<DelayedUnitInfo>(new DelayedUnitInfo(AttributeRef(), 0, nullptr)));
    placer->mDelayedUnitsByPlayer[0].begin()->second->mUnitType = 2;
    ASSERT_EQ(1, placer->countPlayerUnits(0, true, true));

    script->run("tl_toggle_reinforcement ()");
    EXPECT_TRUE(game.level->isDeployMode(0));
    // The refusal's message must stay away when the placer does open.
    EXPECT_EQ(0, linesWith(u"No reinforcements are waiting"));
    // The placer shows its panels now; the next call closes it.
    placer->mIsVisible = true;
    script->run("tl_toggle_reinforcement ()");
    EXPECT_FALSE(game.level->isDeployMode(0));
    placer->mIsVisible = false;
    // The made-up unit was built from an empty attribute reference and a null pointer, so it is
    // taken out before the battle runs on for the last frames.
    placer->mDelayedUnitsByPlayer[0].clear();
    EXPECT_TRUE(script->passed()) << script->failures();
    EXPECT_TRUE(frames(2));
}
