// The mission editor's copy of a shipped sample unit.

#include "AINode.h"
#include "OgreResourceProvider.h"
#include "QMCC.h"
#include "TLAISupervisor.h"
#include "TLPlayerAIData.h"
#include "TLUnitSelection.h"
#include "UnitManagerTestSupport.h"

#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// The level as a copy sees it: the players' AI records and a flat ground at
// `groundHeight` when `hasGround`.
class CloneHost : public ManagerTestHost
{
public:
    // Players 0 and 1 have a record; other numbers, negative ones included, get null, which the
    // last test relies on.
    TLPlayerAIData* getPlayerAIData(int player) override { return player >= 0 && player < 2 ? &records[player] : nullptr; }
    std::pair<bool, Ogre::Real> intersectGround(const Ogre::Ray& ray) const override
    {
        if (!hasGround || ray.getDirection().y >= 0)
            return {false, 0.0f};
        // The distance along the ray to the flat ground: from a height of 107 straight down to
        // ground at 7 it is 100 / 1 = 100. Level and rising rays were turned away above, which
        // also keeps the divisor from being 0.
        return {true, (ray.getOrigin().y - groundHeight) / -ray.getDirection().y};
    }

    TLPlayerAIData records[2];
    bool hasGround = false;
    float groundHeight = 0;
};

class SampleUnitCloneTest : public UnitManagerFixture
{
protected:
    SampleUnitCloneTest()
    {
        // The copy's host has to be in place before make builds the manager. The base fixture's
        // host gets the same game parameters, so both answer alike.
        TLUnitHost::install(&cloneHost);
        cloneHost.unitParent = world.root();
        setResourceProvider(&archives);
        OgreExt::addCommonArchiveEx(QM_DATA_DIR "/arch0000/units", "FileSystem");
        OgreExt::addCommonArchiveEx(QM_UNIT_SAMPLES, "FileSystem");
        cloneHost.gameParams = ObjectAttributeRef(QMCC::restoreObject(QM_DATA_DIR "/arch0000/params/GameParams.xml"));
        host.gameParams = cloneHost.gameParams;
        TLAISupervisor::setCurrentMission("");
        make();
    }
    ~SampleUnitCloneTest() override
    {
        // The units go first, then the AI trees that were built for them. The base fixture's host
        // is put back at the end because cloneHost dies with this class, before the base
        // destructor runs.
        manager.reset();
        for (TLPlayerAIData& record : cloneHost.records)
            record.aiRoots.clear();
        TLAISupervisor::resetDefaultModifications();
        TLUnitHost::install(&host);
    }
    TLUnit& ship(const std::string& name, int player, const Ogre::Vector3& position)
    {
        // The player must be 0 or 1, since it indexes the records directly. The ship hangs under a
        // new root in that player's AI tree.
        TLUnit* made = TLAISupervisor::createDefaultUnitModification(
            name, "SampleDestroyer", player, appendNewAINode(cloneHost.records[player].aiRoots), position, false, "",
            "");
        EXPECT_NE(nullptr, made);
        return *made;
    }
    // The units other than those named, by name.
    std::vector<TLUnit*> othersThan(std::initializer_list<const TLUnit*> known) const
    {
        std::vector<TLUnit*> found;
        // Units with a parent, such as a ship's guns, are left out, so one copied ship counts as
        // one. An empty list of known units returns every top-level unit.
        for (const auto& [name, unit] : manager->getUnits())
            if (std::find(known.begin(), known.end(), unit.get()) == known.end() && unit->getTopParent() == nullptr)
                found.push_back(unit.get());
        return found;
    }

    CloneHost cloneHost;
    OgreResourceProvider archives;
};
}

TEST_F(SampleUnitCloneTest, theCopyStandsTwentyAheadOnTheGroundAndTakesTheSelection)
{
    struct Case
    {
        const char* label;
        Ogre::Degree heading;
        bool ground;
        Ogre::Vector3 expected;
    };
    // The copy goes 20 along the source's heading. From (100, 0, 200) a heading of 0 adds 20 to z
    // and gives 220; a quarter turn about y swings that onto x and gives 120. Over water the
    // height stays 0, over the hill it is the ground's 7.
    const Case cases[] = {
        {"straight, over water", Ogre::Degree(0), false, Ogre::Vector3(100, 0, 220)},
        {"turned a quarter, over a hill", Ogre::Degree(90), true, Ogre::Vector3(120, 7, 200)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        cloneHost.hasGround = c.ground;
        cloneHost.groundHeight = 7;
        // The first case's source and copy are still in the manager during the second, so the
        // names must differ.
        TLUnit& source = ship(std::string("Source_") + (c.ground ? "g" : "w"), 1, Ogre::Vector3(100, 0, 200));
        source.getSceneNode()->setOrientation(Ogre::Quaternion(c.heading, Ogre::Vector3::UNIT_Y));
        source.setStatusString("JustStay");
        // Selection 0 is used although the ship belongs to player 1; the same selection is read
        // back at the end.
        manager->selectUnitByName(0, source.getName());
        const std::vector<TLUnit*> before = othersThan({});

        // The offset handed in is the interface's; the copy keeps its own.
        source.clone(Ogre::Vector3(500, 500, 500));

        std::vector<TLUnit*> made;
        // The copy's name isn't known beforehand, so it is found as the top-level unit that wasn't
        // there before the call.
        for (TLUnit* unit : othersThan({}))
            if (std::find(before.begin(), before.end(), unit) == before.end())
                made.push_back(unit);
        ASSERT_EQ(1u, made.size());
        TLUnit& copy = *made.front();
        EXPECT_NE(source.getName(), copy.getName());
        EXPECT_EQ(1, copy.PlayerID);
        EXPECT_EQ(source.getPrototypeName(), copy.getPrototypeName());
        EXPECT_EQ("JustStay", copy.UntiStatusString);
        EXPECT_TRUE(copy.getPosition().positionEquals(c.expected, 0.01f)) << copy.getPosition();
        const auto& selected = manager->getSelection(0).getMembers();
        EXPECT_EQ(0u, selected.count(source.getName()));
        EXPECT_EQ(1u, selected.count(copy.getName()));
    }
}

TEST_F(SampleUnitCloneTest, aPlayerWithoutAnAIRecordGetsNoCopy)
{
    TLUnit& source = ship("Lonely", 1, Ogre::Vector3::ZERO);
    // Changed after the ship is made, because making it needs a valid record. For player 5 the
    // host returns null.
    source.PlayerID = 5;
    const std::size_t before = manager->getUnits().size();
    source.clone(Ogre::Vector3::ZERO);
    // This counts mounted parts too, so a half-made copy would also show.
    EXPECT_EQ(before, manager->getUnits().size());
}
