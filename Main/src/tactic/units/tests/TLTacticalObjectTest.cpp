/*
 * Checks how a tactical object settles on its name and that its default movement operations do
 * nothing. setName() tries candidates until it finds one that no other object in the registry
 * holds, so each naming test decides what is filed, if there is a registry at all, before it asks
 * for a name.
 */
#include "TLSelectionMarkManager.h"
#include "TLTacticalObject.h"
#include "TestObject.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

TEST(TLTacticalObject, takesTheFirstFreeNameOfItsKind)
{
    struct Case
    {
        std::vector<const char*> taken;
        bool numbered;
        const char* expected;
    };
    // Unnumbered names try N, then N_0, N_1 and so on: with N and N_0 taken the result is N_1.
    // Numbered names start at N1 and never use the bare N, so a taken N does not matter to them.
    const Case cases[] = {
        {{}, false, "N"},
        {{"N"}, false, "N_0"},
        {{"N", "N_0"}, false, "N_1"},
        {{"N_0"}, false, "N"},
        {{}, true, "N1"},
        {{"N1"}, true, "N2"},
        {{"N1", "N2"}, true, "N3"},
        {{"N"}, true, "N1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        // A fresh registry per row keeps the names of earlier rows from counting. It is declared
        // before the objects, so they are destroyed first.
        TLSelectionMarkManager registry;
        std::vector<std::unique_ptr<TestObject>> others;
        for (const char* name : c.taken)
        {
            // Registry keys differ from the tactical names, so only the tactical names can clash.
            others.push_back(std::make_unique<TestObject>(std::string("key_") + name));
            others.back()->setName(name, false);
            registry.addObject(others.back().get());
        }
        TestObject object("key_new");
        object.setName("N", c.numbered);
        EXPECT_EQ(c.expected, object.getName());
    }
}

TEST(TLTacticalObject, keepsTheNameOnlyItHolds)
{
    TLSelectionMarkManager registry;
    TestObject object("key");
    object.setName("N", false);
    registry.addObject(&object);
    // The name is taken, but by the object itself; counting that as a clash would turn N into N_0.
    object.setName("N", false);
    EXPECT_EQ("N", object.getName());
}

TEST(TLTacticalObject, withoutARegistryTakesTheFirstCandidate)
{
    TestObject object("key");
    object.setName("Tank", true);
    EXPECT_EQ("Tank1", object.getName());
}

TEST(TLTacticalObject, neutralOperationsLeaveAPlainObjectUnmoved)
{
    // A plain object has no scene node, so every call must be harmless and the getters must go on
    // giving the neutral values.
    TestObject object("key");
    object.beginDrag();
    object.translate(Ogre::Vector3(1, 2, 3));
    object.yaw(1.0f);
    object.pitch(1.0f);
    object.roll(1.0f);
    object.setPosition(Ogre::Vector3(4, 5, 6));
    object.setOrientation(Ogre::Quaternion(0.5f, 0.5f, 0.5f, 0.5f));
    object.setPositionAndOrientation(Ogre::Vector3(7, 8, 9), Ogre::Quaternion(0, 1, 0, 0));
    object.clone(Ogre::Vector3(5, 0, 5));
    object.endDrag();
    EXPECT_EQ(Ogre::Vector3::ZERO, object.getPosition());
    EXPECT_EQ(Ogre::Quaternion::IDENTITY, object.getOrientation());
    EXPECT_EQ(nullptr, object.getSceneNode());
    EXPECT_EQ(nullptr, object.getSelectionMark());
    EXPECT_FALSE(object.isSelectable());
}
