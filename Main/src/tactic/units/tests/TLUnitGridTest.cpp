#include "OgreExt/Math.h"
#include "UnitManagerTestSupport.h"

#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
class TLUnitGridTest : public UnitManagerFixture
{
protected:
    TLUnitGridTest() { make(); }
    ~TLUnitGridTest() override { manager.reset(); }

    // What a walk over the whole update list finds, in its order.
    std::vector<TLUnit*> walk(const Ogre::Vector3& centre, float radius) const
    {
        std::vector<TLUnit*> found;
        for (const TLUnitRef& listed : manager->getUpdateList())
        {
            const Ogre::Vector3 d = listed->getPosition() - centre;
            if (d.x * d.x + d.z * d.z <= radius * radius)
                found.push_back(listed.get());
        }
        return found;
    }
    Ogre::Vector3 randomPlace() const
    {
        return Ogre::Vector3(OgreExt::Math::RangeRandomNoNet(-5000, 5000), 0,
                             OgreExt::Math::RangeRandomNoNet(-5000, 5000));
    }
};
}

TEST_F(TLUnitGridTest, findsWhatAWalkOverTheUpdateListFinds)
{
    OgreExt::Math::buildRandTableNoNet(77);
    std::vector<TLUnitRef> units;
    for (int i = 0; i < 500; ++i)
    {
        // Names out of insertion order: the answer must follow the list, not the names.
        const TLUnitRef made = unit("u" + std::to_string((i * 7919) % 500));
        made->setPosition(randomPlace());
        manager->add(made);
        units.push_back(made);
    }
    for (int layout = 0; layout < 4; ++layout)
    {
        SCOPED_TRACE(layout);
        for (const TLUnitRef& moved : units)
        {
            moved->setPosition(randomPlace());
            manager->getUnitGrid().file(moved.get(), moved->getPosition());
        }
        for (const float radius : {0.0f, 300.0f, 1234.5f, 20000.0f})
            for (int probe = 0; probe < 25; ++probe)
            {
                const Ogre::Vector3 centre = probe == 0 ? units[3]->getPosition() : randomPlace();
                std::vector<TLUnit*> found;
                manager->getUnitGrid().findNear(centre, radius, found, nullptr);
                EXPECT_EQ(walk(centre, radius), found) << "radius " << radius;
            }
    }
}

TEST_F(TLUnitGridTest, forgetsRemovedUnitsAndFollowsMovesAtTheStep)
{
    const TLUnitRef a = unit("a");
    const TLUnitRef b = unit("b");
    manager->add(a);
    manager->add(b);
    b->setPosition(Ogre::Vector3(1000, 0, 0));
    std::vector<TLUnit*> found;
    manager->getUnitGrid().findNear(Ogre::Vector3(1000, 0, 0), 10.0f, found, nullptr);
    EXPECT_TRUE(found.empty());
    manager->update(0.03f);
    manager->getUnitGrid().findNear(Ogre::Vector3(1000, 0, 0), 10.0f, found, nullptr);
    EXPECT_EQ(std::vector<TLUnit*>{b.get()}, found);
    manager->remove("b");
    manager->update(0.03f);
    EXPECT_FALSE(manager->getUnitGrid().contains(b.get()));
    EXPECT_TRUE(manager->getUnitGrid().contains(a.get()));
}
