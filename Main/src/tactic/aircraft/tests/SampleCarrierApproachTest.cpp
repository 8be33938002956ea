#include "AICommand.h"
#include "AICommandsFactory.h"
#include "AIOLandCarrier.h"
#include "AIOrdersQueue.h"
#include "BattleRebuildTestSupport.h"
#include "OgreExt/Math.h"
#include "QMCC.h"
#include "SampleAirfieldTestSupport.h"
#include "TLAirstripUnit.h"
#include "TLShip.h"
#include "TLUnitDigest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// The shipped carrier steaming east and a shipped fighter of its own sent on
// the carrier approach.  One run is saved while the fighter heads for the
// point behind the ship, and the fighter removed and rebuilt from its node as a
// loaded battle rebuilds it while the ship sails on; it must go on as the
// unsaved run.
class SampleCarrierApproachTest : public SampleAirfieldFixture
{
protected:
    static constexpr int STEPS_AFTER_SAVE = 300;

    SampleCarrierApproachTest()
    {
        commandKinds.registerAll();
        rackHost.computerPlayersSwitch = 0;
    }
    TLUnit* makeCarrier(const std::string& name)
    {
        return shippedUnit<TLShip>(name, "SampleCarrier", 0, Ogre::Vector3::ZERO, Ogre::Quaternion::IDENTITY);
    }
    void start(const std::string& suffix)
    {
        OgreExt::Math::buildRandTable(3);
        QMCC::makeUniqueName(5000);
        TLAISupervisor::clearPlaneChoices();
        TLPlaneUnitData::restartRackRotation();
        TLUnit* ship = makeCarrier("Carrier" + suffix);
        ASSERT_NE(nullptr, ship);
        ship->moveTo(30000, 0, 0, 0, 1);
        TLAirUnit& fighter = computerFighter("Lander" + suffix, Ogre::Vector3(-2500, 400, 600));
        fighter.getOrdersQueue()->setOrder(new AIOLandCarrier(ship, 0), false);
    }
    // The two units' digests and the fighter's orders, without the run's
    // suffix.
    std::string digest(const std::string& suffix) const
    {
        std::ostringstream out;
        for (const std::string name : {"Carrier", "Lander"})
        {
            TLUnit* found = manager->getUnit(name + suffix).get();
            if (found == nullptr)
            {
                out << name << " gone\n";
                continue;
            }
            writeUnitDigest(out, name, *found);
            const AIOrder* order = found->getOrdersQueue()->getFront();
            out << found->getOrdersQueue()->getDescription() << " "
                << (order != nullptr ? order->getCommands().getSize() : 0) << "\n";
        }
        std::string text = out.str();
        for (std::size_t at = text.find(suffix); at != std::string::npos; at = text.find(suffix, at))
            text.erase(at, suffix.size());
        return text;
    }
    // How much of its plan the fighter has still to fly.
    std::size_t commandsLeft(const std::string& suffix) const
    {
        const TLUnit* fighter = manager->getUnit("Lander" + suffix).get();
        const auto* order = fighter != nullptr ? dynamic_cast<const AIOLandCarrier*>(
                                                     fighter->getOrdersQueue()->getFront())
                                               : nullptr;
        return order != nullptr ? order->getCommands().getSize() : 0;
    }
    std::vector<std::string> run(const std::string& suffix, int savedAt, bool saveOnTheWay)
    {
        start(suffix);
        std::vector<std::string> lines;
        for (int step = 0; step < savedAt + STEPS_AFTER_SAVE; ++step)
        {
            if (step == savedAt)
            {
                leftWhenSaved = commandsLeft(suffix);
                if (saveOnTheWay)
                    saveAndRebuildUnits(*manager, {"Lander" + suffix}, [this](const std::string& name) -> TLUnit* {
                        return &computerFighter(name, Ogre::Vector3::ZERO);
                    });
            }
            manager->update(0.03f);
            if (step >= savedAt)
                lines.push_back(digest(suffix));
        }
        for (const std::string& name : {"Lander" + suffix, "Carrier" + suffix})
            manager->remove(name);
        models.registerModel(SharedRef<TLDynamicModel>(new TLPlaneArcadeDynamicModel()));
        return lines;
    }

    AICommandsFactory commandKinds;
    std::size_t leftWhenSaved = 0;
};
}

TEST_F(SampleCarrierApproachTest, aFighterSavedOnItsApproachOrInItsDescentFliesOnAsTheUnsavedOne)
{
    struct Case
    {
        const char* name;
        int savedAt;
        // Commands of the plan left when saved, at least.
        std::size_t left;
    };
    // Saved with the whole plan still ahead (the turn onto the point behind
    // the ship and the fifteen steps after it), in the dive to 50, with
    // wheels and flaps going down, and in the last steps down to the deck.
    const Case cases[] = {{"approach", 700, 16}, {"dive to 50", 950, 9}, {"wheels down", 1250, 5},
                          {"over the deck", 1380, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> unsaved = run("_0", c.savedAt, false);
        EXPECT_GE(leftWhenSaved, c.left);
        const std::vector<std::string> loaded = run("_1", c.savedAt, true);
        ASSERT_EQ(unsaved.size(), loaded.size());
        for (std::size_t i = 0; i < unsaved.size(); ++i)
            ASSERT_EQ(unsaved[i], loaded[i]) << "step " << c.savedAt + int(i);
    }
}

// Flown to its end the approach puts the fighter down on the deck of the
// ship steaming on, where the deck parks it.
TEST_F(SampleCarrierApproachTest, theFighterOnTheApproachLandsOnTheMovingCarrierAndIsParked)
{
    start("_p");
    auto* ship = dynamic_cast<TLShip*>(manager->getUnit("Carrier_p").get());
    ASSERT_NE(nullptr, ship);
    TLAirstripUnit* deck = deckOf(*ship);
    ASSERT_NE(nullptr, deck);
    float lowest = 400.0f;
    for (int step = 0; step < 3000 && commandsLeft("_p") != 0; ++step)
    {
        manager->update(0.03f);
        const TLUnit* flying = manager->getUnit("Lander_p").get();
        ASSERT_NE(nullptr, flying) << "lost at step " << step;
        lowest = std::min(lowest, flying->getPosition().y);
    }
    const TLUnit& fighter = *manager->getUnit("Lander_p");
    // Never below the deck on the way: the descent levels at each step.
    EXPECT_GT(lowest, 5.0f);
    const auto record = deck->ControlledUnits.find("Lander_p");
    ASSERT_NE(deck->ControlledUnits.end(), record);
    EXPECT_EQ(3, record->second->UnitState);
    EXPECT_NE(0u, fighter.Flags & TLUnit::UF_INACTIVE);
    EXPECT_FALSE(fighter.IsVisible);
    EXPECT_TRUE(ship->isMoving());
    for (const char* name : {"Lander_p", "Carrier_p"})
        manager->remove(name);
}
