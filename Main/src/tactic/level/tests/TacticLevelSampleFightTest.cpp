// The sample battle that fights by itself: two sides of ships and aircraft
// off the sample island, started as the main menu starts a mission, given
// no order and left to their own logic at changing game speeds.  A run from
// each seed of a table is watched step by step and drawn: what the battle
// must do holds for every one, and what chance decides (who hits, who
// sinks) happens from one seed or another.  A second run from one seed,
// stepped without drawing, must pass through the same states, and a third
// from another seed must not.

#include "TLSampleFightSupport.h"

#include "AIOrder.h"
#include "AIOrdersQueue.h"
#include "ScriptManager.h"
#include "TLShip.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
using namespace sample_fight;

// Ten runs of the whole three minutes would take a quarter of an hour: each
// seed's run ends at a minute and a half, by which the first losses come.
constexpr std::int32_t FIGHT_LAST_STEP = 3000;
constexpr std::int32_t PICTURE_STEP = 2000;
// The speeds the players switch between, one after the other, each for
// this many steps.
const float SPEEDS[] = {1.0f, 3.0f, 0.5f};
constexpr std::int32_t SPEED_EVERY = 500;
// Fixed before any was tried.
constexpr std::uint32_t FIGHT_SEEDS[] = {1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010};
constexpr std::uint32_t SEED = FIGHT_SEEDS[0];
constexpr std::uint32_t OTHER_SEED = 2025;
constexpr std::int32_t OTHER_SEED_STEPS = 500;
// Long enough for both sides' ships to sail and the destroyers' tubes to
// launch (from about step 130); drawing every frame makes this the suite's
// costliest run, so it stops there.
constexpr std::int32_t UNDRAWN_COMPARED_STEPS = 1200;
// Closest approach of the two sides' fighters that counts as met.
constexpr float FIGHTERS_MET = 2500.0f;
// A shell that ends this close to a ship's centre has landed on it.
constexpr float ON_SHIP = 60.0f;

// The first step at which each thing happened; -1 when it never did.
struct Firsts
{
    std::map<std::string, std::int32_t> steps;
    void note(const std::string& what, std::int32_t step)
    {
        steps.emplace(what, step);
    }
    std::int32_t at(const std::string& what) const
    {
        const auto it = steps.find(what);
        return it != steps.end() ? it->second : -1;
    }
};

std::string sideOf(std::int32_t player) { return player == 0 ? "0" : "1"; }

bool isAircraft(const TLUnit& unit) { return (unit.Flags & TLUnit::UF_IS_PLANE) != 0 && unit.Parent == nullptr; }

// Watches the battle between frames: the mission's units as they were at
// the start, and every projectile as the guns and racks release it.
class BattleWatch
{
public:
    void start(TLUnitManager& units)
    {
        for (const auto& [name, unit] : units.getUnits())
        {
            mTemplates[name] = unit->TemplateName;
            mSides[name] = unit->getPlayerId();
            // A carrier fights through its aircraft, which come later.
            if (unit->Parent == nullptr && (unit->isShip() || isAircraft(*unit)) && deckOf(units, name) == nullptr)
                mFighting.emplace(name, unit->getPosition());
            if (unit->TemplateName == "sample_aa")
                mAAGuns.insert(name);
        }
    }

    void afterFrame(TLUnitManager& units, std::int32_t step)
    {
        mStep = step;
        noteProjectiles(units);
        noteCombatants(units);
        noteAAGuns(units);
    }

    // Every ship and aircraft of the mission had a target or a place to
    // attack at some step up to now.
    bool everyoneEngaged() const { return mEngaged.size() == mFighting.size(); }
    std::set<std::string> unengaged() const
    {
        std::set<std::string> left;
        for (const auto& [name, at] : mFighting)
            if (mEngaged.count(name) == 0)
                left.insert(name);
        return left;
    }

    Firsts firsts;

private:
    void noteProjectiles(TLUnitManager& units)
    {
        for (const auto& [name, unit] : units.getUnits())
        {
            if (mTemplates.count(name) != 0)
                continue;
            mTemplates[name] = unit->TemplateName;
            const std::string& thrower = unit->UnitWhoThrowBomb;
            const auto side = mSides.find(thrower);
            if (side == mSides.end())
                continue;
            const std::string& kind = mTemplates[thrower];
            if (unit->TemplateName.rfind("sample_shell", 0) == 0)
            {
                firsts.note("turret rounds of side " + sideOf(side->second), mStep);
                mShells.insert(name);
            }
            else if (unit->TemplateName == "sample_bomb")
            {
                firsts.note("bombs of " + kind, mStep);
                if (releasedInADive(units, thrower))
                    firsts.note("bombs of " + kind + " from a dive", mStep);
            }
        }
        for (auto it = mShells.begin(); it != mShells.end();)
        {
            const TLUnitRef shell = units.getUnit(*it);
            if (shell && !shell->isDead())
            {
                ++it;
                continue;
            }
            if (shell)
                firsts.note(landedOnShip(units, shell->getPosition()) ? "round on a ship" : "round in the water",
                            mStep);
            it = mShells.erase(it);
        }
    }

    // The level bombers' bombs must come from the dive their pilots order
    // themselves, not from a pass that happened to cross the target.
    static bool releasedInADive(TLUnitManager& units, const std::string& thrower)
    {
        const TLUnitRef unit = units.getUnit(thrower);
        const AIOrder* front = unit && unit->getOrdersQueue() != nullptr ? unit->getOrdersQueue()->getFront() : nullptr;
        return front != nullptr && front->getName().rfind("AIODiveBombing", 0) == 0;
    }

    static bool landedOnShip(TLUnitManager& units, const Ogre::Vector3& at)
    {
        for (const auto& [name, unit] : units.getUnits())
            if (unit->isShip() && unit->Parent == nullptr &&
                unit->getPosition().distance(Ogre::Vector3(at.x, unit->getPosition().y, at.z)) < ON_SHIP)
                return true;
        return false;
    }

    void noteCombatants(TLUnitManager& units)
    {
        std::vector<Ogre::Vector3> fighters[2];
        for (const auto& [name, start] : mFighting)
        {
            const TLUnitRef unit = units.getUnit(name);
            if (!unit)
            {
                firsts.note("a unit removed", mStep);
                continue;
            }
            noteEngagement(name, *unit, start);
            if (unit->isShip())
                noteShipDamage(static_cast<const TLShip&>(*unit));
            else if (unit->isDead())
            {
                firsts.note("aircraft of side " + sideOf(mSides[name]) + " shot down", mStep);
                if (unit->getPosition().y < 20.0f)
                    firsts.note("aircraft of side " + sideOf(mSides[name]) + " fallen", mStep);
            }
            else if (mTemplates[name] == "SampleFighter")
                fighters[mSides[name] == 0 ? 0 : 1].push_back(unit->getPosition());
        }
        for (const Ogre::Vector3& a : fighters[0])
            for (const Ogre::Vector3& b : fighters[1])
                if (a.distance(b) < FIGHTERS_MET)
                    firsts.note("fighters met", mStep);
    }

    void noteEngagement(const std::string& name, TLUnit& unit, const Ogre::Vector3& start)
    {
        if (unit.isDead())
            return;
        bool engaged = unit.Target != nullptr || unit.PointAttack != Ogre::Vector3::ZERO;
        if (unit.isShip())
        {
            std::vector<Ogre::Vector3> route;
            const bool sailing = static_cast<TLShip&>(unit).getRouteSection(route, 1.0f);
            engaged = engaged || sailing;
            if (sailing && unit.getPosition().distance(start) > 20.0f)
                firsts.note("ships of side " + sideOf(mSides[name]) + " sailing", mStep);
        }
        if (engaged)
            mEngaged.insert(name);
    }

    void noteShipDamage(const TLShip& ship)
    {
        if (ship.getHealthFraction() < 1.0f)
            firsts.note("a ship hurt", mStep);
        if (ship.getFireCount() > 0)
            firsts.note("a ship on fire", mStep);
    }

    // A burst restarts the gun's pace: the countdown to its next one jumps up.
    void noteAAGuns(TLUnitManager& units)
    {
        for (const std::string& name : mAAGuns)
        {
            const TLUnitRef gun = units.getUnit(name);
            if (!gun || gun->isDead())
            {
                firsts.note("an AA gun lost", mStep);
                continue;
            }
            std::int32_t& last = mAAPace[name];
            if (gun->TimeLastFire > last)
                firsts.note("AA bursts", mStep);
            last = gun->TimeLastFire;
        }
    }

    std::int32_t mStep = 0;
    std::map<std::string, std::string> mTemplates;
    std::map<std::string, std::int32_t> mSides;
    std::map<std::string, Ogre::Vector3> mFighting;
    std::set<std::string> mEngaged;
    std::set<std::string> mShells;
    std::set<std::string> mAAGuns;
    std::map<std::string, std::int32_t> mAAPace;
};

// What one run of the battle left to check.
struct BattleRun
{
    Digests digests;
    Firsts firsts;
    std::set<std::string> unengagedAt1500;
    bool everyoneEngagedBy1500 = false;
    bool scriptRan = false;
    std::string picture;
    std::uintmax_t pictureBytes = 0;
    Ogre::ColourValue shipProbe;
    Ogre::ColourValue plateauProbe;
    CleanEnd end;
};

// The camera high over the ships of the north side, looking across them at
// the island's plateau; the probes at both.  Held by the test, so that both
// runs draw (and decide their effects) alike.
void takePicture(StagedGame& game, BattleRun& run)
{
    TLUnitManager& units = *game.level->getUnitManager();
    TLUnitRef ship = units.getUnit("Cruiser1");
    for (const char* name : {"Cruiser1", "Destroyer1", "Destroyer2", "Destroyer3"})
        if ((ship = units.getUnit(name)))
            break;
    if (!ship)
        return;
    const Ogre::Vector3 at = ship->getPosition();
    Ogre::Camera& camera = *game.level->getCamera();
    camera.setFOVy(Ogre::Degree(70.0f));
    const Ogre::Vector3 away = (at - PLATEAU).normalisedCopy();
    look(camera, at + away * 600.0f + Ogre::Vector3(0.0f, 500.0f, 0.0f), (at + PLATEAU) * 0.5f);
    if (!game.frame())
        return;
    const Frame frame(game.window());
    run.shipProbe = frame.at(camera, at + Ogre::Vector3(0.0f, 4.0f, 0.0f));
    run.plateauProbe = frame.at(camera, PLATEAU);
    const char* wanted = std::getenv("QM_SAMPLE_BATTLE_PICTURE");
    run.picture = wanted != nullptr ? wanted : game.installation.path("sample_battle.png").string();
    game.window().writeContentsToFile(run.picture);
    // Without a file named for it the picture goes with the installation.
    run.pictureBytes = fs::file_size(run.picture);
}

// How a run goes: watched (the watch and the picture, which moves the
// camera) and how its frames are drawn.  A run drawn now and then draws
// every DRAWN_EVERY-th frame, which puts the battle's units and lasting
// effects before the renderer (a drawn frame costs a dozen stepped ones),
// and steps the others with the scene brought up to date as drawing would;
// a stepped run steps them all so.  Drawing must not change
// what a machine computes, so runs from one seed agree however they draw,
// down to one that draws every frame and one that never draws nor brings
// the scene up to date.
enum class Drawing
{
    NowAndThen,
    Stepped,
    EveryFrame,
    Never,
};
struct Way
{
    bool watched;
    Drawing drawing;
};
constexpr std::int32_t DRAWN_EVERY = 50;

bool advance(StagedGame& game, Drawing drawing, std::int32_t step)
{
    switch (drawing)
    {
    case Drawing::NowAndThen:
        return step % DRAWN_EVERY == 0 ? game.frame() : game.step();
    case Drawing::Stepped:
        return game.step();
    case Drawing::EveryFrame:
        return game.frame();
    case Drawing::Never:
        return game.stepUndrawn();
    }
    return false;
}

// The battle from `seed` for `lastStep` steps, as a player starts it from
// the main menu; the digest after every 100th step.
BattleRun play(std::uint32_t seed, std::int32_t lastStep, Way way)
{
    const bool watched = way.watched;
    BattleRun run;
    // A run drawn frame by frame is there to show that drawing changes
    // nothing, which the window's size does not bear on.
    SampleBattleRun battle(seed, "sample_battle.mis",
                           way.drawing == Drawing::EveryFrame ? StagedGame::SMALL_WINDOW : StagedGame::WINDOW);
    if (!battle.started())
        return run;
    StagedGame& game = battle.game;
    run.scriptRan = ScriptManager::getSingleton().getCurrentContext()->getGlobal("sample_battle_loaded").getBoolean();
    BattleWatch watch;
    watch.start(*game.level->getUnitManager());
    std::size_t speed = std::size(SPEEDS);
    bool pictureTaken = false;
    while (game.level->getOnFrameStartedCount() < lastStep)
    {
        const std::int32_t step = game.level->getOnFrameStartedCount();
        const std::size_t wanted = static_cast<std::size_t>(step / SPEED_EVERY) % std::size(SPEEDS);
        if (wanted != speed)
            game.level->setGameSpeed(SPEEDS[speed = wanted]);
        if (!advance(game, way.drawing, step))
        {
            ADD_FAILURE() << "the loop ended at step " << step;
            break;
        }
        const std::int32_t now = game.level->getOnFrameStartedCount();
        if (watched)
        {
            watch.afterFrame(*game.level->getUnitManager(), now);
            if (now <= 1500)
            {
                run.everyoneEngagedBy1500 = watch.everyoneEngaged();
                run.unengagedAt1500 = watch.unengaged();
            }
        }
        battle.noteDigest(run.digests);
        if (watched && !pictureTaken && now >= PICTURE_STEP)
        {
            pictureTaken = true;
            takePicture(game, run);
        }
    }
    run.firsts = watch.firsts;
    run.end = battle.end();
    return run;
}

// Each seed's watched run is long: one process plays it once for every
// check that reads it.
const BattleRun& watchedRun(std::uint32_t seed)
{
    static std::map<std::uint32_t, BattleRun> runs;
    const auto found = runs.find(seed);
    if (found != runs.end())
        return found->second;
    return runs.emplace(seed, play(seed, FIGHT_LAST_STEP, Way{true, Drawing::NowAndThen})).first->second;
}

// Each thing the battle must have shown, and the step it must show by.
struct Due
{
    const char* what;
    std::int32_t by;
};

bool cameInTime(const BattleRun& run, const Due& due)
{
    const std::int32_t at = run.firsts.at(due.what);
    return at >= 0 && at <= due.by;
}

void expectDue(const BattleRun& run, const Due& due)
{
    EXPECT_TRUE(cameInTime(run, due)) << due.what << " at step " << run.firsts.at(due.what);
}

// What the battle does from every seed: everyone finds a fight and the
// computer's ships sail (the player's wait for orders, and sail only when
// their own fight takes them); the log stays clean and small, the picture
// shows the ships, and the battle goes away whole.
void expectEveryRunFights(const BattleRun& run)
{
    EXPECT_TRUE(run.scriptRan);
    {
        SCOPED_TRACE("by step 1500 everyone has found a fight");
        EXPECT_TRUE(run.everyoneEngagedBy1500)
            << "without a target or a place to attack: " << ::testing::PrintToString(run.unengagedAt1500);
        expectDue(run, Due{"ships of side 1 sailing", 1500});
    }
    {
        SCOPED_TRACE("a log a player can read");
        EXPECT_TRUE(errorLines(run.end.log).empty()) << ::testing::PrintToString(errorLines(run.end.log));
        const std::vector<std::string> warnings = linesWith(run.end.log, "WARNING:");
        EXPECT_TRUE(warnings.empty()) << ::testing::PrintToString(warnings);
        // Minutes of fighting and the start: routine events write little,
        // or nothing.
        EXPECT_LT(run.end.log.size(), 150u * 1024u);
    }
    {
        SCOPED_TRACE("the picture at step 2000");
        ASSERT_FALSE(run.picture.empty()) << "no ship left to look at";
        EXPECT_GT(run.pictureBytes, 0u);
        EXPECT_FALSE(shows(run.shipProbe, SKY_COLOUR)) << "the ship";
        EXPECT_FALSE(shows(run.plateauProbe, SKY_COLOUR)) << "the plateau";
    }
    expectCleanEnd(run.end);
}

// What chance decides, each by its step: the fighters meet, guns and bombs
// fire and hit, ships and aircraft are lost.
const Due BY_CHANCE[] = {
    {"ships of side 0 sailing", 1500},
    {"fighters met", 1500},
    {"turret rounds of side 0", 3000},
    {"turret rounds of side 1", 3000},
    {"round in the water", 3000},
    {"round on a ship", 3000},
    {"AA bursts", 3000},
    {"bombs of SampleDivebomber", 3000},
    {"bombs of SampleBomber from a dive", 3000},
    {"a ship hurt", FIGHT_LAST_STEP},
    {"a ship on fire", FIGHT_LAST_STEP},
    {"an AA gun lost", FIGHT_LAST_STEP},
    {"aircraft of side 0 shot down", FIGHT_LAST_STEP},
    {"aircraft of side 1 shot down", FIGHT_LAST_STEP},
    {"aircraft of side 0 fallen", FIGHT_LAST_STEP},
    {"aircraft of side 1 fallen", FIGHT_LAST_STEP},
    {"a unit removed", FIGHT_LAST_STEP},
};

}

TEST(TacticLevelSampleFight, bothSidesFightByThemselvesAndTheBattleEndsClean)
{
    SKIP_WITHOUT_DISPLAY();
    std::map<std::string, std::vector<std::uint32_t>> seen;
    for (const std::uint32_t seed : FIGHT_SEEDS)
    {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const BattleRun& run = watchedRun(seed);
        expectEveryRunFights(run);
        for (const Due& due : BY_CHANCE)
            if (cameInTime(run, due))
                seen[due.what].push_back(seed);
    }
    // Chance may deny any one run an event, never all of them.
    for (const Due& due : BY_CHANCE)
        EXPECT_FALSE(seen[due.what].empty()) << due.what << " by step " << due.by << " from no seed";
}

TEST(TacticLevelSampleFight, twoRunsFromOneSeedPassThroughEqualStatesAndAnotherSeedSplitsEarly)
{
    SKIP_WITHOUT_DISPLAY();
    const BattleRun& first = watchedRun(SEED);
    const auto ballast = scatterHeap();
    const BattleRun second = play(SEED, FIGHT_LAST_STEP, Way{true, Drawing::Stepped});
    expectCleanEnd(second.end);
    ASSERT_EQ(static_cast<std::size_t>(FIGHT_LAST_STEP / SampleBattleRun::DIGEST_EVERY), first.digests.size());
    expectEqualDigests(first.digests, second.digests);

    const BattleRun other = play(OTHER_SEED, OTHER_SEED_STEPS, Way{false, Drawing::Stepped});
    expectCleanEnd(other.end);
    expectSplitByTheEnd(first.digests, other.digests);
}

// Ships sail from the start and their guns, lamps and tubes ride on them:
// a game that is never drawn must still read where they are now.
TEST(TacticLevelSampleFight, aRunDrawingEveryFrameAndOneNeverDrawingPassThroughEqualStates)
{
    SKIP_WITHOUT_DISPLAY();
    const BattleRun drawn = play(SEED, UNDRAWN_COMPARED_STEPS, Way{false, Drawing::EveryFrame});
    expectCleanEnd(drawn.end);
    const BattleRun undrawn = play(SEED, UNDRAWN_COMPARED_STEPS, Way{false, Drawing::Never});
    expectCleanEnd(undrawn.end);
    ASSERT_EQ(static_cast<std::size_t>(UNDRAWN_COMPARED_STEPS / SampleBattleRun::DIGEST_EVERY), drawn.digests.size());
    expectEqualDigests(drawn.digests, undrawn.digests);
}
