/*
 * Drives the manager's step and its paused frame and checks which units are visited, in which
 * order, and what is left afterwards. Scripted controllers append each visited unit's name to a
 * shared list and may then run an action that adds, removes or changes units in the middle of the
 * step. Other tests count draws from the synchronised random table, since peers must use it
 * identically, and compare whole runs from equal and different seeds. The last test hosts a
 * loopback game and reads the trace lines that the step writes to the log.
 */
#include "HostInitializer.h"
#include "NetClient.h"
#include "NetClientTestSupport.h"
#include "NetDebugInfo.h"
#include "NetServer.h"
#include "OgreExt/Math.h"
#include "TLUnitController.h"
#include "UnitManagerTestSupport.h"

#include <OgreLogManager.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Runs what the test gives it in the unit's step and records the visit.
class ScriptedController : public TLUnitController
{
public:
    using Action = std::function<void(TLUnit&)>;
    // The list of visits is held by reference and must outlive the controller.
    ScriptedController(std::vector<std::string>& visits, Action action = Action())
        : TLUnitController("Scripted"), mVisits(visits), mAction(std::move(action))
    {
    }
    void _notifyAdd(TLUnit*) override {}
    void _notifyRemove(TLUnit*) override {}
    void update(TLUnit* unit, float) override
    {
        // Recorded before the action runs, so a unit that removes itself still counts as visited.
        mVisits.push_back(unit->getNameRef());
        // An empty action is the default, and calling an empty std::function would throw.
        if (mAction)
            mAction(*unit);
    }

private:
    std::vector<std::string>& mVisits;
    Action mAction;
};

class TLUnitManagerStepTest : public UnitManagerFixture
{
protected:
    TLUnitManagerStepTest() { make(); }
    // The manager goes first, because its units point at controllers owned by this class, and
    // those members would otherwise be destroyed before the base class releases the manager.
    ~TLUnitManagerStepTest() override { manager.reset(); }

    // A registered, updatable unit moved by a scripted controller.
    TLUnitRef addUnit(const std::string& name, ScriptedController::Action action = ScriptedController::Action(),
                      std::uint32_t flags = TLUnit::UF_UPDATEABLE)
    {
        const TLUnitRef made = unit(name, flags);
        // The unit gets a raw pointer while the vector keeps ownership. Holding the controllers by
        // unique_ptr keeps each at its address when the vector grows, which matters when a running
        // action adds a unit.
        controllers.push_back(std::make_unique<ScriptedController>(visits, std::move(action)));
        made->setController(controllers.back().get());
        manager->add(made);
        return made;
    }
    std::vector<std::string> updateListNames() const
    {
        std::vector<std::string> names;
        for (const TLUnitRef& listed : manager->getUpdateList())
            names.push_back(listed->getNameRef());
        return names;
    }

    std::vector<std::string> visits;
    std::vector<std::unique_ptr<ScriptedController>> controllers;
};

using Names = std::vector<std::string>;
}

// Witness is visited after Wreck in the same step and can still look it up by name. Wreck is gone
// only once the step has returned, and it still received its own visit.
TEST_F(TLUnitManagerStepTest, finishedUnitStaysRegisteredUntilTheStepEnds)
{
    const TLUnitRef wreck = addUnit("Wreck");
    wreck->setDead(true);
    wreck->FramesToDestroy = 0;
    bool seenDuringStep = false;
    addUnit("Witness", [&](TLUnit&) { seenDuringStep = bool(manager->getUnit("Wreck")); });
    manager->update(0.03f);
    EXPECT_TRUE(seenDuringStep);
    EXPECT_FALSE(manager->getUnit("Wreck"));
    EXPECT_EQ(Names{"Witness"}, updateListNames());
    EXPECT_EQ(Names({"Wreck", "Witness"}), visits);
}

TEST_F(TLUnitManagerStepTest, finishedUnitLeavesTheUnitGrid)
{
    const TLUnitRef wreck = addUnit("GridWreck");
    wreck->setPosition(Ogre::Vector3(50, 0, 50));
    wreck->setDead(true);
    wreck->FramesToDestroy = 0;
    // Accepts whatever unit the grid offers, so the answer depends on position alone.
    const TLUnitGrid::Test any = [](const TLUnit&) { return true; };
    manager->update(0.03f);
    ASSERT_FALSE(manager->getUnit("GridWreck"));
    // Kept alive by the test: a grid still holding it would find it here.
    EXPECT_FALSE(manager->getUnitGrid().anyNear(Ogre::Vector3(50, 0, 50), 20.0f, any));
}

TEST_F(TLUnitManagerStepTest, intervalDecidesWhichStepsUpdateAUnit)
{
    struct Case
    {
        float interval;
        std::vector<float> steps;
        std::size_t updates;
    };
    int index = 0;
    // With interval 0 each step updates the unit, except steps of length zero: 0.03, 0, 0 gives
    // one update. With interval 0.05, two steps of 0.03 are needed to reach it, so four steps give
    // two updates. With interval 0.02, three steps of 0.01 give one.
    for (const Case& c : {Case{0.0f, {0.03f, 0.03f}, 2}, Case{0.0f, {0.03f, 0.0f, 0.0f}, 1},
                          Case{0.05f, {0.03f, 0.03f, 0.03f, 0.03f}, 2}, Case{0.02f, {0.01f, 0.01f, 0.01f}, 1}})
    {
        visits.clear();
        const TLUnitRef timed = addUnit("Timed" + std::to_string(index++));
        timed->setUpdateInterval(c.interval);
        for (float dt : c.steps)
            manager->update(dt);
        // The index was already increased when the unit was named, so a failure in the first case
        // prints 1.
        EXPECT_EQ(c.updates, visits.size()) << index;
        manager->remove(timed->getNameRef());
        // A step of zero length lets the removed unit leave the list before the next case.
        manager->update(0.0f);
    }
}

// An inactive unit gets no controller visit and no lifetime frame. Its speed and shoot point are
// cleared, and its graphics are still updated once.
TEST_F(TLUnitManagerStepTest, inactiveUnitOnlyRedrawsAndStops)
{
    const TLUnitRef parked = addUnit("Parked", {}, TLUnit::UF_UPDATEABLE | TLUnit::UF_INACTIVE);
    parked->Speed = Ogre::Vector3(5, 0, 0);
    parked->ShootPointValid = true;
    manager->update(0.03f);
    EXPECT_TRUE(visits.empty());
    EXPECT_EQ(Ogre::Vector3::ZERO, parked->Speed);
    EXPECT_FALSE(parked->ShootPointValid);
    EXPECT_EQ(1, parked->GraphUpdateCount);
    EXPECT_EQ(0, parked->LifetimeFramesCount);
}

// First removes Third while both are in the list being walked. The walk must skip Third without
// also losing Fourth, which comes right after it.
TEST_F(TLUnitManagerStepTest, removedUnitsLeaveAndTheNextIsStillVisited)
{
    // Removed before the step, and removed by an earlier unit during it.
    addUnit("First", [&](TLUnit&) { manager->remove("Third"); });
    addUnit("Second");
    addUnit("Third");
    addUnit("Fourth");
    manager->remove("Second");
    manager->update(0.03f);
    EXPECT_EQ(Names({"First", "Fourth"}), visits);
    EXPECT_EQ(Names({"First", "Fourth"}), updateListNames());
}

// The test keeps no reference of its own, so the manager has to keep the unit alive until its
// visit is over. The unit behind it must still get its turn.
TEST_F(TLUnitManagerStepTest, unitRemovingItselfLivesUntilItsVisitEnds)
{
    const TLUnit* seen = nullptr;
    addUnit("Quitter", [&](TLUnit& self) {
        manager->remove(self.getNameRef());
        seen = &self;
    });
    addUnit("After");
    manager->update(0.03f);
    EXPECT_NE(nullptr, seen);
    EXPECT_EQ(Names({"Quitter", "After"}), visits);
    // The list is checked only after another step, by which time the unit that removed itself must
    // have left it.
    manager->update(0.03f);
    EXPECT_EQ(Names{"After"}, updateListNames());
}

TEST_F(TLUnitManagerStepTest, unitMadeDuringTheStepIsUpdatedInIt)
{
    bool spawned = false;
    addUnit("Launcher", [&](TLUnit&) {
        if (!spawned)
            addUnit("Round");
        spawned = true;
    });
    addUnit("Bystander");
    manager->update(0.03f);
    // The new unit joins the end of the list, so it comes after Bystander and not directly after
    // its launcher.
    EXPECT_EQ(Names({"Launcher", "Bystander", "Round"}), visits);
}

// Gun is left out as a sub unit of Carrier, Neutral for its player id of -1, Resting for its
// remaining time without intersection, and Loose because it was never made active. The remaining
// two are tested in the order they were added, although Plane became active first.
TEST_F(TLUnitManagerStepTest, intersectionCandidatesInVisitingOrder)
{
    Names tested;
    manager->setIntersectionTest([&](TLUnit& candidate) { tested.push_back(candidate.getNameRef()); });
    const TLUnitRef carrier = addUnit("Carrier");
    const TLUnitRef gun = addUnit("Gun");
    const TLUnitRef neutral = addUnit("Neutral");
    const TLUnitRef resting = addUnit("Resting");
    const TLUnitRef plane = addUnit("Plane");
    const TLUnitRef loose = addUnit("Loose");
    carrier->addSubUnit(gun.get());
    // The active list's own order does not decide.
    for (const TLUnitRef& active : {plane, resting, neutral, gun, carrier})
    {
        active->PlayerID = 0;
        manager->addActiveUnit(active.get());
    }
    gun->PlayerID = 0;
    // Set after the loop, which gives each active unit player 0 and would overwrite it.
    neutral->PlayerID = -1;
    resting->NotIntersectionTime = 5;
    manager->update(0.03f);
    EXPECT_EQ(Names({"Carrier", "Plane"}), tested);
    // The second step gives the same candidates, so Resting's count of 5 has not run out after one
    // step.
    tested.clear();
    manager->update(0.03f);
    EXPECT_EQ(Names({"Carrier", "Plane"}), tested);
}

TEST_F(TLUnitManagerStepTest, synchronisedDrawsPerStep)
{
    struct Case
    {
        const char* name;
        int unitDraws;
        int created;
    };
    int made = 0;
    for (const Case& c : {Case{"empty", 0, 0}, Case{"drawing", 3, 0}, Case{"creating", 1, 2}})
    {
        SCOPED_TRACE(c.name);
        // Walks a copy, so removing units cannot disturb the loop.
        for (const TLUnitRef& listed : std::vector<TLUnitRef>(manager->getUpdateList()))
            manager->remove(listed->getNameRef());
        // Clears out the removed units before the draws are measured.
        manager->update(0.03f);
        if (c.unitDraws > 0)
            addUnit(std::string("Drawer") + c.name, [&, c](TLUnit&) {
                for (int i = 0; i < c.unitDraws; ++i)
                    OgreExt::Math::UnitRandom();
                // These units have no action, so what they add to the count is the cost of making
                // them, two draws each.
                for (int i = 0; i < c.created; ++i)
                    addUnit("Made" + std::to_string(made++), {}, TLUnit::UF_SELECTABLE);
            });
        const std::uint16_t before = OgreExt::Math::GetRandomPos();
        // A step whose first draw starts the visibility pass draws once more in it.
        const int pass = OgreExt::Math::UnitRandom() < 0.1f ? 1 : 0;
        OgreExt::Math::SetRandomPos(before);
        manager->update(0.03f);
        // One draw belongs to the step itself. The creating case, for example, expects 1 + 1 + 2 *
        // 2 = 6, or 7 when the visibility pass starts.
        EXPECT_EQ(1 + pass + c.unitDraws + 2 * c.created, drawsSince(before));
    }
    // The paused frame draws nothing.
    const std::uint16_t before = OgreExt::Math::GetRandomPos();
    manager->onlyGraphUpdate();
    EXPECT_EQ(0, drawsSince(before));
}

// The paused frame drops the removed unit and redraws the other one, without a controller visit or
// a lifetime frame. The reference to Gone keeps it readable, to show that it was not redrawn.
TEST_F(TLUnitManagerStepTest, pausedFrameErasesRemovedUnitsAndOnlyRedraws)
{
    const TLUnitRef kept = addUnit("Kept");
    const TLUnitRef gone = addUnit("Gone");
    manager->remove("Gone");
    manager->onlyGraphUpdate();
    EXPECT_EQ(Names{"Kept"}, updateListNames());
    EXPECT_TRUE(visits.empty());
    EXPECT_EQ(1, kept->GraphUpdateCount);
    EXPECT_EQ(0, kept->LifetimeFramesCount);
    EXPECT_EQ(0, gone->GraphUpdateCount);
}

// Adding a second unit under a used name displaces the first. After the step the name still leads
// to the newer unit, and the older one is no longer in the update list.
TEST_F(TLUnitManagerStepTest, replacedNameKeepsItsNewUnit)
{
    const TLUnitRef old = addUnit("Twin");
    const TLUnitRef replacement = addUnit("Twin");
    manager->update(0.03f);
    EXPECT_EQ(replacement.get(), manager->getUnit("Twin").get());
    EXPECT_EQ(1u, manager->getUpdateList().size());
}

namespace
{
// The state peers compare after a run: registry order, every listed unit's
// position and flags, and the table's position.
std::string runBattle(TLUnitManager& manager, std::uint32_t seed,
                      std::vector<std::string>& visits, std::vector<std::unique_ptr<ScriptedController>>& controllers,
                      const std::function<TLUnitRef(const std::string&)>& makeUnit)
{
    OgreExt::Math::buildRandTable(seed);
    int made = 0;
    // Declared ahead of spawn because the two refer to each other. Each spawn copies the action as
    // it stands at that moment, so it must be assigned before the first unit is made. The copies
    // refer to locals of this function, so the manager must not be stepped again after it returns.
    std::function<void(TLUnit&)> act;
    auto spawn = [&](const std::string& name) {
        const TLUnitRef unit = makeUnit(name);
        controllers.push_back(std::make_unique<ScriptedController>(visits, act));
        unit->setController(controllers.back().get());
        manager.add(unit);
    };
    act = [&](TLUnit& unit) {
        const float dx = OgreExt::Math::RangeRandom(-10.0f, 10.0f);
        unit.setPosition(unit.getPosition() + Ogre::Vector3(dx, 0, 1));
        const float chance = OgreExt::Math::UnitRandom();
        // The limits are tested from the outside in: 0.005 spawns a unit, 0.997 removes this one,
        // and 0.992 only sets a flag. Testing 0.99 before 0.995 would leave the removal
        // unreachable.
        if (chance < 0.01f)
            spawn("Spawned" + std::to_string(made++));
        else if (chance > 0.995f)
            manager.remove(unit.getNameRef());
        else if (chance > 0.99f)
            unit.Flags |= TLUnit::UF_SELECTABLE;
    };
    for (int i = 0; i < 60; ++i)
        spawn("Unit" + std::to_string(i));
    for (int step = 0; step < 300; ++step)
        manager.update(0.03f);
    std::ostringstream state;
    for (const auto& [name, unit] : manager.getUnits())
        state << name << ' ';
    state << '\n';
    for (const TLUnitRef& unit : manager.getUpdateList())
    {
        const Ogre::Vector3& p = unit->getPosition();
        state << unit->getNameRef() << ' ' << p.x << ' ' << p.y << ' ' << p.z << ' ' << unit->Flags << '\n';
    }
    // Shows a difference in the number of draws even when the units happen to agree.
    state << OgreExt::Math::GetRandomPos();
    return state.str();
}
}

TEST_F(TLUnitManagerStepTest, twoRunsFromOneSeedAgreeAndAnotherSeedDiffers)
{
    auto makeUnit = [this](const std::string& name) { return unit(name); };
    std::vector<std::string> runs;
    for (std::uint32_t seed : {7u, 7u, 8u})
    {
        // The manager is released before the controllers its units point at, and each run then
        // starts with a new one. The list of visits is not cleared between runs, but it is no part
        // of the compared state.
        manager.reset();
        controllers.clear();
        make();
        runs.push_back(runBattle(*manager, seed, visits, controllers, makeUnit));
    }
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_NE(runs[0], runs[2]);
}

namespace
{
class LoggingSwitch : public NetDebugSwitch
{
public:
    explicit LoggingSwitch(bool on) : mOn(on) {}
    bool isNetworkLogging() const override { return mOn; }
    bool isMainMenuActive() const override { return false; }

private:
    bool mOn;
};

// The trail's scope lines of the main log; the network threads may log
// while the step runs.
class TraceLines : public Ogre::LogListener
{
public:
    void messageLogged(const Ogre::String& message, Ogre::LogMessageLevel, bool, const Ogre::String& logName,
                       bool&) override
    {
        std::lock_guard<std::mutex> lock(mLock);
        // Searching backwards from position 0 matches only at the start, so this is a prefix test.
        // The log's name is compared as well, which keeps lines of other logs out.
        if (logName == mLogName && message.rfind("========== NetDebugInfo: ", 0) == 0)
            mLines.push_back(message);
    }
    void listenTo(Ogre::Log& log)
    {
        // The name is set before the listener is added, because another thread may log as soon as
        // it is registered and the name is read there.
        mLogName = log.getName();
        log.addListener(this);
    }
    // Returns a copy made under the lock, so the caller can compare it while other threads go on
    // logging.
    Names lines()
    {
        std::lock_guard<std::mutex> lock(mLock);
        return mLines;
    }

private:
    std::mutex mLock;
    std::string mLogName;
    Names mLines;
};

// A hosted network game on the loopback address: the server on a free port
// and the host's own client connected to it, as the front end starts one.
class LoopbackGame
{
public:
    LoopbackGame()
    {
        clienttest::keepClientLogInMemory();
        server = std::make_unique<NetServer>(texts);
        client = std::make_unique<NetClient>();
        HostInitializer starter;
        starter.setup(u"Traced battle", 0, NGT_SIMULATOR, u"Host");
        // The wait for the local player begins only if the restart succeeded, and the flag is true
        // only when both did.
        started = starter.restart() && clienttest::eventually([&] { return client->getLocalPlayer() != nullptr; });
    }
    ~LoopbackGame()
    {
        // The client is ended before the server it is connected to.
        client.reset();
        server.reset();
    }

    // First: takes the network threads' lines before they start, until they end.
    servertest::LogLines threadLog;
    servertest::FakeTexts texts;
    std::unique_ptr<NetServer> server;
    std::unique_ptr<NetClient> client;
    bool started = false;
};
}

TEST_F(TLUnitManagerStepTest, stepAndPausedFrameAreTracedOnlyWithNetworkLogging)
{
    // The intersection check, the AI and the groups follow one another inside the scope of the
    // step. The paused frame writes only its own pair of lines.
    const Names traced = {"========== NetDebugInfo: entering TLUnitManager::update ==========",
                          "========== NetDebugInfo: entering checkUnitIntersection ==========",
                          "========== NetDebugInfo: leaving checkUnitIntersection ==========",
                          "========== NetDebugInfo: entering update AI ==========",
                          "========== NetDebugInfo: leaving update AI ==========",
                          "========== NetDebugInfo: entering update groups ==========",
                          "========== NetDebugInfo: leaving update groups ==========",
                          "========== NetDebugInfo: leaving TLUnitManager::update ==========",
                          "========== NetDebugInfo: entering TLUnitManager::onlyGraphUpdate ==========",
                          "========== NetDebugInfo: leaving TLUnitManager::onlyGraphUpdate =========="};
    struct Case
    {
        bool logging;
        Names lines;
    };
    addUnit("Traced");
    LoopbackGame game;
    ASSERT_TRUE(game.started);
    ASSERT_TRUE(game.client->isConnected());
    Ogre::Log* log = Ogre::LogManager::getSingleton().getDefaultLog();
    ASSERT_NE(nullptr, log);
    for (const Case& c : {Case{true, traced}, Case{false, {}}})
    {
        SCOPED_TRACE(c.logging ? "logging on" : "logging off");
        LoggingSwitch logging(c.logging);
        TraceLines trace;
        trace.listenTo(*log);
        NetDebugInfo::setSwitch(&logging);
        manager->update(0.03f);
        manager->onlyGraphUpdate();
        // The switch and the trace are locals of this pass, so both are detached before they are
        // destroyed. This also ends the tracing before the lines are compared.
        NetDebugInfo::setSwitch(nullptr);
        log->removeListener(&trace);
        EXPECT_EQ(c.lines, trace.lines());
    }
}
