// The parts of a reinforcement wave that need no battle: the scores by
// class against the other side, the ranking, the wave's limits, and a
// player without areas.

#include "PlacerTestSupport.h"

#include "OgreExt/Exception.h"
#include "OgreExt/Math.h"

#include <OgreException.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Forces = BattlePlacer::OpposingForces;

// Builds waiting records and head counts of the other side by hand, hands them to the placer and
// compares the scores, the order, the limits and the state left behind with worked-out numbers.
// Scores mix fixed amounts with draws from the seeded random table, so the tests share the table's
// position: they set it or read it before a call and compare it afterwards to count the draws.
// Where records are added, make() runs first; the tests of limits and of the player without areas
// also call initFromBattleInfo. One table of cases covers the score of a single record, and the
// later tests build on it for whole lists.
constexpr std::uint32_t SEED = 11;
// Must differ from -1, because one carrier case writes -1 into the record as a real key and
// expects the same score as with no key at all.
constexpr int NO_AIRGROUP = -2;    // the record has no "AirgroupId"

// What the second draw of the table should be, for the classes that gamble.
enum class Second
{
    NONE,
    LOW,     // below every class's threshold (0.3)
    HIGH,    // at or above every class's threshold (0.6)
};

// A place of the seeded table whose next-but-one number is as asked; the
// first draw there is u.
std::uint16_t placeFor(Second second)
{
    // Tries the places in turn and returns the first that fits. The search leaves the table's
    // position moved, so a caller has to set the returned place again before it draws.
    for (std::uint16_t position = 0; position < 1000; ++position)
    {
        OgreExt::Math::SetRandomPos(position);
        OgreExt::Math::UnitRandom();
        const float next = OgreExt::Math::UnitRandom();
        // NONE is content with place 0 at once. A second number of 0.45 suits neither LOW nor HIGH
        // and is passed over, so the outcome does not hang on which threshold between 0.3 and 0.6
        // a class has.
        if (second == Second::NONE || (second == Second::LOW && next < 0.3f) || (second == Second::HIGH && next >= 0.6f))
            return position;
    }
    // Marks the test as failed without leaving it; the 0 returned below only lets the remaining
    // cases run.
    ADD_FAILURE() << "the table has no such place";
    return 0;
}

// Six plain integers in a row: a swapped pair still compiles and quietly tests another situation,
// so keep to the order present, waiting for planes and ships, then ground and submarines.
Forces forces(int planes, int planesWaiting, int ships, int shipsWaiting, int ground, int submarines)
{
    Forces made;
    made.planes = planes;
    made.planesWaiting = planesWaiting;
    made.ships = ships;
    made.shipsWaiting = shipsWaiting;
    made.ground = ground;
    made.submarines = submarines;
    return made;
}

class BattlePlacerReinforcementsTest : public ::testing::Test, public PlacerFixture
{
protected:
    // Rebuilt before each test with the same seed, so that the numbers drawn do not depend on
    // which tests ran earlier.
    void SetUp() override { OgreExt::Math::buildRandTable(SEED); }
    SharedRef<DelayedUnitInfo> candidate(int player, const std::string& name, const std::string& modification,
                                         const std::string& unitClass, int airgroup = NO_AIRGROUP)
    {
        SharedRef<DelayedUnitInfo> record = addRecord(static_cast<std::uint8_t>(player), name, modification);
        // Set directly, so the class under test need not agree with the modification: the score
        // cases give one and the same modification to ships and planes alike.
        record->mUnitClass = unitClass;
        if (airgroup != NO_AIRGROUP)
            setChild(ObjectAttributeRef(record->mInfo), ATTR_INTEGER, "AirgroupId", std::to_string(airgroup));
        return record;
    }
    void reinforcementKeys(const std::vector<std::pair<const char*, const char*>>& keys)
    {
        const ObjectAttributeRef level = getChildObject(host.units.config, "TLevel", true);
        // The coefficients are real numbers, the addends whole ones.
        for (const auto& [key, value] : keys)
            setChild(level, std::string(key).find("Add") == std::string::npos ? ATTR_FLOAT : ATTR_INTEGER, key, value);
    }
    // Returns the ranking as names, best first, and drops the two counts the call also fills in.
    // The ranking test calls rankReinforcements itself when it wants those.
    std::vector<std::string> rankedNames(int player, const Forces& against)
    {
        std::int32_t planes = 0;
        std::int32_t ships = 0;
        std::vector<std::string> names;
        for (const SharedRef<DelayedUnitInfo>& record : placer->rankReinforcements(player, against, planes, ships))
            names.push_back(record->getUnitName());
        return names;
    }
};
}

TEST_F(BattlePlacerReinforcementsTest, eachClassScoresByWhatTheOtherSideHasAndDrawsASecondNumberOnlyToGamble)
{
    struct Case
    {
        const char* label;
        const char* unitClass;
        Forces against;
        int airgroup;
        Second second;
        // False where the score is a bare constant, such as -1 for a submarine without enemy
        // ships. The first number is drawn even then, which the check of the table's position
        // relies on.
        bool plusU;
        // The fixed part alone. A transport facing nothing has 50 here and is expected to score u
        // + 50.
        float score;
    };
    const Forces nothing = forces(0, 0, 0, 0, 0, 0);
    // Neighbouring rows differ in one condition to show what it is worth. A submarine gets 30 for
    // ships and 80 once ground forces join them; a destroyer facing a submarine gets 150 or 50
    // depending on the second draw, yet draws once when there is no submarine.
    const Case cases[] = {
        {"transport, nothing anywhere", "Transport", nothing, NO_AIRGROUP, Second::NONE, true, 50.0f},
        {"transport against a waiting plane", "Transport", forces(0, 1, 0, 0, 0, 0), NO_AIRGROUP, Second::NONE, true,
         0.0f},
        {"submarine without enemy ships", "Submarine", forces(3, 3, 0, 0, 2, 0), NO_AIRGROUP, Second::NONE, false,
         -1.0f},
        {"submarine against ships and ground", "Submarine", forces(0, 0, 1, 1, 2, 0), NO_AIRGROUP, Second::NONE, true,
         80.0f},
        {"submarine against ships alone", "Submarine", forces(0, 0, 1, 1, 0, 0), NO_AIRGROUP, Second::NONE, true,
         30.0f},
        {"battleship against ships", "Linkor", forces(0, 0, 0, 2, 0, 0), NO_AIRGROUP, Second::NONE, true, 100.0f},
        {"battleship against planes only", "Linkor", forces(0, 1, 0, 0, 0, 0), NO_AIRGROUP, Second::NONE, false, 2.0f},
        {"battleship against nothing", "Linkor", nothing, NO_AIRGROUP, Second::NONE, true, 0.0f},
        {"cruiser against ships, low second draw", "Cruiser", forces(0, 0, 1, 1, 0, 0), NO_AIRGROUP, Second::LOW, true,
         80.0f},
        {"cruiser against ships, high second draw", "Cruiser", forces(0, 0, 1, 1, 0, 0), NO_AIRGROUP, Second::HIGH,
         true, 100.0f},
        {"cruiser against planes only", "Cruiser", forces(2, 2, 0, 0, 0, 0), NO_AIRGROUP, Second::NONE, false, 2.0f},
        {"destroyer without submarines", "Esminec", forces(0, 0, 3, 3, 0, 0), NO_AIRGROUP, Second::NONE, true, 50.0f},
        {"destroyer against a submarine, low", "Esminec", forces(0, 0, 1, 1, 0, 1), NO_AIRGROUP, Second::LOW, true,
         150.0f},
        {"destroyer against a submarine, high", "Esminec", forces(0, 0, 1, 1, 0, 1), NO_AIRGROUP, Second::HIGH, true,
         50.0f},
        {"carrier without air group key", "Avianosec", forces(0, 0, 1, 1, 0, 0), NO_AIRGROUP, Second::NONE, false,
         -1.0f},
        {"carrier with air group -1", "Avianosec", forces(0, 0, 1, 1, 0, 0), -1, Second::NONE, false, -1.0f},
        {"carrier against planes and no ships", "Avianosec", forces(0, 2, 0, 0, 0, 0), 4, Second::NONE, true, 50.0f},
        {"carrier against ships, low", "Avianosec", forces(0, 0, 1, 1, 0, 0), 4, Second::LOW, true, 130.0f},
        {"carrier against ships, high", "Avianosec", forces(0, 0, 1, 1, 0, 0), 4, Second::HIGH, true, 30.0f},
        {"bomber against ships", "Bomber", forces(0, 0, 1, 1, 0, 0), NO_AIRGROUP, Second::NONE, true, 100.0f},
        {"dive bomber against ground", "Pikir", forces(0, 0, 0, 0, 1, 0), NO_AIRGROUP, Second::NONE, true, 100.0f},
        {"scout against nothing", "Scout", nothing, NO_AIRGROUP, Second::NONE, true, 50.0f},
        {"torpedo bomber against waiting ships only", "TorpedoBomber", forces(0, 0, 0, 3, 0, 0), NO_AIRGROUP,
         Second::NONE, true, 50.0f},
        {"fighter against planes", "Fighter", forces(1, 1, 0, 0, 0, 0), NO_AIRGROUP, Second::NONE, true, 100.0f},
        {"fighter against waiting planes", "Fighter", forces(0, 1, 0, 0, 0, 0), NO_AIRGROUP, Second::NONE, true,
         30.0f},
        {"fighter against nothing", "Fighter", nothing, NO_AIRGROUP, Second::NONE, true, 0.0f},
        {"another class", "Tanker", forces(5, 5, 5, 5, 5, 5), NO_AIRGROUP, Second::NONE, true, 0.0f},
        {"class names are exact", "cruiser", forces(0, 0, 1, 1, 0, 0), NO_AIRGROUP, Second::NONE, true, 0.0f},
    };
    make();
    // The records pile up in one placer over the loop, so each gets a name of its own.
    int number = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        const SharedRef<DelayedUnitInfo> record =
            candidate(0, "Unit_" + std::to_string(++number), "Ships.A.B", c.unitClass, c.airgroup);
        const std::uint16_t place = placeFor(c.second);
        OgreExt::Math::SetRandomPos(place);
        const float u = OgreExt::Math::UnitRandom();
        // Goes back to the same place, so that the first number the score draws is the u just
        // read. Without this the expected sum would use a different number.
        OgreExt::Math::SetRandomPos(place);
        const float score = BattlePlacer::reinforcementScore(*record, c.against);
        EXPECT_FLOAT_EQ(c.plusU ? u + c.score : c.score, score);
        const int draws = c.second == Second::NONE ? 1 : 2;
        // Catches a class that draws too often or too seldom even when its score is right. From
        // place 0 a transport must leave the table at 1; a cruiser facing ships must leave it two
        // places on.
        EXPECT_EQ(place + draws, OgreExt::Math::GetRandomPos());
    }
}

// Checks three things on one set of records: the order, the two counts and the number of draws.
TEST_F(BattlePlacerReinforcementsTest, theRankingFallsByScoreKeepsEqualsInKeyOrderAndLeavesOutWhatCannotCome)
{
    make();
    // Against waiting planes and no ships the battleships score 2 each: an
    // equal pair.
    candidate(1, "Unit_Carrier", "Ships.A", "Avianosec");
    // Both battleships share one key and score exactly 2 with no random part, so the tie is
    // certain and only the order in which they were added can decide between them.
    candidate(1, "Unit_Linkor1", "Ships.B", "Linkor");
    candidate(1, "Unit_Linkor2", "Ships.B", "Linkor");
    candidate(1, "Unit_Transport", "Ships.C", "Transport");
    candidate(1, "Unit_Fighter", "Airplanes.D", "Fighter");
    candidate(1, "Unit_Made", "Ships.E", "Transport")->mIsCreated = true;
    candidate(1, "Unit_Carried", "Airplanes.F", "Fighter")->mIsInAirgroup = true;
    // Unlike the created and the carried record above, this one is ranked, since its class still
    // gives a score. It raises neither the count of planes nor that of ships.
    candidate(1, "Unit_Unknown", "Unknown.G", "Transport");
    const Forces against = forces(0, 2, 0, 0, 0, 0);
    // Transports score u, fighters u + 30: both of them in [0, 1] apart
    // from the fighter.
    const std::vector<std::string> ranked = rankedNames(1, against);
    // Eight records less the created and the carried one. The order is the fighter with 30 to 31,
    // the battleships with 2 each, two transports between 0 and 1 in either order, and the carrier
    // with -1.
    ASSERT_EQ(6u, ranked.size());
    EXPECT_EQ("Unit_Fighter", ranked[0]);
    EXPECT_EQ((std::vector<std::string>{"Unit_Linkor1", "Unit_Linkor2"}),
              std::vector<std::string>(ranked.begin() + 1, ranked.begin() + 3));
    EXPECT_EQ("Unit_Carrier", ranked.back()) << "a carrier without its air group comes last";

    // The kinds counted are those the records already know.
    std::int32_t planes = -1;
    // Starting at -1 shows that the call sets the counts instead of adding to them: adding would
    // end at 0 planes and 2 ships.
    std::int32_t ships = -1;
    // A record works out its type when first asked. Asking all but one leaves that one untyped, so
    // it is ranked as before but not counted.
    for (const auto& entry : placer->mDelayedUnitsByPlayer[1])
        if (entry.second->getUnitName() != "Unit_Linkor2")
            entry.second->getUnitType();
    placer->rankReinforcements(1, against, planes, ships);
    EXPECT_EQ(1, planes);
    EXPECT_EQ(3, ships) << "carrier, first battleship and transport; the second battleship's kind is unknown";

    // One draw a candidate here: the ranking itself draws nothing.
    const std::uint16_t before = OgreExt::Math::GetRandomPos();
    rankedNames(1, against);
    // The carrier and the battleships use up a number too, though their scores here do not contain
    // it.
    EXPECT_EQ(before + 6, OgreExt::Math::GetRandomPos());
}

TEST_F(BattlePlacerReinforcementsTest, aRecordOfAnotherPlayerInTheTableIsFatal)
{
    make();
    candidate(2, "Unit_Mine", "Ships.A", "Cruiser");
    // Put into the list by hand, because candidate() files a record under its own player. The list
    // is that of player 2, while the record says player 3.
    placer->mDelayedUnitsByPlayer[2].emplace(
        "Ships.B", SharedRef<DelayedUnitInfo>(new DelayedUnitInfo(unitRecord("Unit_Stray", "Ships.B"), 3, nullptr)));
    const OgreExt::ScopedSilentMode quiet;
    try
    {
        rankedNames(2, Forces());
        // Leaves the test by a return, not by a throw, so the handler below cannot swallow this
        // failure.
        FAIL() << "no exception";
    }
    catch (const Ogre::Exception& failure)
    {
        EXPECT_EQ(" Unit have wrong player ", failure.getDescription());
        // The exception names the method that starts a wave, although the test reaches the check
        // through rankReinforcements alone.
        EXPECT_EQ("BattlePlacer::createReinforcementUnits", failure.getSource());
    }
}

TEST_F(BattlePlacerReinforcementsTest, theWavesLimitsGrowWithTheOtherSideAndStopAtThePlacers)
{
    struct Case
    {
        const char* label;
        bool network;
        std::vector<std::pair<const char*, const char*>> keys;
        int ships;
        int planes;
        // Ships first, then planes.
        std::pair<int, int> limits;
    };
    // Without keys the factor is 1.2 for both kinds, and 15 ships or 5 planes are added. Fractions
    // are cut, not rounded: the configured row has 3 x 0.5 + 1 = 2.5 giving 2 ships and 3 x 2.5 =
    // 7.5 giving 7 planes. In the last row 40 x 1.2 + 5 = 53 planes are cut to the placer's 30.
    const Case cases[] = {
        // 2 x 1.2 + 15 = 17.4: 17, cut to the network game's 10 ships.
        {"two ships, no planes, network", true, {}, 2, 0, {10, 5}},
        {"two ships, no planes, wide placer", false, {}, 2, 0, {17, 5}},
        // 7 x 1.2 = 8.4: 8 + 5.
        {"seven planes", false, {}, 0, 7, {15, 13}},
        {"configured", false,
         {{"ReinfShipCoef", "0.5"}, {"ReinfShipCoefAdd", "1"}, {"ReinfAirCoef", "2.5"}, {"ReinfAirCoefAdd", "0"}},
         3, 3, {2, 7}},
        {"wide placer caps the planes", false, {}, 0, 40, {15, 30}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        host.units.network = c.network;
        limits(40, 30);
        reinforcementKeys(c.keys);
        // The old placer goes first, and the new one is made only after the network flag, the
        // limits and the keys are in place. The last row expects the usual 15 ships again, so no
        // configured key may linger.
        placer.reset();
        make().initFromBattleInfo(false);
        // One number serves as both the present and the waiting count, so the expected limits hold
        // whichever of the two they grow by.
        EXPECT_EQ(c.limits, placer->reinforcementLimits(forces(c.planes, c.planes, c.ships, c.ships, 0, 0)));
    }
}

TEST_F(BattlePlacerReinforcementsTest, aPlayerWithoutAreasGetsNothingAndThePlacerIsLeftAsAfterEveryWave)
{
    make().initFromBattleInfo(false);
    const SharedRef<DelayedUnitInfo> waiting = candidate(1, "Unit_Waiting", "Ships.A", "Cruiser");
    placer->changeUnitsQuantity(1, "Ships.A", 1);
    // Leftovers of an earlier deployment, a placement without a unit and a slot count. They must
    // be gone after the wave even though it brings nobody.
    placer->mUnits.emplace(1, SharedRef<UnitPlacement>(new UnitPlacement(nullptr, "Defend1")));
    placer->mCurrentFormationsCount["Defend1"]["1"] = 1;
    const std::uint16_t before = OgreExt::Math::GetRandomPos();
    placer->createReinforcementUnits(1);
    EXPECT_FALSE(waiting->mIsCreated);
    // The stock is untouched: the one unit entered for the player above is still counted.
    EXPECT_EQ(1, placer->countPlayerUnits(1, false, true));
    EXPECT_EQ(0, placer->mBattlePlacerMode);
    EXPECT_FALSE(placer->isCreatingReinforcements());
    EXPECT_TRUE(placer->mUnits.empty());
    EXPECT_TRUE(placer->mCurrentFormationsCount.empty());
    EXPECT_EQ(before, OgreExt::Math::GetRandomPos()) << "nothing ranked, nothing drawn";
    // The peers compare their states where the wave begins.
    ASSERT_EQ(1u, host.synchroLines.size());
    EXPECT_EQ("BattlePlacer::createReinforcementUnits 1", host.synchroLines[0].first);
    EXPECT_TRUE(host.synchroLines[0].second);
    // Nobody's number at all.
    placer->createReinforcementUnits(9);
    // Nine lies beyond the eight entries of the lists by player, so the call has to end without
    // looking anything up there and still leave the mode at 0.
    EXPECT_EQ(0, placer->mBattlePlacerMode);
}
