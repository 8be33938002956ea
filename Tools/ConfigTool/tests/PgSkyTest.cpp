/*
 * Checks how the sky page carries two boolean keys of a config tree into check boxes and back.
 */
#include "PgSky.h"

#include "ConfigTestSupport.h"

#include <QCheckBox>

namespace
{
class PgSkyTest : public ::testing::Test
{
protected:
    void SetUp() override { testApplication(); }
};
}

TEST_F(PgSkyTest, missingOcclusionShowsClearedMissingCloudsStay)
{
    const ObjectAttributeRef root = makeConfigTree();
    PgSky page(root);
    page.initialise();
    QCheckBox* clouds = control<QCheckBox>(&page, "clouds");
    QCheckBox* occlusion = control<QCheckBox>(&page, "occlusion");
    EXPECT_TRUE(clouds->isChecked());
    EXPECT_TRUE(occlusion->isChecked());
    // Both boxes are checked beforehand, so the reload tells the two rules apart: without
    // ShowClouds its box keeps its state, without OcclusionTest its box is cleared.
    removeKey(root, "TLevel", "ShowClouds");
    removeKey(root, "TLevel", "OcclusionTest");
    page.loadFromConfig();
    EXPECT_TRUE(clouds->isChecked());
    EXPECT_FALSE(occlusion->isChecked());
}

TEST_F(PgSkyTest, writesBothBoxes)
{
    const ObjectAttributeRef root = makeConfigTree();
    PgSky page(root);
    page.initialise();
    control<QCheckBox>(&page, "clouds")->click();
    page.saveToConfig();
    EXPECT_FALSE(boolAt(root, "TLevel.ShowClouds"));
    EXPECT_TRUE(boolAt(root, "TLevel.OcclusionTest"));
}
