/*
 * Checks how ids travel between memory and a text attribute such as "3_17_42_", both for links to
 * formations and for plain integer sets. Saving writes the ids in ascending order with a separator
 * after each one. Loading splits the text, and for formations it asks the installed lookup for the
 * object behind an id. The fixture registers a lookup over three fake formations and a recording
 * log, and clears both registrations at the end.
 */
#include "SLIdLists.h"

#include "SLFormationLookup.h"
#include "ScriptTestSupport.h"
#include "TrackingTestSupport.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
class IdListFormationLookup : public SLFormationLookup
{
public:
    TrackingTarget* findFormation(int id) const override
    {
        const auto found = formations.find(id);
        return found != formations.end() ? found->second : nullptr;
    }
    // Plain pointers into the fixture's array; the map owns none of them.
    std::map<int, TrackingTarget*> formations;
};

class SLIdListsTest : public testing::Test
{
protected:
    SLIdListsTest()
    {
        setLogSink(&log);
        // The key is the one the formation itself reports, so the ids that saving writes are the
        // ids that loading can resolve.
        for (FakeTrackingTarget& formation : formations)
            lookup.formations[formation.getTrackingKey()] = &formation;
        SLFormationLookup::install(&lookup);
    }
    ~SLIdListsTest() override
    {
        // Both registrations point at members, which are destroyed after this body, so they are
        // cleared while lookup and log still exist.
        SLFormationLookup::install(nullptr);
        setLogSink(nullptr);
    }

    static AttributeRef list(const std::string& text) { return AttributeRef(new StringAttribute("Formations", text)); }

    RecordingSink log;
    // Index order differs from id order: linking {1, 0, 2} means the ids 3, 42, 17, and saving
    // still has to write 3_17_42_.
    FakeTrackingTarget formations[3] = {FakeTrackingTarget(42), FakeTrackingTarget(3), FakeTrackingTarget(17)};
    IdListFormationLookup lookup;
};
}

TEST_F(SLIdListsTest, saveWritesAscendingIdsWhateverTheLinkOrder)
{
    const int orders[][3] = {{0, 1, 2}, {2, 1, 0}, {1, 0, 2}};
    for (const auto& order : orders)
    {
        TrackedObject set;
        for (int index : order)
            set.link(&formations[index]);
        const AttributeRef saved = saveFormationIdList(set, "ChildFormations");
        EXPECT_EQ("ChildFormations", saved->getName());
        EXPECT_EQ(ATTR_STRING, saved->typeCode());
        EXPECT_EQ("3_17_42_", saved->toString());
    }
}

TEST_F(SLIdListsTest, loadLinksEveryListedFormationAndKeepsExistingLinks)
{
    // Declared before the set, so the set that links to it is destroyed first.
    FakeTrackingTarget earlier(8);
    TrackedObject set;
    set.link(&earlier);
    // The id 8 is not in the text and must survive: loading formations adds to the set, whereas
    // readIdListAttribute replaces the old ids.
    loadFormationIdList(list("3_17_42_"), set);
    EXPECT_EQ((std::vector<int>{3, 8, 17, 42}), trackedKeys(set));
    for (const FakeTrackingTarget& formation : formations)
        EXPECT_TRUE(formation.hasListener(&set));
}

TEST_F(SLIdListsTest, emptyListsSaveAndLinkNothing)
{
    TrackedObject set;
    EXPECT_EQ("", saveFormationIdList(set, "Patrols")->toString());
    loadFormationIdList(list(""), set);
    // A null attribute counts as an empty list and is not logged.
    loadFormationIdList(AttributeRef(), set);
    EXPECT_TRUE(set.empty());
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(SLIdListsTest, unknownIdsAndBrokenPiecesAreSkippedAndLogged)
{
    struct Case { const char* text; std::vector<int> linked; const char* logged; };
    // A piece has to be a whole number: "3a" is skipped, not read as 3. Zero parses but names no
    // formation, so it is logged as unknown. Empty pieces, as in "__17__", are dropped without a
    // log line.
    const Case cases[] = {
        {"3_99_17_", {3, 17}, "formation 99"},
        {"x_42_", {42}, "'x'"},
        {"3a_3_", {3}, "'3a'"},
        {"0_", {}, "formation 0"},
        {"__17__", {17}, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // The cases share one log, and the last one expects no line at all, so the lines of
        // earlier cases have to go.
        log.lines.clear();
        TrackedObject set;
        loadFormationIdList(list(c.text), set);
        EXPECT_EQ(c.linked, trackedKeys(set));
        if (c.logged != nullptr)
            EXPECT_TRUE(log.contains(c.logged));
        else
            EXPECT_TRUE(log.lines.empty());
    }
}

TEST_F(SLIdListsTest, loadWithoutAFormationManagerLinksNothing)
{
    // With no lookup installed an id is treated like an unknown one: logged and skipped.
    SLFormationLookup::install(nullptr);
    TrackedObject set;
    loadFormationIdList(list("3_"), set);
    EXPECT_TRUE(set.empty());
    EXPECT_TRUE(log.contains("formation 3"));
}

TEST_F(SLIdListsTest, readIdListAttribute)
{
    struct Case { const char* text; std::set<int> ids; bool logged; };
    // Any integer is accepted here, zero and negative ones included. A text with pieces replaces
    // {1, 2} even if none of them parses, so "3a_" leaves the set empty.
    const Case cases[] = {
        {"", {1, 2}, false},          // an empty text leaves the set as it was
        {"4_9_", {4, 9}, false},      // the trailing separator adds no 0
        {"9_4", {4, 9}, false},
        {"4_x_9_", {4, 9}, true},
        {"-5_0_", {-5, 0}, false},
        {"3a_", {}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        log.lines.clear();
        std::set<int> ids = {1, 2};
        readIdListAttribute(list(c.text), ids, "_");
        EXPECT_EQ(c.ids, ids);
        EXPECT_EQ(c.logged, !log.lines.empty());
    }
    // A null attribute and an empty separator both leave the ids as they were.
    std::set<int> ids = {1, 2};
    readIdListAttribute(AttributeRef(), ids, "_");
    readIdListAttribute(list("4_"), ids, "");
    EXPECT_EQ((std::set<int>{1, 2}), ids);
}

TEST_F(SLIdListsTest, makeIdListAttributeWritesAscendingIds)
{
    const AttributeRef made = makeIdListAttribute("Units", {9, 4}, "_");
    EXPECT_EQ("Units", made->getName());
    EXPECT_EQ(ATTR_STRING, made->typeCode());
    EXPECT_EQ("4_9_", made->toString());
    EXPECT_EQ("", makeIdListAttribute("Units", {}, "_")->toString());
    std::set<int> back;
    // Writing and reading must use the same separator; the target starts empty, so the result
    // comes from the text alone.
    readIdListAttribute(makeIdListAttribute("Units", {-3, 12, 7}, ","), back, ",");
    EXPECT_EQ((std::set<int>{-3, 7, 12}), back);
}
