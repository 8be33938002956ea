/*
 * Steps the refits of ships and the ammunition change of an airplane through chosen minutes and
 * checks the time left after each. The formations get their units and change times first, then
 * updateParams and updateProblems, and only then the timed calls. A recording message list shows
 * when the end of the upgrades is reported.
 */
#include "SLFormation.h"

#include "SLFormationTestSupport.h"
#include "SLMessageManager.h"
#include "SLMessageTestSupport.h"
#include "SLUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
std::int64_t countTexts(const RecordingMessageList& list, const StringW& text)
{
    const std::vector<StringW> texts = list.texts();
    return std::count(texts.begin(), texts.end(), text);
}
}

TEST(SLFormationChanges, modificationsEndAfterTheirStepsAndTheLastOneIsReportedOnce)
{
    SLFormationTestWorld world;
    world.host.specTexts["IDS_MSG_OnUnitsUpgradeComplete"] = u"upgraded";
    auto log = std::make_unique<RecordingMessageList>();
    // The manager takes ownership of the list in the next statement, so this reference is the way
    // to read it afterwards.
    const RecordingMessageList& lines = *log;
    SLMessageManager messages(std::move(log), std::make_unique<RecordingMessageList>());
    SLFormation& root = world.formation();
    const std::int32_t quick = world.unit("Ships.Cruiser");
    const std::int32_t slow = world.unit("Ships.Cruiser");
    root.addUnit(quick, false);
    SLFormation& child = world.child(root, {slow});
    world.get(quick)->setModificationChangeTime(70);
    world.get(slow)->setModificationChangeTime(140);
    root.updateParams();
    root.updateProblems(0);

    // Minute 69 is no step, so the full 140 remains.
    child.updateUnitChanges(69);
    EXPECT_EQ(140, world.get(slow)->getUpgradeTime());
    root.updateUnitChanges(70);
    // Each call steps the formation's own units: had the root's call reached the child's cruiser
    // too, 140 would have lost 70 twice. The quick cruiser is done, but no message comes while the
    // slow one still waits.
    child.updateUnitChanges(70);
    EXPECT_EQ(0, world.get(quick)->getUpgradeTime());
    EXPECT_EQ(70, world.get(slow)->getUpgradeTime());
    EXPECT_EQ(0, countTexts(lines, u"upgraded"));

    // The last refit ends in the child, yet the root's problem flag clears as well, and the one
    // message is written now.
    child.updateUnitChanges(140);
    EXPECT_EQ(0, world.get(slow)->getUpgradeTime());
    EXPECT_EQ(0u, root.getProblems() & ProblemModificationChange);
    EXPECT_EQ(1, countTexts(lines, u"upgraded"));
    child.updateUnitChanges(210);
    root.updateUnitChanges(210);
    EXPECT_EQ(1, countTexts(lines, u"upgraded"));
}

TEST(SLFormationChanges, anAirplanesAmmunitionChangeEndsAfterItsTwentyMinuteSteps)
{
    SLFormationTestWorld world;
    SLFormation& group = world.formation("Fighter_Group");
    const std::int32_t fighter = world.unit("Airplanes.Fighter");
    group.addUnit(fighter, false);
    world.get(fighter)->setAmmoChangeTime(60);
    group.updateParams();
    group.updateProblems(0);

    std::vector<std::int32_t> left;
    // Minute 10 falls between steps and leaves 60; minutes 20, 40 and 60 each take off 20.
    for (std::uint32_t minute : {10u, 20u, 40u, 60u})
    {
        group.updateUnitChanges(minute);
        left.push_back(world.get(fighter)->getPreparationTime());
    }

    EXPECT_EQ((std::vector<std::int32_t>{60, 40, 20, 0}), left);
    EXPECT_EQ(0u, world.get(fighter)->getProblems() & ProblemAmmoChange);
}
