/*
 * Checks that the attach command hangs a unit's scene node under the node of the unit it names,
 * without moving it in the world. Each test builds the command from saved attributes, runs it on a
 * plane and looks at the node tree and the queue. A parent that cannot be found, or the unit
 * itself, must finish the command and leave the node alone.
 */
#include "AICAddAsSubUnit.h"
#include "SteeringTestSupport.h"
#include "TreeValues.h"

#include <gtest/gtest.h>

namespace
{
class AICAddAsSubUnitTest : public SteeringFixture
{
protected:
    AICommand* loadedAttach(const std::string& parent)
    {
        const ObjectAttributeRef saved = makeObjectAttribute("0");
        writeChildValue<StringAttribute>(saved, "ToUnit", parent);
        AICommand* command = kinds.createCommand("AICAddAsSubUnit");
        EXPECT_TRUE(command->load(saved));
        return command;
    }
};
}

TEST_F(AICAddAsSubUnitTest, hangsUnderItsParentKeepingItsPlaceAndAttitudeInTheWorld)
{
    // The carrier is turned and off the origin, so a command that carried the local position and
    // attitude over unchanged would fail the world checks below.
    TLUnit& carrier = aircraft("carrier", Ogre::Vector3(100.0f, 0.0f, 50.0f),
                               Ogre::Quaternion(Ogre::Degree(70.0f), Ogre::Vector3::UNIT_Y));
    TLUnit& plane = aircraft("plane", Ogre::Vector3(130.0f, 20.0f, 10.0f), attitude(10.0f, 20.0f, -30.0f));
    // A node hung elsewhere already is taken from there first.
    TLUnit& old = aircraft("old", Ogre::Vector3(-500.0f, 0.0f, 0.0f));
    node(plane).getParentSceneNode()->removeChild(&node(plane));
    node(old).addChild(&node(plane));
    // The old parent stands at x = -500, so the local 630 puts the plane back at 130 in the world.
    node(plane).setPosition(Ogre::Vector3(630.0f, 20.0f, 10.0f));
    const Ogre::Vector3 position = node(plane)._getDerivedPosition();
    const Ogre::Quaternion orientation = node(plane)._getDerivedOrientation();
    AICommandsQueue& queue = run(plane, loadedAttach("carrier"));
    EXPECT_EQ(0u, queue.getSize());
    EXPECT_EQ(&node(carrier), node(plane).getParentSceneNode());
    EXPECT_TRUE(node(plane)._getDerivedPosition().positionEquals(position, 1e-3f));
    EXPECT_TRUE(node(plane)._getDerivedOrientation().equals(orientation, Ogre::Radian(1e-4f)));
}

TEST_F(AICAddAsSubUnitTest, aParentNoLongerInTheBattleOrTheUnitItselfLeavesTheUnitWhereItIs)
{
    // The unit's own name is found in the battle but would make the node its own parent; "nobody"
    // is not found at all.
    for (const bool itself : {false, true})
    {
        SCOPED_TRACE(itself ? "itself" : "gone");
        const std::string name = itself ? "self" : "plane";
        TLUnit& plane = aircraft(name, Ogre::Vector3(130.0f, 20.0f, 10.0f));
        Ogre::SceneNode* parent = node(plane).getParentSceneNode();
        AICommandsQueue& queue = run(plane, loadedAttach(itself ? name : "nobody"));
        EXPECT_EQ(0u, queue.getSize());
        EXPECT_EQ(parent, node(plane).getParentSceneNode());
        EXPECT_EQ(Ogre::Vector3(130.0f, 20.0f, 10.0f), node(plane).getPosition());
    }
}
