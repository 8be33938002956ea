// The shipped fighter's cockpits: their meshes are loaded when the fighter
// is made, so that entering a cockpit later loads nothing.

#include "ConfigValues.h"
#include "SampleAircraftTestSupport.h"
#include "TLCockpitRenderPass.h"
#include "TLUnitAmmo.h"
#include "TLUnitCockpit.h"
#include "TLUnitCockpitManager.h"
#include "TLUnitComponent.h"
#include "UnitTestScene.h"

#include <OgreMeshManager.h>
#include <OgreResourceGroupManager.h>
#include <OgreSceneManager.h>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
// Meshes made by the mesh manager while it listens: a mesh is made once,
// when it is first loaded.
class MeshCreations : public Ogre::ResourceGroupListener
{
public:
    MeshCreations() { Ogre::ResourceGroupManager::getSingleton().addResourceGroupListener(this); }
    ~MeshCreations() override { Ogre::ResourceGroupManager::getSingleton().removeResourceGroupListener(this); }
    MeshCreations(const MeshCreations&) = delete;
    MeshCreations& operator=(const MeshCreations&) = delete;

    void resourceCreated(const Ogre::ResourcePtr& resource) override
    {
        if (resource && resource->getCreator() == Ogre::MeshManager::getSingletonPtr())
            ++made[resource->getName()];
    }

    std::map<std::string, int> made;
};

class SampleFighterCockpits : public SampleAircraftFixture
{
protected:
    // The meshes the fighter's cockpit models name, empty markers left out.
    std::set<std::string> cockpitMeshes() const
    {
        std::set<std::string> meshes;
        for (const char* model : {"sample_fighter_cockpit", "sample_gun_cockpit", "sample_bay_cockpit"})
        {
            const ObjectAttributeRef tree(QMCC::restoreObject(QM_DATA_DIR "/arch0000/units/" + std::string(model) + ".qmu"));
            EXPECT_TRUE(tree) << model;
            if (!tree)
                continue;
            for (auto part = tree->childrenBegin(); part != tree->childrenEnd(); ++part)
            {
                const std::string mesh = getStringValue(ObjectAttributeRef(part->second)->getChild("Mesh"), "");
                if (!mesh.empty() && mesh.find("Dummy") == std::string::npos)
                    meshes.insert(mesh);
            }
        }
        return meshes;
    }
};

TEST_F(SampleFighterCockpits, makingTheFighterLoadsItsCockpitMeshesOnceAndEnteringLoadsNone)
{
    const std::set<std::string> meshes = cockpitMeshes();
    ASSERT_GE(meshes.size(), 20u);
    // Loaded afresh here, whatever an earlier test left.
    for (const std::string& mesh : meshes)
        if (const Ogre::MeshPtr known = Ogre::MeshManager::getSingleton().getByName(mesh, Ogre::RGN_AUTODETECT))
            Ogre::MeshManager::getSingleton().remove(known);
    const std::size_t entitiesBefore = world.scene->getMovableObjects("Entity").size();
    MeshCreations creations;
    RecordingLogSink log;
    TLAirUnit* plane = shippedUnit<TLAirUnit>("pilot", "SampleFighter", 0, Ogre::Vector3(0, 500, 0),
                                              Ogre::Quaternion::IDENTITY);
    ASSERT_NE(nullptr, plane);
    for (const std::string& mesh : meshes)
    {
        EXPECT_EQ(1, creations.made[mesh]) << mesh;
        const Ogre::MeshPtr loaded = Ogre::MeshManager::getSingleton().getByName(mesh, Ogre::RGN_AUTODETECT);
        EXPECT_TRUE(loaded && loaded->isLoaded()) << mesh;
    }
    // The gunner's sight is a marker without a mesh: skipped without a word.
    EXPECT_EQ(0, log.countContaining("sight_Dummy"));
    EXPECT_FALSE(world.scene->hasSceneNode("tmp_for_cache"));
    for (const auto& [name, object] : world.scene->getMovableObjects("Entity"))
        EXPECT_EQ(std::string::npos, name.find("tmp_entity")) << name;

    creations.made.clear();
    TLUnitCockpitManager& cockpits = *plane->getCockpitManager(true);
    ASSERT_TRUE(cockpits.createCockpits(getChildObject(plane->TemplateNode, "Cockpits", false)));
    EXPECT_NE(TLUnitCockpitManager::NO_COCKPIT, cockpits.findCockpit(9)) << "the bay";
    for (const std::string& mesh : meshes)
        EXPECT_EQ(0, creations.made[mesh]) << mesh;
    EXPECT_GT(world.scene->getMovableObjects("Entity").size(), entitiesBefore + meshes.size());
    EXPECT_EQ(0, log.countContaining("not found"));
    EXPECT_EQ(0, log.countContaining("Can't find cockpit"));
    // The pilot's dials are all made.
    const TLUnitCockpit* seat = cockpits.getCockpitAt(cockpits.findCockpit(8));
    ASSERT_NE(nullptr, seat);
    EXPECT_EQ(16u, seat->instruments.size());
}
}

namespace
{
// The render queues of the entities on the node and below it.
std::vector<int> entityQueues(const Ogre::SceneNode* node)
{
    std::vector<int> queues;
    if (node == nullptr)
        return queues;
    for (const Ogre::MovableObject* object : node->getAttachedObjects())
        if (object->getMovableType() == "Entity")
            queues.push_back(object->getRenderQueueGroup());
    for (const Ogre::Node* child : node->getChildren())
    {
        const std::vector<int> below = entityQueues(static_cast<const Ogre::SceneNode*>(child));
        queues.insert(queues.end(), below.begin(), below.end());
    }
    return queues;
}
}

// The player sits in the fighter's pilot cockpit: a rack built meanwhile
// (its two rockets) hangs pieces drawn with the cockpit's view, the seat
// stays his, and a rocket that leaves the rack is drawn with that view as
// well.
TEST_F(SampleFighterCockpits, piecesHungOrDroppedWhileThePlayerSitsInTheCockpitAreDrawnWithIt)
{
    TLAirUnit* plane = shippedUnit<TLAirUnit>("pilot", "SampleFighter", 0, Ogre::Vector3(0, 500, 0),
                                              Ogre::Quaternion::IDENTITY);
    ASSERT_NE(nullptr, plane);
    TLUnitCockpitManager& cockpits = *plane->getCockpitManager(true);
    ASSERT_TRUE(cockpits.createCockpits(getChildObject(plane->TemplateNode, "Cockpits", false)));
    const std::int32_t seat = cockpits.findCockpit(8);
    ASSERT_NE(TLUnitCockpitManager::NO_COCKPIT, seat);
    ASSERT_TRUE(cockpits.setCurrentCockpit(seat));
    TLPlaneUnitData& data = *plane->getPlaneData();
    ASSERT_TRUE(data.createWeaponRack(4, ObjectAttributeRef()));
    EXPECT_EQ(seat, cockpits.getCurrentIndex());
    ASSERT_FALSE(data.pieces.empty());
    for (const auto& entry : data.pieces)
    {
        const TLUnitComponent* part = plane->getComponent(entry.first);
        ASSERT_NE(nullptr, part) << entry.first;
        const std::vector<int> queues = entityQueues(part->getSceneNode());
        ASSERT_FALSE(queues.empty()) << entry.first;
        for (const int queue : queues)
            EXPECT_EQ(TLCockpitRenderPass::COCKPIT_QUEUE, queue) << entry.first;
    }

    TLUnit* rocket = plane->getAmmo()->dropUnit("sample_rocket_R");
    ASSERT_NE(nullptr, rocket);
    const std::vector<int> queues = entityQueues(rocket->getSceneNode());
    ASSERT_FALSE(queues.empty());
    for (const int queue : queues)
        EXPECT_EQ(TLCockpitRenderPass::COCKPIT_QUEUE, queue);
}
