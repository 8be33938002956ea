#include "AIOExecuteCommands.h"
#include "AIOFallFuelOut.h"
#include "AIOrdersQueue.h"
#include "SampleAircraftTestSupport.h"
#include "TLNullUnitController.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
class SampleFighterFuelOutTest : public SampleAircraftFixture
{
protected:
    // The fighter as the flight tests build it: the template, then the
    // shipped prototype's modification.
    TLUnit& fighter(const Ogre::Vector3& position, const Ogre::Quaternion& attitude)
    {
        const TLUnitRef unit = manager->instantiate(unitRoot, "SampleFighter", "Zero", true);
        EXPECT_TRUE(unit);
        unit->Flags |= TLUnit::UF_IS_PLANE;
        unit->PlayerID = 0;
        unit->setMaxHealth(100.0f);
        kept = unit;
        AINode* node = appendNewAINode(roots)->addChild(unit.get());
        TLAISupervisor::buildUnit(shipped, "Airplanes.SampleFighter.Prototype", node, true, std::string());
        unit->setController(&still);
        unit->getSceneNode()->setPosition(position);
        unit->getSceneNode()->setOrientation(attitude);
        return *unit;
    }
    static float degreesOf(float radians) { return std::remainder(Ogre::Radian(radians).valueDegrees(), 360.0f); }

    TLNullUnitController still;
    TLUnitRef kept;
};
} // namespace

TEST_F(SampleFighterFuelOutTest, aFighterOutOfFuelKeepsItsGlideAndEndsLevelWingedAtMinusTwenty)
{
    // Banked and climbing when the tanks run dry.
    const Ogre::Quaternion attitude = Ogre::Quaternion(Ogre::Degree(25.0f), Ogre::Vector3::UNIT_Z)
                                      * Ogre::Quaternion(Ogre::Degree(40.0f), Ogre::Vector3::UNIT_X);
    TLUnit& plane = fighter(Ogre::Vector3(0, 900, 0), attitude);
    ASSERT_NE(nullptr, plane.getPlaneData());
    AIOrdersQueue& queue = *plane.getOrdersQueue();
    auto* glide = new AIOFallFuelOut();
    queue.setOrder(glide, true);
    float height = plane.getPosition().y;
    for (int step = 0; step < 400; ++step)
    {
        height = plane.getPosition().y;
        queue.update();
        // Empty tanks give the order again at every step; nothing else is taken.
        queue.setOrder(new AIOFallFuelOut(), true);
        queue.setOrder(new AIOExecuteCommands(), false);
        ASSERT_EQ(1u, queue.getSize());
        ASSERT_EQ(glide, queue.getFront());
    }
    EXPECT_EQ("AIOFallFuelOut.AICJustFly", queue.getDescription());
    // Within the two steps of turn at which the attitude commands stop.
    EXPECT_NEAR(0.0f, degreesOf(AIFlightGeometry::bankAngle(plane.getOrientation())), 4.0f);
    EXPECT_NEAR(-20.0f, degreesOf(AIFlightGeometry::pitchAngle(plane.getOrientation())), 4.0f);
    EXPECT_LT(plane.getPosition().y, height);
}
