#include "SLAITestSupport.h"

#include "SLMainAI.h"
#include "SLPlayer.h"
#include "SLStrategist.h"
#include "TrackingTarget.h"

#include <gtest/gtest.h>

namespace
{
struct FakeFormation : TrackingTarget
{
    explicit FakeFormation(int id) : id(id) {}
    ~FakeFormation() override { releaseListeners(); }
    int getTrackingKey() const override { return id; }
    int id;
};
}

TEST(SLStrategist, aFormationLeavesTheRootSetOnlyWhenItWasThere)
{
    SLAITestWorld world;
    SLMainAI ai;
    ai.createPlayer("USA");
    SLStrategist& forces = ai.getPlayer(0)->getArmedForces();
    FakeFormation root(3);
    FakeFormation child(4);
    forces.getFormations().link(&root);
    forces.getFormations().link(&child);
    forces.getRootFormations().link(&root);
    EXPECT_FALSE(forces.removeRootFormation(&child));
    EXPECT_FALSE(forces.removeRootFormation(nullptr));
    EXPECT_TRUE(forces.removeRootFormation(&root));
    EXPECT_FALSE(forces.getRootFormations().contains(&root));
    EXPECT_FALSE(root.hasListener(&forces.getRootFormations()));
    EXPECT_TRUE(forces.getFormations().contains(&root));
    EXPECT_FALSE(forces.removeRootFormation(&root));
}

TEST(SLStrategist, aDestroyedFormationDropsOutAndTheStrategistsEndUnlinksTheRest)
{
    SLAITestWorld world;
    FakeFormation kept(1);
    {
        SLMainAI ai;
        ai.createPlayer("USA");
        SLStrategist& forces = ai.getPlayer(0)->getArmedForces();
        {
            FakeFormation lost(2);
            forces.getFormations().link(&lost);
            forces.getRootFormations().link(&lost);
        }
        EXPECT_TRUE(forces.getFormations().empty());
        EXPECT_TRUE(forces.getRootFormations().empty());
        forces.getFormations().link(&kept);
        EXPECT_EQ(1u, kept.listenerCount());
        EXPECT_EQ("FormLinks0", forces.getLinkName());
        EXPECT_EQ(nullptr, forces.getLinkBatch());
    }
    EXPECT_EQ(0u, kept.listenerCount());
}

TEST(SLStrategist, readsItsPlayersLandingSuperiority)
{
    SLAITestWorld world;
    SLMainAI ai;
    ai.createPlayer("USA");
    ai.createPlayer("Japan");
    EXPECT_EQ(1.0f, ai.getPlayer(0)->getArmedForces().getLandingSuperiority());
    EXPECT_EQ(1.5f, ai.getPlayer(1)->getArmedForces().getLandingSuperiority());
}
