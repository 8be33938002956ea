// Units made from their records of the starting forces in the staged sample
// battle: by the AI supervisor's unit loading and by the battle placer
// within its limits and its stock.

#include "StagedPlacerFixture.h"

#include "OgreExt/Exception.h"

#include <OgreException.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace
{
// 201988 and the characters of "Fighter".
constexpr std::int32_t FIGHTER_GROUP = 201988 + 713;

// Two routes turn a record into a unit here. TLAISupervisor::loadUnitInfo() builds it straight
// from the record, while the placer works from a DelayedUnitInfo that has to be listed and counted
// in its stock first, which waiting() arranges.
class TacticLevelPlacerCreationTest : public StagedPlacerFixture
{
protected:
    // Units with a Parent have entries of their own in this map, so one new ship can raise the
    // count by more than one. Use it to compare before and after, not as a number of ships.
    std::size_t unitCount() const { return game.level->getUnitManager()->getUnits().size(); }
    // Lists the record under its modification and adds one to that player's stock, the two places
    // the placer looks in. Two calls with one modification therefore leave a stock of 2.
    SharedRef<DelayedUnitInfo> waiting(const std::string& name, const std::string& modification, int player)
    {
        SharedRef<DelayedUnitInfo> made(
            new DelayedUnitInfo(startingRecord(name, modification), player, newNode(player)));
        placer->mDelayedUnitsByPlayer[player].emplace(modification, made);
        placer->changeUnitsQuantity(player, modification, 1);
        return made;
    }
    // The sample text of "IDS_TOO_MANY_UNITS" on its line.
    int tooManyShown()
    {
        int shown = 0;
        for (const TLMessage& line : game.level->getMessageLines().getLines())
            shown += line.lineId == 23 && line.text == utf8ToUtf16("Too many units on the map") ? 1 : 0;
        return shown;
    }
};
}

TEST_F(TacticLevelPlacerCreationTest, aRecordBecomesAUnitOfItsPlayerInItsGroup)
{
    // The answer and the unit are checked apart, because a path of two parts such as
    // "Ships.SampleCruiser" is answered with true although no unit comes of it.
    struct Case
    {
        const char* name;
        const char* modification;
        int player;
        int formation;   // -1: no "FormationId"
        bool answer;
        bool made;
        std::int32_t group;
    };
    // Without a "FormationId" both fighters share one group, 201988 + 713 = 202701, and the
    // cruiser gets 201987; with one, the formation's number itself is the group. The -1 groups of
    // the first two rows are not read, since the loop goes on before that check.
    const Case cases[] = {
        {"NoModification", "", 1, -1, false, false, -1},
        {"TwoParts", "Ships.SampleCruiser", 1, -1, true, false, -1},
        {"LoadedCruiser", CRUISER_PATH, 1, -1, true, true, 201987},
        {"LoadedFighterA", FIGHTER_PATH, 0, -1, true, true, FIGHTER_GROUP},
        {"LoadedFighterB", FIGHTER_PATH, 0, -1, true, true, FIGHTER_GROUP},
        {"FormedCruiser", CRUISER_PATH, 0, 7, true, true, 7},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ObjectAttributeRef made = startingRecord(c.name, c.modification);
        // The attribute is left out for -1 rather than written as -1, so those rows test a record
        // that lacks it.
        if (c.formation >= 0)
            createChildAttribute(made, ATTR_INTEGER, "FormationId")->fromString(std::to_string(c.formation));
        EXPECT_EQ(c.answer, TLAISupervisor::loadUnitInfo(made, c.player, newNode(c.player)));
        TLUnit* loaded = unit(c.name);
        ASSERT_EQ(c.made, loaded != nullptr);
        if (loaded == nullptr)
            continue;
        EXPECT_EQ(c.player, loaded->getPlayerId());
        EXPECT_EQ(Ogre::Vector3(30, 0, 0), loaded->Speed);
        EXPECT_EQ(c.group, loaded->getGroupID());
        // A plane's height is held to a range and not to one value, so the test does not depend on
        // the exact height it was given.
        if ((loaded->Flags & TLUnit::UF_IS_PLANE) != 0)
        {
            EXPECT_GE(loaded->getPosition().y, 300.0f);
            EXPECT_LE(loaded->getPosition().y, 1200.0f);
        }
    }
}

// A campaign's record stays with the unit it makes, which starts with the
// health and fuel the campaign gave it.
TEST_F(TacticLevelPlacerCreationTest, aRecordsUnitKeepsItAndTakesItsHealthAndFuel)
{
    const ObjectAttributeRef record = startingRecord("DamagedCruiser", CRUISER_PATH);
    createChildAttribute(record, ATTR_FLOAT, "Health")->fromString("40");
    // Fuel is measured against this maximum: 250 of 1000 gives a FuelPercent of 0.25, a fraction
    // and not 25.
    createChildAttribute(record, ATTR_FLOAT, "MaxFuel")->fromString("1000");
    createChildAttribute(record, ATTR_FLOAT, "Fuel")->fromString("250");
    ASSERT_TRUE(TLAISupervisor::loadUnitInfo(record, 1, newNode(1)));
    TLUnit* loaded = unit("DamagedCruiser");
    ASSERT_NE(nullptr, loaded);
    // The pointers are compared, so a copy of the record with equal contents would fail.
    EXPECT_EQ(record.get(), loaded->StrategicRecord.get());
    EXPECT_FLOAT_EQ(40.0f, static_cast<float>(loaded->getHealth()));
    EXPECT_FLOAT_EQ(0.25f, loaded->FuelPercent);
}

TEST_F(TacticLevelPlacerCreationTest, aTakenNameGetsAFreshOneAndTheSwitchHandsRecordsOver)
{
    const std::string takenLine = "!!! Already have this name in TLAISupervisor::loadUnitInfo:  Cruiser1";
    TLUnit* first = unit("Cruiser1");
    ASSERT_NE(nullptr, first);
    // The line must not be in the log yet, or finding it after the second load would prove
    // nothing.
    ASSERT_EQ(std::string::npos, game.installation.log().find(takenLine));
    std::set<std::string> before;
    for (const auto& entry : game.level->getUnitManager()->getUnits())
        before.insert(entry.first);
    EXPECT_TRUE(TLAISupervisor::loadUnitInfo(startingRecord("Cruiser1", CRUISER_PATH), 0, newNode(0)));
    EXPECT_EQ(first, unit("Cruiser1"));
    EXPECT_NE(std::string::npos, game.installation.log().find(takenLine));
    std::vector<std::string> renamed;
    // The new ship's sub-units are new entries too; leaving out those with a Parent keeps the ship
    // alone.
    for (const auto& entry : game.level->getUnitManager()->getUnits())
        if (before.count(entry.first) == 0 && entry.second->Parent == nullptr)
            renamed.push_back(entry.first);
    ASSERT_EQ(1u, renamed.size());
    // A match at position 0 means that the fresh name begins with the taken one.
    EXPECT_EQ(0u, renamed.front().rfind("Cruiser1", 0)) << renamed.front();

    const std::size_t count = unitCount();
    // The switch is static and would outlast this test, so it is turned off right after the call.
    // The check between is an EXPECT, which lets a failure still reach the reset.
    TLAISupervisor::registerUnitsInPlacer = true;
    EXPECT_TRUE(TLAISupervisor::loadUnitInfo(startingRecord("Handed", CRUISER_PATH), 0, newNode(0)));
    TLAISupervisor::registerUnitsInPlacer = false;
    EXPECT_EQ(nullptr, unit("Handed"));
    EXPECT_EQ(count, unitCount());
}

TEST_F(TacticLevelPlacerCreationTest, theShipLimitCountsTheLivingShipsThePlacerMade)
{
    ASSERT_EQ(10, placer->getMaxShipsInPlacer());
    // Passing -1 for a limit makes the placer use its own, here 10 ships, so these ten just fit.
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(placer->createUnit(waiting("Placed" + std::to_string(i), CRUISER_PATH, 0), -1, -1, 0)) << i;
    const SharedRef<DelayedUnitInfo> eleventh = waiting("Placed10", CRUISER_PATH, 0);
    EXPECT_FALSE(placer->createUnit(eleventh, -1, -1, 0));
    EXPECT_EQ(nullptr, unit("Placed10"));
    EXPECT_EQ(1, tooManyShown());
    // An explicit limit stands for this call alone.
    EXPECT_TRUE(placer->createUnit(eleventh, 11, -1, 0));
    // The limit of 11 was not kept: with eleven ships made, the next call is measured against 10
    // again.
    const SharedRef<DelayedUnitInfo> twelfth = waiting("Placed11", CRUISER_PATH, 0);
    EXPECT_FALSE(placer->createUnit(twelfth, -1, -1, 0));
    unit("Placed3")->setDead(true);
    EXPECT_FALSE(placer->createUnit(twelfth, -1, -1, 0)) << "eleven alive";
    // A retreating ship is not counted either. Of the eleven made, Placed3 is dead and Placed4
    // retreats, which leaves nine, and the twelfth fits under 10.
    unit("Placed4")->Flags |= TLUnit::UF_RETREATING;
    EXPECT_TRUE(placer->createUnit(twelfth, -1, -1, 0));
    EXPECT_NE(nullptr, unit("Placed11"));
}

TEST_F(TacticLevelPlacerCreationTest, anAirGroupPlaneIsRefusedOnlyByAPlaneLimitOfNone)
{
    const SharedRef<DelayedUnitInfo> plane = waiting("GroupPlane", FIGHTER_PATH, 0);
    // Marks the plane as part of an air group, which is why making it below leaves the stock at
    // the 1 that waiting() added.
    plane->mIsInAirgroup = true;
    EXPECT_FALSE(placer->createUnit(plane, -1, 0, 0));
    EXPECT_TRUE(placer->createUnit(plane, -1, 1, 0));
    EXPECT_NE(nullptr, unit("GroupPlane"));
    // Its stock was settled when it joined its air group.
    EXPECT_EQ(1, placer->getUnitsQuantity(0, FIGHTER_PATH));
}

TEST_F(TacticLevelPlacerCreationTest, refusalsLeaveTheStockAsItWas)
{
    const SharedRef<DelayedUnitInfo> cruiser = waiting("Twice", CRUISER_PATH, 1);
    ASSERT_TRUE(placer->createUnit(cruiser, -1, -1, 1));
    EXPECT_EQ(0, placer->getUnitsQuantity(1, CRUISER_PATH));
    // The first creation used up the stock. One is put back so that the refusal comes from the
    // record being made already and not from an empty stock.
    placer->changeUnitsQuantity(1, CRUISER_PATH, 1);
    EXPECT_FALSE(placer->createUnit(cruiser, -1, -1, 1)) << "made already";
    EXPECT_EQ(1, placer->getUnitsQuantity(1, CRUISER_PATH));

    const SharedRef<DelayedUnitInfo> named = waiting("Cruiser1", CRUISER_PATH, 1);
    EXPECT_FALSE(placer->createUnit(named, -1, -1, 1)) << "a unit of that name is in the battle";
    // A refused record stays unmarked, so it still counts as waiting.
    EXPECT_FALSE(named->mIsCreated);

    const SharedRef<DelayedUnitInfo> ground = waiting("Gun", "Ground.Gun.A", 1);
    EXPECT_FALSE(placer->createUnit(ground, -1, -1, 1));
    // A null record is refused quietly, whereas a player number of 2 in the next call throws.
    EXPECT_FALSE(placer->createUnit(SharedRef<DelayedUnitInfo>(), -1, -1, 1));
    EXPECT_THROW(placer->createUnit(cruiser, -1, -1, 2), Ogre::Exception);
}

TEST_F(TacticLevelPlacerCreationTest, byModificationTheFirstWaitingRecordIsMadeWhileStockLasts)
{
    const SharedRef<DelayedUnitInfo> first = waiting("StockA", CRUISER_PATH, 1);
    const SharedRef<DelayedUnitInfo> second = waiting("StockB", CRUISER_PATH, 1);
    // Marked by hand without touching the stock, so two are in stock but StockB is the first
    // record still waiting. Making it brings the stock from 2 to 1.
    first->mIsCreated = true;
    ASSERT_EQ(2, placer->getUnitsQuantity(1, CRUISER_PATH));
    placer->createUnitByTemplateName(CRUISER_PATH, 1);
    EXPECT_EQ(nullptr, unit("StockA"));
    EXPECT_NE(nullptr, unit("StockB"));
    EXPECT_EQ(1, placer->getUnitsQuantity(1, CRUISER_PATH));

    const SharedRef<DelayedUnitInfo> none = waiting("NoStock", FIGHTER_PATH, 1);
    // Takes back the one that waiting() added: the record still waits, but with a stock of 0
    // nothing is made from it.
    placer->changeUnitsQuantity(1, FIGHTER_PATH, -1);
    placer->createUnitByTemplateName(FIGHTER_PATH, 1);
    EXPECT_EQ(nullptr, unit("NoStock"));
}
