/*
 * Checks the sample buildings' data from the library through to placed objects. The fixture first
 * builds its managers without the samples, so the constructor here installs them and builds both
 * managers anew. One test then compares the library's names, the other places each building and
 * compares its materials per list, distances, health and height with a table.
 */
#include "SampleStaticsTestSupport.h"
#include "StaticObjectTestSupport.h"
#include "TLUnitTemplateInfo.h"

namespace
{
// The shipped sample buildings with the generated meshes and their
// materials, read as the game reads them.
class SampleStaticObjectsTest : public StaticObjectFixture
{
protected:
    SampleStaticObjectsTest()
    {
        // The samples have to be in place before make and makeStatics, since the new managers are
        // to find them. The old static-object manager goes before the unit manager.
        useSampleStatics(archives, params);
        statics.reset();
        manager.reset();
        make();
        makeStatics();
        // Only what the samples make counts: the fixture's first manager
        // had no library to read.
        world.log.lines.clear();
    }

    static std::vector<std::string> materials(const TLStaticObject& object, int list)
    {
        std::vector<std::string> names;
        for (const SharedRef<TLSOIndexInfo>& info : object.getList(list))
            names.push_back(info->getMaterial()->getName());
        return names;
    }

    OgreResourceProvider archives;
};
}

TEST_F(SampleStaticObjectsTest, theLibraryNamesTheThreeSampleBuildings)
{
    std::vector<std::string> names;
    for (auto it = statics->getPrototypes()->childrenBegin(); it != statics->getPrototypes()->childrenEnd(); ++it)
        names.push_back(it->first);
    // The whole list is compared, so an added building fails here until it is named.
    EXPECT_EQ((std::vector<std::string>{"sample_hangar", "sample_house", "sample_tank"}), names);
}

TEST_F(SampleStaticObjectsTest, theSampleBuildingsCarryTheirMeshesLevelsAndHouseTemplates)
{
    using Names = std::vector<std::string>;
    struct Case
    {
        const char* prototype;
        const char* house;
        Names live;
        Names lod3;
        Names dead;
        float lod3DistanceSq;
        float range;
        float weightedHealth;
        float lift;
    };
    // Only the house has a far level, from 1500 on, kept squared as 2,250,000. The others have an
    // empty far list and 9e19 as their distance.
    const Case cases[] = {
        {"sample_house", "House", {"Statics/HouseWall", "Statics/HouseRoof"}, {"Statics/HouseFar"},
         {"Statics/HouseRuin"}, 1500.0f * 1500.0f, 3000, 100, 0},
        {"sample_hangar", "Hangar", {"Statics/Hangar"}, {}, {}, 9e19f, 4000, 600, 0},
        {"sample_tank", "Tank", {"Statics/Tank"}, {}, {"Statics/TankRuin"}, 9e19f, 3000, 225, 0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.prototype);
        const TLStaticObject& object = place(c.prototype, Ogre::Vector3(100, 50, 100));
        EXPECT_EQ(c.house, object.getHouseTemplate());
        EXPECT_EQ(c.live, materials(object, 0));
        EXPECT_EQ(c.lod3, materials(object, 1));
        EXPECT_EQ(c.dead, materials(object, TLStaticObject::DEAD_LIST));
        EXPECT_EQ(c.lod3DistanceSq, object.getLod3DistanceSq());
        EXPECT_EQ(c.range, object.getVisibilityRange());
        EXPECT_FLOAT_EQ(c.weightedHealth, object.getWeightedHealth());
        // Placed at height 50, the tank with its lift of 0.5 ends at 50.5.
        EXPECT_FLOAT_EQ(50.0f + c.lift, object.getPosition().y);
        // The buildings stand on their position: nothing of them below it.
        EXPECT_FLOAT_EQ(object.getPosition().y, object.getBoundingBox().getMinimum().y);
    }
    EXPECT_EQ(std::vector<std::string>{}, world.log.lines);
}
