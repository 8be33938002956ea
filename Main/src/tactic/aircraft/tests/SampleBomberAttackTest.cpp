#include "AIODiveBombing.h"
#include "AIOrdersQueue.h"
#include "OgreExt/Math.h"
#include "SampleAircraftTestSupport.h"
#include "TLShip.h"
#include "TLUnitAmmo.h"
#include "TLUnitMovableComponentManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The shipped level bomber, which dives on ships by order, and the shipped
// destroyer it is sent against.
class SampleBomberAttackTest : public SampleAircraftFixture
{
protected:
    TLAirUnit* bomber(const std::string& name, const Ogre::Vector3& position)
    {
        return shippedUnit<TLAirUnit>(name, "SampleBomber", 0, position, Ogre::Quaternion::IDENTITY);
    }
    TLShip* destroyer(const std::string& name)
    {
        return shippedUnit<TLShip>(name, "SampleDestroyer", 1, Ogre::Vector3(4000, 0, 0), Ogre::Quaternion::IDENTITY);
    }
    // Steps the bomber's orders, as its logic step does while an attack
    // order flies it, until they are done; the step of the first release,
    // or -1.
    static int flyAttack(TLAirUnit& plane, int steps)
    {
        AIOrdersQueue& queue = *plane.getOrdersQueue();
        const std::int32_t bombs = plane.getAmmo()->getAmmoCount("");
        int release = -1;
        for (int step = 0; step < steps && queue.getSize() > 0; ++step)
        {
            queue.update();
            plane.MovableComponents->update();
            if (release < 0 && plane.getAmmo()->getAmmoCount("") < bombs)
                release = step;
        }
        return release;
    }
};
} // namespace

TEST_F(SampleBomberAttackTest, twoBombersSentAtTheDestroyerDiveOnItAndRelease)
{
    OgreExt::Math::buildRandTable(11);
    TLShip* target = destroyer("Target");
    ASSERT_NE(nullptr, target);
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        TLAirUnit* made = bomber("Bomber" + std::to_string(i), Ogre::Vector3(0, 600, 300.0f * i));
        ASSERT_NE(nullptr, made);
        TLAirUnit& plane = *made;
        EXPECT_EQ("Bomber", plane.getClassName());
        ASSERT_EQ(TLUnitAmmo::AK_BOMB, plane.getAmmo()->getAmmoNameClass(false));
        plane.attackUnit(target, false);
        EXPECT_EQ(target, plane.Target);
        auto* order = dynamic_cast<AIODiveBombing*>(plane.getOrdersQueue()->getFront());
        ASSERT_NE(nullptr, order) << plane.getOrdersQueue()->getDescription();
        EXPECT_EQ(target->getName(), order->getTargetUnitName());
        EXPECT_GE(flyAttack(plane, 20000), 0);
        EXPECT_EQ(0u, plane.getOrdersQueue()->getSize()) << "the attack ends";
    }
}
