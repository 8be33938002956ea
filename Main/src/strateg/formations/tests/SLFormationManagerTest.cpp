/*
 * Covers how the manager keeps its formations: each has a slot whose index is its id, and ids are
 * not used again after a destruction. A formation can be destroyed at once or with delay; a
 * delayed one keeps its slot but is hidden from getFormation until destroyDelayedFormations runs,
 * and a StepGuard turns immediate destruction into delayed. Further tests cover the numbering
 * under keys, the text form in which slots and numbers are saved and loaded, and the script
 * functions that reach the same slots from Lua.
 */
#include "SLFormationManager.h"

#include "SLFormationScriptClass.h"
#include "SLFormationTestSupport.h"
#include "ScriptError.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Writes the saved section by hand, so that tests can damage it. Formations is a run of "type/id/"
// pairs and NumbersMap a run of "key.number." pairs.
ObjectAttributeRef savedManager(const std::string& lastId, const std::string& formations,
                                const std::string& numbers)
{
    const ObjectAttributeRef campaign = makeObjectAttribute("Campaign");
    const ObjectAttributeRef section = getChildObject(campaign, SLFormationManager::SECTION, true);
    writeChildValue<IntegerAttribute>(section, "LastId", std::stoi(lastId));
    writeChildValue<StringAttribute>(section, "Formations", formations);
    writeChildValue<StringAttribute>(section, "NumbersMap", numbers);
    return campaign;
}

// Saves into a campaign of its own and returns one entry as text. The key must be one that save
// writes, since the child is used without a check.
std::string savedText(const SLFormationManager& manager, const char* key)
{
    const ObjectAttributeRef campaign = makeObjectAttribute("Campaign");
    manager.save(campaign);
    const ObjectAttributeRef section = getChildObject(campaign, SLFormationManager::SECTION, false);
    return section->getChild(key)->toString();
}
}

TEST(SLFormationManager, getFormationFindsOnlyLivingFormations)
{
    SLFormationTestWorld world;
    world.formation();
    // Only the ids are kept, because a reference to a formation would dangle once it is destroyed.
    const std::int32_t destroyed = world.formation().getId();
    const std::int32_t dying = world.formation().getId();
    const std::int32_t living = world.formation().getId();
    world.formations->destroyFormation(destroyed, false);
    world.formations->destroyFormation(dying, true);
    struct Case { const char* what; std::int32_t id; bool found; };
    const Case cases[] = {
        {"-1", -1, false},
        {"beyond the last id", world.formations->getLastId() + 1, false},
        {"a destroyed id", destroyed, false},
        {"a dying id", dying, false},
        {"a living id", living, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.found, world.formations->getFormation(c.id) != nullptr);
        // The lookup interface must give the same answer as the manager for each id.
        EXPECT_EQ(c.found, SLFormationLookup::get()->findFormation(c.id) != nullptr);
    }
    // The dying formation is hidden from getFormation but still exists in its slot until the
    // delayed destructions run.
    EXPECT_NE(nullptr, world.formations->getSlot(dying));
}

TEST(SLFormationManager, destroyFormationLogsAsItDestroys)
{
    struct Case
    {
        const char* what;
        // Pairs of an id and whether to destroy with delay, carried out in order.
        std::vector<std::pair<std::int32_t, bool>> calls;
        std::vector<std::string> lines;
        bool slotThreeEmpty;
    };
    // A second delayed call for the same id adds nothing, while a second immediate call logs again
    // although the slot is already empty. Ids outside 0 to 4 are only reported and leave slot 3
    // alone.
    const Case cases[] = {
        {"twice with delay: one destruction", {{3, true}, {3, true}}, {"Destroy formation 3 with delay"}, true},
        {"at once", {{3, false}}, {"Destroy formation 3"}, true},
        {"an empty slot at once", {{3, false}, {3, false}}, {"Destroy formation 3", "Destroy formation 3"}, true},
        {"out of range", {{9, false}, {-2, true}},
         {"destroyFormation(id, isDalay): Invalid id 9", "destroyFormation(id, isDalay): Invalid id -2"}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SLFormationTestWorld world;
        for (int i = 0; i < 5; ++i)
            world.formation();
        // Drops the lines logged while the formations were made, so the exact comparison below
        // sees only the destructions.
        world.env.log.lines.clear();
        for (const auto& [id, isDelay] : c.calls)
            world.formations->destroyFormation(id, isDelay);
        // The second call must find nothing left to do; a formation still waiting would show as an
        // extra log line.
        world.formations->destroyDelayedFormations();
        world.formations->destroyDelayedFormations();
        EXPECT_EQ(c.lines, world.env.log.lines);
        EXPECT_EQ(c.slotThreeEmpty, world.formations->getSlot(3) == nullptr);
        // The last id stays at 4 after slot 3 is emptied, so the id is not handed out again.
        EXPECT_EQ(4, world.formations->getLastId());
    }
}

// While the guard lives, a formation may be in the middle of its step, so destroying it at once
// would pull the object out from under running code.
TEST(SLFormationManager, aStepGuardPutsOffDestructionsAtOnce)
{
    SLFormationTestWorld world;
    SLFormation& running = world.formation();
    const std::int32_t id = running.getId();
    {
        SLFormationManager::StepGuard guard(*world.formations);
        // Asks for immediate destruction, yet the object stays in its slot and only getFormation
        // stops finding it.
        world.formations->destroyFormation(id, false);
        EXPECT_EQ(&running, world.formations->getSlot(id));
        EXPECT_EQ(nullptr, world.formations->getFormation(id));
    }
    world.formations->destroyDelayedFormations();
    EXPECT_EQ(nullptr, world.formations->getSlot(id));
    EXPECT_TRUE(world.env.log.has("Destroy formation 0 with delay"));
    // With the guard gone, the same call empties the slot at once again.
    world.formation();
    world.formations->destroyFormation(1, false);
    EXPECT_EQ(nullptr, world.formations->getSlot(1));
}

// A formation without units is destroyed, and one that holds a unit stops the climb and stays.
TEST(SLFormationManager, destroyEmptyFormationUpStopsAtUnits)
{
    SLFormationTestWorld world;
    SLFormation& root = world.formation();
    // The id is copied first, because root no longer exists after the next call.
    const std::int32_t rootId = root.getId();
    world.formations->destroyEmptyFormationUp(&root);
    EXPECT_EQ(nullptr, world.formations->getSlot(rootId));
    EXPECT_TRUE(world.env.log.has("Destroy formation 0 - destroyEmptyFormationUp()"));

    SLFormation& manned = world.formation();
    manned.addUnit(world.unit("Ships.Cruiser"), false);
    // Brings the derived values up to date after the unit was added, before the manager decides
    // whether the formation is empty.
    manned.updateParams();
    world.formations->destroyEmptyFormationUp(&manned);
    EXPECT_EQ(&manned, world.formations->getFormation(manned.getId()));

    SLFormation& parent = world.formation();
    SLFormation& child = world.child(parent, {});
    parent.updateParams();
    world.formations->destroyEmptyFormationUp(&child);
    EXPECT_EQ(nullptr, world.formations->getSlot(parent.getId()));
}

// Each key has a counter that only rises, so destroying a formation does not free its number. The
// second assignment to the same formation changes nothing; if it counted, the numbers would be 2,
// 4 and 6 instead of 1, 2 and 3.
TEST(SLFormationManager, numbersRiseUnderTheirKeyWhateverIsDestroyed)
{
    SLFormationTestWorld world;
    std::vector<std::int32_t> numbers;
    for (int i = 0; i < 3; ++i)
    {
        SLFormation& formation = world.formation();
        world.formations->assignNumber(&formation, 1);
        world.formations->assignNumber(&formation, 1);
        numbers.push_back(formation.getNumber());
        world.formations->destroyFormation(formation.getId(), false);
    }
    EXPECT_EQ((std::vector<std::int32_t>{1, 2, 3}), numbers);
    SLFormation& other = world.formation();
    world.formations->assignNumber(&other, 2);
    // Key 2 starts at 1, untouched by the three numbers given under key 1.
    EXPECT_EQ(1, other.getNumber());
}

TEST(SLFormationManager, saveAndLoadGiveTheSameList)
{
    // Lives outside the block, so the first world is gone before the second one loads from it.
    ObjectAttributeRef campaign = makeObjectAttribute("Campaign");
    {
        SLFormationTestWorld world;
        SLFormation& a = world.formation("Division_usa");
        world.formation();
        world.formation();
        SLFormation& b = world.formation("Fighter_Group");
        world.formations->destroyFormation(1, false);
        world.formations->destroyFormation(2, false);
        // Four numbers under key 1 and seven under key 2 are used up. The formations take ids 4 to
        // 14 and are destroyed, which leaves their marks only in the last id and in the counters.
        for (int i = 0; i < 4; ++i)
        {
            SLFormation& numbered = world.formation();
            world.formations->assignNumber(&numbered, 1);
            world.formations->destroyFormation(numbered.getId(), false);
        }
        for (int i = 0; i < 7; ++i)
        {
            SLFormation& numbered = world.formation();
            world.formations->assignNumber(&numbered, 2);
            world.formations->destroyFormation(numbered.getId(), false);
        }
        // Destroyed with delay and not yet removed, so it still holds slot 3 and is saved along
        // with the living formation.
        world.formations->destroyFormation(b.getId(), true);
        (void)a;
        world.formations->save(campaign);
        EXPECT_EQ("Division_usa/0/Fighter_Group/3/", savedText(*world.formations, "Formations"));
        EXPECT_EQ("1.4.2.7.", savedText(*world.formations, "NumbersMap"));
    }
    SLFormationTestWorld world;
    ASSERT_TRUE(world.formations->load(campaign));
    ASSERT_TRUE(world.formations->loadFormations(campaign));
    // The last id is saved on its own and can't be worked out from the list, whose highest id is
    // 3. Without it the next formation would reuse an id.
    EXPECT_EQ(14, world.formations->getLastId());
    EXPECT_EQ("Division_usa/0/Fighter_Group/3/", savedText(*world.formations, "Formations"));
    EXPECT_EQ("1.4.2.7.", savedText(*world.formations, "NumbersMap"));
    EXPECT_EQ("14", savedText(*world.formations, "LastId"));
    // The formation that was dying comes back alive, with its type.
    ASSERT_NE(nullptr, world.formations->getFormation(3));
    // The kind follows from the type name that was saved with the id.
    EXPECT_EQ(FK_AIR, world.formations->getFormation(3)->getKind());
    EXPECT_EQ(15, world.formation().getId());
}

// An empty list of formations still replaces the slots, so formation 0 disappears, but the saved
// numbers are not read. Key 5 therefore keeps the 1 given before the load and does not become 9.
TEST(SLFormationManager, loadWithoutFormationsKeepsTheNumbering)
{
    SLFormationTestWorld world;
    SLFormation& numbered = world.formation();
    world.formations->assignNumber(&numbered, 5);
    ASSERT_TRUE(world.formations->load(savedManager("3", "", "5.9.")));
    EXPECT_EQ(3, world.formations->getLastId());
    for (std::int32_t id = 0; id <= 3; ++id)
        EXPECT_EQ(nullptr, world.formations->getSlot(id));
    EXPECT_EQ((std::map<std::uint8_t, std::int32_t>{{5, 1}}), world.formations->getNumbersMap());
    // A campaign without the manager's section makes both loads return false.
    EXPECT_FALSE(world.formations->load(makeObjectAttribute("Campaign")));
    EXPECT_FALSE(world.formations->loadFormations(makeObjectAttribute("Campaign")));
}

// Damage costs only the pair it is in. In "A/9/B/2/" with a last id of 3, A is dropped for its id
// and B still lands in slot 2; in "1.2.3" the pair 1 and 2 is kept and the lone 3 is dropped.
TEST(SLFormationManager, damagedSectionsLoadTheRestAndWarn)
{
    struct Case
    {
        const char* what;
        const char* formations;
        const char* numbers;
        std::vector<std::int32_t> occupied;
        std::map<std::uint8_t, std::int32_t> numbering;
    };
    const Case cases[] = {
        {"an id beyond LastId", "A/9/B/2/", "1.1.", {2}, {{1, 1}}},
        {"a negative id", "A/-1/B/2/", "", {2}, {}},
        {"three pieces", "A/0/B", "1.2.3", {0}, {{1, 2}}},
        {"an id that is no number", "A/x/B/1/", "x.1.2.5.", {1}, {{2, 5}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SLFormationTestWorld world;
        ASSERT_TRUE(world.formations->load(savedManager("3", c.formations, c.numbers)));
        std::vector<std::int32_t> occupied;
        for (std::int32_t id = 0; id <= world.formations->getLastId(); ++id)
            if (world.formations->getSlot(id))
                occupied.push_back(id);
        EXPECT_EQ(c.occupied, occupied);
        EXPECT_EQ(c.numbering, world.formations->getNumbersMap());
        EXPECT_TRUE(world.env.log.contains("FormationManager"));
        // The last id comes from LastId alone and does not shrink when formations are dropped.
        EXPECT_EQ(3, world.formations->getLastId());
    }
}

// Both values fit a 32-bit integer, so it is the manager's own range check that must refuse them.
// It does so before anything is made, and the last id stays at -1.
TEST(SLFormationManager, anImpossibleLastIdMakesNothing)
{
    SLFormationTestWorld world;
    EXPECT_FALSE(world.formations->load(savedManager("2000000000", "A/0/", "")));
    EXPECT_FALSE(world.formations->load(savedManager("-5", "A/0/", "")));
    EXPECT_EQ(-1, world.formations->getLastId());
}

TEST(SLFormationManager, scriptsFindAndDestroyFormations)
{
    SLFormationTestWorld world;
    ScriptContext& lua = *world.scripts.getCurrentContext();
    for (int i = 0; i < 4; ++i)
        world.formation();
    world.formations->destroyFormation(1, false);
    world.formations->destroyFormation(3, true);

    // The script's number is cut to a whole one, so 3.7 finds formation 3. Unlike getFormation,
    // the script function also returns a dying formation; an empty slot and an id beyond the last
    // both give nil.
    lua.doString("dying = get_formation(3.7) empty = get_formation(1) beyond = get_formation(9)");
    EXPECT_EQ(world.formations->getSlot(3), SLFormationScriptClass::findPtr(lua.getGlobal("dying")));
    EXPECT_TRUE(lua.getGlobal("empty").isNil());
    EXPECT_TRUE(lua.getGlobal("beyond").isNil());

    // Without a second argument the destruction is immediate. The script still holds its value for
    // the formation afterwards: findPtr answers null for it and getPtr throws.
    lua.doString("kept = get_formation(2) sl_destroy_formation(2)");
    EXPECT_EQ(nullptr, world.formations->getSlot(2));
    EXPECT_EQ(nullptr, SLFormationScriptClass::findPtr(lua.getGlobal("kept")));
    EXPECT_THROW(SLFormationScriptClass::getPtr(lua.getGlobal("kept")), ScriptError);

    // The number 1 as second argument asks for delay, so the slot stays filled until the delayed
    // destructions run.
    lua.doString("sl_destroy_formation(0, 1)");
    EXPECT_NE(nullptr, world.formations->getSlot(0));
    EXPECT_EQ(nullptr, world.formations->getFormation(0));
    world.formations->destroyDelayedFormations();
    EXPECT_EQ(nullptr, world.formations->getSlot(0));
}

// The guard applies to calls from scripts as well: even an explicit false for the delay is put off
// until destroyDelayedFormations runs.
TEST(SLFormationManager, scriptDestructionDuringAStepIsPutOff)
{
    SLFormationTestWorld world;
    ScriptContext& lua = *world.scripts.getCurrentContext();
    world.formation();
    {
        SLFormationManager::StepGuard guard(*world.formations);
        lua.doString("sl_destroy_formation(0, false)");
        EXPECT_NE(nullptr, world.formations->getSlot(0));
    }
    world.formations->destroyDelayedFormations();
    EXPECT_EQ(nullptr, world.formations->getSlot(0));
}

TEST(SLFormationManager, aNextManagerTakesOverTheScriptFunctions)
{
    SLFormationTestWorld world;
    ScriptContext& lua = *world.scripts.getCurrentContext();
    // Must come before the scripts run, so that an error they raise ends up in the alerts text
    // checked below.
    captureAlerts(lua);
    world.formation();
    // Destroys the manager while the script context lives on. The script functions stay callable:
    // get_formation gives nil and sl_destroy_formation does nothing, both without an error.
    world.formations.reset();
    EXPECT_EQ(0, lua.doString("between = get_formation(0) sl_destroy_formation(0)"));
    EXPECT_TRUE(lua.getGlobal("between").isNil());
    EXPECT_EQ("", globalText(lua, "alerts"));

    // The new manager starts its ids at 0 again, and the functions in the same script context now
    // reach its formations.
    world.formations = std::make_unique<SLFormationManager>();
    world.formation();
    lua.doString("again = get_formation(0)");
    EXPECT_EQ(world.formations->getSlot(0), SLFormationScriptClass::findPtr(lua.getGlobal("again")));
}
