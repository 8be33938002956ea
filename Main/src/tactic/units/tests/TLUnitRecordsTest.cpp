/*
 * Checks how a tactical unit finds its record in the campaign's battle-info tree, both by calling
 * the search functions directly and through TLUnit::load. Each test that needs a tree puts it into
 * records.battle; the fixture's host then hands it out through getInterModuleData. In the sample
 * tree each unit entry has a "Name" text saying which formation it came from, so a test can tell
 * two entries with the same key apart. The last test skips the host and passes one formation
 * straight to findUnitRecord.
 */
#include "QMCC.h"
#include "TLUnitRecords.h"
#include "TreeValues.h"
#include "UnitSaveTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// A battle the campaign handed over: the host answers with its battle-info
// tree.
class RecordsHost : public ManagerTestHost
{
public:
    AttributeRef getInterModuleData() const override { return battle; }
    AttributeRef battle;
};

class TLUnitRecordsTest : public UnitSaveFixture
{
protected:
    TLUnitRecordsTest() { TLUnitHost::install(&records); }
    // The inherited host goes back in before records is destroyed, so the base fixture's teardown
    // does not reach a host that is gone.
    ~TLUnitRecordsTest() override { TLUnitHost::install(&host); }

    // Player 2: formation "Zulu" lists "Alpha"; "Bravo" lists "Cruiser"
    // in its nested "Escort"; "Charlie" lists "Cruiser" as well.  Player 1
    // lists "alpha".
    static AttributeRef battleInfo()
    {
        return QMCC::parseText(treeText(
            "Battle",
            "<object name=\"Formations\">"
            "<object name=\"Player_2\">"
            "<object name=\"Zulu\"><object name=\"Units\"><object name=\"Alpha\">"
            "<string name=\"Name\" value=\"zulu's\"/></object></object></object>"
            "<object name=\"Charlie\"><object name=\"Units\"><object name=\"Cruiser\">"
            "<string name=\"Name\" value=\"charlie's\"/></object></object></object>"
            "<object name=\"Bravo\"><object name=\"Formations\"><object name=\"Escort\">"
            "<object name=\"Units\"><object name=\"Cruiser\"><string name=\"Name\" value=\"bravo's\"/>"
            "</object></object></object></object></object>"
            "</object>"
            "<object name=\"Player_1\"><object name=\"Yankee\"><object name=\"Units\">"
            "<object name=\"alpha\"><string name=\"Name\" value=\"yankee's\"/></object>"
            "</object></object></object>"
            "</object>"));
    }

    RecordsHost records;
};

std::string recordName(const ObjectAttributeRef& record)
{
    // "-" means that no record was found, while a record without a "Name" gives an empty text.
    return record ? readChildValue<StringAttribute>(record, "Name", "", false, "test") : std::string("-");
}
}

TEST_F(TLUnitRecordsTest, aUnitIsFoundOnlyAmongItsOwnPlayersFormationsByItsExactName)
{
    records.battle = battleInfo();
    // If the text failed to parse, the cases that expect "-" would pass for the wrong reason.
    ASSERT_TRUE(records.battle);
    struct Case
    {
        std::int32_t player;
        const char* name;
        const char* found;
    };
    // The pairs differ in one thing at a time. "Alpha" and "alpha" exist for different players, so
    // a search that ignored case or player would return a name where "-" is expected. "Escort" is
    // a formation and not a unit, so it must not be found.
    const Case cases[] = {
        {2, "Alpha", "zulu's"},
        {1, "Alpha", "-"},
        {1, "alpha", "yankee's"},
        {2, "alpha", "-"},
        // Nested in "Bravo", which sorts before "Charlie".
        {2, "Cruiser", "bravo's"},
        {2, "Escort", "-"},
        {3, "Alpha", "-"},
        {-1, "Alpha", "-"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.player) + " " + c.name);
        EXPECT_EQ(c.found, recordName(findUnitRecordOfPlayer(c.player, c.name)));
    }
}

TEST_F(TLUnitRecordsTest, withoutABattleInfoTreeEverySearchIsEmptyAndALoadedUnitHasNoRecord)
{
    // Two ways to have no tree: a null reference, and an attribute that is not an object.
    for (const AttributeRef& battle : {AttributeRef(), AttributeRef(new StringAttribute("Battle", "none"))})
    {
        records.battle = battle;
        EXPECT_FALSE(findUnitRecordOfPlayer(2, "Alpha"));
        TLUnit& unit = living("Alpha", 2);
        // The old record shows that load clears the field, not merely that it leaves an empty one
        // alone.
        unit.StrategicRecord = makeObjectAttribute("Stale");
        const ObjectAttributeRef node = saved(unit);
        ASSERT_TRUE(unit.load(node));
        EXPECT_FALSE(unit.StrategicRecord);
        // The second pass makes another "Alpha", so this one has to leave the manager first.
        manager->remove("Alpha");
        kept.clear();
    }
}

TEST_F(TLUnitRecordsTest, aLoadedUnitFindsItsRecordByItsLoadedPlayerAndName)
{
    records.battle = battleInfo();
    TLUnit& unit = living("Cruiser", 1);
    const ObjectAttributeRef node = saved(unit);
    EXPECT_FALSE(unit.StrategicRecord);
    // The unit was made for player 1, who has no "Cruiser". The record can be found only if load
    // takes over the saved player before it searches.
    writeChildValue<IntegerAttribute>(node, "PlayerID", 2);
    ASSERT_TRUE(unit.load(node));
    EXPECT_EQ("bravo's", recordName(unit.StrategicRecord));
}

TEST_F(TLUnitRecordsTest, aFormationOnlyWithoutUnitsOrWithNonsenseIsPassedOver)
{
    // Three wrong turns come before the right entry: "Units" is a text, formation "A" is a number,
    // and the "Alpha" in "B" is a text. The search has to go on down to "C", whose "Alpha" is an
    // object.
    const ObjectAttributeRef formation = ObjectAttributeRef(QMCC::parseText(treeText(
        "Top", "<string name=\"Units\" value=\"x\"/><object name=\"Formations\"><integer name=\"A\" value=\"1\"/>"
               "<object name=\"B\"><object name=\"Units\"><string name=\"Alpha\" value=\"x\"/></object>"
               "<object name=\"Formations\"><object name=\"C\"><object name=\"Units\"><object name=\"Alpha\"/>"
               "</object></object></object></object></object>")));
    ASSERT_TRUE(formation);
    const ObjectAttributeRef found = findUnitRecord(formation, "Alpha");
    ASSERT_TRUE(found);
    EXPECT_EQ("Alpha", found->getName());
    // The type tells the object in "C" from the text of the same name in "B".
    EXPECT_EQ(ATTR_OBJECT, found->typeCode());
    EXPECT_FALSE(findUnitRecord(ObjectAttributeRef(), "Alpha"));
}
