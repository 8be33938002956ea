/*
 * Drives the campaign's map with simulated mouse input and checks what each press, release or drag
 * does to the map's mode, the selection, the formations' queued actions and the sounds played.
 * ClickCampaign wraps one staged game: it is started, the camera is moved so that the wanted point
 * lies under the cursor in the middle of the screen, and mouse events are then handed straight to
 * the module. Sounds can be told apart because the installation is rewritten beforehand, so that
 * each watched event plays a file of its own name. The camera and cursor must be in place before a
 * button event, and a frame must pass after a camera move, or the click meets the markers where
 * they were.
 */
#include "StrategHeardSounds.h"
#include "StrategStagedGame.h"

#include "SLFishSelectedState.h"
#include "SLFormation.h"
#include "SLMainAI.h"
#include "SLPlayer.h"
#include "SLStrategMap.h"
#include "SLStrategist.h"

#include "OgreExt/CursorOverlay.h"
#include "OgreExt/GuiElement.h"
#include "OgreExt/InputSystem.h"
#include "OgreExt/MouseEvent.h"

#include <OgreOverlayContainer.h>
#include <SDL.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

namespace
{
// The campaign's map sounds, each under a file named after its event, so
// that what plays tells which event asked for it.
void nameMapSounds(TestInstallation& installation)
{
    // The installation's sound folder is itself a link, so new files put into it would land in the
    // folder it points to. The link is read first, then removed (which leaves its target alone),
    // and a real directory with one link per sound takes its place.
    const fs::path folder = installation.path("data/sndfx");
    const fs::path stageFolder = fs::read_symlink(folder);
    fs::remove(folder);
    fs::create_directory(folder);
    for (const auto& entry : fs::directory_iterator(stageFolder))
        fs::create_symlink(entry.path(), folder / entry.path().filename());
    const fs::path config = installation.path("config/gamecfg.xml");
    std::string text = TestInstallation::read(config);
    // For each event the configured file gets a second name and the configuration is pointed at
    // it. If ShipSelect had the value "horn", shipselect.wav would link to horn.wav and the value
    // would become "ShipSelect". The search starts from the beginning of the text each time, so a
    // replacement of another length does not upset the next one.
    for (const std::string event : {"ShipSelect", "AirplaneSelect", "SubmarineSelect", "BaseClick", "SendTo", "Attack"})
    {
        const std::string key = "<string name=\"" + event + "\" value=\"";
        const std::size_t at = text.find(key);
        // A missing event leaves the function here, before the configuration is written, and the
        // failure names the event.
        ASSERT_NE(std::string::npos, at) << event;
        const std::size_t from = at + key.size();
        const std::size_t to = text.find('"', from);
        // The game looks for its sound files by lower-case names.
        std::string file = event + ".wav";
        std::transform(file.begin(), file.end(), file.begin(), [](unsigned char c) { return std::tolower(c); });
        fs::create_symlink(stageFolder / (text.substr(from, to - from) + ".wav"), folder / file);
        text.replace(from, to - from, event);
    }
    TestInstallation::write(config, text);
}

// The staged campaign on its map screen with the cursor in the middle of
// the screen, where the camera looks.
struct ClickCampaign
{
    ClickCampaign() : game(nameMapSounds) {}
    // Runs even when a failed assertion leaves the test early. The selection is let go while the
    // map still exists, and only then is the campaign deactivated; a game that never became ready
    // is left alone.
    ~ClickCampaign()
    {
        if (game.ready() && game.campaign->getMap() != nullptr)
            game.campaign->getMap()->deselectAll();
        if (game.ready())
            game.deactivate();
    }
    // Returns false instead of asserting, so that the macro below can stop the test. The media
    // centre is listened to after the activation, and the map and the main AI are checked last
    // because they are reached through the activated campaign.
    bool start()
    {
        if (!game.ready())
            return false;
        game.activate();
        cursorTo(0.5f, 0.5f);
        if (!sounds.listen(game.application->getMediaCenter()))
            return false;
        return game.campaign->getMap() != nullptr && game.campaign->getMainAI() != nullptr;
    }
    // Tells what has played since the last call, so a test can also call it just to drop the
    // sounds of its preparations.
    Heard heard() { return sounds.heard(); }
    // Takes fractions of the screen, with 0.5, 0.5 as the middle. The map's own lookups count from
    // the middle instead, so the same place is 0, 0 for getFishIdAt.
    static void cursorTo(float x, float y)
    {
        OgreExt::CursorOverlay::getSingletonPtr()->getCursorGui()->setPosition(x, y);
    }
    // What the player's mouse does: a press or a release of the left or
    // the right button, handed to the module.
    void button(bool left, bool pressed)
    {
        const int id = left ? OgreExt::InputEvent::BUTTON0_MASK : OgreExt::InputEvent::BUTTON1_MASK;
        // The event carries the middle of the screen wherever the cursor is; a test that needs
        // another place has to move the cursor overlay with cursorTo.
        OgreExt::MouseEvent event(nullptr, pressed ? OgreExt::MouseEvent::MOUSE_PRESSED
                                                   : OgreExt::MouseEvent::MOUSE_RELEASED,
                                  0, id, 0.5f, 0.5f, id);
        if (pressed)
            game.campaign->mousePressed(&event);
        else
            game.campaign->mouseReleased(&event);
    }
    // Goes through the input system rather than the module, since Shift is a held state and not a
    // click. Each call with true needs one with false after it, or later clicks in the test still
    // count as made with Shift.
    static void holdLeftShift(bool down)
    {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = SDL_SCANCODE_LSHIFT;
        OgreExt::InputSystem::getSingletonPtr()->handleEvent(event);
    }
    // Presses at one place of the screen and releases at another, with a
    // frame between.
    void drag(float fromX, float fromY, float toX, float toY)
    {
        cursorTo(fromX, fromY);
        button(true, true);
        cursorTo(toX, toY);
        // The frame runs while the button is still down, so that the map sees the cursor at its
        // new place before the release ends the drag.
        game.frame();
        button(true, false);
    }
    void click(bool left)
    {
        button(left, true);
        button(left, false);
    }
    // Looks at the point, with a frame for the markers to follow.
    void lookAt(float x, float y)
    {
        // The map's second coordinate is the world's z; y is the height.
        game.campaign->centerCameraOn(Ogre::Vector3(x, 0.0f, y));
        game.frame();
    }
    SLFormation* formation(std::uint8_t player, const char* type, float x, float y)
    {
        return game.campaign->getMainAI()->getPlayer(player)->getArmedForces().createFormation(type, x, y);
    }
    SLStrategMap& map() const { return *game.campaign->getMap(); }
    std::string mode() const { return map().getMapMode(); }
    // Gives -1 when the map is in some other state, so a comparison with an expected mode fails
    // plainly instead of following a null pointer.
    std::int32_t fishMode() const
    {
        const auto* state = dynamic_cast<const SLFishSelectedState*>(map().getState());
        return state != nullptr ? state->getMode() : -1;
    }
    // The ids come in the map's own order; tests that expect several sort them first.
    std::vector<std::int32_t> selected() const
    {
        std::vector<std::int32_t> ids;
        for (const SLFormation* formation : map().getSelectedFormations())
            ids.push_back(formation->getId());
        return ids;
    }
    // Names of the formation's actions in the order of its queue; empty when it has no orders.
    static std::vector<std::string> queued(const SLFormation& formation)
    {
        std::vector<std::string> names;
        for (const SLFormationAction* action : formation.getActions())
            names.push_back(action->getName());
        return names;
    }

    // Declared before the sounds and so destroyed after them: the application whose media centre
    // they listen to outlives the listener.
    StrategStagedGame game;
    HeardSounds sounds;
};

// A macro and not a function, because a failed ASSERT_TRUE returns only from the function it
// stands in, and here that has to be the test itself.
#define CLICK_CAMPAIGN(name)  \
    SKIP_WITHOUT_DISPLAY();   \
    ClickCampaign name;       \
    ASSERT_TRUE(name.start())
}

TEST(StrategLevelModuleMapClicks, aClickOnEmptyMapFramesNothingAndFallsBackToStarting)
{
    CLICK_CAMPAIGN(campaign);
    campaign.lookAt(2000, 1500);
    // Makes sure that neither a marker nor a base lies under the cursor, since either would give
    // the click another meaning.
    ASSERT_EQ(-1, campaign.map().getFishIdAt(0.0f, 0.0f));
    ASSERT_EQ(-1, campaign.map().getBaseIdAt(0.0f, 0.0f));
    // The press alone opens a frame. Released on the same spot it holds nothing, so the map falls
    // back to its first mode without a sound.
    campaign.button(true, true);
    EXPECT_EQ("GroupSelect", campaign.mode());
    campaign.button(true, false);
    EXPECT_EQ("Starting", campaign.mode());
    EXPECT_TRUE(campaign.selected().empty());
    EXPECT_EQ(Heard{}, campaign.heard());
}

TEST(StrategLevelModuleMapClicks, aFrameDrawnWithTheMouseSelectsTheOwnFormationsInside)
{
    CLICK_CAMPAIGN(campaign);
    SLFormation* first = campaign.formation(0, "Division_usa", 1990, 1490);
    SLFormation* second = campaign.formation(0, "Division_usa", 2010, 1510);
    SLFormation* air = campaign.formation(0, "Fighter_Squadron_usa", 2000, 1480);
    SLFormation* foreign = campaign.formation(1, "Division_japan", 2000, 1520);
    ASSERT_TRUE(first != nullptr && second != nullptr && air != nullptr && foreign != nullptr);
    // Shows the foreign division as well, so that its absence from the selection comes from its
    // owner and not from its being hidden.
    campaign.game.campaign->setAllSeeing(true);
    campaign.lookAt(2000, 1500);
    campaign.drag(0.2f, 0.2f, 0.8f, 0.8f);
    EXPECT_EQ("FishSelected", campaign.mode());
    EXPECT_EQ(SLFishSelectedState::FRAME, campaign.fishMode());
    std::vector<std::int32_t> ids = campaign.selected();
    std::sort(ids.begin(), ids.end());
    // The expected ids are listed in the order of creation, which matches the sorted list because
    // later formations get higher ids.
    EXPECT_EQ((std::vector<std::int32_t>{first->getId(), second->getId(), air->getId()}), ids);
    // One sound for each kind in the frame, however many of it there are.
    EXPECT_EQ((Heard{{"AirplaneSelect", 1}, {"ShipSelect", 1}}), campaign.heard());

    // With Shift a frame elsewhere adds to the selection.
    SLFormation* third = campaign.formation(0, "Division_usa", 2400, 1500);
    ASSERT_NE(nullptr, third);
    // The new division stands 390 units or more east of the others, so the smaller frame is drawn
    // around it alone and the first three must come from the earlier selection.
    campaign.lookAt(2400, 1500);
    ClickCampaign::holdLeftShift(true);
    campaign.drag(0.4f, 0.4f, 0.6f, 0.6f);
    ClickCampaign::holdLeftShift(false);
    ids = campaign.selected();
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ((std::vector<std::int32_t>{first->getId(), second->getId(), air->getId(), third->getId()}), ids);
}

TEST(StrategLevelModuleMapClicks, anOwnMarkerIsSelectedThenSentAgainstAnEnemyAndOpensItsPopup)
{
    CLICK_CAMPAIGN(campaign);
    SLFormation* own = campaign.formation(0, "Division_usa", 2000, 1500);
    SLFormation* enemy = campaign.formation(1, "Division_japan", 2150, 1500);
    ASSERT_TRUE(own != nullptr && enemy != nullptr);
    campaign.game.campaign->setAllSeeing(true);
    campaign.lookAt(2000, 1500);
    // Without the marker under the middle of the screen the click would fall on open map and the
    // rest would test something else.
    ASSERT_EQ(own->getFishId(), campaign.map().getFishIdAt(0.0f, 0.0f));
    campaign.click(true);
    ASSERT_EQ("FishSelected", campaign.mode());
    EXPECT_EQ(SLFishSelectedState::PLAIN, campaign.fishMode());
    EXPECT_EQ(std::vector<std::int32_t>{own->getId()}, campaign.selected());
    EXPECT_EQ((Heard{{"ShipSelect", 1}}), campaign.heard());

    campaign.lookAt(2150, 1500);
    ASSERT_EQ(enemy->getFishId(), campaign.map().getFishIdAt(0.0f, 0.0f));
    // With an own formation selected, a right click on an enemy's marker is an order: the attack
    // goes into the queue and the selection stays as it was.
    campaign.click(false);
    EXPECT_EQ("FishSelected", campaign.mode());
    EXPECT_EQ(std::vector<std::string>{"AttackFormation"}, campaign.queued(*own));

    // A right click on its own marker opens its popup.
    campaign.lookAt(2000, 1500);
    campaign.click(false);
    EXPECT_EQ(SLFishSelectedState::POPUP, campaign.fishMode());
    EXPECT_EQ(std::vector<std::int32_t>{own->getId()}, campaign.selected());
}

TEST(StrategLevelModuleMapClicks, aRightClickOnOpenSeaSendsTheSelectedFormationThere)
{
    CLICK_CAMPAIGN(campaign);
    SLFormation* own = campaign.formation(0, "Division_usa", 2000, 1500);
    ASSERT_NE(nullptr, own);
    campaign.lookAt(2000, 1500);
    campaign.click(true);
    ASSERT_EQ("FishSelected", campaign.mode());
    campaign.lookAt(2080, 1500);
    ASSERT_EQ(-1, campaign.map().getFishIdAt(0.0f, 0.0f));
    // Drops the ShipSelect sound of the selecting click, so that the last check hears the order's
    // sound alone.
    campaign.heard();
    // The point under the cursor is read before the click and serves as the expected goal; the
    // order has to match it to within one map unit.
    const std::pair<float, float> ground = campaign.game.campaign->cursorToGround();
    campaign.click(false);
    ASSERT_EQ(std::vector<std::string>{"GoToPoint"}, campaign.queued(*own));
    Ogre::Vector2 goal;
    ASSERT_TRUE(own->getCurrentAction()->getGoalPosition(goal));
    EXPECT_LT(goal.distance(Ogre::Vector2(ground.first, ground.second)), 1.0f);
    EXPECT_EQ((Heard{{"SendTo", 1}}), campaign.heard());
}

TEST(StrategLevelModuleMapClicks, anAttackWhileAttacksAreDisabledIsRefusedSilently)
{
    CLICK_CAMPAIGN(campaign);
    SLFormation* own = campaign.formation(0, "Division_usa", 2000, 1500);
    SLFormation* enemy = campaign.formation(1, "Division_japan", 2150, 1500);
    ASSERT_TRUE(own != nullptr && enemy != nullptr);
    campaign.game.campaign->setAllSeeing(true);
    campaign.lookAt(2000, 1500);
    campaign.click(true);
    ASSERT_EQ("FishSelected", campaign.mode());
    campaign.heard();
    // Switched off only after the selection, so that the refusal concerns the order itself. The
    // queue stays empty, nothing plays and the formation remains selected.
    campaign.game.campaign->setAttackEnabled(false);
    campaign.lookAt(2150, 1500);
    ASSERT_EQ(enemy->getFishId(), campaign.map().getFishIdAt(0.0f, 0.0f));
    campaign.click(false);
    EXPECT_TRUE(campaign.queued(*own).empty());
    EXPECT_EQ(Heard{}, campaign.heard());
    EXPECT_EQ("FishSelected", campaign.mode());
}

// The popup's attack order: the right click aims it at the marker under the
// cursor, a left press gives it up; either way the map goes back to its
// start with the formation let go.
TEST(StrategLevelModuleMapClicks, theAttackOrderIsAimedByTheRightClickAndDroppedByTheLeftPress)
{
    CLICK_CAMPAIGN(campaign);
    SLFormation* own = campaign.formation(0, "Division_usa", 2000, 1500);
    SLFormation* enemy = campaign.formation(1, "Division_japan", 2150, 1500);
    ASSERT_TRUE(own != nullptr && enemy != nullptr);
    campaign.game.campaign->setAllSeeing(true);
    for (const bool aimed : {true, false})
    {
        SCOPED_TRACE(aimed ? "right click on the enemy" : "left press");
        // Clears the attack queued in the first pass; otherwise the second would still find it and
        // could not show that the left press gave no order.
        own->stop();
        campaign.lookAt(2000, 1500);
        campaign.click(true);
        ASSERT_EQ("FishSelected", campaign.mode());
        // Sets the mode directly, without opening the popup. The formation must be selected by
        // then, as it is the one that receives the order.
        ASSERT_TRUE(campaign.map().setMapState("FormationAttack", LuaObject()));
        EXPECT_EQ("QM/Cursors/Attack", campaign.game.campaign->getCursorName());
        campaign.lookAt(2150, 1500);
        ASSERT_EQ(enemy->getFishId(), campaign.map().getFishIdAt(0.0f, 0.0f));
        // The argument is true for the left button, so the aimed pass clicks right and the other
        // clicks left.
        campaign.click(!aimed);
        EXPECT_EQ("Starting", campaign.mode());
        EXPECT_TRUE(campaign.selected().empty());
        EXPECT_EQ("QM/Cursors/Default", campaign.game.campaign->getCursorName());
        EXPECT_EQ(aimed ? std::vector<std::string>{"AttackFormation"} : std::vector<std::string>{},
                  campaign.queued(*own));
    }
}
