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

// Left to its own logic step, the bomber's steering must not put a plain
// move towards the target in place of the dive it has just ordered itself:
// that would end the dive and take the target with it.
TEST_F(SampleBomberAttackTest, aBomberFlyingItsOwnStepKeepsTheDiveItChoseAndReleases)
{
    OgreExt::Math::buildRandTable(11);
    TLShip* target = destroyer("Target");
    ASSERT_NE(nullptr, target);
    TLAirUnit* made = bomber("Bomber", Ogre::Vector3(0, 1200, 0));
    ASSERT_NE(nullptr, made);
    TLAirUnit& plane = *made;
    ASSERT_NE(nullptr, plane.DynamicModel) << "the steering flies by the flight model";
    // Under way on a leg of its own, as the battle leaves it.
    plane.moveTo(2000, 1200, 2000, 0, 0);
    plane.attackUnit(target, false);
    ASSERT_NE(nullptr, dynamic_cast<AIODiveBombing*>(plane.getOrdersQueue()->getFront()));
    const std::int32_t bombs = plane.getAmmo()->getAmmoCount("");
    int release = -1;
    for (int step = 0; step < 20000 && release < 0; ++step)
    {
        plane.calculateAndSetNextPosition();
        plane.MovableComponents->update();
        if (step == 0)
        {
            EXPECT_EQ(target, plane.Target) << "the first step dropped the target";
            EXPECT_EQ("AIODiveBombing", plane.getOrdersQueue()->getFront() != nullptr
                                            ? plane.getOrdersQueue()->getFront()->getName()
                                            : std::string());
        }
        if (plane.getAmmo()->getAmmoCount("") < bombs)
            release = step;
    }
    EXPECT_GE(release, 0) << "no bomb released";
}
