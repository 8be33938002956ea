// The cockpit pass's lists as the units and the cockpits fill them.

#include "CockpitTestSupport.h"
#include "UnitTestScene.h"

#include <OgreEntity.h>
#include <OgreMeshManager.h>
#include <OgreSceneManager.h>

#include <algorithm>

#include <gtest/gtest.h>

namespace
{
// Elements are compared by address, and the item is taken as a const pointer so that either kind
// can be passed in.
template <class T>
bool contains(const std::vector<T*>& list, const T* item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Members initialise in the order they stand: `body` hangs on the node of `plane`, so it must come
// after it. The base fixture has already installed the host that owns `pass`.
class CockpitPassLists : public CockpitFixture
{
protected:
    Ogre::Entity* addEntity(TLUnit& unit)
    {
        // A test may call this for several units, as with the plane and its gun; only the first
        // call makes the mesh.
        if (!Ogre::MeshManager::getSingleton().resourceExists("cockpit_box.mesh"))
            UnitTestScene::makeMesh("cockpit_box.mesh");
        Ogre::Entity* entity = world.scene->createEntity("cockpit_box.mesh");
        unit.getSceneNode()->attachObject(entity);
        return entity;
    }

    TLCockpitRenderPass& pass = *cockpitHost.pass;
    TLUnit& plane = registered(makeOwner("plane", "cockpit_plane", TLUnit::UF_IS_PLANE));
    Ogre::Entity* body = addEntity(plane);
};

// Each step starts from the state the one before it left, so the order of the table matters.
// Moving marked units to 96 keeps their mark; reset(true) empties the unit list but keeps the
// marks; neither reset touches the entity list or the queue.
TEST_F(CockpitPassLists, QueuesMoveUnitsBetweenTheLists)
{
    struct Step
    {
        const char* what;
        std::function<void()> act;
        bool inUnits, marked, entityListed;
        int queue;
    };
    const Step steps[] = {
        {"queue 96", [&] { plane.setRenderQueue(96, false); }, true, false, true, 96},
        {"queue 50 marked", [&] { plane.setRenderQueue(50, true); }, false, true, false, 50},
        {"back to 96", [&] { pass.moveMarkedUnitsToCockpitQueue(); }, true, true, true, 96},
        {"reset marks", [&] { pass.reset(true); }, false, true, true, 96},
        {"queue 50 unmarked", [&] { plane.setRenderQueue(50, false); }, false, false, false, 50},
        {"96 again, then reset", [&] { plane.setRenderQueue(96, false); pass.reset(false); }, false, false, true, 96},
    };
    for (const Step& s : steps)
    {
        s.act();
        EXPECT_EQ(s.inUnits, contains(pass.mUnits, &plane)) << s.what;
        EXPECT_EQ(s.marked, contains(pass.mMarkedUnits, &plane)) << s.what;
        EXPECT_EQ(s.entityListed, contains(pass.mEntities, body)) << s.what;
        EXPECT_EQ(s.queue, body->getRenderQueueGroup()) << s.what;
    }
}

TEST_F(CockpitPassLists, AUnitThatGoesLeavesThePass)
{
    TLUnit& other = makeOwner("other", "cockpit_plane", 0);
    other.setRenderQueue(96, false);
    pass.reset(true);
    // The unit is already at 96 here, yet after the reset it must be listed again, or the test
    // would have nothing to remove.
    other.setRenderQueue(96, false);
    ASSERT_TRUE(contains(pass.mUnits, &other));
    // The erase ends the loop because it invalidates the iterator. `other` dangles from then on,
    // so the checks ask only whether the lists are empty.
    for (auto it = owners.begin(); it != owners.end(); ++it)
        if (it->get() == &other)
        {
            owners.erase(it);
            break;
        }
    EXPECT_TRUE(pass.mUnits.empty());
    EXPECT_TRUE(pass.mMarkedUnits.empty());
}

TEST_F(CockpitPassLists, ShowingACockpitDrawsTheUnitButNotItsGunInThePass)
{
    // The gun is mounted before the cockpits are created, because the entry finds it by its slot
    // name.
    TLCannonUnit& gun = mountGun(plane, "Gun_Rear");
    Ogre::Entity* gunBody = addEntity(gun);
    TLUnitCockpitManager& manager = *plane.getCockpitManager(true);
    const ObjectAttributeRef cockpits = makeObjectAttribute("Cockpits");
    addEntry(cockpits, "GunTopRear", {{"ExactType", "TopRear"}, {"SubstitutedPort", "Gun_Rear"}});
    ASSERT_TRUE(manager.createCockpits(cockpits));
    ASSERT_TRUE(manager.setCurrentCockpit(0));
    EXPECT_EQ(96, body->getRenderQueueGroup());
    EXPECT_TRUE(contains(pass.mEntities, body));
    EXPECT_FALSE(contains(pass.mEntities, gunBody));
    // Index -1 leaves the cockpit, which puts the body back in queue 50 and takes it off the
    // entity list.
    ASSERT_TRUE(manager.setCurrentCockpit(-1));
    EXPECT_EQ(50, body->getRenderQueueGroup());
    EXPECT_TRUE(pass.mEntities.empty());
}

// As a net client with no local unit set, the host does not count the plane as the local player's.
// Switching still succeeds; only the drawing in the pass is withheld.
TEST_F(CockpitPassLists, AnotherPlayersUnitIsNotDrawnHere)
{
    cockpitHost.netClient = true;
    TLUnitCockpitManager& manager = *plane.getCockpitManager(true);
    const ObjectAttributeRef cockpits = makeObjectAttribute("Cockpits");
    addEntry(cockpits, "MainSeat");
    ASSERT_TRUE(manager.createCockpits(cockpits));
    ASSERT_TRUE(manager.setCurrentCockpit(0));
    EXPECT_NE(96, body->getRenderQueueGroup());
    EXPECT_TRUE(pass.mEntities.empty());
}
}
