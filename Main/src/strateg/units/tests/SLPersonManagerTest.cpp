/*
 * Checks how a manager builds persons from an attribute tree, registers itself in a global
 * pointer, finds, collects and removes persons, and carries their state through a save. The tests
 * share one four-person tree, which personsNode parses afresh on every call, so data changed under
 * one manager does not reach the next. Sets of persons are compared as name lists and whole saves
 * as text.
 */
#include "QMCC.h"
#include "SLPerson.h"
#include "SLPersonManager.h"
#include "SLUnitTestSupport.h"
#include "TrackedObject.h"
#include "TrackingRef.h"

#include <gtest/gtest.h>

namespace
{
// The tree is deliberately not in name order, so key tests can tell sorting from file order.
// Countries 257 and 256 do not fit a byte: cut to eight bits they become 1 and 0, which puts
// Halsey beside Nimitz and Nobody in country 0.
ObjectAttributeRef personsNode()
{
    return ObjectAttributeRef(QMCC::parseText(
        "<root><object name=\"Persons\">"
        "<object name=\"Nimitz\"><string name=\"Rank\" value=\"IDS_Rank_Admiral\"/>"
        "<integer name=\"Country\" value=\"1\"/><integer name=\"Charisma\" value=\"50\"/></object>"
        "<object name=\"Halsey\"><string name=\"Rank\" value=\"IDS_Rank_ViceAdmiral\"/>"
        "<integer name=\"Country\" value=\"257\"/></object>"
        "<object name=\"Yamamoto\"><integer name=\"Country\" value=\"2\"/></object>"
        "<object name=\"Nobody\"><integer name=\"Country\" value=\"256\"/></object>"
        "</object></root>"));
}

// Keeps the order in which the set returns its targets, so comparisons with a list check order as
// well as membership.
std::vector<std::string> namesOf(const TrackedObject& persons)
{
    std::vector<std::string> names;
    for (const SLPerson* person : persons.getTargetsAs<SLPerson>())
        names.push_back(person->getName());
    return names;
}

std::string treeText(const ObjectAttributeRef& root)
{
    return QMCC::saveTreeToText(AttributeRef(root));
}
}

TEST(SLPersonManager, EmptyOrMissingPersonsGiveAnEmptyManager)
{
    // An object without children and a null reference must behave alike.
    for (const ObjectAttributeRef& node : {makeObjectAttribute("Persons"), ObjectAttributeRef()})
    {
        SLPersonManager manager(node);
        EXPECT_EQ(theSLPersonManager, &manager);
        EXPECT_EQ(manager.size(), 0u);
        TrackedObject persons;
        // The second manager exists just to fill the set; without that, an empty result below
        // would not prove that collecting clears old entries.
        SLPersonManager other(personsNode());
        other.collectByCountry(1, persons);
        ASSERT_FALSE(persons.empty());
        manager.collectByCountry(1, persons);
        EXPECT_TRUE(persons.empty()) << "the set is emptied first";
    }
    // The managers are destroyed at the end of the loop body, so the global must not keep pointing
    // at one of them.
    EXPECT_EQ(theSLPersonManager, nullptr);
}

TEST(SLPersonManager, PersonsTakeTheirDataAndKeysInNameOrder)
{
    SLPersonManager manager(personsNode());
    ASSERT_EQ(manager.size(), 4u);
    struct Case
    {
        const char* name;
        int key;
    };
    // Keys follow the sorted names: Nimitz stands first in the tree but gets 1, because Halsey
    // sorts before him.
    for (const Case& c : {Case{"Halsey", 0}, Case{"Nimitz", 1}, Case{"Nobody", 2}, Case{"Yamamoto", 3}})
    {
        const SLPerson* person = manager.getPerson(c.name);
        ASSERT_NE(person, nullptr) << c.name;
        EXPECT_EQ(person->getName(), c.name);
        EXPECT_EQ(person->getTrackingKey(), c.key) << c.name;
        // Both ids start at -1 and the rank at 0, even for Nimitz, whose node carries a Rank text.
        EXPECT_EQ(person->getUnitId(), -1);
        EXPECT_EQ(person->getFormationId(), -1);
        EXPECT_EQ(person->getRank(), 0);
    }
    EXPECT_EQ(manager.getPerson("Spruance"), nullptr);
    EXPECT_EQ(manager.getPerson("Nimitz")->getRating("Charisma"), 50);
}

TEST(SLPersonManager, CollectByCountryComparesBytes)
{
    struct Case
    {
        std::uint8_t country;
        std::vector<std::string> names;
    };
    SLPersonManager manager(personsNode());
    // Country 1 finds Halsey through 257 & 255 = 1, and country 7 must give an empty set.
    for (const Case& c : {Case{0, {"Nobody"}}, Case{1, {"Halsey", "Nimitz"}}, Case{2, {"Yamamoto"}}, Case{7, {}}})
    {
        TrackedObject persons;
        manager.collectByCountry(c.country, persons);
        EXPECT_EQ(namesOf(persons), c.names) << int(c.country);
    }
}

TEST(SLPersonManager, RemovePersonClearsEveryReference)
{
    SLPersonManager manager(personsNode());
    TrackedObject crew;
    TrackedObject base;
    TrackingRef commander;
    SLPerson* nimitz = manager.getPerson("Nimitz");
    // Three holders point at the same person, and base also holds Halsey, so the removal must drop
    // one target and leave its neighbour linked.
    crew.link(nimitz);
    base.link(nimitz);
    base.link(manager.getPerson("Halsey"));
    commander.link(nimitz);
    EXPECT_TRUE(manager.removePerson("Nimitz"));
    EXPECT_TRUE(crew.empty());
    EXPECT_EQ(namesOf(base), std::vector<std::string>{"Halsey"});
    EXPECT_EQ(commander.getTarget(), nullptr);
    EXPECT_EQ(manager.getPerson("Nimitz"), nullptr);
    EXPECT_FALSE(manager.removePerson("Nimitz"));
    EXPECT_EQ(manager.size(), 3u);
}

TEST(SLPersonManager, RankNameJoinsRankAndName)
{
    SLUnitTestHost host;
    // The name itself is looked up as a text key too, so "Nimitz" appears as "C. Nimitz" after the
    // rank.
    host.texts = {{"IDS_Rank_Admiral", "Admiral"}, {"Nimitz", "C. Nimitz"}};
    SLPersonManager manager(personsNode());
    EXPECT_EQ(utf16ToUtf8(manager.getPerson("Nimitz")->getRankName()), "Admiral C. Nimitz");
}

TEST(SLPersonManager, SaveLoadSaveIsEqualAndTakesTheSavedData)
{
    const ObjectAttributeRef first = makeObjectAttribute("Save");
    {
        SLPersonManager manager(personsNode());
        SLPerson* nimitz = manager.getPerson("Nimitz");
        nimitz->setUnitId(12);
        nimitz->setFormationId(4);
        nimitz->setRank(4);
        // Changes the person's data node as well as its fields, so the save has to carry both.
        getChildAttribute<IntegerAttribute>(nimitz->getDataNode(), "Charisma", false)->setValue(70);
        ASSERT_TRUE(manager.save(first));
    }
    SLPersonManager loaded(personsNode());
    // Holding the old node lets the test see that load puts another node in place instead of
    // writing 70 into this one.
    const ObjectAttributeRef original = loaded.getPerson("Nimitz")->getDataNode();
    ASSERT_TRUE(loaded.load(first));
    const SLPerson* nimitz = loaded.getPerson("Nimitz");
    EXPECT_EQ(nimitz->getUnitId(), 12);
    EXPECT_EQ(nimitz->getFormationId(), 4);
    EXPECT_EQ(nimitz->getRank(), 4);
    EXPECT_NE(nimitz->getDataNode().get(), original.get());
    EXPECT_EQ(nimitz->getRating("Charisma"), 70);
    EXPECT_EQ(loaded.getPerson("Halsey")->getUnitId(), -1);

    const ObjectAttributeRef second = makeObjectAttribute("Save");
    ASSERT_TRUE(loaded.save(second));
    // Saving what was just loaded must give the same text, which would expose a field lost or
    // altered on the way.
    EXPECT_EQ(treeText(first), treeText(second));
}

TEST(SLPersonManager, LoadWithoutTheSectionChangesNothing)
{
    SLPersonManager manager(personsNode());
    manager.getPerson("Nimitz")->setUnitId(5);
    EXPECT_FALSE(manager.load(makeObjectAttribute("Save")));
    EXPECT_EQ(manager.getPerson("Nimitz")->getUnitId(), 5);

    const ObjectAttributeRef save = makeObjectAttribute("Save");
    // An empty section counts as a successful load, unlike a missing one.
    getChildObject(save, "PersonManager", true);
    EXPECT_TRUE(manager.load(save));
    EXPECT_EQ(manager.getPerson("Nimitz")->getUnitId(), 5) << "a person the section does not hold keeps its state";
}
