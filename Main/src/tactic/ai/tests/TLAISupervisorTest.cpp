/*
 * Checks how the supervisor finds, caches and forgets the modification trees, and how aircraft
 * values are read from them. The supervisor's state is static and outlives a test, so the fixture
 * resets the mission and the side trees both before and after each one. The tests put a tree into
 * a side slot or write one to the fallback file, then ask through the supervisor or the aircraft
 * getters. Removing that file again is how a test tells a cached tree from one freshly loaded, and
 * the log counts show how often the mission's own file was looked for.
 */
#include "AINode.h"
#include "ObjectAttribute.h"
#include "QMCC.h"
#include "TLAISupervisor.h"
#include "TLPlayerAIData.h"
#include "TLUnit.h"
#include "UnitTestScene.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace
{
// Creates the missing levels of the dotted path and asks for a float leaf, which is what the
// unchecked cast relies on. Use it only for paths that hold no other type.
void setNumber(const ObjectAttributeRef& root, const std::string& path, double value)
{
    static_cast<FloatAttribute*>(root->getOrCreateByPath(AttributePath(path), ATTR_FLOAT).get())->setValue(value);
}

// Runs a test in an empty folder of its own, as the fallback file is read
// relative to the working folder; the supervisor's trees start empty.
class TLAISupervisorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        previous = fs::current_path();
        // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to
        // a literal.
        char pattern[] = "/tmp/qm_modsXXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        folder = pattern;
        // The fallback file lies beside the folder the game runs from.
        fs::create_directories(folder / "bin");
        fs::current_path(folder / "bin");
        TLAISupervisor::setCurrentMission("");
        TLAISupervisor::clearSideModifications();
    }
    void TearDown() override
    {
        TLAISupervisor::setCurrentMission("");
        TLAISupervisor::clearSideModifications();
        // Leaves the folder before it is deleted, so that the process never stands in a removed
        // working folder.
        fs::current_path(previous);
        fs::remove_all(folder);
    }

    static void writeFallback(const ObjectAttributeRef& tree)
    {
        // Relative to "bin", so it lands beside it in the test's own folder. A failed ASSERT here
        // ends only this helper; the calling test goes on.
        fs::create_directories("../data/units");
        ASSERT_TRUE(QMCC::saveTree(TLAISupervisor::FALLBACK_FILE, tree));
    }

    // The template and modification names select the "Airplanes.Fighter.Late" branch that the
    // tests fill. The plane flag is set or cleared explicitly, so a case does not depend on how
    // the unit was constructed.
    std::unique_ptr<TLUnit> plane(int player, bool isPlane)
    {
        auto unit = std::make_unique<TLUnit>("Wing", makeObjectAttribute("sample_fighter_mods"), world.root());
        unit->TemplateName = "Fighter";
        unit->ModifyName = "Late";
        unit->PlayerID = player;
        unit->Flags = isPlane ? (unit->Flags | TLUnit::UF_IS_PLANE) : (unit->Flags & ~TLUnit::UF_IS_PLANE);
        return unit;
    }

    UnitTestScene world;
    fs::path previous;
    fs::path folder;
};
} // namespace

TEST_F(TLAISupervisorTest, defaultTreeFallsBackToThePlainFileAndStaysCachedUntilReset)
{
    TLAISupervisor::setCurrentMission("Harbour");
    EXPECT_FALSE(TLAISupervisor::getDefaultModifications());
    EXPECT_EQ(1, world.log.countContaining("can not find modification for mission res://OEModifications_Harbour.xml"));

    const ObjectAttributeRef written = makeObjectAttribute("Modifications");
    setNumber(written, "Airplanes.Fighter.Late.Armour", 7.0);
    writeFallback(written);
    // A failed load is not cached: the next call tries again.
    const ObjectAttributeRef loaded = TLAISupervisor::getDefaultModifications();
    ASSERT_TRUE(loaded);
    // The count rises although the load succeeded: the warning is about the mission's own file and
    // comes before the fallback is used.
    EXPECT_EQ(2, world.log.countContaining("can not find modification for mission"));

    fs::remove(TLAISupervisor::FALLBACK_FILE);
    // The same pointer with the file gone, and no further warning, shows that the tree came from
    // the cache.
    EXPECT_EQ(loaded.get(), TLAISupervisor::getDefaultModifications().get());
    EXPECT_EQ(2, world.log.countContaining("can not find modification for mission"));

    TLAISupervisor::resetDefaultModifications();
    EXPECT_FALSE(TLAISupervisor::getDefaultModifications());
    EXPECT_EQ(3, world.log.countContaining("can not find modification for mission"));

    TLAISupervisor::setCurrentMission("");
    TLAISupervisor::getDefaultModifications();
    // An empty mission name gives the resource name without the underscore suffix. The three
    // "Harbour" warnings do not contain this text, so only the last call is counted.
    EXPECT_EQ(1, world.log.countContaining("mission res://OEModifications.xml"));
}

TEST_F(TLAISupervisorTest, aircraftValuesComeFromTheSideTreeOrTheDefaultTree)
{
    const ObjectAttributeRef side0 = makeObjectAttribute("Player_0");
    setNumber(side0, "Airplanes.Fighter.Late.Armour", 12.0);
    setNumber(side0, "Airplanes.Fighter.Late.FuelProtect", 0.5);
    setNumber(side0, "Airplanes.Fighter.Late.Climb", 40.0);
    TLAISupervisor::setSideModifications(0, side0);
    TLAISupervisor::setSideModifications(2, side0);   // no such side: ignored
    const ObjectAttributeRef defaults = makeObjectAttribute("Modifications");
    setNumber(defaults, "Airplanes.Fighter.Late.Armour", 3.0);
    writeFallback(defaults);

    struct Case
    {
        const char* what;
        int player;
        bool isPlane;
        float armour, fuelProtect, climb;
    };
    // The second row shows that the plane flag guards only armour and fuel protection: "Climb" is
    // still 40. The default tree holds nothing but an armour of 3, so the last two rows get 0 for
    // fuel protection and the caller's own fallback of -1 for "Climb".
    const Case cases[] = {
        {"side 0 plane", 0, true, 12.0f, 0.5f, 40.0f},
        {"side 0, not a plane", 0, false, 0.0f, 0.0f, 40.0f},
        {"side 1 unset: default tree", 1, true, 3.0f, 0.0f, -1.0f},
        {"other player: default tree", 2, true, 3.0f, 0.0f, -1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto unit = plane(c.player, c.isPlane);
        // Exact comparison works because 12, 0.5, 40 and 3 have exact float values.
        EXPECT_EQ(c.armour, getAircraftArmour(*unit));
        EXPECT_EQ(c.fuelProtect, getAircraftFuelProtect(*unit));
        EXPECT_EQ(c.climb, getAircraftModificationValue(*unit, "Climb", -1.0f));
    }
    EXPECT_FALSE(TLAISupervisor::getSideModifications(2));
}

TEST_F(TLAISupervisorTest, releasingARecordEmptiesItsTreesAndForgetsAllThreeModificationTrees)
{
    writeFallback(makeObjectAttribute("Modifications"));
    // Fills the cache first; otherwise the last check would pass without the release having done
    // anything.
    ASSERT_TRUE(TLAISupervisor::getDefaultModifications());
    TLAISupervisor::setSideModifications(0, makeObjectAttribute("Player_0"));
    TLAISupervisor::setSideModifications(1, makeObjectAttribute("Player_1"));
    TLPlayerAIData data;
    // Two descendants under the first root and a second root without children make the four nodes
    // whose destruction is counted below.
    appendNewAINode(data.aiRoots)->addChild(nullptr)->addChild(nullptr);
    appendNewAINode(data.aiRoots);
    // The counters are static and run on across tests, so only their change from here is
    // meaningful.
    const std::uint32_t made = AINode::mConstructorCalled;
    const std::uint32_t destroyed = AINode::mDestructorCalled;

    releasePlayerAIData(data);

    EXPECT_TRUE(data.aiRoots.empty());
    EXPECT_EQ(made, AINode::mConstructorCalled);
    EXPECT_EQ(destroyed + 4, AINode::mDestructorCalled);
    EXPECT_FALSE(TLAISupervisor::getSideModifications(0));
    EXPECT_FALSE(TLAISupervisor::getSideModifications(1));
    // The cached default tree is gone: without its file nothing is found.
    fs::remove(TLAISupervisor::FALLBACK_FILE);
    EXPECT_FALSE(TLAISupervisor::getDefaultModifications());
}
