// The shipped carrier saved in the middle of its work: fighters waiting in
// its take-off queue, one rolling out on the deck and one on its way down
// through the rings.  Every unit is removed and rebuilt from its saved node
// as a loaded battle rebuilds it; the battle must go on as the unsaved one.

#include "AICommandsFactory.h"
#include "BattleRebuildTestSupport.h"
#include "OgreExt/Math.h"
#include "QMCC.h"
#include "SampleAirfieldTestSupport.h"
#include "TLUnitDigest.h"
#include "UnitSaveTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Launched at once, they leave the deck one by one; two still wait when
// the fighters coming home are rolling out and passing the rings.
constexpr int LAUNCHED = 16;
constexpr int STEPS_AFTER_SAVE = 900;
// The latest step at which the situation is looked for.
constexpr int LAST_SAVE_STEP = 2500;
// How far astern of the first ring the two fighters coming home start.
const float HOMER_DISTANCES[] = {900.0f, 800.0f};

class SampleCarrierContinuationTest : public SampleAirfieldFixture
{
protected:
    struct Run
    {
        int savedAt = -1;
        std::vector<std::string> digests;
        // Per aircraft, the steps after the save at which its record
        // changed state, and the state it changed to.
        std::map<std::string, std::vector<std::pair<int, std::int32_t>>> changes;
    };

    SampleCarrierContinuationTest()
    {
        // Saved orders are made again by their kinds.
        commandKinds.registerAll();
        QMCC::makeUniqueName(QMCC::NEXT_NAME, true, &mFirstName);
    }

    TLAirstripUnit* deck() const
    {
        const TLUnitRef carrier = manager->getUnit("Carrier");
        const auto* ship = dynamic_cast<const TLShip*>(carrier.get());
        return ship != nullptr ? deckOf(*ship) : nullptr;
    }
    std::string digest() const
    {
        std::ostringstream out;
        for (const auto& [name, unit] : manager->getUnits())
            writeUnitDigest(out, name, *unit);
        return out.str();
    }
    void start()
    {
        OgreExt::Math::SetRandomPos(0);
        QMCC::makeUniqueName(mFirstName);
        auto* ship = shippedUnit<TLShip>("Carrier", "SampleCarrier", 0, Ogre::Vector3::ZERO, Ogre::Quaternion::IDENTITY);
        ASSERT_NE(nullptr, ship);
        TLAirstripUnit* strip = deck();
        ASSERT_NE(nullptr, strip);
        strip->update();
        std::map<std::string, std::int32_t> fighters{{"SampleFighter", LAUNCHED}};
        strip->addAirplanesToMe(fighters, -1);
        std::vector<std::string> parked;
        for (const auto& [name, record] : strip->ControlledUnits)
            parked.push_back(name);
        ASSERT_EQ(std::size_t(LAUNCHED), parked.size());
        for (const std::string& name : parked)
            strip->launchPlane(manager->getUnit(name).get());
        const std::vector<TLLandingRing> path = strip->getLandingPath();
        ASSERT_GE(path.size(), 3u);
        const Ogre::Vector3 astern = (path.front().Centre - path.back().Centre).normalisedCopy();
        const Ogre::Quaternion home = Ogre::Vector3::UNIT_X.getRotationTo(-astern);
        int index = 0;
        for (const float distance : HOMER_DISTANCES)
        {
            const std::string name = "Homer" + std::to_string(index++);
            auto* homer = shippedUnit<TLAirUnit>(name, "SampleFighter", 0, path.front().Centre + astern * distance, home);
            ASSERT_NE(nullptr, homer);
            homer->sendToLanding(strip, true, false);
        }
    }
    // Two fighters wait for the deck, one rolls out, one has passed ring 2.
    bool inTheMiddle() const
    {
        const TLAirstripUnit* strip = deck();
        if (strip == nullptr || strip->TakeOffQueue.size() != 2)
            return false;
        bool rolling = false;
        bool passing = false;
        for (const auto& [name, record] : strip->ControlledUnits)
        {
            const TLUnitRef plane = manager->getUnit(name);
            rolling = rolling || record->UnitState == 2;
            passing = passing || (record->UnitState == 1 && plane && strip->hasPassedRing(*plane, 2));
        }
        return rolling && passing;
    }
    // Every unit goes and comes back from its node, as a loaded battle
    // brings them back.
    void saveAndRebuild()
    {
        std::vector<std::string> names;
        for (const auto& [name, unit] : manager->getUnits())
            if (unit->Parent == nullptr)
                names.push_back(name);
        saveAndRebuildUnits(
            *manager, names,
            [this](const std::string& name) {
                return shippedUnit<TLUnit>(name, name == "Carrier" ? "SampleCarrier" : "SampleFighter", 0,
                                           Ogre::Vector3::ZERO, Ogre::Quaternion::IDENTITY);
            },
            [this] {
                // The battle's AI nodes hold their units: they go with them.
                for (auto& [player, record] : host.records)
                    record.aiRoots.clear();
                roots.clear();
            });
    }
    void noteChanges(Run& run, std::map<std::string, std::int32_t>& states, int step) const
    {
        const TLAirstripUnit* strip = deck();
        if (strip == nullptr)
            return;
        for (const auto& [name, record] : strip->ControlledUnits)
        {
            const auto known = states.find(name);
            if (known == states.end() || known->second != record->UnitState)
                run.changes[name].emplace_back(step, record->UnitState);
            states[name] = record->UnitState;
        }
    }
    // One logic step, and the scene brought up to date as a drawn frame
    // leaves it every `mDrawEvery` steps (never with 0).
    void advance()
    {
        manager->update(0.03f);
        ++mSteps;
        if (mDrawEvery > 0 && mSteps % mDrawEvery == 0)
            unitRoot->_update(true, false);
    }
    // Saves at `saveAt`, or, with -1, runs until the carrier is in the
    // middle of its work and notes that step.
    Run play(int saveAt)
    {
        Run run;
        start();
        if (testing::Test::HasFatalFailure())
            return run;
        int step = 0;
        for (; step <= LAST_SAVE_STEP; ++step)
        {
            if (saveAt < 0 ? inTheMiddle() : step == saveAt)
                break;
            advance();
        }
        run.savedAt = step;
        if (saveAt >= 0)
            saveAndRebuild();
        std::map<std::string, std::int32_t> states;
        noteChanges(run, states, 0);
        for (int after = 1; after <= STEPS_AFTER_SAVE; ++after)
        {
            advance();
            noteChanges(run, states, after);
            run.digests.push_back(digest());
        }
        end();
        return run;
    }
    void end()
    {
        for (auto& [player, record] : host.records)
            record.aiRoots.clear();
        roots.clear();
        std::vector<std::string> names;
        for (const auto& entry : manager->getUnits())
            if (entry.second->Parent == nullptr)
                names.push_back(entry.first);
        for (const std::string& name : names)
            manager->remove(name);
        manager->update(0.03f);
        // The flight model remembers its aircraft by name: the next run
        // meets a new one.
        models.registerModel(SharedRef<TLDynamicModel>(new TLPlaneArcadeDynamicModel()));
    }

    AICommandsFactory commandKinds;
    int mFirstName = 0;
    int mDrawEvery = 1;
    int mSteps = 0;
};
} // namespace

TEST_F(SampleCarrierContinuationTest, aCarrierSavedWhileItLaunchesAndTakesInGoesOnAsTheUnsavedOne)
{
    const Run unsaved = play(-1);
    ASSERT_LE(unsaved.savedAt, LAST_SAVE_STEP) << "the carrier was never in the middle of its work";
    const Run loaded = play(unsaved.savedAt);
    ASSERT_EQ(unsaved.digests.size(), loaded.digests.size());
    for (std::size_t i = 0; i < unsaved.digests.size(); ++i)
        ASSERT_EQ(unsaved.digests[i], loaded.digests[i]) << "step " << i + 1 << " after the save";
    EXPECT_EQ(unsaved.changes, loaded.changes);
    // The two waiting fighters leave the deck and the two coming home are
    // parked within the steps compared.
    int launches = 0;
    int parkings = 0;
    for (const auto& [name, changes] : unsaved.changes)
        for (const auto& [step, state] : changes)
            if (step > 0)
            {
                launches += state == 0 ? 1 : 0;
                parkings += state == 3 ? 1 : 0;
            }
    EXPECT_GE(launches, 2);
    EXPECT_GE(parkings, 2);
}

// A machine draws a frame after every step, after every few, or a game that
// is not shown never does: the carrier's work and every unit's state are
// the same step for step.
TEST_F(SampleCarrierContinuationTest, theCarriersWorkIsTheSameWhateverFramesAreDrawn)
{
    const Run drawnEachStep = play(-1);
    ASSERT_LE(drawnEachStep.savedAt, LAST_SAVE_STEP) << "the carrier was never in the middle of its work";
    for (const int every : {0, 3})
    {
        SCOPED_TRACE("a frame every " + std::to_string(every) + " steps");
        mDrawEvery = every;
        mSteps = 0;
        const Run other = play(-1);
        EXPECT_EQ(drawnEachStep.savedAt, other.savedAt);
        ASSERT_EQ(drawnEachStep.digests.size(), other.digests.size());
        for (std::size_t i = 0; i < other.digests.size(); ++i)
            ASSERT_EQ(drawnEachStep.digests[i], other.digests[i]) << "step " << i + 1 << " after the middle";
        EXPECT_EQ(drawnEachStep.changes, other.changes);
    }
}
