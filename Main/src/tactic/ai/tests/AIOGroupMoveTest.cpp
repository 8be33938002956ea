/*
 * Checks how a group order gives several aircraft, sent to one point, a leader and followers with
 * an offset each. sendGroup creates the aircraft, moves the group counter on and then queues one
 * order per aircraft, so the place in the returned vector decides who leads and which place in the
 * formation a follower takes. The tests read the outcome from the order at the front of each
 * queue: the leader holds a plain move, a follower a move relative to something moving. The group
 * lists are static state of the order class and outlive a single order, which the save and load
 * test depends on.
 */
#include "AIOGroupMove.h"
#include "AIOrdersFactory.h"
#include "SteeringTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace
{
const Ogre::Vector3 GROUP_POINT(5000.0f, 400.0f, 2000.0f);

class AIOGroupMoveTest : public SteeringFixture
{
protected:
    AIOGroupMoveTest()
    {
        // The shipped places, as the archives hand them out.
        std::ifstream file(QM_DATA_DIR "/arch0000/units/Aircraft_Battalion.xml");
        std::stringstream text;
        text << file.rdbuf();
        provider.resources["Aircraft_Battalion.xml"] = text.str();
    }

    // `count` aircraft sent to the point as one command, in a row along z.
    std::vector<TLUnit*> sendGroup(const std::string& prefix, int count, std::int32_t type)
    {
        std::vector<TLUnit*> units;
        // Neighbours differ on every axis, by 10 in x, 5 in height and -20 in z, so unit 2 stands
        // at (20, 310, -40). The formation cases that keep the present offsets expect just these
        // differences.
        for (int i = 0; i < count; ++i)
            units.push_back(&steerable(prefix + std::to_string(i),
                                       Ogre::Vector3(10.0f * i, 300.0f + 5.0f * i, -20.0f * i)));
        // Moved on once for the whole command and before the first order is made, so that the
        // units are listed together under the new number and not with the group sent before.
        AIOGroupMove::increaseGroupCounter();
        for (TLUnit* unit : units)
            unit->getOrdersQueue()->setOrder(new AIOGroupMove(GROUP_POINT, type), false);
        return units;
    }
    static const AIOGroupMove& orderOf(TLUnit& unit)
    {
        // The queue must not be empty here. An order of another kind at the front makes the cast
        // throw, which fails the test.
        return dynamic_cast<const AIOGroupMove&>(*unit.getOrdersQueue()->getFront());
    }
};
}

TEST_F(AIOGroupMoveTest, oneUnitLeadsItselfToThePoint)
{
    TLUnit& plane = *sendGroup("single", 1, 1).front();
    EXPECT_EQ("AIOGroupMove.AICMoveTo", plane.getOrdersQueue()->getDescription());
    EXPECT_EQ(1u, orderOf(plane).getCommands().getSize());
    const std::vector<std::string> members = AIOGroupMove::getGroupMembers(AIOGroupMove::getGroupCounter());
    EXPECT_EQ(std::vector<std::string>{"single0"}, members);
}

TEST_F(AIOGroupMoveTest, followersTakeTheOffsetsOfTheirPlacesInTheFormation)
{
    struct Case
    {
        std::int32_t type;
        // For the second to fifth aircraft only, as the leader has no offset; unit i is compared
        // with entry i - 1.
        std::vector<Ogre::Vector3> offsets;
    };
    const Case cases[] = {
        {0, {{-40, 0, 0}, {-80, 0, 0}, {-120, 0, 0}, {-160, 0, 0}}},
        {1, {{0, 0, 30}, {0, 0, -30}, {0, 0, 60}, {0, 0, -60}}},
        {2, {{0, 0, -30}, {0, 0, -60}, {0, 0, -90}, {0, 0, -120}}},
        {3, {{0, 0, 30}, {0, 0, 60}, {0, 0, 90}, {0, 0, 120}}},
        {7, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
        {9, {{30, 0, -30}, {60, 0, -60}, {90, 0, -90}, {120, 0, -120}}},
        // Where each stands from the leader now, and with steps of 30 in height.
        {5, {{10, 5, -20}, {20, 10, -40}, {30, 15, -60}, {40, 20, -80}}},
        {6, {{10, 30, -20}, {20, -30, -40}, {30, 60, -60}, {40, -60, -80}}},
        {11, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        // Aircraft of earlier cases stay in the same fixture, so the type goes into the name to
        // keep them apart.
        const std::vector<TLUnit*> units = sendGroup("type" + std::to_string(c.type) + "_", 5, c.type);
        EXPECT_EQ("AIOGroupMove.AICMoveTo", units[0]->getOrdersQueue()->getDescription());
        for (std::size_t i = 1; i < units.size(); ++i)
        {
            SCOPED_TRACE(i + 1);
            EXPECT_TRUE(orderOf(*units[i]).getRelativePos().positionEquals(c.offsets[i - 1], 1e-3f))
                << orderOf(*units[i]).getRelativePos();
            EXPECT_EQ("AIOGroupMove.AICMoveToMoving", units[i]->getOrdersQueue()->getDescription());
        }
    }
}

TEST_F(AIOGroupMoveTest, theBattalionPlacesComeFromItsFileWithHeightAndDepthSwapped)
{
    // The file's places 2 to 9, written x, across, up.
    const std::vector<Ogre::Vector3> file = {{-30, -30, 5},  {-30, 30, 5},   {-60, -60, 10}, {-60, 0, 10},
                                             {-60, 60, 10},  {-90, -90, -10}, {-90, 0, -10}, {-90, 90, -10}};
    const std::vector<TLUnit*> battalion = sendGroup("battalion", 10, 4);
    // Places count from 1 with the leader first, so place 2 is unit 1 in the vector and entry 0 of
    // the table.
    for (std::size_t place = 2; place <= 9; ++place)
    {
        SCOPED_TRACE(place);
        const Ogre::Vector3& written = file[place - 2];
        // Height is the second component in the game and the third in the file: (-30, -30, 5)
        // turns into (-30, 5, -30).
        const Ogre::Vector3 expected(written.x, written.z, written.y);
        EXPECT_TRUE(orderOf(*battalion[place - 1]).getRelativePos().positionEquals(expected, 1e-3f));
    }
    // The tenth place, beyond the first three rows, comes from the file too.
    EXPECT_TRUE(orderOf(*battalion[9]).getRelativePos().positionEquals(Ogre::Vector3(-120, 5, -90), 1e-3f));
    const std::vector<TLUnit*> layers = sendGroup("layers", 9, 8);
    for (std::size_t place = 2; place <= 9; ++place)
    {
        SCOPED_TRACE(place);
        const Ogre::Vector3& written = file[place - 2];
        // Type 8 keeps the file's height for places 2 and 3 only. The next three are set to 50 and
        // the last three to -50, so place 4, written (-60, -60, 10), is expected at (-60, 50,
        // -60).
        const float height = place <= 3 ? written.z : place <= 6 ? 50.0f : -50.0f;
        const Ogre::Vector3 expected(written.x, height, written.y);
        EXPECT_TRUE(orderOf(*layers[place - 1]).getRelativePos().positionEquals(expected, 1e-3f));
    }
}

TEST_F(AIOGroupMoveTest, theFollowersOrdersEndAtTheirNextUpdateWhenTheLeaderIsOut)
{
    struct Case
    {
        const char* name;
        void (*out)(TLUnit& leader);
    };
    const Case cases[] = {
        {"dies", [](TLUnit& leader) { leader.setDead(true); }},
        {"withdraws", [](TLUnit& leader) { leader.leaveBattle(false); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<TLUnit*> units = sendGroup(c.name, 3, 1);
        // With the leader still in battle an update must leave each order in place; otherwise the
        // empty queues below would prove nothing about the leader.
        for (TLUnit* unit : units)
            unit->getOrdersQueue()->update();
        for (TLUnit* unit : units)
            EXPECT_EQ(1u, unit->getOrdersQueue()->getSize());
        c.out(*units[0]);
        for (std::size_t i = 1; i < units.size(); ++i)
        {
            // The leader's own queue is not updated after it is out, so each follower has to
            // notice the loss in its own update.
            units[i]->getOrdersQueue()->update();
            EXPECT_EQ(0u, units[i]->getOrdersQueue()->getSize());
        }
    }
}

TEST_F(AIOGroupMoveTest, aLoadedOrderOfAGroupNoLongerKnownEndsAtItsFirstUpdate)
{
    AIOrdersFactory orderKinds;
    orderKinds.registerAll();
    TLUnit& plane = *sendGroup("loaded", 1, 1).front();
    const ObjectAttributeRef saved = makeObjectAttribute("OrdersQueue");
    ASSERT_TRUE(plane.getOrdersQueue()->saveAll(saved));
    // A new battle knows no groups of the last one.
    AIOGroupMove::clearGroups();
    // Emptied first, so that the single order counted after loading can only be the loaded one.
    plane.getOrdersQueue()->clear(false);
    ASSERT_TRUE(plane.getOrdersQueue()->loadAll(saved));
    // Loading itself accepts the unknown group; it is the update that follows which ends the
    // order.
    ASSERT_EQ(1u, plane.getOrdersQueue()->getSize());
    plane.getOrdersQueue()->update();
    EXPECT_EQ(0u, plane.getOrdersQueue()->getSize());
}
