/*
 * Exercises selection marks and the manager that makes, finds and destroys them, together with the
 * manager's second role as a registry of tactical objects. The tests reach both through a scene
 * fixture, and most of the mark tests use select(), which adds a mark and then links it to its
 * object. Scene node and drawable counts taken before and after a step show whether something was
 * leaked or made needlessly. The last tests leave marks aside and follow objects through filing,
 * renaming, replacement and removal.
 */
#include "TLSelectionMark.h"
#include "TLSelectionMarkManager.h"
#include "TestObject.h"
#include "UnitTestScene.h"

#include <OgreBillboardSet.h>
#include <OgreEntity.h>
#include <OgreMaterialManager.h>

#include <gtest/gtest.h>

namespace
{
class TLSelectionMarkManagerTest : public ::testing::Test
{
protected:
    TLSelectionMarkManagerTest()
    {
        // Both materials have to exist before a mark names them, because a mark with an unknown
        // material writes to the log.
        for (const char* name : {"TL/UnitSelection/Green", "TL/UnitSelection/White"})
            Ogre::MaterialManager::getSingleton().create(name, Ogre::RGN_DEFAULT);
    }

    // A mark linked to its object, as the selection code links them.
    TLSelectionMark* select(TestObject& object, float size = 50.0f)
    {
        TLSelectionMark* mark =
            world.marks->addMark(&object, world.root(), "TL/UnitSelection/Green", Ogre::Vector3(1, 2, 3), size);
        // addMark() gives null when it refuses, for example for an object that already has a mark;
        // there is then nothing to link and the caller gets the null.
        if (mark != nullptr)
            mark->setOwner(&object);
        return mark;
    }

    // Declared before ship, so ship is destroyed first, while the scene still stands.
    UnitTestScene world;
    TestObject ship{"Ship"};
};
}

TEST_F(TLSelectionMarkManagerTest, markIsABillboardOfTheGivenMaterialAndSize)
{
    TLSelectionMark* mark = select(ship, 50.0f);
    ASSERT_NE(nullptr, mark);
    EXPECT_EQ(mark, ship.getSelectionMark());
    // rfind with position 0 can match only at the start, which makes this a prefix test; the rest
    // of the node name is left open.
    EXPECT_EQ(0u, mark->getNode()->getName().rfind("SelMark_", 0));
    EXPECT_EQ(Ogre::Vector3(1, 2, 3), mark->getNode()->getPosition());
    auto* set = dynamic_cast<Ogre::BillboardSet*>(mark->getDrawable());
    ASSERT_NE(nullptr, set);
    EXPECT_EQ(1, set->getNumBillboards());
    EXPECT_EQ("TL/UnitSelection/Green", set->getMaterialName());
    // One size serves both sides: it is read back as the width here and as the height after
    // setSize().
    EXPECT_EQ(50.0f, set->getDefaultWidth());
    mark->setMaterial("TL/UnitSelection/White");
    mark->setSize(25.0f);
    EXPECT_EQ("TL/UnitSelection/White", set->getMaterialName());
    EXPECT_EQ(25.0f, set->getDefaultHeight());
}

TEST_F(TLSelectionMarkManagerTest, secondMarkForAnObjectIsRefusedAndTheFirstStays)
{
    TLSelectionMark* first = select(ship);
    // Counted with the first mark in place, so a refused call that still made a node would show at
    // the end.
    const std::size_t nodes = world.scene->nodeCount();
    EXPECT_EQ(nullptr, world.marks->addMark(&ship, world.root(), "TL/UnitSelection/White", Ogre::Vector3::ZERO, 5));
    EXPECT_EQ(nullptr, world.marks->addMark(nullptr, world.root(), "TL/UnitSelection/White", Ogre::Vector3::ZERO, 5));
    EXPECT_EQ(first, world.marks->getMark("Ship"));
    EXPECT_EQ(first, ship.getSelectionMark());
    EXPECT_EQ(nodes, world.scene->nodeCount());
}

TEST_F(TLSelectionMarkManagerTest, removingAMarkTwiceOrForAnObjectWithoutOneChangesNothing)
{
    TestObject other("Other");
    select(other);
    select(ship);
    // Counted after both marks are made, so exactly one removal leaves nodes - 1 and the further
    // calls must not lower it again.
    const std::size_t nodes = world.scene->nodeCount();
    world.marks->removeMark(&ship);
    EXPECT_EQ(nodes - 1, world.scene->nodeCount());
    world.marks->removeMark(&ship);
    world.marks->removeMark(nullptr);
    TestObject never("Never");
    // This object never had a mark; asking to remove one must leave the mark of Other alone.
    world.marks->removeMark(&never);
    EXPECT_EQ(nodes - 1, world.scene->nodeCount());
    EXPECT_NE(nullptr, world.marks->getMark("Other"));
    EXPECT_EQ(nullptr, world.marks->getMark("Ship"));
}

TEST_F(TLSelectionMarkManagerTest, destroyingAMarkClearsItsOwnersLinkAndTakesItsNodeAndDrawable)
{
    // Taken before the mark exists, unlike in the test above, so coming back to this number means
    // the mark's own node is gone.
    const std::size_t nodes = world.scene->nodeCount();
    select(ship);
    world.marks->removeMark(&ship);
    EXPECT_EQ(nullptr, ship.getSelectionMark());
    EXPECT_EQ(nodes, world.scene->nodeCount());
    EXPECT_EQ(0u, world.scene->objectCount("BillboardSet"));
    // A second mark for an object is refused, so success here shows that the manager has let go of
    // the first one.
    EXPECT_NE(nullptr, select(ship));
}

TEST_F(TLSelectionMarkManagerTest, linkingAMarkToAnotherObjectUnlinksTheFirst)
{
    TLSelectionMark* mark = select(ship);
    TestObject other("Other");
    // The link runs both ways: giving the mark a new owner must also clear the pointer held by the
    // old one, or ship would point to a mark that is no longer its own.
    mark->setOwner(&other);
    EXPECT_EQ(nullptr, ship.getSelectionMark());
    EXPECT_EQ(mark, other.getSelectionMark());
}

TEST_F(TLSelectionMarkManagerTest, markOutlivingItsObjectForgetsIt)
{
    TLSelectionMark* mark = nullptr;
    {
        // Lives only in this block, so its destructor runs while the mark still exists and has to
        // clear the mark's owner.
        TestObject passing("Passing");
        mark = select(passing);
    }
    EXPECT_EQ(nullptr, mark->getOwner());
    const std::size_t nodes = world.scene->nodeCount();
    // A different object with the same name can remove the left-over mark, so the manager finds
    // marks by name and not by address.
    TestObject sameName("Passing");
    world.marks->removeMark(&sameName);
    EXPECT_EQ(nodes - 1, world.scene->nodeCount());
}

TEST_F(TLSelectionMarkManagerTest, managerDestroysTheMarksItStillHolds)
{
    const std::size_t nodes = world.scene->nodeCount();
    select(ship);
    delete world.marks;
    // Cleared at once, so that no later code, teardown included, meets the pointer to the deleted
    // manager.
    world.marks = nullptr;
    EXPECT_EQ(nullptr, theTLSelectionMarkManager);
    EXPECT_EQ(nullptr, ship.getSelectionMark());
    EXPECT_EQ(nodes, world.scene->nodeCount());
}

TEST_F(TLSelectionMarkManagerTest, editorMarkShowsTheAxesAndIgnoresMaterialAndSize)
{
    // The mesh and the editor switch are both set up before select(), because the kind of drawable
    // is settled when the mark is made.
    UnitTestScene::makeMesh("axes.mesh");
    world.host.editor = true;
    TLSelectionMark* mark = select(ship, 50.0f);
    ASSERT_NE(nullptr, mark);
    auto* axes = dynamic_cast<Ogre::Entity*>(mark->getDrawable());
    ASSERT_NE(nullptr, axes);
    EXPECT_EQ("axes.mesh", axes->getMesh()->getName());
    mark->setMaterial("TL/UnitSelection/White");
    mark->setSize(5.0f);
    // Material and size changes must be accepted without effect here; an entity has no billboard
    // set to apply them to, and none may appear.
    EXPECT_EQ(0u, world.scene->objectCount("BillboardSet"));
    world.marks->removeMark(&ship);
    EXPECT_EQ(0u, world.scene->objectCount("Entity"));
}

TEST_F(TLSelectionMarkManagerTest, markWithAnUnknownMaterialIsLoggedAndStillMade)
{
    TLSelectionMark* mark =
        world.marks->addMark(&ship, world.root(), "No/Such/Material", Ogre::Vector3::ZERO, 10.0f);
    ASSERT_NE(nullptr, mark);
    // An unknown material is reported once and is no reason to refuse the mark.
    EXPECT_EQ(1, world.log.countContaining("TLSelectionMark::TLSelectionMark"));
}

TEST_F(TLSelectionMarkManagerTest, findObjectLooksUpTheRegistryNameThenTheTacticalName)
{
    TestObject first("Alpha");
    first.setName("Bravo", false);
    TestObject second("Bravo");
    second.setName("Charlie", false);
    world.marks->addObject(&first);
    world.marks->addObject(&second);
    struct Case
    {
        const char* name;
        const TLTacticalObject* expected;
    };
    // Bravo is the tactical name of first and the registry name of second. The registry name wins,
    // so the answer is second; Charlie matches no registry name and is then found as a tactical
    // name.
    const Case cases[] = {{"Alpha", &first}, {"Bravo", &second}, {"Charlie", &second}, {"Delta", nullptr}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, world.marks->findObject(c.name));
    }
    // The lookup by tactical name alone skips the registry names, so the same word now gives
    // first.
    EXPECT_EQ(&first, world.marks->findObjectByName("Bravo"));
}

TEST_F(TLSelectionMarkManagerTest, anObjectLeavesOnlyItsOwnEntry)
{
    TestObject first("Same");
    TestObject second("Same");
    world.marks->addObject(&first);
    world.marks->addObject(&second);
    // The second object has already taken over the entry for Same. Removing the first must compare
    // the object and not just the name, or it would throw out the second one's entry.
    world.marks->removeObject(&first);
    EXPECT_EQ(&second, world.marks->findObject("Same"));
    world.marks->removeObject(&second);
    EXPECT_EQ(nullptr, world.marks->findObject("Same"));
}

TEST_F(TLSelectionMarkManagerTest, tacticalNamesFollowRenamesAndReplacedEntries)
{
    TestObject first("Alpha");
    first.setName("Bravo", false);
    world.marks->addObject(&first);
    // Renamed while filed, so the index of tactical names has to move along with the object.
    first.setName("Charlie", false);
    EXPECT_EQ(&first, world.marks->findObjectByName("Charlie"));
    EXPECT_EQ(nullptr, world.marks->findObjectByName("Bravo")) << "the old name is free again";

    // A newcomer takes the freed name as it stands, not a numbered variant.
    TestObject second("Delta");
    second.setName("Bravo", false);
    EXPECT_EQ("Bravo", second.getName());
    // Charlie is held by first, which is filed; second therefore gets the first free numbered
    // variant although it is not filed itself.
    second.setName("Charlie", false);
    EXPECT_EQ("Charlie_0", second.getName()) << "a filed object holds the name";

    // An object filed under the same registry name replaces the first, whose
    // tactical name then no longer answers.
    TestObject replacement("Alpha");
    replacement.setName("Echo", false);
    world.marks->addObject(&replacement);
    EXPECT_EQ(nullptr, world.marks->findObjectByName("Charlie"));
    EXPECT_EQ(&replacement, world.marks->findObjectByName("Echo"));
    world.marks->removeObject(&replacement);
    EXPECT_EQ(nullptr, world.marks->findObjectByName("Echo"));
    EXPECT_EQ(nullptr, world.marks->findObject("Alpha"));
}
