// A submarine's torpedo attack saved in the middle: the battle's units go
// through the unit manager's save section while torpedoes run, and the
// loaded battle must go on as the one never saved.

#include "MissileBattleTestSupport.h"
#include "TLGuidedTorpedoUnitController.h"
#include "TLTorpedoUnit.h"
#include "TLTorpedoUnitController.h"

#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class SampleTorpedoBattleTest : public MissileBattleFixture
{
protected:
    SampleTorpedoBattleTest()
    {
        controllers.registerController(SharedRef<TLUnitController>(new TLTorpedoUnitController()));
        controllers.registerController(SharedRef<TLUnitController>(new TLGuidedTorpedoUnitController()));
    }

    // A logic step, then the frame the game draws after it: the engine
    // refreshes the place of a node under a moving ship (a gun, a lamp) only
    // then, and a loaded battle builds those nodes in their current places.
    void stepAndDraw()
    {
        manager->update(0.03f);
        unitRoot->_update(true, false);
    }

    // Every torpedo's saved form: what the battle's digest does not show
    // (the way run, the fuze, the deaf window) must go on alike too.
    std::string torpedoStates() const
    {
        std::string states;
        for (TLUnit* unit : manager->getUnitsInNameOrder())
            if (auto* torpedo = dynamic_cast<TLTorpedoUnit*>(unit))
            {
                const ObjectAttributeRef node = makeObjectAttribute(torpedo->getName());
                torpedo->save(node);
                states += QMCC::saveTreeToText(node);
            }
        return states;
    }

    // Whether a running torpedo's homing head follows the unit `name`.
    bool hearing(const std::string& name) const
    {
        for (TLUnit* unit : manager->getActiveUnits())
        {
            const auto* torpedo = dynamic_cast<const TLTorpedoUnit*>(unit);
            if (torpedo != nullptr && torpedo->CurrentTarget.get() != nullptr
                && torpedo->CurrentTarget->getName() == name)
                return true;
        }
        return false;
    }

    // Torpedoes in the water and running: launched, not spent.
    int runningTorpedoes() const
    {
        int running = 0;
        for (TLUnit* unit : manager->getActiveUnits())
        {
            const auto* torpedo = dynamic_cast<const TLTorpedoUnit*>(unit);
            if (torpedo != nullptr && !torpedo->isDead() && (torpedo->Flags & TLUnit::UF_INACTIVE) == 0)
                ++running;
        }
        return running;
    }
};
} // namespace

// The submarine attacks a cruiser under way; the battle is saved on the
// first step two torpedoes run and loaded at once.  For 600 steps the loaded
// battle must go on as the unsaved one, digest for digest.
TEST_F(SampleTorpedoBattleTest, aSubmarineAttackSavedWithTwoTorpedoesRunningGoesOnAsTheUnsavedOne)
{
    struct Run
    {
        int savedAt = -1;
        int runningAfterSave = 0;
        bool cruiserHeard = false;
        std::vector<std::string> digests;
    };
    const auto run = [this](bool saveOnTheWay) {
        Run result;
        restart(5);
        TLShip* sub = placed("Sub", "Sample_sub", 1, Ogre::Vector3(0, 0, 0));
        TLShip* cruiser = placed("Cruiser", "SampleCruiser", 0, Ogre::Vector3(1200, 0, 600));
        if (sub == nullptr || cruiser == nullptr)
            return result;
        sub->setCommandedSpeed(0.0f);
        // Tough enough to keep going after the first hits, so the torpedoes
        // still have a target to hear after the load.
        cruiser->MaxHealth = cruiser->Health = 20000.0f;
        cruiser->IsNotMoving = false;
        cruiser->CurTargetPoints = {Ogre::Vector3(1200, 0, -40000)};
        sub->attackUnit(cruiser, true);
        for (int step = 0; step < 8000 && result.savedAt < 0; ++step)
        {
            stepAndDraw();
            if (runningTorpedoes() >= 2)
                result.savedAt = step;
        }
        if (result.savedAt < 0)
            return result;
        if (saveOnTheWay)
            saveAndLoad();
        result.runningAfterSave = runningTorpedoes();
        for (int step = 0; step < 600; ++step)
        {
            stepAndDraw();
            result.digests.push_back(digest() + torpedoStates());
            result.cruiserHeard = result.cruiserHeard || hearing("Cruiser");
        }
        removeAllUnits();
        return result;
    };
    const Run unsaved = run(false);
    const Run loaded = run(true);
    ASSERT_GE(unsaved.savedAt, 0) << "never two torpedoes running at once";
    EXPECT_EQ(unsaved.savedAt, loaded.savedAt);
    EXPECT_EQ(2, loaded.runningAfterSave) << "the torpedoes did not come back running";
    expectSameGoingOn(unsaved.digests, loaded.digests, 600);
    // The homing heads went on hearing their target after the load.
    EXPECT_TRUE(loaded.cruiserHeard);
}
