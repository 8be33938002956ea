/*
 * Tests the landscape page on its own, without the dialog around it. Each test builds a tree,
 * calls initialise() to load the controls, works them, and usually ends with saveToConfig(). The
 * memory size comes from a fake passed by pointer, and the page also accepts null for it. Much of
 * what is checked is how one box enables, disables or clears another.
 */
#include "PgLandscape.h"

#include "ConfigTestSupport.h"

#include <QCheckBox>
#include <QLabel>
#include <QSpinBox>

namespace
{
// The 64-bit type lets a case sit a single byte above the memory limit.
constexpr std::uint64_t MIB = 1024ull * 1024;

class PgLandscapeTest : public ::testing::Test
{
protected:
    void SetUp() override { testApplication(); }
};
}

// Fast update needs more than 512 MiB: exactly 512 * MIB clears and disables the box, and one byte
// more leaves it usable. With enough memory the stored choice is kept, even when it is off.
TEST_F(PgLandscapeTest, littleMemoryTurnsFastUpdateOffInTheTree)
{
    struct Case { std::uint64_t memory; bool stored; bool checked; bool enabled; };
    const Case cases[] = {
        {512 * MIB, true, false, false},
        {256 * MIB, false, false, false},
        {1024 * MIB, true, true, true},
        {512 * MIB + 1, true, true, true},
        {1024 * MIB, false, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.memory) + (c.stored ? " on" : " off"));
        const ObjectAttributeRef root = makeConfigTree();
        putBool(root, "TLevel.SOFastUpdateEnabled", c.stored);
        // Declared before the page that holds a pointer to it, so it is destroyed after the page.
        FakeMemoryStatus memory(c.memory);
        PgLandscape page(root, &memory);
        page.initialise();
        QCheckBox* fastUpdate = control<QCheckBox>(&page, "fastUpdate");
        EXPECT_EQ(c.checked, fastUpdate->isChecked());
        EXPECT_EQ(c.enabled, fastUpdate->isEnabled());
        // There was no saveToConfig() call, so initialise() itself has to correct the tree.
        EXPECT_EQ(c.checked, boolAt(root, "TLevel.SOFastUpdateEnabled"));
    }
}

// The enabled states depend on which box acted last. After loading, the bias field is enabled
// although fast update is on; switching fast update off and on again leaves it disabled.
TEST_F(PgLandscapeTest, lodControlsFollowFastUpdateAndLodSwitching)
{
    const ObjectAttributeRef root = makeConfigTree();   // fast update on, LOD switching on
    FakeMemoryStatus memory(1024 * MIB);
    PgLandscape page(root, &memory);
    page.initialise();
    QCheckBox* fastUpdate = control<QCheckBox>(&page, "fastUpdate");
    QCheckBox* lodSwitching = control<QCheckBox>(&page, "lodSwitching");
    QSpinBox* lodBias = control<QSpinBox>(&page, "lodBias");
    EXPECT_FALSE(lodSwitching->isEnabled());
    EXPECT_TRUE(lodBias->isEnabled());   // the LOD switching box decides it after a load

    fastUpdate->click();   // off
    EXPECT_TRUE(lodSwitching->isEnabled());
    EXPECT_TRUE(lodBias->isEnabled());
    fastUpdate->click();   // on again
    EXPECT_FALSE(lodSwitching->isEnabled());
    EXPECT_FALSE(lodBias->isEnabled());
    EXPECT_FALSE(control<QLabel>(&page, "lodBiasLabel")->isEnabled());

    // Fast update goes off first, because the LOD switching box cannot be clicked while it is
    // disabled.
    fastUpdate->click();
    lodSwitching->click();   // off
    EXPECT_FALSE(lodBias->isEnabled());
}

// Steps are relative to the current value and do not snap to hundreds: 520 goes to 620, then back
// through 520 to 420. A typed 250 is saved as it is, while 4000 is cut to the maximum of 1500.
TEST_F(PgLandscapeTest, lodBiasStepsByHundredAndKeepsTypedValues)
{
    const ObjectAttributeRef root = makeConfigTree();
    putFloat(root, "TLevel.SOLODBias", 520.9);   // truncated to 520
    PgLandscape page(root, nullptr);
    page.initialise();
    QSpinBox* lodBias = control<QSpinBox>(&page, "lodBias");
    EXPECT_EQ(520, lodBias->value());
    lodBias->stepUp();
    EXPECT_EQ(620, lodBias->value());
    lodBias->stepDown();
    lodBias->stepDown();
    EXPECT_EQ(420, lodBias->value());
    lodBias->setValue(250);
    page.saveToConfig();
    EXPECT_EQ(250.0, floatAt(root, "TLevel.SOLODBias"));
    lodBias->setValue(4000);
    EXPECT_EQ(1500, lodBias->value());
}

// Clearing the trees box also clears the fireable box, and checking it again only enables that
// box. The earlier choice is not brought back, so the saved tree has trees on and fireable trees
// off.
TEST_F(PgLandscapeTest, uncheckingTreesClearsFireableTrees)
{
    const ObjectAttributeRef root = makeConfigTree();
    PgLandscape page(root, nullptr);
    page.initialise();
    QCheckBox* trees = control<QCheckBox>(&page, "showTrees");
    QCheckBox* fireable = control<QCheckBox>(&page, "fireableTrees");
    EXPECT_TRUE(fireable->isChecked());
    EXPECT_TRUE(fireable->isEnabled());
    trees->click();
    EXPECT_FALSE(fireable->isChecked());
    EXPECT_FALSE(fireable->isEnabled());
    trees->click();
    EXPECT_TRUE(fireable->isEnabled());
    EXPECT_FALSE(fireable->isChecked());
    page.saveToConfig();
    EXPECT_TRUE(boolAt(root, "TLevel.ShowTrees"));
    EXPECT_FALSE(boolAt(root, "TLevel.FireableTrees"));
}

TEST_F(PgLandscapeTest, cratersAreReadOnceAndWrittenOnOk)
{
    const ObjectAttributeRef root = makeConfigTree();
    PgLandscape page(root, nullptr);
    page.initialise();
    // Changes the tree behind the page. The box keeps the value read by initialise(), and saving
    // writes that value over this one.
    putBool(root, "TLevel.ShowCraters", false);
    page.loadFromConfig();   // a preset does not touch craters
    EXPECT_TRUE(control<QCheckBox>(&page, "craters")->isChecked());
    page.saveToConfig();
    EXPECT_TRUE(boolAt(root, "TLevel.ShowCraters"));
}
