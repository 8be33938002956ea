/*
 * Checks how SLFormation trains its crews and what happens to them while it lies on a base.
 * TrainingWorld writes training rates and costs into the parameter tree, makes the players and the
 * base Midway, and offers helpers that put a formation there and fill the owner's money and the
 * base's stores. The tests then drive the formation through its training and on-base calls,
 * passing times in minutes, and read the outcome from the men, the unit statuses, the stores and
 * the list of parallel actions. onBase has to run before stock, because stock pays whichever
 * player owns the base at that moment.
 */
#include "SLFormation.h"

#include "CargoHold.h"
#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLEconomicResources.h"
#include "SLEconomist.h"
#include "SLFormationAction.h"
#include "SLFormationActionFactory.h"
#include "SLFormationPlayersTestSupport.h"
#include "SLMen.h"
#include "SLUnit.h"
#include "TreeValues.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr std::uint8_t TRAINING_LOCAL = 0;
constexpr std::uint8_t TRAINING_COMPUTER = 1;

// Recruits learn 10 % an hour at theory and in battle; theory costs 1
// money, 2 oil and 3 ammunition per seaman and day.
struct TrainingWorld : SLFormationTestWorld
{
    // Parameters are written first, then the players and the base are made, so that objects which
    // read their values while being built already find them.
    TrainingWorld()
    {
        const ObjectAttributeRef recruits = getChildObject(getChildObject(host.params, "Training", true), "Recruit", true);
        writeChildValue<IntegerAttribute>(recruits, "Theory", 10);
        writeChildValue<IntegerAttribute>(recruits, "Battle", 10);
        const ObjectAttributeRef costs =
            getChildObject(getChildObject(host.params, "TrainingExpenses", true), "Theory_Seamen", true);
        // The three rates differ, so a mix-up between money, oil and ammunition shows up in the
        // sums the tests compare.
        writeChildValue<FloatAttribute>(costs, "Money", 1.0f);
        writeChildValue<FloatAttribute>(costs, "Oil", 2.0f);
        writeChildValue<FloatAttribute>(costs, "Ammo", 3.0f);
        writeChildValue<FloatAttribute>(getChildObject(getChildObject(host.params, "Ammos", true), "Ammo", true),
                                        "Weight", 1.0f);
        ai = makeFormationTestPlayers(*this);
        // The Midway node has to exist before createBase, which is given nothing but the name.
        getChildObject(getChildObject(host.params, "Bases", true), "Midway", true);
        bases = std::make_unique<SLBaseManager>(node("Bases"));
        base = bases->getBase(bases->createBase("Midway"));
    }
    // The order matters: formations is a member of the base class and would by default outlive ai
    // and bases. Resetting it here takes the formations down while the base and the players they
    // refer to still exist.
    ~TrainingWorld()
    {
        formations.reset();
        bases.reset();
        ai.reset();
    }
    // A formation of `owner` on the base, with cruisers of 100 Recruit
    // seamen at these statuses.
    SLFormation& onBase(std::uint8_t owner, const std::vector<std::string>& statuses)
    {
        // Base and formation get the same owner, so the money that stock hands to the base's
        // player is the money the formation's training spends.
        base->setOwner(owner);
        SLFormation& made = formation();
        made.setOwner(owner);
        for (const std::string& status : statuses)
        {
            // The arguments of addMen are kind, level, count and a last value kept at 0.5. Kind 0
            // with level 0 is a Recruit seaman, the pair that recruitsOf counts.
            const std::int32_t id = unit("Ships.Cruiser");
            get(id)->getMen().addMen(0, 0, 100, 0.5f);
            get(id)->setStatus(status);
            made.addUnit(id, false);
        }
        // Runs once after the last unit has joined, so that the formation's derived values cover
        // the whole fleet before it is tied to the base.
        made.updateParams();
        made.setBaseId(base->getId());
        return made;
    }
    // Money is assigned, while oil and ammunition are added to what the stores hold. The
    // capacities are raised first, so that the largest amount used here, 4000, fits well within
    // 100000.
    void stock(float money, float oil, float ammo)
    {
        ai->getPlayer(base->getPlayerId())->getEconomist().getResources().getResource("Money") = money;
        base->getCargoStore(CargoHold::LIQUID)->setCapacity(100000.0f);
        base->getCargoStore(CargoHold::DRY)->setCapacity(100000.0f);
        base->getCargoStore(CargoHold::LIQUID)->add("Resources", "Oil", oil);
        base->getCargoStore(CargoHold::DRY)->add("Ammos", "Ammo", ammo);
    }
    // The index counts in the order of getAllUnits, and out-of-range values are not checked.
    std::int32_t recruitsOf(const SLFormation& formation, std::size_t index) const
    {
        return get(formation.getAllUnits()[index])->getMen().getMen(0, 0);
    }

    std::unique_ptr<SLMainAI> ai;
    std::unique_ptr<SLBaseManager> bases;
    // Borrowed from bases, which owns the object; it is valid only until the destructor resets
    // that manager.
    SLBase* base = nullptr;
};
}

TEST(SLFormationTraining, whoIsTrained)
{
    struct Case
    {
        const char* what;
        const char* training;
        std::vector<std::int32_t> recruitsAfter;
    };
    // The first unit is at theory training, the second idle; one hour.
    const Case cases[] = {
        {"theory teaches the units at theory", "Theory", {90, 100}},
        {"a battle teaches everyone", "Battle", {90, 90}},
    };
    // One hour at 10 % takes 10 of 100 recruits up a level and leaves 90. At theory the unit's
    // status decides who learns, while a battle ignores it, so the second unit drops to 90 as
    // well.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TrainingWorld world;
        SLFormation& formation = world.onBase(TRAINING_COMPUTER, {"IDS_TheoryTraining", ""});
        world.stock(1000.0f, 1000.0f, 1000.0f);

        // True means the training goes on, since 90 recruits still have something to learn.
        EXPECT_TRUE(formation.trainUnits(c.training, 60.0f));

        EXPECT_EQ(c.recruitsAfter, (std::vector<std::int32_t>{world.recruitsOf(formation, 0),
                                                               world.recruitsOf(formation, 1)}));
    }
}

// Expected sums: 720 minutes are half a day and 120 men are taught, so money is 120 x 1 x 0.5 =
// 60, oil 120 x 2 x 0.5 = 120 and ammunition 120 x 3 x 0.5 = 180. The 30 Elite seamen cost
// nothing; counting them would give 75 money.
TEST(SLFormationTraining, theCostsComeFromTheOwnerAndTheBasesStores)
{
    TrainingWorld world;
    SLFormation& formation = world.onBase(TRAINING_COMPUTER, {"IDS_TheoryTraining"});
    SLUnit& unit = *world.get(formation.getAllUnits()[0]);
    // 100 Recruits, 20 Prepared and 30 Elite: 120 men are taught.
    unit.getMen().addMen(0, 1, 20, 0.5f);
    unit.getMen().addMen(0, 4, 30, 0.5f);
    world.stock(1000.0f, 1000.0f, 1000.0f);

    // Half a day, after which every recruit has risen and theory is over.
    EXPECT_FALSE(formation.trainUnits("Theory", 720.0f));

    SLEconomist& economist = world.ai->getPlayer(TRAINING_COMPUTER)->getEconomist();
    EXPECT_FLOAT_EQ(1000.0f - 60.0f, economist.getResources().getResource("Money"));
    EXPECT_FLOAT_EQ(1000.0f - 120.0f, world.base->getCargoStore(CargoHold::LIQUID)->getAmount("Resources", "Oil"));
    EXPECT_FLOAT_EQ(1000.0f - 180.0f, world.base->getCargoStore(CargoHold::DRY)->getAmount("Ammos", "Ammo"));
    // The same spending is also booked in the owner's monthly statistics. The pointer is asserted
    // because it is dereferenced right below.
    SLEconomicResources* statistics = economist.getMonthStatistics(1, 8);
    ASSERT_NE(nullptr, statistics);
    EXPECT_FLOAT_EQ(60.0f, statistics->getResource("Money"));
    EXPECT_FLOAT_EQ(120.0f, statistics->getResource("Oil"));
}

// 100 recruits for one day cost 100 money and only 10 are there. The balance stops at exactly 0
// instead of going negative, and the call still returns true, although half a fully paid day was
// enough to finish the recruits in the test above.
TEST(SLFormationTraining, aShortageIsPaidAsFarAsItGoesAndTrainingGoesOn)
{
    TrainingWorld world;
    SLFormation& formation = world.onBase(TRAINING_COMPUTER, {"IDS_TheoryTraining"});
    world.stock(10.0f, 1000.0f, 1000.0f);

    // A whole day costs 100 money.
    EXPECT_TRUE(formation.trainUnits("Theory", 1440.0f));

    EXPECT_EQ(0.0f, world.ai->getPlayer(TRAINING_COMPUTER)->getEconomist().getResources().getResource("Money"));
}

// The local player's formation neither teaches nor spends with 4000 rounds in store, while the
// computer player's formations above train with 1000. The result is still true, so the order stays
// alive and can resume once the stock allows it.
TEST(SLFormationTraining, theAmmunitionReserveStopsTheTrainingButNotTheAction)
{
    TrainingWorld world;
    SLFormation& formation = world.onBase(TRAINING_LOCAL, {"IDS_TheoryTraining"});
    world.stock(1000.0f, 1000.0f, 4000.0f);

    EXPECT_TRUE(formation.trainUnits("Theory", 60.0f));

    EXPECT_EQ(100, world.recruitsOf(formation, 0));
    EXPECT_FLOAT_EQ(4000.0f, world.base->getCargoStore(CargoHold::DRY)->getAmount("Ammos", "Ammo"));
}

TEST(SLFormationTraining, atSeaTheTrainingEnds)
{
    TrainingWorld world;
    SLFormation& formation = world.onBase(TRAINING_COMPUTER, {"IDS_TheoryTraining"});
    // A base id of -1 means that the formation lies on no base. Training then ends at once with
    // false and the recruits stay at 100, however full the stores of the base are.
    formation.setBaseId(-1);
    world.stock(1000.0f, 1000.0f, 1000.0f);

    EXPECT_FALSE(formation.trainUnits("Theory", 60.0f));
    EXPECT_EQ(100, world.recruitsOf(formation, 0));
}

TEST(SLFormationTraining, aUnitWithNothingLeftToLearnStopsTraining)
{
    TrainingWorld world;
    SLFormation& formation = world.onBase(TRAINING_COMPUTER, {"IDS_TheoryTraining"});
    world.stock(1000.0f, 1000.0f, 1000.0f);

    // Ten hours at 10 % an hour: every recruit rises.
    EXPECT_FALSE(formation.trainUnits("Theory", 600.0f));

    EXPECT_EQ(0, world.recruitsOf(formation, 0));
    // Finishing also resets the unit's status, so it no longer counts as a unit at theory.
    EXPECT_EQ("IDS_FT_None", world.get(formation.getAllUnits()[0])->getStatus());
}

TEST(SLFormationTraining, shootingNeedsARangeAndHardTrainingAnUpgradedOne)
{
    struct Case
    {
        const char* what;
        std::int32_t ranges;
        std::int32_t upgrade;
        std::array<bool, 3> allowed;   // theory, shooting, hard
    };
    const Case cases[] = {
        {"no shooting range", 0, 0, {true, false, false}},
        {"a range never upgraded", 1, 0, {true, true, false}},
        {"an upgraded range", 1, 1, {true, true, true}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TrainingWorld world;
        const ObjectAttributeRef recruits =
            getChildObject(getChildObject(world.host.params, "Training", true), "Recruit", true);
        // Rates for shooting and hard training are given in each case, so a missing rate cannot be
        // the reason for a refusal and the buildings alone decide.
        writeChildValue<IntegerAttribute>(recruits, "Shooting", 5);
        writeChildValue<IntegerAttribute>(recruits, "Hard", 5);
        SLFormation& formation = world.onBase(TRAINING_COMPUTER, {""});
        // The ShootingRange node is made even for zero ranges; what counts is the number of
        // entries under its Buildings child, not the node itself.
        const ObjectAttributeRef range = getChildObject(world.base->getBuildings(), "ShootingRange", true);
        for (std::int32_t i = 0; i < c.ranges; ++i)
            getChildObject(getChildObject(range, "Buildings", true), std::to_string(i + 1), true);
        writeChildValue<IntegerAttribute>(range, "UpgradeLevel", c.upgrade);

        const std::array<bool, 3> allowed{formation.canPerform(ActivityTheoryTraining),
                                          formation.canPerform(ActivityShootingTraining),
                                          formation.canPerform(ActivityHardTraining)};

        EXPECT_EQ(c.allowed, allowed);
    }
}

namespace
{
// Runs beside the queue and does nothing; stands for the order types.
class IdleParallelAction : public SLFormationAction
{
public:
    explicit IdleParallelAction(std::string name) : mName(std::move(name)) {}
    // KEEP_GOING on each call means the action does not finish by itself and stays in the parallel
    // list, where the tests can count it.
    int execute(unsigned int) override { return KEEP_GOING; }
    std::string getName() const override { return mName; }

private:
    std::string mName;
};

// Has to run before a test starts an order, as the formation makes its orders by name through this
// factory. The lambda keeps only the pointer, which stays valid because the names are string
// literals.
void registerIdleOrders()
{
    for (const char* name : {"Rest", "TheoryTraining", "ShootingTraining", "HardTraining"})
        theSLFormationActionFactory().registerType(name,
                                                   [name] { return std::make_unique<IdleParallelAction>(name); });
}

std::vector<std::string> parallelNames(const SLFormation& formation)
{
    std::vector<std::string> names;
    for (SLFormationAction* action : formation.getParallelActions())
        names.push_back(action->getName());
    return names;
}
}

TEST(SLFormationTraining, startingATrainingAddsItsOrderOnceAndShowsItOnTheUnits)
{
    registerIdleOrders();
    TrainingWorld world;
    SLFormation& formation = world.onBase(TRAINING_COMPUTER, {""});

    EXPECT_FALSE(formation.startTraining(ActivityShootingTraining)) << "no shooting range";
    EXPECT_FALSE(formation.startTraining(ActivityRest)) << "not a training";
    EXPECT_TRUE(formation.startTraining(ActivityTheoryTraining));
    // The second start succeeds too but adds nothing: the list below holds a single
    // TheoryTraining, and neither refused start left an entry.
    EXPECT_TRUE(formation.startTraining(ActivityTheoryTraining));

    EXPECT_EQ((std::vector<std::string>{"TheoryTraining"}), parallelNames(formation));
    EXPECT_EQ("IDS_TheoryTraining", world.get(formation.getAllUnits()[0])->getStatus());
}

TEST(SLFormationTraining, aComputerPlayersShipsTakeSoldiersAndEngineersFromTheBase)
{
    struct Case
    {
        std::int32_t engineers;
        std::int32_t minute;
        std::int32_t engineersTaken;
        bool soldiersTaken;
    };
    // At minute 70 the ship takes 20 engineers from a base with 500 but none from one with 400, so
    // the base keeps a stock of engineers for itself. Soldiers have no such limit here: all 10 go
    // aboard. At minute 60 nothing moves.
    const Case cases[] = {{500, 70, 20, true}, {400, 70, 0, true}, {500, 60, 0, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.engineers) + " at minute " + std::to_string(c.minute));
        TrainingWorld world;
        SLFormation& formation = world.onBase(TRAINING_COMPUTER, {""});
        SLUnit& ship = *world.get(formation.getAllUnits()[0]);
        // Takes out the 100 seamen that onBase put aboard, so the ship starts without a crew.
        ship.getMen().removeFromKind(0, 100, true);
        // Kind 3 is engineers and kind 2 soldiers, the same numbers that getKindCount is asked for
        // below.
        world.base->getMen().addMen(3, 0, c.engineers, 0.5f);
        world.base->getMen().addMen(2, 0, 10, 0.5f);

        formation.updateOnBase(static_cast<std::uint32_t>(c.minute));

        EXPECT_EQ(c.engineersTaken, ship.getMen().getKindCount(3));
        EXPECT_EQ(c.soldiersTaken ? 10 : 0, ship.getMen().getKindCount(2));
    }
}

TEST(SLFormationTraining, everyHundredMinutesOnABaseTheFormationRests)
{
    registerIdleOrders();
    TrainingWorld world;
    SLFormation& formation = world.onBase(TRAINING_LOCAL, {""});

    // Minute 90 does nothing, minute 100 starts the rest, and minute 200 finds it already running
    // and adds no second one.
    formation.updateOnBase(90);
    EXPECT_TRUE(parallelNames(formation).empty());
    formation.updateOnBase(100);
    formation.updateOnBase(200);
    EXPECT_EQ((std::vector<std::string>{"Rest"}), parallelNames(formation));
    EXPECT_EQ("Rest", world.get(formation.getAllUnits()[0])->getStatus());
}
