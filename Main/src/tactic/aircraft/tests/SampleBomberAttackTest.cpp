#include "AIODiveBombing.h"
#include "AIOrder.h"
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

// Left to their own logic steps, the bombers' steering must not put a plain
// move towards the target in place of the dive each has just ordered itself:
// that would end the dive and take the target with it.
TEST_F(SampleBomberAttackTest, twoBombersFlyingTheirOwnStepsKeepTheDiveTheyChoseAndRelease)
{
    OgreExt::Math::buildRandTable(11);
    TLShip* target = destroyer("Target");
    ASSERT_NE(nullptr, target);
    std::vector<TLAirUnit*> planes;
    for (int i = 0; i < 2; ++i)
    {
        TLAirUnit* made = bomber("Bomber" + std::to_string(i), Ogre::Vector3(0, 1200, 300.0f * i));
        ASSERT_NE(nullptr, made);
        ASSERT_NE(nullptr, made->DynamicModel) << "the steering flies by the flight model";
        made->setController(nullptr);
        // Under way on a leg of its own, as the battle leaves it.
        made->moveTo(2000, 1200, 2000 + 300.0f * i, 0, 0);
        made->attackUnit(target, false);
        ASSERT_NE(nullptr, dynamic_cast<AIODiveBombing*>(made->getOrdersQueue()->getFront()));
        planes.push_back(made);
    }
    const std::int32_t bombs = planes[0]->getAmmo()->getAmmoCount("");
    std::vector<int> releases(planes.size(), -1);
    for (int step = 0; step < 20000 && (releases[0] < 0 || releases[1] < 0); ++step)
    {
        manager->update(0.03f);
        for (std::size_t i = 0; i < planes.size(); ++i)
        {
            SCOPED_TRACE(i);
            TLAirUnit& plane = *planes[i];
            const AIOrder* front = plane.getOrdersQueue()->getFront();
            if (step == 0)
            {
                EXPECT_EQ(target, plane.Target) << "the first step dropped the target";
                EXPECT_EQ("AIODiveBombing", front != nullptr ? front->getName() : std::string());
            }
            if (releases[i] < 0 && plane.getAmmo()->getAmmoCount("") < bombs)
            {
                releases[i] = step;
                EXPECT_TRUE(front != nullptr && front->getName().rfind("AIODiveBombing", 0) == 0)
                    << "released outside the dive";
            }
        }
    }
    EXPECT_GE(releases[0], 0) << "the first bomber released no bomb";
    EXPECT_GE(releases[1], 0) << "the second bomber released no bomb";
}
