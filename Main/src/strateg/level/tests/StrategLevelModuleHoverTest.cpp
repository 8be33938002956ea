/*
 * Runs the strategic map's mouse hover in a staged game and checks what it leaves behind: the hint
 * text and the cursor name. The tests bring a zone, base, formation or battle marker under the
 * screen centre, confirm it with the map's lookups where the target could be missed, and then call
 * the hover directly. Expected texts come from the campaign's own string lookups, so the checks
 * pin the choice and layout of strings, not their wording. The cursor name is input as well as
 * result, because a no-motion cursor keeps the hover from changing anything.
 */
#include "StrategStagedGame.h"

#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLFish.h"
#include "SLFishManager.h"
#include "SLFishSelectedState.h"
#include "SLFormation.h"
#include "SLGameHint.h"
#include "SLMainAI.h"
#include "SLMen.h"
#include "SLPlayer.h"
#include "SLStrategMap.h"
#include "SLStrategist.h"
#include "SLZone.h"
#include "SLZoneDrawing.h"
#include "SLZoneManager.h"
#include "ScriptManager.h"

#include "OgreExt/CursorOverlay.h"
#include "OgreExt/InputSystem.h"

#include <OgreOverlayContainer.h>
#include <OgreOverlayElement.h>

#include <SDL.h>

#include <gtest/gtest.h>

#include <string>

// Expands to several statements and declares the game in the test's own scope, so it belongs at
// the top of a test body and not under an unbraced if. The assertion ends the test when the game
// isn't ready. The last call has no semicolon; the user's line supplies it.
#define HOVER_CAMPAIGN(name)     \
    SKIP_WITHOUT_DISPLAY();      \
    StrategStagedGame name;      \
    ASSERT_TRUE(name.ready());   \
    name.activate();             \
    centreCursor()

namespace
{
// With the cursor in the middle of the screen, the map lookups at offset (0, 0) ask about the same
// point that the hover looks at, which lets the tests aim by moving the camera alone.
void centreCursor()
{
    OgreExt::CursorOverlay::getSingletonPtr()->getCursorGui()->setPosition(0.5f, 0.5f);
}

// Calls the hover with the current cursor offset and runs no frame, so nothing else touches the
// hint or the cursor between a test's preparation and its checks.
void hoverAtCursor(StrategLevelModule& campaign)
{
    const std::pair<float, float> offset = campaign.getCursorOffset();
    campaign.updateMouseHover(offset.first, offset.second);
}

std::string hintText(const StrategLevelModule& campaign)
{
    return utf16ToUtf8(campaign.getHint()->getText());
}

std::string hoverText(const StrategLevelModule& campaign, const char* key)
{
    return utf16ToUtf8(campaign.getText(key));
}

// Feeds a left shift key event straight into the input system. Each press needs its release, or
// the key would still count as held for the hovers that follow.
void holdShift(bool down)
{
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = SDL_SCANCODE_LSHIFT;
    OgreExt::InputSystem::getSingletonPtr()->handleEvent(event);
}

// Looks at a zone without a base, far from the formations the tests make.
std::shared_ptr<SLZone> lookAtQuietZone(StrategLevelModule& campaign)
{
    SLStrategMap& map = *campaign.getMap();
    // The same number serves as the index of the drawing and as the id of the zone, so both are
    // looked up and either may be missing.
    for (std::int32_t id = 0; id < map.getZoneDrawingCount(); ++id)
    {
        const std::shared_ptr<SLZoneDrawing> drawing = map.getZoneDrawing(id);
        const std::shared_ptr<SLZone> zone = campaign.getZoneManager()->getZone(id);
        if (!drawing || !zone || zone->getBaseId() != -1)
            continue;
        campaign.centerCameraOn(Ogre::Vector3(drawing->getCentre().x, 0.0f, drawing->getCentre().z));
        const std::pair<float, float> ground = campaign.cursorToGround();
        // The centre of an outline can lie outside an irregular zone, so the ground really under
        // the cursor is asked for its zone. A base or marker there would take the hover's hint for
        // itself, and such a zone is passed over too.
        if (map.getZoneIdAt(Ogre::Vector3(ground.first, 0.0f, ground.second)) == id
            && map.getBaseIdAt(0.0f, 0.0f) == -1 && map.getFishIdAt(0.0f, 0.0f) == -1)
            return zone;
    }
    // Null when no zone qualifies; the callers assert on the result before they go on.
    return nullptr;
}
}

TEST(StrategLevelModuleHover, aZoneShowsItsNameAndItsPeopleAndTheStateGivesTheCursor)
{
    HOVER_CAMPAIGN(game);
    StrategLevelModule& campaign = *game.campaign;
    const std::shared_ptr<SLZone> zone = lookAtQuietZone(campaign);
    ASSERT_TRUE(zone);
    // Zero takes the "not inhabited" wording, 1200 the population label followed by the number.
    for (const std::int32_t population : {0, 1200})
    {
        zone->setPopulation(population);
        hoverAtCursor(campaign);
        const std::string people = population > 0 ? hoverText(campaign, "IDS_Population") + ": 1200"
                                                  : hoverText(campaign, "IDS_NotInhabited");
        // For 1200 people this gives the zone's name, ". ", the population label and ": 1200". A
        // zone with a base configuration adds a full stop and a second line saying that a base can
        // be founded.
        std::string expected = utf16ToUtf8(campaign.getString(zone->getConfigName())) + ". " + people;
        if (zone->hasBaseConfig())
            expected += ".\n" + hoverText(campaign, "IDS_ZoneCaptureCheck_CanFoundBase");
        EXPECT_EQ(expected, hintText(campaign));
        EXPECT_EQ("QM/Cursors/Default", campaign.getCursorName());
    }

    SLFormation* formation =
        campaign.getMainAI()->getMyPlayer()->getArmedForces().createFormation("Division_usa", 100, 100);
    ASSERT_NE(nullptr, formation);
    // The selected formation stands at (100, 100), away from the cursor, so the hover still meets
    // the empty zone and only the map's state changes the cursor.
    campaign.getMap()->setState(new SLFishSelectedState(formation->getFishId(), SLFishSelectedState::PLAIN, true));
    ASSERT_EQ("FishSelected", campaign.getMap()->getMapMode());
    hoverAtCursor(campaign);
    EXPECT_EQ("QM/Cursors/Motion", campaign.getCursorName());
    holdShift(true);
    hoverAtCursor(campaign);
    EXPECT_EQ("QM/Cursors/SetRoute", campaign.getCursorName());
    // The checks since the press are EXPECTs, which don't end the test, so the key is released
    // even when one of them fails.
    holdShift(false);
    campaign.getMap()->deselectAll();
    game.deactivate();
}

TEST(StrategLevelModuleHover, whileTheCursorSaysNoMotionNothingChanges)
{
    HOVER_CAMPAIGN(game);
    StrategLevelModule& campaign = *game.campaign;
    ASSERT_TRUE(lookAtQuietZone(campaign));
    campaign.setCursor("QM/Cursors/NoMotion");
    // A marker text that no hover would produce: finding it unchanged shows that the hint wasn't
    // rewritten, not merely rewritten with the same words.
    campaign.getHint()->setText(u"kept");
    hoverAtCursor(campaign);
    EXPECT_EQ("QM/Cursors/NoMotion", campaign.getCursorName());
    EXPECT_EQ("kept", hintText(campaign));
    game.deactivate();
}

TEST(StrategLevelModuleHover, anOwnFormationShowsItsNameAndHowToUseIt)
{
    HOVER_CAMPAIGN(game);
    StrategLevelModule& campaign = *game.campaign;
    SLFormation* formation =
        campaign.getMainAI()->getMyPlayer()->getArmedForces().createFormation("Division_usa", 2000, 1500);
    ASSERT_NE(nullptr, formation);
    campaign.centerCameraOn(Ogre::Vector3(2000, 0, 1500));
    game.frame();
    // Guards the checks below: if the marker weren't under the cursor, the hover would describe
    // something else and the text comparison would mislead.
    ASSERT_EQ(formation->getFishId(), campaign.getMap()->getFishIdAt(0.0f, 0.0f));
    hoverAtCursor(campaign);
    EXPECT_EQ(utf16ToUtf8(formation->getDisplayName(true)) + "\n\n" + hoverText(campaign, "IDS_FormFishHint"),
              hintText(campaign));
    EXPECT_EQ("QM/Cursors/Formation", campaign.getCursorName());
    game.deactivate();
}

TEST(StrategLevelModuleHover, anOwnMainBaseShowsItsNameItsRankAndItsMen)
{
    HOVER_CAMPAIGN(game);
    StrategLevelModule& campaign = *game.campaign;
    const SLPlayer& me = *campaign.getMainAI()->getMyPlayer();
    const SLBase* base = campaign.getBaseManager()->getBase(me.getMainBaseId());
    ASSERT_NE(nullptr, base);
    // The base's position is two-dimensional; its y is the z of the ground plane.
    campaign.centerCameraOn(Ogre::Vector3(base->getPosition().x, 0.0f, base->getPosition().y));
    ASSERT_EQ(base->getId(), campaign.getMap()->getBaseIdAt(0.0f, 0.0f));
    hoverAtCursor(campaign);
    // The layout is name, ", ", main base label, ". ", men label, ": " and the head count, then
    // the usage hint on a second line. The count is read from the base, so the test doesn't depend
    // on the starting garrison.
    EXPECT_EQ(utf16ToUtf8(campaign.getString(base->getName())) + ", " + hoverText(campaign, "IDS_MainBase") + ". "
                  + hoverText(campaign, "IDS_MenOnBase") + ": " + std::to_string(base->getMen().getTotal()) + "\n"
                  + hoverText(campaign, "IDS_BasePictHint"),
              hintText(campaign));
    EXPECT_EQ("QM/Cursors/Base", campaign.getCursorName());
    game.deactivate();
}

TEST(StrategLevelModuleHover, withAFormationSelectedAnotherOwnShowsTheJoinCheckAndAForeignOneTheAttackCursor)
{
    HOVER_CAMPAIGN(game);
    StrategLevelModule& campaign = *game.campaign;
    SLMainAI& ai = *campaign.getMainAI();
    campaign.setAllSeeing(true);
    // The three formations stand well apart, the last two 600 units from each other along x, so
    // each camera position puts just one of them under the cursor.
    SLFormation* selected = ai.getMyPlayer()->getArmedForces().createFormation("Division_usa", 100, 100);
    SLFormation* own = ai.getMyPlayer()->getArmedForces().createFormation("Division_usa", 2000, 1500);
    SLPlayer* enemy = ai.getPlayerByName("Japan");
    ASSERT_NE(nullptr, enemy);
    SLFormation* foreign = enemy->getArmedForces().createFormation("Division_japan", 2600, 1500);
    ASSERT_TRUE(selected != nullptr && own != nullptr && foreign != nullptr);
    campaign.getMap()->setState(new SLFishSelectedState(selected->getFishId(), SLFishSelectedState::PLAIN, true));
    ASSERT_EQ("FishSelected", campaign.getMap()->getMapMode());

    campaign.centerCameraOn(Ogre::Vector3(2000, 0, 1500));
    game.frame();
    ASSERT_EQ(own->getFishId(), campaign.getMap()->getFishIdAt(0.0f, 0.0f));
    // The frame just run may have left the no-motion cursor, with which the hover would do
    // nothing; a plain motion cursor lets it through.
    campaign.setCursor("QM/Cursors/Motion");
    hoverAtCursor(campaign);
    // The test asks for the verdict instead of fixing it, so it holds whatever the join rules say.
    // "Ok" shows the name alone; another verdict adds a line whose key ends in it, as "Partly"
    // gives "IDS_JoinCheck_Partly".
    const std::string check = own->checkJoin(selected);
    const std::string name = utf16ToUtf8(own->getDisplayName(true));
    if (check == "Ok")
        EXPECT_EQ(name, hintText(campaign));
    else
        EXPECT_EQ(name + ".\n" + utf16ToUtf8(campaign.getString("IDS_JoinCheck_" + check)), hintText(campaign));
    // "Partly" gets the union cursor like "Ok", although its hint carries the extra line; other
    // verdicts leave the motion cursor.
    EXPECT_EQ(check == "Ok" || check == "Partly" ? "QM/Cursors/Union" : "QM/Cursors/Motion",
              campaign.getCursorName());

    campaign.getHint()->setText(u"kept");
    campaign.centerCameraOn(Ogre::Vector3(2600, 0, 1500));
    game.frame();
    ASSERT_EQ(foreign->getFishId(), campaign.getMap()->getFishIdAt(0.0f, 0.0f));
    // The selected state's own frame may have said the point is out of reach.
    campaign.setCursor("QM/Cursors/Motion");
    // Set after the frame, right before the hover, so that only the hover could change it: a
    // foreign formation changes the cursor and leaves the hint alone.
    campaign.getHint()->setText(u"kept");
    hoverAtCursor(campaign);
    EXPECT_EQ("kept", hintText(campaign));
    EXPECT_EQ("QM/Cursors/Attack", campaign.getCursorName());
    campaign.getMap()->deselectAll();
    game.deactivate();
}

TEST(StrategLevelModuleHover, aBattleMarkerShowsTheBattleHintAndLeavesTheCursor)
{
    HOVER_CAMPAIGN(game);
    StrategLevelModule& campaign = *game.campaign;
    ASSERT_TRUE(lookAtQuietZone(campaign));
    ASSERT_NE(nullptr, theSLFishManager);
    const std::int32_t battle = theSLFishManager->createFish("battle", "Battle");
    ASSERT_NE(-1, battle);
    const std::pair<float, float> ground = campaign.cursorToGround();
    // The marker is moved to the ground already under the cursor, so the camera stays put. The
    // quiet zone has no other marker or base at that point to be found instead.
    ASSERT_TRUE(theSLFishManager->getFish(battle)->setPosition(Ogre::Vector2(ground.first, ground.second)));
    ASSERT_EQ(battle, campaign.getMap()->getFishIdAt(0.0f, 0.0f));
    const std::string expected = hoverText(campaign, "IDS_BattleFishHint");
    // A missing string would come back empty and could match an empty hint, so the comparison
    // below needs real text.
    ASSERT_FALSE(expected.empty());
    // Neither the default cursor, which would hide a reset to it, nor the no-motion one, which
    // would stop the hover before it reached the hint.
    campaign.setCursor("QM/Cursors/Motion");
    hoverAtCursor(campaign);
    EXPECT_EQ(expected, hintText(campaign));
    EXPECT_EQ("QM/Cursors/Motion", campaign.getCursorName());
    // The test made this marker itself, without a formation behind it, and takes it away again
    // before the game is deactivated.
    theSLFishManager->removeFish(battle);
    game.deactivate();
}
