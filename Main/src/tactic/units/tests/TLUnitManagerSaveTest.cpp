/*
 * Checks that the unit manager's section of a save brings a battle back: settings, counters,
 * links, groups, units, list orders, selections and mounts. A typical test fills a manager, saves
 * it into an attribute tree, passes the tree through text, may edit it to stand for an older or
 * odd file, and loads it into a fresh manager. The text step matters because the saved tree stays
 * tied to the manager that wrote it. Units are made during a load by the host's savedUnitMaker, so
 * a test that loads units sets that callback before calling load.
 */
#include "AINode.h"
#include "DeathTestSupport.h"
#include "TLGroup.h"
#include "TLGroupManager.h"
#include "TLPlayerUnits.h"
#include "TreeValues.h"
#include "UnitManagerTestSupport.h"
#include "UnitSaveTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace
{
class TLUnitManagerSaveTest : public UnitManagerFixture
{
protected:
    TLUnitManagerSaveTest() { make(); }

    // The old manager goes first: its destructor lets go of the global one.
    void remake()
    {
        manager.reset();
        make();
    }

    // The section as a file holds it: the saved one stays bound to the
    // manager that wrote it.
    static ObjectAttributeRef written(const ObjectAttributeRef& saved)
    {
        // Going to text and back gives a tree of its own, which later changes to the manager, or
        // its end, cannot reach.
        return ObjectAttributeRef(QMCC::parseText(QMCC::saveTreeToText(saved)));
    }

    static ObjectAttributeRef section() { return ObjectAttributeRef(new ObjectAttribute("UnitManager")); }

    static ObjectAttributeRef child(const ObjectAttributeRef& node, const std::string& name)
    {
        return objectChild(node, name, false, "test");
    }

    static std::int32_t integer(const ObjectAttributeRef& node, const std::string& name)
    {
        // No test writes -999, so a missing number cannot pass for a real one, not even for zero.
        // The text helper below has a marker for the same reason: it tells a missing child from an
        // empty text.
        return readChildValue<IntegerAttribute>(node, name, -999, false, "test");
    }

    static std::string text(const ObjectAttributeRef& node, const std::string& name)
    {
        return readChildValue<StringAttribute>(node, name, "<missing>", false, "test");
    }
};
}

TEST_F(TLUnitManagerSaveTest, settingsLoadTheirEmptyValueWhenMissingAndStayBoundAfterSave)
{
    // The settings start with values other than the empty ones, so the checks show that load
    // resets a setting the section lacks instead of leaving it as it was.
    manager->PlayerDamageMultiplier = 0.75f;
    manager->SelfDamaging = true;
    manager->ScriptOnUnitDeath = "old";
    ASSERT_TRUE(manager->load(section()));
    EXPECT_EQ(0.0f, manager->PlayerDamageMultiplier);
    EXPECT_FALSE(manager->SelfDamaging);
    EXPECT_EQ("", manager->ScriptOnUnitDeath);

    // Save ties the section's values to the manager's fields: the multiplier is 0.5 at the save,
    // yet reading the section after the change gives 1.25. Whoever needs a snapshot has to turn
    // the tree into text before the manager changes.
    const ObjectAttributeRef saved = section();
    manager->PlayerDamageMultiplier = 0.5f;
    ASSERT_TRUE(manager->save(saved));
    // Changes after the save reach the section that is written later.
    manager->PlayerDamageMultiplier = 1.25f;
    manager->ScriptOnSelectByHotKey = "onHotKey";
    manager->HaveVisibleEnemyUnits = true;
    EXPECT_EQ(1.25f, readChildValue<FloatAttribute>(saved, "PlayerDamageMultiplier", -1.0f, false, "test"));
    EXPECT_EQ("onHotKey", text(saved, "ScriptOnSelectByHotKey"));
    EXPECT_TRUE(readChildValue<BooleanAttribute>(saved, "HaveVisibleEnemyUnits", false, false, "test"));
}

TEST_F(TLUnitManagerSaveTest, settingsOfTheWrongTypeLoadEmpty)
{
    const ObjectAttributeRef saved = section();
    writeChildValue<StringAttribute>(saved, "PlayerDamageMultiplier", "lots");
    writeChildValue<IntegerAttribute>(saved, "ScriptOnUnitDeath", 3);
    // A value of another type is not converted, so 1.0 does not become true. Load still returns
    // true: a bad setting falls back to its empty value and does not refuse the whole section.
    writeChildValue<FloatAttribute>(saved, "SelfDamaging", 1.0f);
    manager->SelfDamaging = true;
    ASSERT_TRUE(manager->load(saved));
    EXPECT_EQ(0.0f, manager->PlayerDamageMultiplier);
    EXPECT_EQ("", manager->ScriptOnUnitDeath);
    EXPECT_FALSE(manager->SelfDamaging);
}

TEST_F(TLUnitManagerSaveTest, countersRoundTripAndMissingSlotsLoadZero)
{
    manager->PlayerLosses = {{"Air", 2}, {"Kongo", 1}};
    manager->EnemyLosses = {{"Ship", 4}};
    manager->GroundUnitsStrateg = {{"gun1", "base 3"}};
    for (std::int32_t i = 0; i < TLUnitManager::PLAYER_SLOTS; ++i)
    {
        // Each slot gets a value of its own, so a shifted index would show: slot 8 of Frags holds
        // 18 and slot 3 of Deaths holds 23. The section keeps them under the slot number written
        // as text.
        manager->Frags[i] = 10 + i;
        manager->Deaths[i] = 20 + i;
    }
    const ObjectAttributeRef saved = section();
    ASSERT_TRUE(manager->save(saved));
    EXPECT_EQ(18, integer(child(saved, "Frags"), "8"));
    EXPECT_EQ(23, integer(child(saved, "Deaths"), "3"));

    const ObjectAttributeRef file = written(saved);
    remake();
    ASSERT_TRUE(manager->load(file));
    EXPECT_EQ((std::map<std::string, std::int32_t>{{"Air", 2}, {"Kongo", 1}}), manager->PlayerLosses);
    EXPECT_EQ((std::map<std::string, std::int32_t>{{"Ship", 4}}), manager->EnemyLosses);
    EXPECT_EQ((std::map<std::string, std::string>{{"gun1", "base 3"}}), manager->GroundUnitsStrateg);
    EXPECT_EQ(14, manager->Frags[4]);
    EXPECT_EQ(28, manager->Deaths[8]);

    struct Case
    {
        const char* label;
        const char* key;
        // A pointer to the array member lets one loop body run over both counters. Where it is
        // used with fill, the parentheses around ->* are needed, because the call would otherwise
        // bind first.
        std::array<std::int32_t, TLUnitManager::PLAYER_SLOTS> TLUnitManager::*slots;
    };
    const Case cases[] = {{"frags", "Frags", &TLUnitManager::Frags}, {"deaths", "Deaths", &TLUnitManager::Deaths}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        const ObjectAttributeRef sparse = section();
        const ObjectAttributeRef counters(sparse->createChild(ATTR_OBJECT, c.key));
        // Slots 0 and 3 hold numbers, slot 4 holds a text and the others are missing. The array is
        // filled with 99 before the load, so the zeros expected in its place come from load and
        // are not leftovers.
        writeChildValue<IntegerAttribute>(counters, "0", 5);
        writeChildValue<IntegerAttribute>(counters, "3", 7);
        writeChildValue<StringAttribute>(counters, "4", "many");
        (manager.get()->*c.slots).fill(99);
        ASSERT_TRUE(manager->load(sparse));
        EXPECT_EQ((std::array<std::int32_t, TLUnitManager::PLAYER_SLOTS>{5, 0, 0, 7, 0, 0, 0, 0, 0}),
                  manager.get()->*c.slots);
    }
}

TEST_F(TLUnitManagerSaveTest, lossesSkipEntriesThatAreNoCount)
{
    const ObjectAttributeRef saved = section();
    const ObjectAttributeRef losses(saved->createChild(ATTR_OBJECT, "PlayerLosses"));
    writeChildValue<IntegerAttribute>(losses, "Air", 3);
    // Three ways of being no count: a text inside the map, an object inside it, and below a number
    // where the whole map belongs. The first two cost their own entry and leave Air alone; the
    // last leaves the map empty.
    writeChildValue<StringAttribute>(losses, "Ship", "three");
    losses->createChild(ATTR_OBJECT, "Kongo");
    writeChildValue<IntegerAttribute>(saved, "EnemyLosses", 5);
    ASSERT_TRUE(manager->load(saved));
    EXPECT_EQ((std::map<std::string, std::int32_t>{{"Air", 3}}), manager->PlayerLosses);
    EXPECT_TRUE(manager->EnemyLosses.empty());
}

// Twelve links: a list read in the children's name order would put "10"
// and "11" before "2".
TEST_F(TLUnitManagerSaveTest, linksSaveByIndexAndLoadInTheirOrder)
{
    const std::vector<std::string> three{"zeta", "alpha", "mid"};
    // The names run down, so index 0 holds t11, index 2 holds t9 and index 10 holds t1. Read in
    // the order of the children's names, t1 would come third in place of t9.
    std::vector<std::string> twelve;
    for (int i = 0; i < 12; ++i)
        twelve.push_back("t" + std::to_string(11 - i));
    manager->LinkBetweenUnits = {{"a", three}, {"b", twelve}};
    const ObjectAttributeRef saved = section();
    ASSERT_TRUE(manager->save(saved));
    const ObjectAttributeRef a = child(child(saved, "LinkBetweenUnits"), "a");
    ASSERT_TRUE(a);
    EXPECT_EQ(3u, a->childCount());
    EXPECT_EQ("zeta", text(a, "0"));
    EXPECT_EQ("alpha", text(a, "1"));
    EXPECT_EQ("mid", text(a, "2"));

    // An earlier, longer list saved into the same section leaves nothing.
    manager->LinkBetweenUnits["a"].pop_back();
    ASSERT_TRUE(manager->save(saved));
    const ObjectAttributeRef file = written(saved);
    remake();
    ASSERT_TRUE(manager->load(file));
    EXPECT_EQ((std::vector<std::string>{"zeta", "alpha"}), manager->LinkBetweenUnits["a"]);
    EXPECT_EQ(twelve, manager->LinkBetweenUnits["b"]);
}

TEST_F(TLUnitManagerSaveTest, linkListsWithGapsOrWrongEntriesLoadEmptyEntries)
{
    const ObjectAttributeRef saved = section();
    const ObjectAttributeRef links(saved->createChild(ATTR_OBJECT, "LinkBetweenUnits"));
    const ObjectAttributeRef gaps(links->createChild(ATTR_OBJECT, "gaps"));
    // Three children make a list of three, read at 0, 1 and 2. Entry 0 is a text, 1 is a number
    // and 2 is missing, so the last two load empty; child 7 lies past the count and is left
    // unread.
    writeChildValue<StringAttribute>(gaps, "0", "first");
    writeChildValue<StringAttribute>(gaps, "7", "far");
    writeChildValue<IntegerAttribute>(gaps, "1", 4);
    writeChildValue<StringAttribute>(links, "flat", "not a list");
    ASSERT_TRUE(manager->load(saved));
    EXPECT_EQ((std::vector<std::string>{"first", "", ""}), manager->LinkBetweenUnits["gaps"]);
    // The lookup goes through count because operator[] would insert the very key that must not be
    // there.
    EXPECT_EQ(0u, manager->LinkBetweenUnits.count("flat"));
}

TEST_F(TLUnitManagerSaveTest, groupsGoToTheirPlayersManagerAndAMissingChildLeavesThemAlone)
{
    // With true, getGroup makes a group that is missing; with false it just looks. The checks
    // after the load pass false, so they cannot create what they test for.
    manager->getPlayerGroupManager(4)->getGroup(2, true)->setScriptOnSelect("four");
    manager->getPlayerGroupManager(1)->getGroup(3, true)->setScriptOnSelect("one");
    const ObjectAttributeRef saved = section();
    ASSERT_TRUE(manager->save(saved));
    const ObjectAttributeRef groups = child(saved, "GroupManager");
    ASSERT_TRUE(groups);
    // There is a child for each of nine player slots, although just two players have groups here.
    // Inside it the group's number is the key and its select script the value.
    EXPECT_EQ(9u, groups->childCount());
    EXPECT_EQ("four", text(child(groups, "4"), "2"));
    EXPECT_EQ("<missing>", text(child(groups, "0"), "2"));

    groups->removeChild("1");
    const ObjectAttributeRef file = written(saved);
    remake();
    // This group exists before the load and the file has no child for player 1. Load must
    // therefore leave group 5 as it is and has nothing to bring group 3 back from.
    manager->getPlayerGroupManager(1)->getGroup(5, true)->setScriptOnSelect("kept");
    ASSERT_TRUE(manager->load(file));
    TLGroup* four = manager->getPlayerGroupManager(4)->getGroup(2, false);
    ASSERT_NE(nullptr, four);
    EXPECT_EQ("four", four->getScriptOnSelect());
    EXPECT_EQ(nullptr, manager->getPlayerGroupManager(1)->getGroup(3, false));
    ASSERT_NE(nullptr, manager->getPlayerGroupManager(1)->getGroup(5, false));
    EXPECT_EQ(nullptr, manager->getPlayerGroupManager(0)->getGroup(2, false));
}

namespace
{
class TLUnitManagerUnitsSaveTest : public UnitSaveFixture
{
protected:
    // One call of savedUnitMaker with its arguments. The comparison lets a test check the whole
    // sequence of calls in one expectation.
    struct Made
    {
        std::string name;
        std::string templateName;
        std::int32_t player;
        bool operator==(const Made& other) const
        {
            return name == other.name && templateName == other.templateName && player == other.player;
        }
    };

    // Makes what the level would, except for templates named "Missing".
    void makeUnitsAsTheLevel()
    {
        host.savedUnitMaker = [this](const std::string& name, const std::string& templateName, std::int32_t player) {
            // The call is recorded before it is refused, so a unit the level cannot make still
            // appears in the list of calls.
            made.push_back({name, templateName, player});
            return templateName == "Missing" ? nullptr : &living(name, player);
        };
    }

    // The manager's section as a file holds it; then a fresh manager whose
    // level makes the carrier "Ship" by `buildShip` and finds its mounts
    // among the units made already.
    ObjectAttributeRef saveForAFreshBattle(const std::function<TLUnit*(std::int32_t)>& buildShip)
    {
        const ObjectAttributeRef written = makeObjectAttribute("UnitManager");
        EXPECT_TRUE(manager->save(written));
        const ObjectAttributeRef saved(QMCC::parseText(QMCC::saveTreeToText(written)));
        // The test's own references go first, then the old manager, and the new one is made when
        // the old is gone. Treat pointers and references to units taken before this point as dead;
        // callers must copy what they want to compare.
        kept.clear();
        manager.reset();
        make();
        // The callback outlives this function and runs during the caller's load, so buildShip is
        // captured by value. The manager it reaches through this is the one current when it runs,
        // which is the new one.
        host.savedUnitMaker = [this, buildShip](const std::string& name, const std::string&,
                                                std::int32_t player) -> TLUnit* {
            if (name == "Ship")
                return buildShip(player);
            // A load goes in name order and Ship sorts before names such as Ship_AA1, so the
            // carrier has already made its mounts when a mount's own node is reached. Handing back
            // that unit avoids a second one under the same name.
            const TLUnitRef found = manager->getUnit(name);
            return found ? found.get() : &living(name, player);
        };
        return saved;
    }

    std::vector<Made> made;
};
}

TEST_F(TLUnitManagerUnitsSaveTest, topLevelUnitsAreSavedInNameOrderWithTemplateAndPlayer)
{
    // Making b before a shows that the name order found below is not the order of making. The gun
    // hangs on a and must get no node of its own under Units.
    TLUnit& b = living("b", 2);
    TLUnit& a = living("a", 1);
    a.TemplateName = "Kongo";
    b.TemplateName = "Zero";
    mounted(a, "a_gun");
    const ObjectAttributeRef saved = makeObjectAttribute("UnitManager");
    ASSERT_TRUE(manager->save(saved));
    const ObjectAttributeRef units = objectChild(saved, "Units", false, "test");
    ASSERT_TRUE(units);
    std::vector<std::string> names;
    for (auto child = units->childrenBegin(); child != units->childrenEnd(); ++child)
        names.push_back(child->first);
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), names);
    const ObjectAttributeRef first = objectChild(units, "a", false, "test");
    EXPECT_EQ("Kongo", readChildValue<StringAttribute>(first, "Template", "", false, "test"));
    EXPECT_EQ(1, readChildValue<IntegerAttribute>(first, "PlayerID", -9, false, "test"));
    EXPECT_EQ(2, readChildValue<IntegerAttribute>(objectChild(units, "b", false, "test"), "PlayerID", -9, false,
                                                  "test"));
}

TEST_F(TLUnitManagerUnitsSaveTest, unitsTheLevelCannotMakeAreLeftOutAndTheRestLoads)
{
    TLUnit& a = living("a", 1);
    a.TemplateName = "Kongo";
    TLUnit& c = living("c", 3);
    c.TemplateName = "Zero";
    const ObjectAttributeRef written = makeObjectAttribute("UnitManager");
    ASSERT_TRUE(manager->save(written));
    const ObjectAttributeRef saved(QMCC::parseText(QMCC::saveTreeToText(written)));
    const ObjectAttributeRef units = objectChild(saved, "Units", false, "test");
    ASSERT_TRUE(units);
    // The odd nodes sort between a and c, so load must get past them to reach the rest. Without a
    // template the level is not asked; with one it cannot make, it is asked and refuses; a text in
    // place of an object is passed over. A missing PlayerID, as in b_gone and d_no_player, is
    // handed on as -1.
    const ObjectAttributeRef noTemplate(units->createChild(ATTR_OBJECT, "b_no_template"));
    writeChildValue<IntegerAttribute>(noTemplate, "PlayerID", 1);
    const ObjectAttributeRef gone(units->createChild(ATTR_OBJECT, "b_gone"));
    writeChildValue<StringAttribute>(gone, "Template", "Missing");
    writeChildValue<StringAttribute>(units, "b_text", "no unit");
    const ObjectAttributeRef noPlayer(units->createChild(ATTR_OBJECT, "d_no_player"));
    writeChildValue<StringAttribute>(noPlayer, "Template", "Zero");

    kept.clear();
    manager.reset();
    make();
    makeUnitsAsTheLevel();
    RecordingLogSink log;
    ASSERT_TRUE(manager->load(saved));
    EXPECT_EQ((std::vector<Made>{{"a", "Kongo", 1}, {"b_gone", "Missing", -1}, {"c", "Zero", 3},
                                 {"d_no_player", "Zero", -1}}),
              made);
    std::vector<std::string> names;
    for (const auto& [name, unit] : manager->getUnits())
        names.push_back(name);
    EXPECT_EQ((std::vector<std::string>{"a", "c", "d_no_player"}), names);
    EXPECT_EQ(1, log.countContaining("'b_no_template'"));
    EXPECT_EQ(1, log.countContaining("'b_gone'"));
}

// A shell or a bomb hangs in no AI record: made again under a node of one,
// its end would let that node go, which fires the unit once more and draws
// from the synchronised table where the unsaved battle does not.
TEST_F(TLUnitManagerUnitsSaveTest, unitsComeBackInAnAIRecordOnlyWhenTheyHungInOne)
{
    TLUnit& ship = living("ship", 1);
    TLUnit& twice = living("twice", 1);
    TLUnit& shell = living("shell", 1);
    TLUnit& old = living("old", 1);
    for (TLUnit* unit : {&ship, &twice, &shell, &old})
        unit->TemplateName = "Zero";
    AINodeList roots;
    // One record, two records and none: what counts is whether a unit hangs in a node and not how
    // often. So ship and twice both come back as held, and shell does not.
    appendNewAINode(roots)->addChild(&ship);
    appendNewAINode(roots)->addChild(&twice);
    appendNewAINode(roots)->addChild(&twice);
    const ObjectAttributeRef written = makeObjectAttribute("UnitManager");
    ASSERT_TRUE(manager->save(written));
    const ObjectAttributeRef saved(QMCC::parseText(QMCC::saveTreeToText(written)));
    // A save written before the key was: every unit under a node, as always.
    objectChild(objectChild(saved, "Units", false, "test"), "old", false, "test")->removeChild("AIHeld");

    // The unit old hung in no node either, so the true expected for it comes from the default for
    // the missing key and not from its saved state. The nodes are let go before the units put in
    // them.
    roots.clear();
    kept.clear();
    manager.reset();
    make();
    makeUnitsAsTheLevel();
    ASSERT_TRUE(manager->load(saved));
    EXPECT_EQ((std::map<std::string, bool>{{"old", true}, {"ship", true}, {"shell", false}, {"twice", true}}),
              host.savedUnitsHeldByAI);
}

namespace
{
std::vector<std::string> namesOf(const std::vector<TLUnit*>& units)
{
    std::vector<std::string> names;
    for (const TLUnit* unit : units)
        names.push_back(unit->getNameRef());
    return names;
}
}

// A load makes units in name order; the step, the grid and the hit tests
// must still meet them in the order of the saved battle.
TEST_F(TLUnitManagerUnitsSaveTest, updateAndActiveListsComeBackInTheSavedOrder)
{
    // The making order c, a, b differs from a, b, c, the order in which the load makes them, so
    // the update list comes out right just if load puts it into the saved order.
    for (const char* name : {"c", "a", "b"})
        living(name).TemplateName = "Zero";
    manager->addActiveUnit(manager->getUnit("b").get());
    manager->addActiveUnit(manager->getUnit("c").get());
    const ObjectAttributeRef written = makeObjectAttribute("UnitManager");
    ASSERT_TRUE(manager->save(written));
    const ObjectAttributeRef saved(QMCC::parseText(QMCC::saveTreeToText(written)));
    const ObjectAttributeRef order = objectChild(saved, "UpdateOrder", false, "test");
    ASSERT_TRUE(order);
    // Entry 3 follows the three real ones and names no unit. It costs one log line and must not
    // disturb the places of the others.
    writeChildValue<StringAttribute>(order, "3", "ghost");
    // "b" was active when saved, but the list leaves it out.
    const ObjectAttributeRef active = objectChild(saved, "ActiveUnits", false, "test");
    ASSERT_TRUE(active);
    EXPECT_EQ("b", readChildValue<StringAttribute>(active, "0", "", false, "test"));
    writeChildValue<StringAttribute>(active, "0", "c");
    active->removeChild("1");

    kept.clear();
    manager.reset();
    make();
    // Each unit made joins the active list, as a battle's units do.
    host.savedUnitMaker = [this](const std::string& name, const std::string&, std::int32_t player) {
        // While the load makes its units they join the active list as a, b, c. The expected result
        // is c, b: the listed unit moves to the front, b follows, and a, inactive when saved, is
        // taken out again.
        TLUnit* unit = &living(name, player);
        manager->addActiveUnit(unit);
        return unit;
    };
    RecordingLogSink log;
    ASSERT_TRUE(manager->load(saved));
    std::vector<std::string> update;
    for (const TLUnitRef& unit : manager->getUpdateList())
        update.push_back(unit->getNameRef());
    EXPECT_EQ((std::vector<std::string>{"c", "a", "b"}), update);
    // "a" loads inactive; "b", active but not listed, keeps its place
    // behind the listed ones.
    EXPECT_EQ((std::vector<std::string>{"c", "b"}), namesOf(manager->getActiveUnits()));
    std::vector<TLUnit*> near;
    // The huge radius and a filter that accepts everything return all three units, so the result
    // shows the order the grid itself keeps.
    manager->getUnitGrid().findNear(Ogre::Vector3::ZERO, 1e6f, near, [](const TLUnit&) { return true; });
    EXPECT_EQ((std::vector<std::string>{"c", "a", "b"}), namesOf(near));
    EXPECT_EQ(1, log.countContaining("'ghost'"));
}

// A unit removed keeps its entry in the step list until the step ends; a
// unit made under its name before then is the one the saved order names.
TEST_F(TLUnitManagerUnitsSaveTest, unitsMadeAgainUnderRemovedNamesTakeTheirSavedPlaces)
{
    for (const char* name : {"c", "a", "b"})
        living(name);
    const ObjectAttributeRef section = makeObjectAttribute("UnitManager");
    ASSERT_TRUE(manager->save(section));
    // Without this child the load makes no units. It has just the saved orders to apply to the
    // units already in the manager.
    section->removeChild("Units");
    for (const char* name : {"c", "a"})
        manager->remove(name);
    // After this loop the step list holds the removed c and a, then b, then the new a and c.
    // Matching by name alone could give a saved place to a removed entry, so load has to go by the
    // unit the manager now knows under that name.
    for (const char* name : {"a", "c"})
        living(name);

    RecordingLogSink log;
    ASSERT_TRUE(manager->load(section));
    std::vector<std::string> live;
    // A removed unit's name now leads to the newer unit, so comparing pointers filters out the old
    // entries.
    for (const TLUnitRef& unit : manager->getUpdateList())
        if (manager->getUnit(unit->getNameRef()).get() == unit.get())
            live.push_back(unit->getNameRef());
    EXPECT_EQ((std::vector<std::string>{"c", "a", "b"}), live);
    EXPECT_TRUE(log.lines.empty()) << testing::PrintToString(log.lines);
}

// The computer side weighs its list in order and acts on its timers; the
// selection is where the interface's next order goes.
TEST_F(TLUnitManagerUnitsSaveTest, playerListsTimersAndSelectionsComeBackWithoutCommands)
{
    for (const char* name : {"c", "a", "b"})
    {
        TLUnit& made = living(name);
        made.Flags |= TLUnit::UF_IS_PLANE;
        manager->getPlayerUnits(1)->addUnit(&made);
    }
    manager->getSelection(1).add(manager->getUnit("b"));
    manager->getSelection(1).add(manager->getUnit("c"));
    const ObjectAttributeRef written = makeObjectAttribute("UnitManager");
    ASSERT_TRUE(manager->save(written));
    const ObjectAttributeRef saved(QMCC::parseText(QMCC::saveTreeToText(written)));
    const ObjectAttributeRef list = objectChild(objectChild(saved, "PlayerUnits", false, "test"), "1", false, "test");
    ASSERT_TRUE(list);
    EXPECT_EQ("c", readChildValue<StringAttribute>(list, "0", "", false, "test"));
    // The timers are written into the saved tree rather than reached by play, and are read back at
    // the end by saving the loaded manager once more. The selection gets a third entry that names
    // no unit, which must not turn up among the members.
    writeChildValue<FloatAttribute>(list, "AttackTime", 7.5f);
    writeChildValue<IntegerAttribute>(list, "WithdrawalCount", 3);
    writeChildValue<StringAttribute>(objectChild(objectChild(saved, "Selections", false, "test"), "1", false, "test"),
                                     "2", "ghost");

    kept.clear();
    manager.reset();
    make();
    // In network mode a change to a selection can go out as a command. The check that nothing was
    // sent shows that load puts the members back without going that way.
    host.network = true;
    host.savedUnitMaker = [this](const std::string& name, const std::string&, std::int32_t player) {
        TLUnit* unit = &living(name, player);
        unit->Flags |= TLUnit::UF_IS_PLANE;
        manager->getPlayerUnits(player)->addUnit(unit);
        return unit;
    };
    for (const char* name : {"a", "b", "c"})
        writeChildValue<StringAttribute>(objectChild(objectChild(saved, "Units", false, "test"), name, false, "test"),
                                         "Template", "Zero");
    ASSERT_TRUE(manager->load(saved));
    EXPECT_EQ((std::vector<std::string>{"c", "a", "b"}), namesOf(manager->getPlayerUnits(1)->getUnits()));
    std::vector<std::string> selected;
    for (const auto& [name, unit] : manager->getSelection(1).getMembers())
        selected.push_back(name);
    EXPECT_EQ((std::vector<std::string>{"b", "c"}), selected);
    EXPECT_TRUE(host.sent.empty());

    const ObjectAttributeRef again = makeObjectAttribute("UnitManager");
    ASSERT_TRUE(manager->save(again));
    const ObjectAttributeRef timers = objectChild(objectChild(again, "PlayerUnits", false, "test"), "1", false, "test");
    EXPECT_EQ(7.5f, readChildValue<FloatAttribute>(timers, "AttackTime", 0.0f, false, "test"));
    EXPECT_EQ(3, readChildValue<IntegerAttribute>(timers, "WithdrawalCount", 0, false, "test"));
}

// A wreck's death put it in the list of no player; made again for no player
// by the load, it joins that list once more, and a fragment that never was
// in it stays out.
TEST_F(TLUnitManagerUnitsSaveTest, wrecksOfNoPlayerComeBackInTheLastListAndNothingElseJoinsIt)
{
    TLUnit& wreck = living("wreck");
    wreck.Flags |= TLUnit::UF_IS_PLANE;
    manager->getPlayerUnits(1)->addUnit(&wreck);
    // The change of player moves the wreck from player 1's list to the one for -1, and the ASSERT
    // below makes sure of that start. The fragment has the same player and the same plane flag but
    // is in no list, so those two cannot tell them apart after a load; the saved list has to.
    wreck.setPlayerId(-1, true);
    living("fragment", -1).Flags |= TLUnit::UF_IS_PLANE;
    const std::vector<std::string> listed{"wreck"};
    ASSERT_EQ(listed, namesOf(manager->getPlayerUnits(-1)->getUnits()));
    const ObjectAttributeRef written = makeObjectAttribute("UnitManager");
    ASSERT_TRUE(manager->save(written));
    const ObjectAttributeRef saved(QMCC::parseText(QMCC::saveTreeToText(written)));

    kept.clear();
    manager.reset();
    make();
    // The callback calls no addUnit, unlike one that acts as a full level would, so the wreck's
    // place in the list must come from the load.
    host.savedUnitMaker = [this](const std::string& name, const std::string&, std::int32_t player) {
        TLUnit* unit = &living(name, player);
        unit->Flags |= TLUnit::UF_IS_PLANE;
        return unit;
    };
    for (const char* name : {"wreck", "fragment"})
        writeChildValue<StringAttribute>(objectChild(objectChild(saved, "Units", false, "test"), name, false, "test"),
                                         "Template", "Zero");
    ASSERT_TRUE(manager->load(saved));
    EXPECT_EQ(listed, namesOf(manager->getPlayerUnits(-1)->getUnits()));
    EXPECT_EQ(-1, manager->getUnit("wreck")->getPlayerId());
    EXPECT_TRUE(manager->getPlayerUnits(1)->getUnits().empty());
}

namespace
{
// A kind whose own resolution fails after resolving what it could.
class UnresolvableUnit : public TLUnit
{
public:
    using TLUnit::TLUnit;
    bool resolveUnitLinks() override
    {
        // The base class does its work first, so this unit's target is set even though it reports
        // a failure.
        TLUnit::resolveUnitLinks();
        return false;
    }
};

SharedRef<TLTargetLink> linkTo(const std::string& name)
{
    SharedRef<TLTargetLink> link(new TLTargetLink());
    link->TargetName = name;
    // With this set, resolving fills the unit's ShootTarget as well as its Target, both with the
    // same unit.
    link->ShootTarget = true;
    return link;
}
}

// Mounted units saved their targets by name as well; one unit that fails
// must not leave the others pointing nowhere.
TEST_F(TLUnitManagerUnitsSaveTest, resolvingLinksReachesEveryUnitAndTellsOfTheOneThatFails)
{
    TLUnit& a = living("a");
    TLUnit& c = living("c");
    TLUnit& gun = mounted(c, "c_gun");
    const TLUnitRef b(new UnresolvableUnit("b", makeObjectAttribute("plain"), world.root()));
    manager->add(b);
    kept.push_back(b);
    // The links run through the failing unit: a to b, b to c, the mounted gun to a, and c to a
    // name that no unit has. So c ends without a target, and each of the four links is dropped
    // after the attempt, whether its name was found or not.
    a.TargetLink = linkTo("b");
    b->TargetLink = linkTo("c");
    c.TargetLink = linkTo("gone");
    gun.TargetLink = linkTo("a");

    RecordingLogSink log;
    EXPECT_FALSE(manager->resolveAllLinks());
    EXPECT_EQ(b.get(), a.Target.get());
    EXPECT_EQ(b.get(), a.ShootTarget.get());
    EXPECT_EQ(&c, b->Target.get());
    EXPECT_EQ(nullptr, c.Target.get());
    EXPECT_EQ(&a, gun.Target.get());
    for (const TLUnit* each : {&a, b.get(), &c, &gun})
        EXPECT_FALSE(each->TargetLink) << each->getNameRef();
    EXPECT_EQ(1, log.countContaining("'b' cannot resolve"));
    // Read with the line above: one message names b, and it is the one about the failure.
    // Resolving a's link to b adds none.
    EXPECT_EQ(1, log.countContaining("'b'"));

    manager->remove("b");
    // The failing kind is gone and the links of the others were dropped in the first run, so
    // nothing is left that could fail.
    EXPECT_TRUE(manager->resolveAllLinks());
}

namespace
{
// The controller stack as a save keeps it: an empty entry is no controller.
std::vector<std::string> savedStack(const TLUnit& unit)
{
    std::vector<std::string> names = controllerNames(unit);
    names.erase(std::remove(names.begin(), names.end(), "-"), names.end());
    return names;
}
}

// A carrier's modification makes every mount again: one set loose before
// the save loads from its own node as it was falling, one lost before the
// save stays gone, and the one still mounted loads on the carrier.
TEST_F(TLUnitManagerUnitsSaveTest, mountsTheSavedCarrierHadLostComeBackAsTheSavedBattleHadThem)
{
    // Used twice: here for the battle that is saved, and again by the host during the load. The
    // second time the carrier again has all three mounts, and load has to take two of them off to
    // match the save.
    const auto buildShip = [this](std::int32_t player) -> TLUnit* {
        TLUnit& ship = living("Ship", player);
        ship.TemplateName = "Destroyer";
        for (const char* name : {"Ship_AA1", "Ship_AA2", "Ship_Gun"})
            mounted(ship, name).TemplateName = "Mount";
        return &ship;
    };
    TLUnit& ship = *buildShip(1);
    TLUnit* loose = manager->getUnit("Ship_AA1").get();
    TLUnit* lost = manager->getUnit("Ship_AA2").get();
    ASSERT_TRUE(ship.freeSubUnitFromMe(loose));
    ASSERT_TRUE(ship.freeSubUnitFromMe(lost));
    manager->remove("Ship_AA2");
    ASSERT_NE(nullptr, loose->getController());
    // The names are copied now because the helper below ends the old manager; ship, loose and lost
    // must not be used after it.
    const std::vector<std::string> looseStack = savedStack(*loose);
    const std::string looseController = loose->getController()->getName();
    const ObjectAttributeRef saved = saveForAFreshBattle(buildShip);
    ASSERT_TRUE(manager->load(saved));
    TLUnit* loadedShip = manager->getUnit("Ship").get();
    ASSERT_NE(nullptr, loadedShip);
    std::vector<std::string> mounts;
    for (const TLUnit* sub : loadedShip->SubUnits)
        mounts.push_back(sub->getNameRef());
    EXPECT_EQ(std::vector<std::string>{"Ship_Gun"}, mounts);

    EXPECT_EQ(nullptr, manager->getUnit("Ship_AA2", true).get());
    // A removed unit can stay in the step list until the step ends, so a failed lookup by name
    // does not prove enough. The lost mount must be absent from this list as well.
    for (const TLUnitRef& unit : manager->getUpdateList())
        EXPECT_NE("Ship_AA2", unit->getNameRef());

    TLUnit* loadedLoose = manager->getUnit("Ship_AA1").get();
    ASSERT_NE(nullptr, loadedLoose);
    EXPECT_EQ(nullptr, loadedLoose->Parent);
    // The loaded mount must have the controllers it was falling with, in the same order and with
    // the same one current, not those of a mount just built on its carrier.
    EXPECT_EQ(looseStack, savedStack(*loadedLoose));
    ASSERT_NE(nullptr, loadedLoose->getController());
    EXPECT_EQ(looseController, loadedLoose->getController()->getName());
}

// The saved battle saw the lost mount die: the load that takes it off its
// carrier again counts no loss in the battle's statistics.
TEST_F(TLUnitManagerUnitsSaveTest, aMountTheSavedBattleHadLostIsNoLossOfTheLoadedOne)
{
    struct Case
    {
        const char* label;
        bool removedBeforeTheSave;
    };
    for (const Case& c : {Case{"lost for good", true}, Case{"set loose", false}})
    {
        SCOPED_TRACE(c.label);
        const auto buildShip = [this](std::int32_t player) -> TLUnit* {
            TLUnit& ship = living("Ship", player);
            // An aircraft parked on its carrier counts as a loss when it dies.
            mounted(ship, "Ship_Plane").Flags |= TLUnit::UF_IS_PLANE;
            return &ship;
        };
        TLUnit& ship = *buildShip(1);
        ASSERT_TRUE(ship.freeSubUnitFromMe(manager->getUnit("Ship_Plane").get()));
        if (c.removedBeforeTheSave)
            manager->remove("Ship_Plane");
        const ObjectAttributeRef saved = saveForAFreshBattle(buildShip);
        // A second host stands in for the load alone and records the losses it is told of. It
        // needs the same maker, since load asks whichever host is installed.
        DeathTestHost told;
        told.savedUnitMaker = host.savedUnitMaker;
        TLUnitHost::install(&told);
        const bool loaded = manager->load(saved);
        // The fixture's host goes back before the ASSERT, which can leave the test early.
        // Otherwise the global would still point at told, which ends with this scope.
        TLUnitHost::install(&host);
        ASSERT_TRUE(loaded);
        // The message after << is evaluated just when the check fails, that is, when the list has
        // a first element; front is not called on an empty one.
        EXPECT_TRUE(told.losses.empty()) << told.losses.front();
        // A mount removed before the save must not exist after the load, while one set loose must,
        // as a unit of its own. In both cases the carrier ends without mounts.
        EXPECT_EQ(c.removedBeforeTheSave, manager->getUnit("Ship_Plane", true).get() == nullptr);
        EXPECT_TRUE(manager->getUnit("Ship")->SubUnits.empty());
        // The next case builds units under the same names, so it starts from an empty manager.
        kept.clear();
        manager.reset();
        make();
    }
}

