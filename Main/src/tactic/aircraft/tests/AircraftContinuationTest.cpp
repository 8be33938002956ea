#include "AICommandsFactory.h"
#include "AIODiveBombing.h"
#include "AIOrder.h"
#include "AIOrdersQueue.h"
#include "BattleRebuildTestSupport.h"
#include "OgreExt/Math.h"
#include "QMCC.h"
#include "SampleAircraftTestSupport.h"
#include "TLShip.h"
#include "TLUnitAmmo.h"
#include "TLUnitController.h"
#include "TLUnitDigest.h"
#include "TLUnitManager.h"
#include "UnitSaveTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Shipped aircraft of both sides flown by the battle's own logic step: two
// pairs of fighters in a dogfight, a dive bomber pitching into its dive on
// the place a destroyer lies at (the destroyer itself would steer out of
// the way), a bomber that has released a bomb and a fighter shot down,
// falling.  One run is saved on the way, its units removed and rebuilt
// from their nodes as a loaded battle rebuilds them; it must go on as the
// unsaved run.
class AircraftContinuationTest : public SampleAircraftFixture
{
protected:
    AircraftContinuationTest()
    {
        commandKinds.registerAll();
        // The computer players' control counts its steps across runs.
        rackHost.computerPlayersSwitch = 0;
    }

    struct Placed
    {
        const char* name;
        const char* type;
        int side;
        Ogre::Vector3 position;
    };
    // The battle's units, its aircraft first, as they are made.
    static const std::vector<Placed>& placed()
    {
        static const std::vector<Placed> units = {
            {"FighterA", "SampleFighter", 0, {0, 600, 0}},     {"FighterB", "SampleFighter", 0, {0, 650, 300}},
            {"FighterC", "SampleFighter", 1, {1500, 600, 0}},  {"FighterD", "SampleFighter", 1, {1500, 650, 300}},
            {"Diver", "SampleDivebomber", 0, {240, 700, -960}}, {"Bomber", "SampleBomber", 0, {-500, 800, 400}},
            {"Downed", "SampleFighter", 1, {800, 900, -900}},  {"Target", "SampleDestroyer", 1, {1200, 0, -1500}},
        };
        return units;
    }
    TLUnit* make(const Placed& p, const std::string& suffix)
    {
        return shippedUnit<TLUnit>(p.name + suffix, p.type, p.side, p.position, Ogre::Quaternion::IDENTITY);
    }
    TLUnit* unit(const char* name, const std::string& suffix) const { return manager->getUnit(name + suffix).get(); }
    TLAirUnit* plane(const char* name, const std::string& suffix) const
    {
        return dynamic_cast<TLAirUnit*>(unit(name, suffix));
    }
    void start(const std::string& suffix)
    {
        for (const Placed& p : placed())
            ASSERT_NE(nullptr, make(p, suffix)) << p.name;
        TLUnit* ship = unit("Target", suffix);
        ASSERT_NE(nullptr, dynamic_cast<TLShip*>(ship));
        plane("FighterA", suffix)->attackUnit(plane("FighterC", suffix), false);
        plane("FighterC", suffix)->attackUnit(plane("FighterA", suffix), false);
        plane("FighterB", suffix)->attackUnit(plane("FighterD", suffix), false);
        plane("FighterD", suffix)->attackUnit(plane("FighterB", suffix), false);
        TLAirUnit* diver = plane("Diver", suffix);
        diver->ProfessionalismPercent = 1.0f;
        diver->Mood = 1.0f;
        diver->getOrdersQueue()->setOrder(new AIODiveBombing(ship->getPosition(), 0), false);
        TLAirUnit* bomber = plane("Bomber", suffix);
        bombsHung = bomber->getAmmo()->getAmmoCount("sample_bomb");
        bomber->dropBomb();
        plane("Downed", suffix)->makeMeDead(false, "test", 0, 0);
    }
    // Each unit's digest line, its own and its target's names without the
    // run's suffix.
    std::string digest(const std::string& suffix) const
    {
        std::ostringstream out;
        digestLines(out, suffix);
        std::string text = out.str();
        for (std::size_t at = text.find(suffix); at != std::string::npos; at = text.find(suffix, at))
            text.erase(at, suffix.size());
        return text;
    }
    void digestLines(std::ostringstream& out, const std::string& suffix) const
    {
        for (const Placed& p : placed())
        {
            TLUnit* found = unit(p.name, suffix);
            if (found == nullptr)
                out << p.name << " gone\n";
            else
                writeUnitDigest(out, p.name, *found);
        }
    }
    // Every unit of the battle comes back, as a loaded battle brings them
    // back.
    void saveAndRebuild(const std::string& suffix)
    {
        std::vector<std::string> names;
        for (const Placed& p : placed())
            names.push_back(p.name + suffix);
        saveAndRebuildUnits(*manager, names, [this, &suffix](const std::string& name) -> TLUnit* {
            for (const Placed& p : placed())
                if (p.name + suffix == name)
                    return make(p, suffix);
            return nullptr;
        });
    }
    // What the battle is doing when it is saved: each must hold, or the run
    // shows less than it claims.
    std::vector<std::pair<std::string, bool>> situationOf(const std::string& suffix) const
    {
        std::vector<std::pair<std::string, bool>> facts;
        for (const char* name : {"FighterA", "FighterB", "FighterC", "FighterD"})
        {
            const TLAirUnit* fighter = plane(name, suffix);
            facts.emplace_back(std::string(name) + " fights",
                               fighter != nullptr && !fighter->isDead() && fighter->Target != nullptr);
        }
        const TLAirUnit* diver = plane("Diver", suffix);
        const AIOrdersQueue* queue = diver != nullptr ? diver->getOrdersQueue() : nullptr;
        const AIOrder* order = queue != nullptr ? queue->getFront() : nullptr;
        facts.emplace_back("the dive bomber dives", order != nullptr && order->getName() == "AIODiveBombing"
                                                        && (diver->getOrientation() * Ogre::Vector3::UNIT_X).y < 0.0f);
        TLAirUnit* bomber = plane("Bomber", suffix);
        facts.emplace_back("the bomber has released",
                           bomber != nullptr && bomber->getAmmo()->getAmmoCount("sample_bomb") < bombsHung);
        const TLAirUnit* downed = plane("Downed", suffix);
        const TLUnitController* fall = downed != nullptr ? downed->getController() : nullptr;
        facts.emplace_back("the shot-down fighter falls",
                           downed != nullptr && downed->isDead() && fall != nullptr && fall->getName() == "Gravity");
        return facts;
    }
    std::vector<std::string> run(const std::string& suffix, bool saveOnTheWay)
    {
        OgreExt::Math::buildRandTable(3);
        QMCC::makeUniqueName(5000);
        TLAISupervisor::clearPlaneChoices();
        TLPlaneUnitData::restartRackRotation();
        start(suffix);
        std::vector<std::string> lines;
        for (int step = 0; step < 1100; ++step)
        {
            if (step == 500)
            {
                situation = situationOf(suffix);
                if (saveOnTheWay)
                    saveAndRebuild(suffix);
            }
            manager->update(0.03f);
            if (step >= 500)
                lines.push_back(digest(suffix));
        }
        end();
        return lines;
    }

    // Every unit of a run goes, and the flight model that remembered its
    // aircraft by name is made afresh: the next run meets a new battle.
    void end()
    {
        std::vector<std::string> names;
        for (const auto& entry : manager->getUnits())
            names.push_back(entry.first);
        for (const std::string& name : names)
            manager->remove(name);
        models.registerModel(SharedRef<TLDynamicModel>(new TLPlaneArcadeDynamicModel()));
    }

    AICommandsFactory commandKinds;
    std::int32_t bombsHung = 0;
    std::vector<std::pair<std::string, bool>> situation;
};
}

TEST_F(AircraftContinuationTest, aircraftSavedAndRebuiltInBattleFlyOnAsTheUnsavedOnes)
{
    const std::vector<std::string> unsaved = run("_0", false);
    for (const auto& [fact, holds] : situation)
        EXPECT_TRUE(holds) << fact << " when the battle is saved";
    const std::vector<std::string> loaded = run("_1", true);
    ASSERT_EQ(unsaved.size(), loaded.size());
    for (std::size_t i = 0; i < unsaved.size(); ++i)
        ASSERT_EQ(unsaved[i], loaded[i]) << "step " << 500 + i;
    EXPECT_NE(unsaved.front(), unsaved.back());
}
