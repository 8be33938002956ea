// The lock-step contract of the battle: two runs of one scripted start, fed
// the same inputs at the same step counts, end in the same state whatever the
// frame times and wherever the heap puts things; in a network game the same
// holds cycle by cycle.  A different seed must show within the first 50 steps.

#include "HostInitializer.h"
#include "NetJoinConnector.h"
#include "NetMessages.h"
#include "NetClientTestSupport.h"
#include "NetDataPacket.h"
#include "NetServer.h"
#include "NetServerTestSupport.h"
#include "ObjectAttribute.h"
#include "QMCC.h"
#include "ScratchFolder.h"
#include "TLDigestDifference.h"
#include "TLSampleBattle.h"
#include "TLShip.h"
#include "TLStaticObject.h"
#include "TLStaticObjectManager.h"
#include "TLTerrainManager.h"
#include "TLUnitAmmo.h"
#include "TLUnitComponent.h"
#include "TLUnitController.h"
#include "TLUnitMovableComponentManager.h"

#include "OgreExt/Math.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
constexpr std::int32_t LAST_STEP = 300;
constexpr std::int32_t MARK_EVERY = 50;

// Twelve units of the sample templates at places drawn from the synchronised
// table, as a mission's start script places them: the ships on the sea, the
// fighters in the air, where they do not crash into the sea at once.
const char* const START_SCRIPT =
    "for i = 1, 12 do\n"
    "  local template, height = 'SampleCruiser', 0\n"
    "  if i % 2 == 0 then template, height = 'SampleFighter', 600 end\n"
    "  tl_create_unit (template, 'u' .. i, RangeRandom (-3000, 3000), height, RangeRandom (-3000, 3000))\n"
    "end\n";

// What the players do, applied between frames once the step count has
// reached `step`: either Lua (with draws of its own) or a new game speed.
struct Input
{
    std::int32_t step;
    const char* lua;
    float speed;
};
const Input INPUTS[] = {
    {10, "tl_get_unit ('u3'):set_position ({x = RangeRandom (-900, 900), y = 0, z = RangeRandom (-900, 900)})", 0},
    {30, nullptr, 3.0f},
    {45, "tl_get_unit ('u4'):yaw (RangeRandom (0, 360))", 0},
    {70, "tl_create_unit ('SampleFighter', 'late', RangeRandom (-900, 900), 200, RangeRandom (-900, 900))", 0},
    {90, nullptr, 0.5f},
    {110, "tl_remove_unit ('u2')", 0},
    {130, "tl_get_unit ('u5'):set_rotation ({yaw = RangeRandom (0, 90), pitch = 0, roll = 0})", 0},
    {150, nullptr, 1.0f},
    {170, "tl_get_unit ('late'):set_position ({x = RangeRandom (-900, 900), y = 300, z = 0})", 0},
    {200, nullptr, 3.0f},
    {240, "tl_create_unit ('SampleCruiser', 'later', RangeRandom (-900, 900), 0, UnitRandom () * 500)", 0},
};

// Steers every unit of the battle on its own course: ahead along its heading
// and turning, each at a rate its position at the start gave it, and swings
// the movable sets from end to end.  Every change comes from the unit
// manager's step and the time it passes on.
class CourseController : public TLUnitController
{
public:
    CourseController() : TLUnitController("Course") {}
    void _notifyAdd(TLUnit* unit) override
    {
        const Ogre::Vector3 at = unit->getPosition();
        mTurnRates[unit] = 0.05f + std::fmod(std::abs(at.x + 3.0f * at.z), 400.0f) / 1000.0f;
    }
    void _notifyRemove(TLUnit* unit) override { mTurnRates.erase(unit); }
    void update(TLUnit* unit, float dt) override
    {
        unit->translate(unit->getOrientation() * Ogre::Vector3(0.0f, 0.0f, -60.0f * dt));
        unit->yaw(mTurnRates[unit] * dt);
        TLUnitMovableComponentManager* sets = unit->MovableComponents;
        if (sets == nullptr)
            return;
        const float wheels = sets->getCurrentState("wheels");
        if (wheels <= 0.0f)
            sets->setTargetState("wheels", 1.0f);
        else if (wheels >= 1.0f)
            sets->setTargetState("wheels", 0.0f);
    }

private:
    std::map<TLUnit*, float> mTurnRates;
};

void writeFloat(std::ostringstream& out, float value)
{
    // The exact bits: a rounding difference is a split game.
    std::uint32_t bits = 0;
    static_assert(sizeof bits == sizeof value, "32-bit floats");
    std::memcpy(&bits, &value, sizeof bits);
    out << bits << ' ';
}

// The units' lines of a digest, without the counters.
std::string unitsOf(const std::string& digest)
{
    return digest.substr(0, digest.rfind('\n') + 1);
}

// Every mark must find the units elsewhere than the one before: a battle
// that stands still is alike whatever the loop does.
void expectUnitsChangeBetweenMarks(const std::vector<std::string>& digests)
{
    const std::string* previous = nullptr;
    for (const std::string& state : digests)
    {
        if (previous != nullptr)
        {
            EXPECT_NE(unitsOf(*previous), unitsOf(state)) << "the units stood still";
        }
        previous = &state;
    }
}

// One battle of the sample units started by the start script.
class ScriptedBattle
{
public:
    ScriptedBattle() : mScratch("tl-determinism")
    {
        if (!battle.available())
            return;
        const std::string script = (mScratch.path() / "start.lua").string();
        std::ofstream(script) << START_SCRIPT;
        const ObjectAttributeRef level = getChildObject(battle.env.shell->config, "TLevel", true);
        getChildAttribute<StringAttribute>(level, "InitScript", true)->setValue(script);
    }

    // Applies the inputs whose step has come, in order.
    void applyDueInputs()
    {
        const std::int32_t steps = battle.module->getOnFrameStartedCount();
        for (; mNextInput < std::size(INPUTS) && INPUTS[mNextInput].step <= steps; ++mNextInput)
        {
            const Input& input = INPUTS[mNextInput];
            if (input.lua != nullptr)
                battle.env.level.context->doString(input.lua);
            else
                // What every machine executes for a speed command.
                battle.module->setGameSpeed(input.speed);
        }
        steerNewUnits();
    }
    // Units the start script or an input made take the course controller.
    void steerNewUnits()
    {
        for (const auto& [name, unit] : battle.module->getUnitManager()->getUnits())
        {
            if (unit->getController() == nullptr)
                unit->setController(&mCourse);
        }
    }
    std::int32_t steps() const { return battle.module->getOnFrameStartedCount(); }
    std::size_t unitCount() const { return battle.module->getUnitManager()->getUnits().size(); }

    // Before the battle, which must let go of its units first.
    CourseController mCourse;
    SampleBattle battle;

private:
    ScratchFolder mScratch;
    std::size_t mNextInput = 0;
};

// The digests at the first frame that reaches each 50th step.
std::vector<std::string> playAlone(std::uint32_t seed, std::uint32_t frameMs)
{
    ScriptedBattle run;
    // As a network battle's activation restarts both sequences from the seed.
    OgreExt::Math::buildRandTable(seed);
    QMCC::makeUniqueName(static_cast<int>(seed));
    run.battle.module->activate();
    EXPECT_EQ(12u, run.unitCount()) << "the start script made its units";
    std::vector<std::string> digests;
    std::int32_t nextMark = MARK_EVERY;
    while (run.steps() < LAST_STEP)
    {
        run.applyDueInputs();
        run.battle.frame(frameMs);
        if (run.steps() >= nextMark)
        {
            digests.push_back(run.battle.module->battleDigest());
            nextMark += MARK_EVERY;
        }
    }
    EXPECT_EQ(13u, run.unitCount()) << "two made and one removed by the inputs";
    return digests;
}

// A host and a guest on the loopback address; the battle is the guest's
// (the process's client is the one made last).  The host's machine only ends
// its cycles as they close.  The digest after every cycle the battle's frame
// loop ran, by cycle.
class LoopbackGame
{
public:
    explicit LoopbackGame(ScriptedBattle& run) : mRun(run)
    {
        clienttest::keepClientLogInMemory();
        host = std::make_unique<NetClient>();
        server = std::make_unique<NetServer>(mTexts);
    }
    ~LoopbackGame()
    {
        if (mRun.battle.module->isActivated())
            mRun.battle.module->deactivate();
        // The clients go before the module, which would end a session it found.
        guest.reset();
        host.reset();
        server.reset();
    }

    void start(std::uint32_t seed)
    {
        HostInitializer starter;
        starter.setup(u"Determinism", 0, NGT_SIMULATOR, u"Host");
        ASSERT_TRUE(starter.restart());
        ASSERT_TRUE(clienttest::eventually([&] { return host->getLocalPlayer() != nullptr; }));
        guest = std::make_unique<NetClient>();
        guest->getSession().setSearchTiming(2, 50, 100);
        NetClientOptions options;
        guest->getClientOptions(options);
        options.hostName = u"127.0.0.1";
        options.port = server->getPort();
        guest->setClientOptions(options);
        guest->enumerateHosts();
        ASSERT_TRUE(clienttest::eventually([&] { return guest->getFoundHostCount() == 1; }));
        NetJoinConnector connector;
        connector.setup(0, server->getPort(), u"Guest");
        ASSERT_TRUE(connector.restart());
        ASSERT_TRUE(clienttest::eventually([&] { return guest->getLocalPlayer() != nullptr; }));
        host->sendReady(host->getLocalPlayer()->number, true);
        guest->sendReady(guest->getLocalPlayer()->number, true);
        ASSERT_TRUE(clienttest::eventually([&] { return host->isStarted() && guest->isStarted(); }));
        // The server seeds from the wall clock; both runs must share one seed.
        NetMsgStartGame started;
        started.seed = seed;
        std::vector<std::uint8_t> bytes(started.getSize());
        started.write(bytes.data());
        guest->onReceive(bytes.data(), bytes.size());
        ASSERT_EQ(guest.get(), theNetClient);
        // Activation tells the server that the guest has loaded.
        mRun.battle.module->activate();
        ASSERT_EQ(12u, mRun.unitCount());
        host->sendLoaded();
        ASSERT_TRUE(clienttest::eventually([&] { return host->isPlaying() && guest->isPlaying(); }));
        // The host's machine resumes the battle every machine waits paused
        // for; the guest's own try is refused by the server.
        NetDataPacket resume(static_cast<std::uint32_t>(host->getCurrentCycle()), 10, NetDataChunk());
        host->send(resume);
    }

    std::map<std::int32_t, std::string> play(std::uint32_t frameMs)
    {
        std::map<std::int32_t, std::string> digests;
        while (mRun.steps() < LAST_STEP)
        {
            mRun.applyDueInputs();
            const bool ready = clienttest::eventually([&] {
                endHostCycles();
                return guest->isCycleReady();
            });
            if (!ready)
            {
                ADD_FAILURE() << "cycle " << guest->getCurrentCycle() << " never closed";
                break;
            }
            const std::int32_t cycle = guest->getCurrentCycle();
            mRun.battle.frame(frameMs);
            if (guest->getCurrentCycle() != cycle)
                digests[cycle] = mRun.battle.module->battleDigest();
        }
        EXPECT_EQ(13u, mRun.unitCount()) << "two made and one removed by the inputs";
        return digests;
    }

    std::unique_ptr<NetClient> host;
    std::unique_ptr<NetClient> guest;
    std::unique_ptr<NetServer> server;

private:
    // The host keeps up with the guest, never ahead of it.
    void endHostCycles()
    {
        while (host->getCurrentCycle() <= guest->getCurrentCycle() && host->isCycleReady())
            host->endCycle();
    }

    ScriptedBattle& mRun;
    servertest::FakeTexts mTexts;
};

std::map<std::int32_t, std::string> playOverLoopback(std::uint32_t frameMs)
{
    ScriptedBattle run;
    // The network threads log too: a sink that takes lines from any thread.
    servertest::LogLines threadLog;
    LoopbackGame game(run);
    game.start(2024);
    if (testing::Test::HasFatalFailure())
        return {};
    return game.play(frameMs);
}
}

namespace
{
// A sample cruiser and a sample carrier made by the mission's start script,
// and a cruiser far off that drops the sample bombs.  Scripts have no call
// that drops ammunition or hands a unit to another player, so the test does
// both: it asks that cruiser's ammunition, which makes each bomb through the
// level's unit creation and gives it "Gravity" as a rack would.  One bomb
// kills the cruiser; the carrier takes two and burns in between.
const char* const BOMBING_SCRIPT = "tl_create_unit ('SampleCruiser', 'target1', 0, 0, 0)\n"
                                   "tl_create_unit ('SampleCarrier', 'target2', 400, 0, 0)\n"
                                   "tl_create_unit ('SampleCruiser', 'bomber', 0, 0, 5000)\n";
const char* const BOMBING_TARGETS[] = {"target1", "target2"};
constexpr std::int32_t BOMB_EVERY = 10;
constexpr std::int32_t BOMBING_LAST_STEP = 12000;
// Dropped just above the surface, so that the bomb hits the deck while it
// is still low enough to be tested.
constexpr float BOMB_HEIGHT = 28.0f;
// A bomb that no aircraft dropped meets the cruiser's side plating, which
// a sample bomb only gets through above about 330.
constexpr float BOMB_SPEED = 400.0f;

// What a bombing leaves behind that every machine must agree on.
struct BombingOutcome
{
    // Per unit seen, in the order met: health, parts' health, dead, gone.
    std::vector<std::string> units;
    std::size_t bombsDropped = 0;
    std::size_t deadTargets = 0;
    std::size_t mostFires = 0;
    std::size_t sunkTargets = 0;
    std::uint16_t tablePosition = 0;
};

std::string unitLine(const std::string& name, TLUnitManager& units)
{
    const TLUnitRef unit = units.getUnit(name);
    std::ostringstream out;
    out << name << ' ';
    if (!unit)
        return out.str() + "removed";
    writeFloat(out, unit->getHealth());
    for (auto part = unit->componentsBegin(); part != unit->componentsEnd(); ++part)
        writeFloat(out, static_cast<float>((*part)->mHealth));
    out << unit->isDead() << ' ' << ((unit->Flags & TLUnit::UF_REMOVE) != 0);
    if (const auto* ship = dynamic_cast<const TLShip*>(unit.get()))
        out << " cause " << ship->DeadType << " fires " << ship->getFireCount();
    return out.str();
}

// Unrelated blocks of many sizes, every other one freed, so that nothing
// of a second run lands where it lay in the first.
std::vector<std::unique_ptr<char[]>> heapBallast()
{
    std::vector<std::unique_ptr<char[]>> ballast;
    for (int i = 0; i < 4000; ++i)
        ballast.push_back(std::make_unique<char[]>(16 + static_cast<std::size_t>(i * 37 % 5000)));
    for (std::size_t i = 0; i < ballast.size(); i += 2)
        ballast[i].reset();
    return ballast;
}

// The sample battle started by `startScript`, both sequences from the seed.
void startBattle(SampleBattle& battle, const ScratchFolder& scratch, const char* startScript, std::uint32_t seed)
{
    const std::string script = (scratch.path() / "start.lua").string();
    std::ofstream(script) << startScript;
    getChildAttribute<StringAttribute>(getChildObject(battle.env.shell->config, "TLevel", true), "InitScript", true)
        ->setValue(script);
    OgreExt::Math::buildRandTable(seed);
    QMCC::makeUniqueName(static_cast<int>(seed));
    battle.module->activate();
}

// Bombs over the two targets in turn until both have sunk and gone or the
// steps run out; the state of every unit seen at every bomb and at the end.
BombingOutcome bombing(std::uint32_t seed, std::uint32_t frameMs)
{
    BombingOutcome outcome;
    ScratchFolder scratch("tl-bombing");
    SampleBattle battle;
    startBattle(battle, scratch, BOMBING_SCRIPT, seed);
    TLUnitManager& units = *battle.module->getUnitManager();
    const TLUnitRef bomber = units.getUnit("bomber");
    EXPECT_TRUE(bomber);
    if (!bomber)
        return outcome;
    bomber->setPlayerId(0, true);
    for (const char* name : BOMBING_TARGETS)
    {
        const TLUnitRef target = units.getUnit(name);
        EXPECT_TRUE(target) << name;
        if (!target)
            return outcome;
        target->setPlayerId(1, true);
    }
    std::vector<std::string> seen(std::begin(BOMBING_TARGETS), std::end(BOMBING_TARGETS));
    std::int32_t nextBomb = 1;
    while (battle.module->getOnFrameStartedCount() < BOMBING_LAST_STEP)
    {
        const std::int32_t step = battle.module->getOnFrameStartedCount();
        if (step >= nextBomb)
        {
            nextBomb += BOMB_EVERY;
            const TLUnitRef target = units.getUnit(BOMBING_TARGETS[(step / BOMB_EVERY) % 2]);
            if (target && !target->isDead())
            {
                TLUnit* bomb = bomber->getAmmo()->dropUnit("sample_bomb");
                EXPECT_NE(nullptr, bomb);
                if (bomb == nullptr)
                    break;
                EXPECT_EQ("Gravity", bomb->getController()->getName());
                // Over the deck at a place drawn from the table, as a scattered stick would fall.
                bomb->setPosition(target->getPosition() +
                                  Ogre::Vector3(OgreExt::Math::RangeRandom(-4, 4), BOMB_HEIGHT,
                                                OgreExt::Math::RangeRandom(-40, 40)));
                bomb->Speed = Ogre::Vector3(0, -BOMB_SPEED, 0);
                seen.push_back(bomb->Name);
                ++outcome.bombsDropped;
            }
            for (const std::string& name : seen)
                outcome.units.push_back(unitLine(name, units));
        }
        battle.frame(frameMs);
        for (const char* name : BOMBING_TARGETS)
            if (const TLUnitRef target = units.getUnit(name))
                if (const auto* ship = dynamic_cast<const TLShip*>(target.get()))
                    outcome.mostFires = std::max(outcome.mostFires, ship->getFireCount());
        if (!units.getUnit(BOMBING_TARGETS[0]) && !units.getUnit(BOMBING_TARGETS[1]))
            break;
    }
    for (const char* name : BOMBING_TARGETS)
    {
        const TLUnitRef target = units.getUnit(name);
        outcome.deadTargets += !target || target->isDead() ? 1 : 0;
        outcome.sunkTargets += !target || !target->IsVisible ? 1 : 0;
    }
    for (const std::string& name : seen)
        outcome.units.push_back(unitLine(name, units));
    outcome.tablePosition = OgreExt::Math::GetRandomPos();
    return outcome;
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string all;
    for (const std::string& line : lines)
        all += line + '\n';
    return all;
}
}

TEST(TacticLevelDeterminism, twoRunsOfOneBombingAgreeAndAnotherSeedDiffers)
{
    if (!LevelEnvironment().available())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    const BombingOutcome first = bombing(77, 30);
    EXPECT_GT(first.bombsDropped, 2u);
    EXPECT_EQ(2u, first.deadTargets) << "the bombs kill both targets";
    EXPECT_EQ(2u, first.sunkTargets);
    EXPECT_GT(first.mostFires, 0u) << "the carrier burns between its hits";

    // Held frames between the steps, and nothing where it lay before.
    const std::vector<std::unique_ptr<char[]>> ballast = heapBallast();
    const BombingOutcome second = bombing(77, 17);
    EXPECT_EQ(first.bombsDropped, second.bombsDropped);
    EXPECT_EQ(first.mostFires, second.mostFires);
    EXPECT_EQ(first.tablePosition, second.tablePosition);
    EXPECT_TRUE(first.units == second.units) << firstDifference(joined(first.units), joined(second.units));

    const BombingOutcome other = bombing(78, 30);
    EXPECT_FALSE(first.units == other.units) << "another seed, the same bombing";
}

namespace
{
// Three sample houses where the island's layout puts them, bombed as the
// ships are above: the cruiser far off drops the sample bombs, each just
// over the roof of one house in turn at a place drawn from the table, so
// that some fall onto a roof and some beside it.
const char* const HOUSE_BOMBING_SCRIPT = "tl_create_unit ('SampleCruiser', 'bomber', 0, 0, 5000)\n";
const Ogre::Vector3 HOUSE_PLACES[] = {{-1500, 0, 600}, {-1460, 0, 630}, {-1530, 0, 660}};
constexpr std::int32_t HOUSE_BOMBING_STEPS = 3000;
constexpr std::int32_t HOUSE_DIGEST_EVERY = 100;
constexpr float OVER_THE_ROOF = 3.0f;
constexpr float HOUSE_BOMB_SPEED = 100.0f;

struct HouseBombing
{
    std::vector<std::string> digests;
    std::size_t bombsDropped = 0;
    std::size_t damagedHouses = 0;
    std::size_t destroyedHouses = 0;
};

std::vector<std::string> putHousesUp(SampleBattle& battle)
{
    std::vector<std::string> houses;
    TLStaticObjectManager* statics = battle.module->getStaticObjectManager();
    if (statics == nullptr)
        return houses;
    for (const Ogre::Vector3& place : HOUSE_PLACES)
    {
        // Where this battle has no ground, on piers at sea level.
        const float ground = std::max(battle.module->getTerrainManager()->getHeight(place.x, place.z), 0.0f);
        if (const auto house = statics->createStaticObject("sample_house", Ogre::Vector3(place.x, ground, place.z)))
            houses.push_back(house->getObjectName());
    }
    return houses;
}

HouseBombing bombHouses(std::uint32_t seed, std::uint32_t frameMs)
{
    HouseBombing outcome;
    ScratchFolder scratch("tl-house-bombing");
    SampleBattle battle;
    startBattle(battle, scratch, HOUSE_BOMBING_SCRIPT, seed);
    const TLUnitRef bomber = battle.module->getUnitManager()->getUnit("bomber");
    EXPECT_TRUE(bomber);
    const std::vector<std::string> houses = putHousesUp(battle);
    EXPECT_EQ(3u, houses.size());
    if (!bomber || houses.empty())
        return outcome;
    bomber->setPlayerId(0, true);
    const TLStaticObjectManager& statics = *battle.module->getStaticObjectManager();
    std::int32_t nextBomb = 1;
    std::int32_t nextDigest = HOUSE_DIGEST_EVERY;
    while (battle.module->getOnFrameStartedCount() < HOUSE_BOMBING_STEPS)
    {
        const std::int32_t step = battle.module->getOnFrameStartedCount();
        if (step >= nextBomb)
        {
            nextBomb += BOMB_EVERY;
            const TLStaticObject* house = statics.getObject(houses[(step / BOMB_EVERY) % houses.size()]);
            TLUnit* bomb = bomber->getAmmo()->dropUnit("sample_bomb");
            EXPECT_NE(nullptr, bomb);
            if (bomb == nullptr || house == nullptr)
                break;
            const Ogre::Vector3& at = house->getPosition();
            bomb->setPosition(Ogre::Vector3(at.x + OgreExt::Math::RangeRandom(-8, 8),
                                            house->getBoundingBox().getMaximum().y + OVER_THE_ROOF,
                                            at.z + OgreExt::Math::RangeRandom(-8, 8)));
            bomb->Speed = Ogre::Vector3(0, -HOUSE_BOMB_SPEED, 0);
            ++outcome.bombsDropped;
        }
        battle.frame(frameMs);
        if (battle.module->getOnFrameStartedCount() >= nextDigest)
        {
            outcome.digests.push_back(battle.module->battleDigest());
            nextDigest += HOUSE_DIGEST_EVERY;
        }
    }
    for (const std::string& name : houses)
    {
        const TLStaticObject* house = statics.getObject(name);
        outcome.damagedHouses += house != nullptr && house->getHealth() < 100.0f ? 1 : 0;
        outcome.destroyedHouses += house != nullptr && house->getHealth() <= 0.0f ? 1 : 0;
    }
    return outcome;
}
}

TEST(TacticLevelDeterminism, twoRunsBombingHousesAgreeEveryHundredStepsAndAnotherSeedDiffers)
{
    if (!LevelEnvironment().available())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    const HouseBombing first = bombHouses(77, 30);
    ASSERT_EQ(static_cast<std::size_t>(HOUSE_BOMBING_STEPS / HOUSE_DIGEST_EVERY), first.digests.size());
    EXPECT_GT(first.bombsDropped, 100u);
    EXPECT_EQ(3u, first.damagedHouses);
    EXPECT_GT(first.destroyedHouses, 0u) << "the bombs bring houses down";
    EXPECT_NE(std::string::npos, first.digests.back().find("static ")) << "the houses' health is in the digest";

    const std::vector<std::unique_ptr<char[]>> ballast = heapBallast();
    const HouseBombing second = bombHouses(77, 17);
    ASSERT_EQ(first.digests.size(), second.digests.size());
    for (std::size_t i = 0; i < first.digests.size(); ++i)
        ASSERT_TRUE(first.digests[i] == second.digests[i])
            << "split by step " << (i + 1) * HOUSE_DIGEST_EVERY << firstDifference(first.digests[i], second.digests[i]);

    const HouseBombing other = bombHouses(78, 30);
    EXPECT_FALSE(first.digests == other.digests) << "another seed, the same bombing";
}

TEST(TacticLevelDeterminism, singlePlayEndsAlikeAtAnyFrameTimeAndHeapLayout)
{
    if (!LevelEnvironment().available())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    // Frames short enough that none runs two steps even at speed 3, so that
    // both runs apply their inputs and take their marks at the very steps
    // they name; the held frames between fall differently in each.
    const std::vector<std::string> atTen = playAlone(1234, 10);
    ASSERT_EQ(static_cast<std::size_t>(LAST_STEP / MARK_EVERY), atTen.size());
    expectUnitsChangeBetweenMarks(atTen);

    // Unrelated blocks of many sizes, every other one freed, so that nothing
    // of the second run lands where it lay in the first.
    const std::vector<std::unique_ptr<char[]>> ballast = heapBallast();

    const std::vector<std::string> atSeven = playAlone(1234, 7);
    ASSERT_EQ(atTen.size(), atSeven.size());
    for (std::size_t i = 0; i < atTen.size(); ++i)
        EXPECT_TRUE(atTen[i] == atSeven[i]) << "split by step " << (i + 1) * MARK_EVERY
                                        << firstDifference(atTen[i], atSeven[i]);

    const std::vector<std::string> otherSeed = playAlone(4321, 10);
    ASSERT_FALSE(otherSeed.empty());
    EXPECT_FALSE(atTen.front() == otherSeed.front()) << "another seed, the same battle";
}

TEST(TacticLevelDeterminism, networkPlayEndsAlikeCycleByCycleAtAnyFrameTime)
{
    if (!LevelEnvironment().available())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    const std::map<std::int32_t, std::string> at10 = playOverLoopback(10);
    const std::map<std::int32_t, std::string> at45 = playOverLoopback(45);
    ASSERT_FALSE(at10.empty());
    std::vector<std::string> marks;
    for (const auto& [cycle, state] : at10)
    {
        if (cycle % MARK_EVERY == 0)
            marks.push_back(state);
    }
    ASSERT_GT(marks.size(), 2u);
    expectUnitsChangeBetweenMarks(marks);
    ASSERT_EQ(at10.size(), at45.size());
    for (const auto& [cycle, state] : at10)
    {
        const auto other = at45.find(cycle);
        ASSERT_NE(at45.end(), other) << "cycle " << cycle;
        ASSERT_TRUE(state == other->second) << "first split in cycle " << cycle
                                            << firstDifference(state, other->second);
    }
}
