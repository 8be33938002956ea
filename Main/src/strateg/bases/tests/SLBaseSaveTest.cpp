/*
 * Saves a base into an attribute tree, loads the record into a second SLBase and compares the two.
 * The record hangs under a parent node and is named by the base's id, so the loading base must be
 * built with the same id. Formations and persons are stored as ids and names and looked up again
 * on loading, so the managers that own them must outlive the load. Some tests alter the record
 * between saving and loading.
 */
#include "SLBase.h"

#include "CargoHold.h"
#include "CargoManager.h"
#include "QMCC.h"
#include "SLBaseBuilderTestSupport.h"
#include "SLCommander.h"
#include "SLEnemyFinder.h"
#include "SLFormation.h"
#include "SLFormationManager.h"
#include "SLMen.h"
#include "SLPerson.h"
#include "SLPersonManager.h"
#include "SLScoutManager.h"
#include "SLUnitManager.h"
#include "TreeValues.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Persons by name, each with a charisma of 50.
std::unique_ptr<SLPersonManager> savePersons(std::initializer_list<const char*> names)
{
    const ObjectAttributeRef data = makeObjectAttribute("Persons");
    for (const char* name : names)
        writeChildValue<IntegerAttribute>(getChildObject(data, name, true), "Charisma", 50);
    return std::make_unique<SLPersonManager>(data);
}

std::string savedText(const ObjectAttributeRef& record, const char* key)
{
    // The fallback text tells a key that is absent from one that was saved empty.
    return getStringAttribute(record, key, "<none>");
}

ObjectAttributeRef savedRecord(const SLBase& base)
{
    const ObjectAttributeRef parent = makeObjectAttribute("BaseManager");
    // EXPECT is used because ASSERT returns without a value and cannot stand in a function that
    // returns one.
    EXPECT_TRUE(base.save(parent));
    return getChildObject(parent, std::to_string(base.getId()), false);
}
}

TEST(SLBase, aBaseWithoutLinksWritesNoListsAndLoadsThemBackEmpty)
{
    BaseFormationWorld world;
    const std::unique_ptr<SLPersonManager> persons = savePersons({"Abel"});
    SLBase& base = world.base("A");
    const ObjectAttributeRef parent = makeObjectAttribute("BaseManager");
    ASSERT_TRUE(base.save(parent));
    // The first base made in a new world has id 0, hence the record's name.
    const ObjectAttributeRef record = getChildObject(parent, "0", false);
    ASSERT_TRUE(record);
    for (const char* key : {"Formations", "RegFormations", "UnformedUnits", "Persons", "MortalityProcesses"})
        EXPECT_FALSE(record->getChild(key)) << key;

    // A base holding links of its own before it loads the empty record.
    SLBase loaded(0, world.node("Bases.A"));
    SLFormation& lying = world.formation();
    // These links are there to be dropped: with the list keys absent from the record, load must
    // empty the lists instead of leaving them alone.
    loaded.getFormations().link(&lying);
    loaded.getRegFormations().link(&lying);
    loaded.getPersons().link(persons->getPerson("Abel"));
    loaded.addMortalityProcess(1, 100);
    ASSERT_TRUE(loaded.load(parent));
    EXPECT_TRUE(loaded.getFormations().empty());
    EXPECT_TRUE(loaded.getRegFormations().empty());
    EXPECT_TRUE(loaded.getUnformedUnits().empty());
    EXPECT_EQ(0, loaded.getPersonsCount());
    EXPECT_TRUE(loaded.getMortalityProcesses().empty());
}

TEST(SLBase, linksAreSavedAsListsAndLoadedBackByIdAndName)
{
    BaseFormationWorld world;
    const std::unique_ptr<SLPersonManager> persons = savePersons({"Bree", "Abel"});
    SLBase& base = world.base("A");
    // The ids are added out of order and must be saved by number, 3_17_250_. Sorting them as text
    // would put 17 and 250 before 3.
    for (std::int32_t id : {250, 3, 17})
        base.addUnformedUnit(id);
    SLFormation& first = world.formation();
    SLFormation& second = world.formation();
    // The second formation is linked before the first, yet the expected text has the lower id
    // first: the saved order does not depend on the order of linking. The persons are likewise
    // linked as Bree, Abel and saved as Abel, Bree.
    base.getFormations().link(&second);
    base.getFormations().link(&first);
    base.getRegFormations().link(&second);
    for (const char* name : {"Bree", "Abel"})
        base.getPersons().link(persons->getPerson(name));

    const ObjectAttributeRef record = savedRecord(base);
    const std::string both = std::to_string(first.getId()) + "_" + std::to_string(second.getId()) + "_";
    struct Case
    {
        const char* key;
        std::string text;
    };
    // Every entry ends with its separator, the last one too: "_" after ids and "/" after person
    // names.
    const Case cases[] = {{"UnformedUnits", "3_17_250_"},
                          {"Formations", both},
                          {"RegFormations", std::to_string(second.getId()) + "_"},
                          {"Persons", "Abel/Bree/"},
                          {"BasePict", "SL/BasePict_"}};
    for (const Case& c : cases)
        EXPECT_EQ(c.text, savedText(record, c.key)) << c.key;

    SLBase loaded(base.getId(), world.node("Bases.A"));
    const ObjectAttributeRef parent = makeObjectAttribute("BaseManager");
    // The record goes under a fresh parent; it still carries the id as its name, and load finds it
    // by that.
    parent->addChild(AttributeRef(record));
    ASSERT_TRUE(loaded.load(parent));
    // Both bases live in one world, so the saved ids lead back to the very same formation objects.
    EXPECT_EQ(base.getUnformedUnits(), loaded.getUnformedUnits());
    EXPECT_TRUE(loaded.getFormations().contains(&first));
    EXPECT_TRUE(loaded.getFormations().contains(&second));
    EXPECT_EQ(1u, loaded.getRegFormations().size());
    EXPECT_EQ(2, loaded.getPersonsCount());
}

TEST(SLBase, linksNamingNothingAreSkippedOnLoading)
{
    BaseFormationWorld world;
    // The manager is not handed to anything here; it only has to be alive, because load reaches it
    // by itself to turn names into persons.
    const std::unique_ptr<SLPersonManager> persons = savePersons({"Abel"});
    SLBase& base = world.base("A");
    const ObjectAttributeRef parent = makeObjectAttribute("BaseManager");
    ASSERT_TRUE(base.save(parent));
    const ObjectAttributeRef record = getChildObject(parent, "0", false);
    // No formation was made in this world, so id 77 leads nowhere. In the persons' list the
    // unknown name stands first, which shows that the entries after it are still read and that
    // load succeeds.
    writeChildValue<StringAttribute>(record, "Formations", "77_");
    writeChildValue<StringAttribute>(record, "Persons", "Ghost/Abel/");

    SLBase loaded(0, world.node("Bases.A"));
    ASSERT_TRUE(loaded.load(parent));
    EXPECT_TRUE(loaded.getFormations().empty());
    EXPECT_EQ(1, loaded.getPersonsCount());
}

TEST(SLBase, mortalityProcessesComeBackInTheOrderTheyRan)
{
    BaseFormationWorld world;
    SLBase& base = world.base("A");
    // The second argument is the process's maximum time and serves here as its sequence number.
    // Twelve are needed to reach two-digit keys: with ten or fewer, text order and number order
    // are the same and a wrong sort would go unnoticed.
    for (std::int32_t i = 0; i < 12; ++i)
        base.addMortalityProcess(1, i);
    const ObjectAttributeRef parent = makeObjectAttribute("BaseManager");
    ASSERT_TRUE(base.save(parent));

    SLBase loaded(0, world.node("Bases.A"));
    ASSERT_TRUE(loaded.load(parent));
    // The step sums their shares in this order; the tree holds "10" and "11"
    // before "2".
    const std::vector<std::int32_t> expected = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    std::vector<std::int32_t> maxTimes;
    for (const auto& process : loaded.getMortalityProcesses())
        maxTimes.push_back(process->mMaxTime);
    EXPECT_EQ(expected, maxTimes);
}

TEST(SLBase, aHomeCountryBasesStoresComeBackWithoutLimitAndItsFinderWithItsOwner)
{
    BaseFormationWorld world;
    SLBase& base = world.base("A");
    base.setOwner(1);
    base.setMetropoly(true);
    const ObjectAttributeRef parent = makeObjectAttribute("BaseManager");
    ASSERT_TRUE(base.save(parent));

    SLBase loaded(0, world.node("Bases.A"));
    ASSERT_TRUE(loaded.load(parent));
    EXPECT_TRUE(loaded.isMetropoly());
    EXPECT_EQ(1, loaded.getPlayerId());
    // The enemy finder keeps a player id of its own, so loading must pass the restored owner on to
    // it.
    EXPECT_EQ(1, loaded.getEnemyFinder().getPlayerId());
    // A limit of -1 means no limit. Both stores must get it again from the restored home country
    // flag.
    EXPECT_FLOAT_EQ(-1.0f, loaded.getCargoStore(CargoHold::DRY)->getCapacityLimit());
    EXPECT_FLOAT_EQ(-1.0f, loaded.getCargoStore(CargoHold::LIQUID)->getCapacityLimit());
}

TEST(SLBase, aMissingRecordOrAFailingPartStopsTheLoad)
{
    struct Case
    {
        const char* removed;   // the part taken out of the record; null: the whole record
        bool optionsRead;
    };
    // The options are read before the parts, so a load that fails at a part has already changed
    // the base. Only when the whole record is missing are they left untouched.
    const Case cases[] = {{nullptr, false}, {"CargoManager", true}, {"Docker", true},  {"DryStore", true},
                          {"LiquidStore", true}, {"Men", true},     {"Builder", true}, {"Commander", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.removed != nullptr ? c.removed : "record");
        BaseFormationWorld world;
        SLBase& base = world.base("A");
        // A new base does not have this option, so finding it on the loaded one proves that the
        // options were read from the record.
        base.setOption(SLBase::AUTO_TRAINING_OPT, true);
        const ObjectAttributeRef parent = makeObjectAttribute("BaseManager");
        ASSERT_TRUE(base.save(parent));
        if (c.removed == nullptr)
            parent->removeChild("0");
        else
            getChildObject(parent, "0", false)->removeChild(c.removed);

        SLBase loaded(0, world.node("Bases.A"));
        // A missing part makes load return false; it is not replaced by a default.
        EXPECT_FALSE(loaded.load(parent));
        EXPECT_EQ(c.optionsRead, loaded.hasOptions(SLBase::AUTO_TRAINING_OPT));
    }
}

TEST(SLBase, theCommanderAndTheScoutsComeBackWithTheBase)
{
    BaseFormationWorld world;
    SLBase& base = world.base("A");
    SLFormation& patrol = world.formation();
    SLFormation& hunter = world.formation();
    base.getCommander().getPatrols().link(&patrol);
    base.getCommander().getHunters().link(&hunter);
    // Only the first of the two air attack switches is turned on, so the checks below would notice
    // if saving mixed them up.
    base.getCommander().setAirAttackEnable(true);
    base.getCommander().setBaseAirAttackPeriod(77);
    base.getScoutManager().setPeriod(99);
    base.getScoutManager().setEnable(false);
    const ObjectAttributeRef parent = makeObjectAttribute("BaseManager");
    ASSERT_TRUE(base.save(parent));
    const ObjectAttributeRef commander = getChildObject(getChildObject(parent, "0", false), "Commander", false);
    // The formations are saved in the commander's own record, in the same form as the base's
    // lists: each id followed by "_".
    EXPECT_EQ(std::to_string(patrol.getId()) + "_", savedText(commander, "Patrols"));
    EXPECT_EQ(std::to_string(hunter.getId()) + "_", savedText(commander, "Hunters"));

    SLBase loaded(0, world.node("Bases.A"));
    ASSERT_TRUE(loaded.load(parent));
    EXPECT_TRUE(loaded.getCommander().getPatrols().contains(&patrol));
    EXPECT_TRUE(loaded.getCommander().getHunters().contains(&hunter));
    EXPECT_TRUE(loaded.getCommander().isAirAttackEnable());
    EXPECT_FALSE(loaded.getCommander().isBaseAirAttackEnable());
    EXPECT_EQ(77, loaded.getCommander().getBaseAirAttackPeriod());
    EXPECT_EQ(99, loaded.getScoutManager().getPeriod());
    EXPECT_FALSE(loaded.getScoutManager().isEnable());
}

// A building pass a script asked to skip and that has not come yet is
// skipped after loading too; without one the record says nothing of it.
TEST(SLBase, aPendingSkippedBuildingPassComesBackWithTheBase)
{
    BaseFormationWorld world;
    for (const bool skip : {true, false})
    {
        SCOPED_TRACE(skip);
        // Both passes share one world, so the second base has another name and gets its own id and
        // record.
        SLBase& base = world.base(skip ? "A" : "B");
        base.setSkipAutoBuild(skip);
        const ObjectAttributeRef parent = makeObjectAttribute("BaseManager");
        ASSERT_TRUE(base.save(parent));
        const ObjectAttributeRef record = getChildObject(parent, std::to_string(base.getId()), false);
        EXPECT_EQ(skip, bool(record->getChild("SkipAutoBuild")));
        SLBase loaded(base.getId(), world.node(skip ? "Bases.A" : "Bases.B"));
        // The loading base starts with the opposite value. When the flag is false the record has
        // no key for it, so load must reset true to false on its own.
        loaded.setSkipAutoBuild(!skip);
        ASSERT_TRUE(loaded.load(parent));
        EXPECT_EQ(skip, loaded.isSkipAutoBuild());
    }
}
