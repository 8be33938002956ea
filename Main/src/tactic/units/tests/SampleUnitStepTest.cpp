#include "OgreResourceProvider.h"
#include "QMCC.h"
#include "TLUnitMovableComponentManager.h"
#include "UnitManagerTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// The shipped sample units with the generated meshes, stepped as the
// battle steps them.
class SampleUnitStepTest : public UnitManagerFixture
{
protected:
    SampleUnitStepTest()
    {
        setResourceProvider(&archives);
        OgreExt::addCommonArchiveEx(QM_DATA_DIR "/arch0000/units", "FileSystem");
        OgreExt::addCommonArchiveEx(QM_UNIT_SAMPLES, "FileSystem");
        host.gameParams = ObjectAttributeRef(QMCC::restoreObject(QM_DATA_DIR "/arch0000/params/GameParams.xml"));
        make();
    }

    OgreResourceProvider archives;
};
}

TEST_F(SampleUnitStepTest, fightersWheelsMoveOnlyInItsOwnUpdate)
{
    const TLUnitRef fighter = manager->instantiate(world.root(), "SampleFighter", "Stepped", false);
    ASSERT_TRUE(fighter);
    TLUnitMovableComponentManager& sets = *fighter->MovableComponents;
    ASSERT_TRUE(sets.hasComponentSet("wheels"));
    ASSERT_TRUE(sets.setTargetState("wheels", 1.0f));
    const float start = sets.getCurrentState("wheels");
    // The picture and the manager's clock leave the parts alone.
    for (int frame = 0; frame < 5; ++frame)
    {
        fighter->graphUpdate();
        fighter->updateGunFlashes(0.03f);
    }
    EXPECT_EQ(start, sets.getCurrentState("wheels"));
    float previous = start;
    for (int step = 0; step < 3; ++step)
    {
        fighter->update();
        EXPECT_GT(sets.getCurrentState("wheels"), previous) << step;
        previous = sets.getCurrentState("wheels");
    }
    // A parked aircraft is not stepped at all.
    fighter->Flags |= TLUnit::UF_INACTIVE;
    fighter->update();
    EXPECT_EQ(previous, sets.getCurrentState("wheels"));
}
