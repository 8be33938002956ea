// The carrier's landing script in the landing sample: the player flies his
// fighter down through the deck's rings with the gear lowered by its key,
// and the mission's script runs once when the wheels touch the deck.

#include "TLSampleFightSupport.h"

#include "ScriptContext.h"
#include "ScriptManager.h"
#include "TLAirstripUnit.h"
#include "TLPlaneUnitData.h"
#include "TLPlayerInterface.h"
#include "TLUnitMovableComponentManager.h"

#include <algorithm>
#include <string>
#include <vector>

// Named apart: the test programs compile their sources in batches.
namespace landing_script
{
using namespace sample_fight;

constexpr std::uint32_t SEED = 909;
// Long enough for the deck's search and every ring.
constexpr int MAX_APPROACH_STEPS = 100;
constexpr int MAX_GEAR_STEPS = 600;
constexpr int MAX_ATTEMPTS = 5;
// Where the pilot waits for his gear: short of the first ring on the line of
// the rings, where the deck waits for him to enter it (far out, the battle
// zone's edge would take the aircraft from him).
constexpr float HOLDING_DISTANCE = 400.0f;
constexpr float HOLDING_HEIGHT = 100.0f;
constexpr int AFTER_LANDING_STEPS = 120;

bool landingGearDown(const TLUnit& plane)
{
    const TLUnitMovableComponentManager* parts = plane.MovableComponents;
    return parts == nullptr || !parts->hasComponentSet("wheels") || parts->getCurrentState("wheels") > 0.99f;
}

std::int32_t landingRunsCounted()
{
    const LuaObject count = ScriptManager::getSingleton().getCurrentContext()->getGlobal("landed");
    return count.isNumber() ? std::int32_t(count.getNumber()) : 0;
}

class TacticLevelLandingScriptTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        ASSERT_TRUE(battle.started());
        ASSERT_TRUE(game().frame());
        deck = deckOf(*game().level->getUnitManager(), "Carrier1");
        ASSERT_NE(nullptr, deck);
        // Its first step lays the deck's landing rings.
        ASSERT_TRUE(game().step());
        ASSERT_GE(deck->getLandingPath().size(), 2u);
    }

    StagedGame& game() { return battle.game; }
    TLUnit* unit(const std::string& name) { return game().level->getUnitManager()->getUnit(name).get(); }
    const TLAirstripPlaneRecord* recordOf(const TLUnit& plane) const
    {
        const auto found = deck->ControlledUnits.find(plane.Name);
        return found != deck->ControlledUnits.end() ? found->second.get() : nullptr;
    }
    // The pilot holds the gear's key until the gear is on its way down: the
    // key acts only once a second has passed since the last gated key (or
    // since the cockpit was entered), on the game's clock, not on the
    // battle's steps; the staged clock moves by a frame's time each frame,
    // so five seconds of it are a number of frames, however slowly the
    // machine draws them.
    void pressGearKey(const TLUnit& plane)
    {
        constexpr int FIVE_SECONDS = int(5000 / StagedGame::FRAME_MS);
        const TLPlaneUnitData& data = *plane.getPlaneData();
        const player_hands::WindowHands hands(game().window());
        hands.hold({SDL_SCANCODE_W});
        for (int frame = 0; data.wheels == 0.0f && frame < FIVE_SECONDS; ++frame)
            ASSERT_TRUE(game().frame());
        hands.letGo({SDL_SCANCODE_W});
        ASSERT_TRUE(game().frame());
        ASSERT_EQ(1.0f, data.wheels) << "the gear's key did nothing";
    }
    // Short of the rings until the gear is down; the aircraft raises it now
    // and then by itself, and the pilot lowers it again.
    void lowerGearShortOfTheRings(TLUnit& plane)
    {
        const std::vector<TLLandingRing> path = deck->getLandingPath();
        const Ogre::Vector3 away = path.front().Centre + (path.front().Centre - path.back().Centre).normalisedCopy()
                                                             * HOLDING_DISTANCE
                                   + Ogre::Vector3(0.0f, HOLDING_HEIGHT, 0.0f);
        for (int i = 0; i < MAX_GEAR_STEPS && !landingGearDown(plane); ++i)
        {
            if (plane.getPlaneData()->wheels == 0.0f)
                pressGearKey(plane);
            plane.setPosition(away);
            ASSERT_TRUE(game().step());
        }
        ASSERT_TRUE(landingGearDown(plane));
    }
    // Flown as a steady pilot would: level, heading down the rings, at the
    // centre of the ring the deck waits for next.
    void holdOnRing(TLUnit& plane, std::int32_t ring)
    {
        const std::vector<TLLandingRing> path = deck->getLandingPath();
        const auto index = std::size_t(std::clamp<std::int32_t>(ring, 0, std::int32_t(path.size()) - 1));
        Ogre::Vector3 heading = path.back().Centre - path.front().Centre;
        heading.y = 0.0f;
        plane.getSceneNode()->setOrientation(Ogre::Vector3::UNIT_X.getRotationTo(heading.normalisedCopy()));
        plane.setPosition(path[index].Centre);
    }
    // One approach down the rings; false when the gear went up on the way
    // and the deck waved the aircraft off.
    bool flyTheRings(TLUnit& plane)
    {
        for (int step = 0; step < MAX_APPROACH_STEPS && landingRunsCounted() == 0; ++step)
        {
            if (plane.getPlaneData()->wheels == 0.0f)
                return false;
            if ((plane.Flags & TLUnit::UF_PLAYER_FLOWN) == 0)
            {
                ADD_FAILURE() << "the player no longer flies the aircraft";
                return false;
            }
            const TLAirstripPlaneRecord* record = recordOf(plane);
            EXPECT_TRUE(record == nullptr || record->UnitState < 2) << "rolled out without the script";
            holdOnRing(plane, record != nullptr ? record->CurrentLandingRing : 0);
            if (!game().step())
                return false;
        }
        return true;
    }

    SampleBattleRun battle{SEED, "sample_landing.mis"};
    TLAirstripUnit* deck = nullptr;
};

TEST_F(TacticLevelLandingScriptTest, thePlayersFighterTouchingTheCarriersDeckRunsTheLandingScriptOnce)
{
    player_hands::runScript("function onDeck () landed = (landed or 0) + 1 end"
                            " tl_set_script_on_landing ('Carrier1', 'onDeck')"
                            " tl_activate_cc ('CCGodView') tl_player_to_plane ('Fighter1', 8)");
    TLUnit* fighter = unit("Fighter1");
    ASSERT_NE(nullptr, fighter);
    ASSERT_EQ(fighter, game().level->getPlayerUnit(game().level->getMyPlayerNum()));
    for (int attempt = 0; attempt < MAX_ATTEMPTS && landingRunsCounted() == 0; ++attempt)
    {
        lowerGearShortOfTheRings(*fighter);
        flyTheRings(*fighter);
    }
    ASSERT_EQ(1, landingRunsCounted()) << "no landing";
    EXPECT_TRUE(landingGearDown(*fighter));
    ASSERT_NE(nullptr, recordOf(*fighter));
    EXPECT_GE(recordOf(*fighter)->UnitState, 2) << "the script runs as the wheels touch";

    // Rolling out and parking run nothing more.
    for (int i = 0; i < AFTER_LANDING_STEPS; ++i)
        ASSERT_TRUE(game().step());
    EXPECT_EQ(1, landingRunsCounted());
    expectCleanEnd(battle.end());
}
} // namespace landing_script
