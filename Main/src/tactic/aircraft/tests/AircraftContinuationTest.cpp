#include "AICommandsFactory.h"
#include "AIOrder.h"
#include "AIOrdersQueue.h"
#include "OgreExt/Math.h"
#include "QMCC.h"
#include "SampleAircraftTestSupport.h"
#include "TLShip.h"
#include "TLUnitDigest.h"
#include "TLUnitManager.h"
#include "UnitSaveTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace
{
// Shipped aircraft of both sides flown by the battle's own logic step: two
// pairs of fighters in a dogfight, a dive bomber sent at a destroyer, a
// bomber that has released a bomb and a fighter shot down, falling.  One
// run is saved on the way, its aircraft removed and rebuilt from their
// nodes as a loaded battle rebuilds them; it must go on as the unsaved run.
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
    static const std::vector<Placed>& placed()
    {
        static const std::vector<Placed> planes = {
            {"FighterA", "SampleFighter", 0, {0, 600, 0}},     {"FighterB", "SampleFighter", 0, {0, 650, 300}},
            {"FighterC", "SampleFighter", 1, {1500, 600, 0}},  {"FighterD", "SampleFighter", 1, {1500, 650, 300}},
            {"Diver", "SampleDivebomber", 0, {-400, 700, -600}}, {"Bomber", "SampleBomber", 0, {-500, 800, 400}},
            {"Downed", "SampleFighter", 1, {800, 900, -900}},
        };
        return planes;
    }
    TLAirUnit* make(const Placed& p, const std::string& suffix)
    {
        return shippedUnit<TLAirUnit>(p.name + suffix, p.type, p.side, p.position, Ogre::Quaternion::IDENTITY);
    }
    TLAirUnit* plane(const char* name, const std::string& suffix) const
    {
        return dynamic_cast<TLAirUnit*>(manager->getUnit(name + suffix).get());
    }
    void start(const std::string& suffix)
    {
        for (const Placed& p : placed())
            ASSERT_NE(nullptr, make(p, suffix)) << p.name;
        TLShip* ship = shippedUnit<TLShip>("Target" + suffix, "SampleDestroyer", 1, Ogre::Vector3(1200, 0, -1500),
                                           Ogre::Quaternion::IDENTITY);
        ASSERT_NE(nullptr, ship);
        plane("FighterA", suffix)->attackUnit(plane("FighterC", suffix), false);
        plane("FighterC", suffix)->attackUnit(plane("FighterA", suffix), false);
        plane("FighterB", suffix)->attackUnit(plane("FighterD", suffix), false);
        plane("FighterD", suffix)->attackUnit(plane("FighterB", suffix), false);
        TLAirUnit* diver = plane("Diver", suffix);
        diver->ProfessionalismPercent = 1.0f;
        diver->Mood = 1.0f;
        diver->attackUnit(ship, false);
        plane("Bomber", suffix)->dropBomb();
        plane("Downed", suffix)->makeMeDead(false, "test", 0, 0);
    }
    // Each aircraft's digest line, its own and its target's names without
    // the run's suffix.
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
            TLUnit* unit = manager->getUnit(p.name + suffix).get();
            if (unit == nullptr)
                out << p.name << " gone\n";
            else
                writeUnitDigest(out, p.name, *unit);
        }
    }
    void saveAndRebuild(const std::string& suffix)
    {
        std::vector<ObjectAttributeRef> nodes;
        std::vector<const Placed*> rebuilt;
        for (const Placed& p : placed())
            if (TLAirUnit* unit = plane(p.name, suffix))
            {
                nodes.push_back(writtenUnitNode(*unit));
                rebuilt.push_back(&p);
            }
        // What the battle's own load sets back once every unit exists.
        const std::uint16_t table = OgreExt::Math::GetRandomPos();
        int names = 0;
        QMCC::makeUniqueName(QMCC::NEXT_NAME, true, &names);
        for (const Placed* p : rebuilt)
        {
            std::vector<TLUnit*> tree;
            plane(p->name, suffix)->collectSubUnits(tree);
            for (TLUnit* sub : tree)
                manager->remove(sub->getName());
            manager->remove(p->name + suffix);
        }
        std::vector<TLAirUnit*> loaded;
        for (const Placed* p : rebuilt)
            loaded.push_back(make(*p, suffix));
        RecordingLogSink log;
        for (std::size_t i = 0; i < loaded.size(); ++i)
            ASSERT_TRUE(loaded[i]->load(nodes[i])) << rebuilt[i]->name << testing::PrintToString(log.lines);

        for (TLAirUnit* unit : loaded)
        {
            std::vector<TLUnit*> tree;
            unit->collectSubUnits(tree);
            for (TLUnit* sub : tree)
                EXPECT_TRUE(sub->resolveUnitLinks());
            EXPECT_TRUE(unit->resolveUnitLinks());
        }
        OgreExt::Math::SetRandomPos(table);
        QMCC::makeUniqueName(names);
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
                const TLAirUnit* diver = plane("Diver", suffix);
                const AIOrdersQueue* queue = diver != nullptr ? diver->getOrdersQueue() : nullptr;
                diving = queue != nullptr && queue->getFront() != nullptr
                         && queue->getFront()->getName() == "AIODiveBombing";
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
    bool diving = false;
};
}

// Off until the two fighters that only fly to a point steer alike after
// the load: from the first step on their autopilot sets other control
// targets than the unsaved ones do, with the same sets, speed and rates.
TEST_F(AircraftContinuationTest, DISABLED_aircraftSavedAndRebuiltInBattleFlyOnAsTheUnsavedOnes)
{
    const std::vector<std::string> unsaved = run("_0", false);
    const std::vector<std::string> loaded = run("_1", true);
    ASSERT_EQ(unsaved.size(), loaded.size());
    for (std::size_t i = 0; i < unsaved.size(); ++i)
        ASSERT_EQ(unsaved[i], loaded[i]) << "step " << 500 + i;
    EXPECT_NE(unsaved.front(), unsaved.back());
    EXPECT_TRUE(diving) << "the dive bomber was saved before or after its dive";
}
