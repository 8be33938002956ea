// Direct control in the staged sample battle: the player mans the cruiser's
// anti-aircraft guns and gives the cruiser back, flies a fighter until it
// leaves the battle zone, and is refused the ships he may not man.

#include "TLSampleFightSupport.h"

#include "ScriptContext.h"
#include "ScriptManager.h"
#include "TLArea.h"
#include "TLCameraControllerManager.h"
#include "TLGodViewCameraController.h"
#include "TLModuleServices.h"
#include "TLPlaneCameraController.h"
#include "TLShip.h"
#include "TLShipCameraController.h"
#include "TLUnitCockpitManager.h"
#include "TextConvert.h"

#include <OgreCamera.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
// Handed to every battle of the fixture, so that each test starts from the same seed.
constexpr std::uint32_t SEED = 77;

// Builds a fresh staged battle for each test. The run owns the battle and level only points into
// it, so level is good as long as run is. The tests check the result right after a click, without
// a frame in between, because the command runs at once here.
class TacticLevelDirectControlSample : public testing::Test
{
protected:
    void SetUp() override
    {
        // Comes before the battle is built, so that a skipped test has created nothing.
        SKIP_WITHOUT_DISPLAY();
        run = std::make_unique<sample_fight::SampleBattleRun>(SEED);
        // A fatal failure in SetUp keeps the test body from running, which is why the tests use
        // level without checking it for null.
        ASSERT_TRUE(run->started());
        level = run->game.level;
        me = level->getMyPlayerNum();
    }
    // The pointer is borrowed from the unit manager. The tests check it for null before they rely
    // on the unit.
    TLUnit* unit(const std::string& name) const { return level->getUnitManager()->getUnit(name).get(); }
    std::string log() const
    {
        std::string text;
        for (const TLMessage& line : level->getMessageLines().getLog())
            text += utf16ToUtf8(line.text) + "\n";
        return text;
    }
    // Counts instead of searching, so that a message shown twice fails a test that expects 1. It
    // compares the text found for the key, not the key itself.
    int shown(const std::string& key) const
    {
        int count = 0;
        for (const TLMessage& line : level->getMessageLines().getLog())
            count += line.text == getTacticLevelText(key) ? 1 : 0;
        return count;
    }
    static std::string activeCamera() { return TLCameraControllerManager::activeControllerName(); }
    // Clears the selection first, so that the named unit is the only one selected. The click then
    // carries no unit and has to find its target through the selection.
    void clickOn(const std::string& name)
    {
        level->getUnitManager()->unselectAll(me);
        level->getUnitManager()->selectUnitByName(me, name);
        level->sendUnitDirectControlClick(me, nullptr);
    }
    // A result of 0 counts as success; otherwise the script text itself is printed with the
    // failure.
    void script(const std::string& code) const
    {
        EXPECT_EQ(0, ScriptManager::getSingleton().getCurrentContext()->doString(code)) << code;
    }
    // The derived position includes what the camera inherits from a node it is attached to; its
    // own position alone would be wrong while it rides on one.
    float eyeDistanceTo(const TLUnit& target) const
    {
        return level->getCamera()->getDerivedPosition().distance(target.getPosition());
    }

    std::unique_ptr<sample_fight::SampleBattleRun> run;
    TacticLevelModule* level = nullptr;
    int me = 0;
};
}

TEST_F(TacticLevelDirectControlSample, theClickMansTheCruisersGunsAndTheNextLeavesTheOverview200FromIt)
{
    TLUnit* cruiser = unit("Cruiser1");
    ASSERT_NE(nullptr, cruiser);
    clickOn("Cruiser1");
    EXPECT_EQ(cruiser, level->getPlayerUnit(me));
    EXPECT_EQ(cruiser, TLShipCameraController::registered()->getUnitOfPlayer(me));
    EXPECT_EQ(TLShipCameraController::NAME, activeCamera());
    ASSERT_NE(nullptr, cruiser->getCockpitManager(false));
    EXPECT_GT(cruiser->getCockpitManager(false)->getCockpitCount(), 0) << "built from its template";
    EXPECT_FALSE(cruiser->isSelected(me));
    // The cockpits exist as soon as the ship is taken, but the seat in a gun is checked only after
    // a frame has run.
    ASSERT_TRUE(run->game.frame());
    EXPECT_NE(nullptr, cruiser->getActiveCockpit()) << "seated in a gun";

    // The take has removed the cruiser from the selection, so this click neither names nor finds a
    // unit, and the held cruiser is given back.
    level->sendUnitDirectControlClick(me, nullptr);
    EXPECT_EQ(nullptr, level->getPlayerUnit(me));
    EXPECT_EQ(nullptr, TLShipCameraController::registered()->getUnitOfPlayer(me));
    EXPECT_EQ("CCGodView", activeCamera());
    EXPECT_EQ(cruiser, level->getOverviewCamera()->getFollowedUnit());
    EXPECT_NEAR(200.0f, eyeDistanceTo(*cruiser), 1.0f);
    ASSERT_TRUE(run->game.frame());
    EXPECT_NEAR(200.0f, eyeDistanceTo(*cruiser), 5.0f) << "and keeps that far while following it";
}

// The sample cruiser stands in for the submarine: each row sets its submarine flag, status and
// height, then clicks.
TEST_F(TacticLevelDirectControlSample, shipsThePlayerMayNotManAreRefusedWithTheirReason)
{
    auto* cruiser = dynamic_cast<TLShip*>(unit("Cruiser1"));
    ASSERT_NE(nullptr, cruiser);
    struct Case
    {
        const char* what;
        const char* name;
        bool asSubmarine;
        std::int32_t depth;
        float height;
        const char* message;
    };
    // The surfaced status alone is not enough, the height decides too: with SS_SURFACE the boat is
    // refused at -0.5 and taken at 0.05.
    const Case cases[] = {
        {"enemy destroyer", "Destroyer2", false, 0, 0.0f, "IDS_CANNOT_DIRECT_CONTROL_ENEMY"},
        {"destroyer without guns to man", "Destroyer1", false, 0, 0.0f, "IDS_NO_AAGUNS_ON_SHIP"},
        {"submarine at periscope depth", "Cruiser1", true, TLShip::SS_PERISCOPE, 0.0f, "IDS_SUBMARINE_UNDER_WATER"},
        {"surfacing submarine", "Cruiser1", true, TLShip::SS_SURFACE, -0.5f, "IDS_SUBMARINE_UNDER_WATER"},
        {"surfaced submarine", "Cruiser1", true, TLShip::SS_SURFACE, 0.05f, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_NE(nullptr, unit(c.name));
        // Two rows expect the same message, so the log must start empty for the count of 1 to
        // belong to this row.
        level->getMessageLines().clear();
        cruiser->IsSubmarine = c.asSubmarine;
        cruiser->SubmarineStatus = c.depth;
        // Only the height changes, x and z stay. Rows without a submarine leave the cruiser where
        // it is.
        if (c.asSubmarine)
        {
            Ogre::Vector3 at = cruiser->getPosition();
            at.y = c.height;
            cruiser->setPosition(at);
        }
        level->sendUnitDirectControlClick(me, unit(c.name));
        if (c.message != nullptr)
        {
            EXPECT_EQ(1, shown(c.message)) << log();
            EXPECT_EQ(nullptr, level->getPlayerUnit(me));
        }
        else
        {
            EXPECT_EQ(cruiser, level->getPlayerUnit(me));
            // Gives the cruiser back, so that the slot is empty for the check below and for
            // whatever follows.
            level->sendUnitDirectControlClick(me, nullptr);
        }
        EXPECT_EQ(nullptr, level->getPlayerUnit(me));
    }
    cruiser->IsSubmarine = false;
}

TEST_F(TacticLevelDirectControlSample, aFighterFlownOutOfTheBattleZoneIsGivenBackOnce)
{
    TLArea* zone = level->getBattleZone();
    ASSERT_NE(nullptr, zone);
    TLUnit* fighter = unit("Fighter1");
    ASSERT_NE(nullptr, fighter);
    clickOn("Fighter1");
    ASSERT_EQ(fighter, level->getPlayerUnit(me));
    EXPECT_EQ(TLPlaneCameraController::NAME, activeCamera()) << "the sample fighter is flyable";
    // One step inside the zone first, to show that a step by itself does not take the fighter
    // away.
    ASSERT_TRUE(run->game.step());
    EXPECT_EQ(fighter, level->getPlayerUnit(me)) << "inside the zone";

    // The height is put back afterwards, so that the fighter leaves the zone sideways only.
    Ogre::Vector3 outside = zone->getNearestOutsidePoint(fighter->getPosition(), 500.0f);
    outside.y = fighter->getPosition().y;
    fighter->setPosition(outside);
    // Without this the release below would prove nothing about the zone.
    ASSERT_TRUE(level->isOutsideBattleArea(fighter->getPosition()));
    // Hands the level exactly one logic step of time directly, instead of stepping the whole game.
    level->onFrameStarted(Ogre::FrameEvent{TacticLevelModule::LOGIC_STEP_SECONDS,
                                           TacticLevelModule::LOGIC_STEP_SECONDS});
    EXPECT_EQ(nullptr, level->getPlayerUnit(me));
    EXPECT_EQ(1, shown("IDS_CANNOT_LEAVE_BATTLEZONE"));
    EXPECT_EQ("CCGodView", activeCamera());
    // The fighter is out of the player's hands now, so another step must not repeat the message.
    ASSERT_TRUE(run->game.step());
    EXPECT_EQ(1, shown("IDS_CANNOT_LEAVE_BATTLEZONE"));

    // With the debug controls the player flies where he likes.
    level->setDebugControlUnits(true);
    clickOn("Fighter1");
    ASSERT_EQ(fighter, level->getPlayerUnit(me));
    fighter->setPosition(outside);
    level->onFrameStarted(Ogre::FrameEvent{TacticLevelModule::LOGIC_STEP_SECONDS,
                                           TacticLevelModule::LOGIC_STEP_SECONDS});
    EXPECT_EQ(fighter, level->getPlayerUnit(me));
}

TEST_F(TacticLevelDirectControlSample, missionScriptsTogglePutThePlayerIntoAFightersCockpitAndGiveItBack)
{
    TLUnit* fighter = unit("Fighter1");
    ASSERT_NE(nullptr, fighter);
    const std::string player = std::to_string(me);
    // The toggle names no unit: it works on the selection made just before it in the same script.
    script("tl_select_unit(" + player + ", 'Fighter1') tl_toggle_direct_control()");
    EXPECT_EQ(fighter, level->getPlayerUnit(me));
    EXPECT_EQ(TLPlaneCameraController::NAME, activeCamera());
    script("tl_toggle_direct_control()");
    EXPECT_EQ(nullptr, level->getPlayerUnit(me));
    EXPECT_EQ("CCGodView", activeCamera());

    TLUnitCockpitManager& cockpits = *fighter->getCockpitManager(true);
    // Taking the fighter may have built the cockpits already. They are created from the template
    // only when there are none, so that the search below has something to find.
    if (cockpits.getCockpitCount() == 0)
    {
        ASSERT_TRUE(cockpits.createCockpits(getChildObject(fighter->TemplateNode, "Cockpits", false)));
    }
    // Turns the cockpit id 8 into an index, negative when there is none. The current cockpit is
    // compared by this index, not by the id.
    const std::int32_t pilot = cockpits.findCockpit(8);
    ASSERT_GE(pilot, 0);
    script("tl_player_to_plane('Fighter1', 8)");
    EXPECT_EQ(fighter, level->getPlayerUnit(me));
    EXPECT_EQ(pilot, cockpits.getCurrentIndex());
    // Again from the plane's view: the plane is given back first, then
    // taken; an id it has no cockpit of leaves it where the take put it.
    script("tl_player_to_plane('Fighter1', -1)");
    EXPECT_EQ(fighter, level->getPlayerUnit(me));
    // Kept because the unknown id 99 must end in the same cockpit as the take with -1.
    const std::int32_t taken = cockpits.getCurrentIndex();
    script("tl_player_to_plane('Fighter1', 99)");
    EXPECT_EQ(fighter, level->getPlayerUnit(me));
    EXPECT_EQ(taken, cockpits.getCurrentIndex());

    // The toggle empties the slot first, so a ship or an unknown name taken by mistake would show
    // up in it. Neither may raise a script error.
    script("tl_toggle_direct_control() tl_player_to_plane('Cruiser1', 8) tl_player_to_plane('Nobody', 8)");
    EXPECT_EQ(nullptr, level->getPlayerUnit(me)) << "only a plane is taken";
}
