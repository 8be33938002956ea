/*
 * Checks the marker that a group shows when it is launched from a carrier of the local player.
 * LaunchBoard joins the fuel test parameters, the marker board and the two managers. The test
 * first records how a marker of the same type stands without a launch, then launches a group and
 * expects the same marker turned by 90 degrees.
 */
#include "SLFormation.h"

#include "QMCC.h"
#include "SLFormationManager.h"
#include "SLFuelManagerTestSupport.h"
#include "SLMarkerTestSupport.h"
#include "SLUnitManager.h"

#include <OgreSceneNode.h>

#include <gtest/gtest.h>

namespace
{
// The fuel units on the marker board; every formation type has a marker.
struct LaunchBoard
{
    LaunchBoard()
    {
        // The parameters must be in place first, since typeNode() and unit() both look things up
        // in them.
        board.host.params = ObjectAttributeRef(QMCC::parseText(SL_FUEL_TEST_PARAMS));
        for (const char* type : {"Division_usa", "Fighter_Group"})
            writeChildValue<StringAttribute>(typeNode(type), "FishType", "Surface");
        units = std::make_unique<SLUnitManager>();
        formations = std::make_unique<SLFormationManager>();
    }
    ~LaunchBoard()
    {
        // Formations go before the units they hold; the board, a member, outlives both.
        formations.reset();
        units.reset();
    }
    ObjectAttributeRef typeNode(const std::string& type) const
    {
        return getChildObject(getChildObject(board.host.params, "Formations", false), type, false);
    }
    SLFormation& make(const std::string& type) { return *formations->createEmptyFormation(typeNode(type)); }
    std::int32_t unit(const std::string& path)
    {
        return units->createUnit(path, getAttributeByPath<ObjectAttribute>(board.host.params,
                                                                           AttributePath(path + ".Prototype"), false));
    }

    MarkerBoard board;
    std::unique_ptr<SLUnitManager> units;
    std::unique_ptr<SLFormationManager> formations;
};
}

TEST(SLFormationLaunchMarker, theLocalPlayersLaunchedGroupShowsItsMarkerTurnedAcrossTheDeck)
{
    LaunchBoard world;
    SLFormation& reference = world.make("Fighter_Group");
    reference.setPlayerId(0);
    reference.setPosition(200.0f, 200.0f);
    ASSERT_NE(nullptr, reference.show());
    // A copy taken as the baseline, so the test need not know how an ordinary marker is oriented.
    const Ogre::Quaternion unturned = reference.getFish()->getNode()->getOrientation();

    SLFormation& carriers = world.make("Division_usa");
    carriers.addUnit(world.unit("Ships.Carrier"), false);
    SLFormation& group = world.make("Fighter_Group");
    carriers.attachChild(&group);
    SLFormation& flight = world.make("Fighter_Group");
    // The fighter sits one level further down, in the flight, so the launched group has no units
    // of its own.
    group.attachChild(&flight);
    flight.addUnit(world.unit("Airplanes.Fighter"), false);
    carriers.updateParams();
    carriers.setPlayerId(0);
    carriers.setPosition(200.0f, 200.0f);
    carriers.show();

    group.launchAsRemoteChild();

    ASSERT_NE(nullptr, group.getFish());
    EXPECT_TRUE(group.getFish()->isVisible());
    EXPECT_EQ(Ogre::Vector2(200.0f, 200.0f), Ogre::Vector2(group.getPosX(), group.getPosY()));
    // Multiplied on the right, so the turn is about the marker's own Y axis.
    const Ogre::Quaternion turned = unturned * Ogre::Quaternion(Ogre::Degree(90.0f), Ogre::Vector3::UNIT_Y);
    EXPECT_TRUE(turned.equals(group.getFish()->getNode()->getOrientation(), Ogre::Degree(0.5f)));
    // The turn belongs to the marker alone; the course stays at 0.
    EXPECT_EQ(0.0f, group.getCourse());
}
