/*
 * Checks what a commander does to the crews under him, and that person and formation keep matching
 * records of the appointment. A test builds a formation around a cruiser, appoints a person with
 * chosen ratings and reads the crew's experience modifier and mood back from the unit. Appointing,
 * replacing, removing and destroying must each leave both sides agreeing: the formation's
 * commander reference on one, the person's formation id and rank on the other.
 */
#include "SLFormation.h"

#include "SLFormationTestSupport.h"
#include "SLMen.h"
#include "SLPerson.h"
#include "TreeValues.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
// A person with the ratings given; a negative rating is left out.
std::unique_ptr<SLPerson> makeCommander(int charisma, int experience, int mood)
{
    ObjectAttributeRef data(new ObjectAttribute("Admiral"));
    if (charisma >= 0)
        writeChildValue<IntegerAttribute>(data, "Charisma", charisma);
    if (experience >= 0)
        writeChildValue<IntegerAttribute>(data, "Experience", experience);
    if (mood >= 0)
        writeChildValue<IntegerAttribute>(data, "Mood", mood);
    return std::make_unique<SLPerson>(data, 1);
}

// A formation holding one cruiser whose crew has that mood.
SLFormation& cruiserFormation(SLFormationTestWorld& world, std::int32_t& unitId, float mood = 0.5f)
{
    // The id is handed back through the parameter because the tests read the crew from the unit,
    // not from the formation.
    unitId = world.unit("Ships.Cruiser");
    world.get(unitId)->getMen().setMood(mood);
    SLFormation& formation = world.formation();
    formation.addUnit(unitId, false);
    formation.updateParams();
    return formation;
}
}

TEST(SLFormationCommander, theBonusHalvesWithEveryLevelBetweenTheCommandAndTheUnit)
{
    struct Case
    {
        const char* what;
        int commandedDepth;   // 0 the root, 2 the formation holding the unit
        float bonus;
        int rank;
    };
    const Case cases[] = {
        {"the formation holding the unit", 2, 0.2f, 1},
        {"one level above", 1, 0.1f, 2},
        {"two levels above", 0, 0.05f, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SLFormationTestWorld world;
        const std::int32_t unitId = world.unit("Ships.Cruiser");
        SLFormation& root = world.formation();
        SLFormation& middle = world.child(root, {});
        SLFormation& bottom = world.child(middle, {unitId});
        root.updateParams();
        // Indexed by commandedDepth, so a lower index is a higher command. The cruiser is in the
        // last entry alone.
        SLFormation* const tree[] = {&root, &middle, &bottom};
        const auto person = makeCommander(50, 100, 0);

        // Charisma 50 with experience 100 is worth 0.2 to a unit directly under him. Commanding
        // the root, two levels up, he gives 0.2 / 2 / 2 = 0.05. His rank goes the other way: 1 for
        // the lowest formation and one more for each level above it, so 3 for the root.
        tree[c.commandedDepth]->setCommander(person.get());

        EXPECT_NEAR(c.bonus, world.get(unitId)->getMen().getExpModificator(), 1e-6f);
        EXPECT_EQ(tree[c.commandedDepth]->getId(), person->getFormationId());
        EXPECT_EQ(c.rank, person->getRank());
        EXPECT_EQ(person.get(), tree[c.commandedDepth]->getCommander().getTarget());
    }
}

TEST(SLFormationCommander, appointingThePresentCommanderAgainChangesNothing)
{
    SLFormationTestWorld world;
    std::int32_t unitId = -1;
    SLFormation& formation = cruiserFormation(world, unitId);
    const auto person = makeCommander(50, 100, 0);

    formation.setCommander(person.get());
    formation.setCommander(person.get());

    // A second helping of the bonus would show here as 0.4.
    EXPECT_NEAR(0.2f, world.get(unitId)->getMen().getExpModificator(), 1e-6f);
}

TEST(SLFormationCommander, theMoodIsLimitedAndRemovingTheCommanderDividesItBack)
{
    SLFormationTestWorld world;
    std::int32_t unitId = -1;
    SLFormation& formation = cruiserFormation(world, unitId, 0.9f);
    const auto person = makeCommander(100, 0, 67);
    // The mood bonus is 0.201, a factor of 1.201. Applied to 0.9 it would give about 1.081, so the
    // mood stops at 1.
    const float kMood = 100.0f * 67.0f * 0.00003f;
    const SLMen& men = world.get(unitId)->getMen();

    formation.setCommander(person.get());
    EXPECT_FLOAT_EQ(1.0f, men.getMood());

    formation.removeCommander();
    // What the limit cut off is lost: 1 / 1.201 is about 0.833, below the 0.9 the crew began with.
    EXPECT_NEAR(1.0f / (1.0f + kMood), men.getMood(), 1e-6f);
    EXPECT_EQ(-1, person->getFormationId());
    EXPECT_EQ(0, person->getRank());
    EXPECT_EQ(nullptr, formation.getCommander().getTarget());
}

TEST(SLFormationCommander, aCommanderAppointedElsewhereLeavesHisOldFormationFirst)
{
    SLFormationTestWorld world;
    std::int32_t firstUnit = -1;
    std::int32_t secondUnit = -1;
    SLFormation& first = cruiserFormation(world, firstUnit);
    SLFormation& second = cruiserFormation(world, secondUnit);
    const auto person = makeCommander(50, 100, 0);

    first.setCommander(person.get());
    // No removal is called by the test. The new appointment itself has to take the bonus from the
    // first crew and clear the first formation's reference, or one person would count in two
    // places.
    second.setCommander(person.get());

    EXPECT_EQ(nullptr, first.getCommander().getTarget());
    EXPECT_NEAR(0.0f, world.get(firstUnit)->getMen().getExpModificator(), 1e-6f);
    EXPECT_NEAR(0.2f, world.get(secondUnit)->getMen().getExpModificator(), 1e-6f);
    EXPECT_EQ(second.getId(), person->getFormationId());
}

TEST(SLFormationCommander, aDestroyedFormationReleasesItsCommander)
{
    SLFormationTestWorld world;
    std::int32_t unitId = -1;
    SLFormation& formation = cruiserFormation(world, unitId);
    const auto person = makeCommander(50, 100, 0);
    formation.setCommander(person.get());

    // The person is owned by the test and outlives the formation, so his id and rank must be reset
    // here or they would name a formation that is gone. The formation reference is not used after
    // this call.
    world.formations->destroyFormation(formation.getId(), false);

    EXPECT_EQ(-1, person->getFormationId());
    EXPECT_EQ(0, person->getRank());
}

TEST(SLFormationCommander, aPersonWithoutCharismaChangesNoCrew)
{
    SLFormationTestWorld world;
    std::int32_t unitId = -1;
    SLFormation& formation = cruiserFormation(world, unitId, 0.5f);
    // Charisma is left out while the other two ratings stand at 100. Without it neither of them
    // has an effect, but the appointment itself still holds.
    const auto person = makeCommander(-1, 100, 100);

    formation.setCommander(person.get());

    EXPECT_FLOAT_EQ(0.0f, world.get(unitId)->getMen().getExpModificator());
    EXPECT_FLOAT_EQ(0.5f, world.get(unitId)->getMen().getMood());
    EXPECT_EQ(formation.getId(), person->getFormationId());
}
