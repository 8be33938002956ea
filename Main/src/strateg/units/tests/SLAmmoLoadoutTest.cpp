/*
 * Checks SLAmmoLoadout through three kinds of data: the rack with its full amounts, the loaded
 * amounts read from a saved node, and the game parameters that give weights. Tests that weigh,
 * store or fly ammunition first create a LoadoutParamsHost, which serves its own parameter tree as
 * the level host until the test ends. loadoutWith builds the usual starting state, a rack of
 * variant 1 with given pieces loaded. In the store tests the pieces themselves sit in CargoHold
 * objects, so the loadout's record and the holds are compared separately.
 */
#include "SLAmmoLoadout.h"

#include "CargoHold.h"
#include "SLLevelHost.h"
#include "TreeValues.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Game parameters with a few kinds of ammunition and one airplane model.
class LoadoutParamsHost : public SLLevelHost
{
public:
    LoadoutParamsHost()
    {
        ammo("Ammo", 1.0, false);
        ammo("Bomb", 50.0, true);
        ammo("Torpedo", 800.0, true);
        ammo("Gun20", 2.0, false);
        ammo("Flare", 0.0, false);
        ammo("R4M_AA", 4.0, true);
        ammo("WGr21_AA", 110.0, true);
        // The tank weighs 100 on the rack, and its WeightExplosive of 300 is what the range and
        // rack tests count as fuel, so two tanks bring 600.
        const ObjectAttributeRef tank = ammo("DropTank", 100.0, false);
        writeChildValue<StringAttribute>(tank, "AmmoType", "DropFuelTank");
        writeChildValue<FloatAttribute>(tank, "WeightExplosive", 300.0);
        const ObjectAttributeRef fighter = path("Airplanes", "Fighter");
        writeChildValue<FloatAttribute>(fighter, "MaxWeight", 3000.0);
        writeChildValue<FloatAttribute>(fighter, "Fuel", 400.0);
        // Installed once the tree is filled. The destructor sets the host back to null, so a test
        // must keep this object alive for as long as it asks for weights.
        install(this);
    }
    ~LoadoutParamsHost() override { install(nullptr); }
    ObjectAttributeRef getGameParams() const override { return params; }

    ObjectAttributeRef path(const std::string& kind, const std::string& name)
    {
        return getChildObject(getChildObject(params, kind, true), name, true);
    }
    ObjectAttributeRef ammo(const std::string& name, double weight, bool production)
    {
        const ObjectAttributeRef node = path("Ammos", name);
        writeChildValue<FloatAttribute>(node, "Weight", weight);
        writeChildValue<BooleanAttribute>(node, "Production", production);
        return node;
    }

    ObjectAttributeRef params = makeObjectAttribute();
};

// Sets the rack before loading, and saves the same variant 1 in the node, so the loaded variant
// agrees with the rack. A later setRack with another variant is then a real change.
SLAmmoLoadout loadoutWith(const SLAmmoAmounts& rack, const std::string& loaded)
{
    SLAmmoLoadout loadout;
    loadout.setRack(1, &rack);
    const ObjectAttributeRef node = makeObjectAttribute("Rack");
    writeChildValue<StringAttribute>(node, "Ammo", loaded);
    writeChildValue<IntegerAttribute>(node, "Variant", 1);
    loadout.load(node);
    return loadout;
}
}

TEST(SLAmmoLoadout, savedAmmoTextReadsNameCountPairs)
{
    struct Case { const char* text; float bombs; float torpedoes; const char* saved; };
    // A repeated name keeps its first count, so "Bomb.4.Bomb.7." gives 4 bombs and is saved back
    // as "Bomb.4.". A name without a count after it, like the last "Torpedo", is dropped and the
    // pairs before it still count.
    const Case cases[] = {
        {"Bomb.4.Torpedo.1.", 4.0f, 1.0f, "Bomb.4.Torpedo.1."},
        {"Bomb.4.Bomb.7.", 4.0f, 0.0f, "Bomb.4."},
        {"Bomb.4.Torpedo", 4.0f, 0.0f, "Bomb.4."},
        {"", 0.0f, 0.0f, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const ObjectAttributeRef node = makeObjectAttribute("Rack");
        writeChildValue<BooleanAttribute>(node, "IsNeedReload", true);
        writeChildValue<IntegerAttribute>(node, "Variant", 3);
        writeChildValue<StringAttribute>(node, "Ammo", c.text);
        SLAmmoLoadout loadout;
        ASSERT_TRUE(loadout.load(node));
        EXPECT_FLOAT_EQ(c.bombs, loadout.getLoaded("Bomb"));
        EXPECT_FLOAT_EQ(c.torpedoes, loadout.getLoaded("Torpedo"));
        EXPECT_TRUE(loadout.isNeedReload());
        EXPECT_EQ(3, loadout.getVariant());

        const ObjectAttributeRef saved = makeObjectAttribute("Rack");
        ASSERT_TRUE(loadout.save(saved));
        // The fallbacks "?", false and 0 differ from the expected values, so a child that save
        // failed to write cannot pass as a correct one.
        EXPECT_EQ(c.saved, readChildValue<StringAttribute>(saved, "Ammo", "?", false, "test"));
        EXPECT_TRUE(readChildValue<BooleanAttribute>(saved, "IsNeedReload", false, false, "test"));
        EXPECT_EQ(3, readChildValue<IntegerAttribute>(saved, "Variant", 0, false, "test"));
    }
}

TEST(SLAmmoLoadout, loadWithoutAmmoFailsAndKeepsTheRack)
{
    const SLAmmoAmounts rack = {{"Bomb", 4.0f}};
    SLAmmoLoadout loadout = loadoutWith(rack, "Bomb.2.");
    // This node has a variant but no "Ammo" child. The failed load must not take over the 5
    // either, so variant 1 and the 2 bombs remain.
    const ObjectAttributeRef node = makeObjectAttribute("Rack");
    writeChildValue<IntegerAttribute>(node, "Variant", 5);
    EXPECT_FALSE(loadout.load(node));
    EXPECT_FALSE(loadout.load(ObjectAttributeRef()));
    EXPECT_FLOAT_EQ(2.0f, loadout.getLoaded("Bomb"));
    EXPECT_EQ(1, loadout.getVariant());
}

TEST(SLAmmoLoadout, setRackAsksForReloadOnlyWhenTheVariantChanges)
{
    const SLAmmoAmounts rack = {{"Bomb", 4.0f}};
    SLAmmoLoadout loadout;
    // A fresh loadout is expected to treat variant 0 as no change, even though a rack is set for
    // the first time. Going from 0 to 2 then raises the reload flag.
    loadout.setRack(0, &rack);
    EXPECT_FALSE(loadout.isNeedReload());
    loadout.setRack(2, &rack);
    EXPECT_TRUE(loadout.isNeedReload());
    EXPECT_EQ(2, loadout.getVariant());
    EXPECT_FLOAT_EQ(4.0f, loadout.getRackAmount("Bomb"));
    EXPECT_FLOAT_EQ(0.0f, loadout.getRackAmount("Torpedo"));
}

// The rockets aboard prefer R4M with some left; an air battle fires R4M
// whenever the rack lists them, even spent.
TEST(SLAmmoLoadout, rocketAmmoPrefersR4M)
{
    struct Case { const char* loaded; const char* name; float amount; const char* airName; std::int32_t airAmount; };
    // An entry with count 0 stays listed: with "R4M_AA.0." aboard, getRocketAmmo moves on to the 2
    // WGr21 while findAirRockets still names R4M with 0 rounds.
    const Case cases[] = {
        {"R4M_AA.12.WGr21_AA.2.", "R4M_AA", 12.0f, "R4M_AA", 12},
        {"R4M_AA.0.WGr21_AA.2.", "WGr21_AA", 2.0f, "R4M_AA", 0},
        {"WGr21_AA.2.", "WGr21_AA", 2.0f, "WGr21_AA", 2},
        {"Bomb.2.", "", 0.0f, "", 0},
    };
    // The rack is empty, so both lookups have to answer from the loaded amounts.
    const SLAmmoAmounts rack;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.loaded);
        SLAmmoLoadout loadout = loadoutWith(rack, c.loaded);
        // No case expects "before", so this start value shows that the name is written even when
        // no rocket is found.
        std::string name = "before";
        EXPECT_FLOAT_EQ(c.amount, loadout.getRocketAmmo(name));
        EXPECT_EQ(c.name, name);
        std::string airName = "before";
        EXPECT_EQ(c.airAmount, loadout.findAirRockets(airName));
        EXPECT_EQ(c.airName, airName);
    }
}

TEST(SLAmmoLoadout, loadAmmoStopsAtTheRacksFullAmount)
{
    struct Case { const char* loaded; const char* name; int count; float after; };
    // With a full amount of 4, 3 loaded plus 3 more stops at 4 instead of 6. The count of 0 shows
    // that loading also brings an overfilled entry down, here from 7 to 4.
    const Case cases[] = {
        {"", "Bomb", 3, 3.0f},
        {"Bomb.3.", "Bomb", 3, 4.0f},
        {"Bomb.7.", "Bomb", 0, 4.0f},
        {"", "Torpedo", 2, 0.0f},   // not on this rack
    };
    const SLAmmoAmounts rack = {{"Bomb", 4.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.loaded) + " + " + std::to_string(c.count));
        SLAmmoLoadout loadout = loadoutWith(rack, c.loaded);
        loadout.loadAmmo(c.name, c.count);
        EXPECT_FLOAT_EQ(c.after, loadout.getLoaded(c.name));
    }
    SLAmmoLoadout spent = loadoutWith(rack, "Bomb.3.");
    // Spending 5 out of 3 must end at 0, not at -2.
    spent.spend("Bomb", 5);
    EXPECT_FLOAT_EQ(0.0f, spent.getLoaded("Bomb"));
}

TEST(SLAmmoLoadout, loadByWeightLoadsGunWeightAmmunitionAndSkipsWeightlessPieces)
{
    LoadoutParamsHost host;
    // A Gun20 piece weighs 2, so a budget of 12 buys 6 of them. That is below the rack's 10, so
    // the weight is the limit here and not the rack. Flare weighs 0, so no number of flares would
    // use up the budget. A DropTank weighs 100 and is far above it.
    const SLAmmoAmounts rack = {{"Bomb", 4.0f}, {"DropTank", 1.0f}, {"Flare", 3.0f}, {"Gun20", 10.0f}};
    SLAmmoLoadout loadout = loadoutWith(rack, "");
    EXPECT_FLOAT_EQ(12.0f, loadout.loadByWeight(12.0f));
    EXPECT_FLOAT_EQ(6.0f, loadout.getLoaded("Gun20"));
    EXPECT_FLOAT_EQ(0.0f, loadout.getLoaded("Flare"));
    EXPECT_FLOAT_EQ(0.0f, loadout.getLoaded("Bomb"));       // counted pieces come from stores
    EXPECT_FLOAT_EQ(0.0f, loadout.getLoaded("DropTank"));
}

TEST(SLAmmoLoadout, unloadToStoreLeavesWhatTheStoreRefusesInTheHold)
{
    LoadoutParamsHost host;
    const SLAmmoAmounts rack = {{"Bomb", 5.0f}};
    struct Case { float storeRoom; bool result; int hold; int store; float loaded; bool reload; };
    // A bomb weighs 50, so room for 150 takes 3 of the 5 and leaves 2 in the hold. The result is
    // then false, and the loaded amount and the reload flag stay as they were. A room of -1 sets
    // no limit: all 5 go over, the loadout is emptied and the flag is cleared.
    const Case cases[] = {
        {150.0f, false, 2, 3, 5.0f, true},
        {-1.0f, true, 0, 5, 0.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.storeRoom);
        SLAmmoLoadout loadout = loadoutWith(rack, "Bomb.5.");
        // Changing the variant from 1 to 2 raises the reload flag, so the test can see whether
        // unloading clears it.
        loadout.setRack(2, &rack);
        CargoHold hold(CargoHold::DRY, -1.0f);
        // The loadout holds just the record of 5 bombs. The pieces that unloadToStore moves have
        // to be in the hold.
        ASSERT_EQ(5, hold.addCount("Ammos", "Bomb", 5));
        CargoHold store(CargoHold::DRY, c.storeRoom);
        EXPECT_EQ(c.result, loadout.unloadToStore(hold, store));
        EXPECT_EQ(c.hold, hold.getCount("Ammos", "Bomb"));
        EXPECT_EQ(c.store, store.getCount("Ammos", "Bomb"));
        EXPECT_FLOAT_EQ(c.loaded, loadout.getLoaded("Bomb"));
        EXPECT_EQ(c.reload, loadout.isNeedReload());
    }
}

TEST(SLAmmoLoadout, unloadToStoreMovesGunAmmunitionByWeight)
{
    LoadoutParamsHost host;
    const SLAmmoAmounts rack = {{"Gun20", 10.0f}};
    // Six Gun20 pieces of weight 2 make 12 units of the common "Ammo" cargo. The store has room
    // for 5, so the hold goes from 20 to 15 and the refused rest makes the result false.
    SLAmmoLoadout loadout = loadoutWith(rack, "Gun20.6.");
    CargoHold hold(CargoHold::DRY, -1.0f);
    hold.add("Ammos", "Ammo", 20.0);
    CargoHold store(CargoHold::DRY, 5.0f);
    EXPECT_FALSE(loadout.unloadToStore(hold, store));
    EXPECT_FLOAT_EQ(15.0f, hold.getAmount("Ammos", "Ammo"));
    EXPECT_FLOAT_EQ(5.0f, store.getAmount("Ammos", "Ammo"));
}

TEST(SLAmmoLoadout, loadFromStoreIsCompleteOnlyWhenEveryEntryGotItsFullAmount)
{
    LoadoutParamsHost host;
    // The 4 bombs are covered by the 6 in the store. Five Gun20 pieces need 10 units of "Ammo" but
    // there are 7, which pays for 3 whole pieces: 6 units go to the hold, 1 stays behind, and the
    // load is incomplete.
    const SLAmmoAmounts rack = {{"Bomb", 4.0f}, {"Gun20", 5.0f}};
    CargoHold store(CargoHold::DRY, -1.0f);
    store.addCount("Ammos", "Bomb", 6);
    store.add("Ammos", "Ammo", 7.0);
    CargoHold hold(CargoHold::DRY, -1.0f);
    SLAmmoLoadout loadout = loadoutWith(rack, "");
    EXPECT_FALSE(loadout.loadFromStore(store, hold));
    EXPECT_FLOAT_EQ(4.0f, loadout.getLoaded("Bomb"));
    EXPECT_FLOAT_EQ(3.0f, loadout.getLoaded("Gun20"));
    EXPECT_EQ(4, hold.getCount("Ammos", "Bomb"));
    EXPECT_FLOAT_EQ(6.0f, hold.getAmount("Ammos", "Ammo"));
    EXPECT_FLOAT_EQ(1.0f, store.getAmount("Ammos", "Ammo"));

    // A loadout without a rack has no entry left short, so the load counts as complete.
    SLAmmoLoadout empty;
    EXPECT_TRUE(empty.loadFromStore(store, hold));
}

TEST(SLAmmoLoadout, flightRangeCountsDropTanksUpToTheFreeWeight)
{
    LoadoutParamsHost host;
    struct Case { const char* label; SLAmmoAmounts rack; double consumption; double modWeight; float range; float fuel; };
    // The airplane may weigh 3000 and the modification takes 2000, which leaves 1000 for rack and
    // fuel. Two tanks weigh 200 and offer 400 + 600 = 1000 fuel, but 800 is what still fits, so
    // the range is 800 / 2 * 300 = 120000. Consumption of 0 or less is replaced by 0.2. Two
    // torpedoes weigh 1600, more than the free 1000, so the range is 0.
    const Case cases[] = {
        {"clean", {}, 2.0, 2000.0, 400.0f / 2.0f * 300.0f, 400.0f},
        {"one tank", {{"DropTank", 1.0f}}, 2.0, 2000.0, 700.0f / 2.0f * 300.0f, 700.0f},
        {"tanks beyond the payload", {{"DropTank", 2.0f}}, 2.0, 2000.0, 800.0f / 2.0f * 300.0f, 800.0f},
        {"no consumption", {}, 0.0, 2000.0, 400.0f / 0.2f * 300.0f, 400.0f},
        {"negative consumption", {}, -1.0, 2000.0, 400.0f / 0.2f * 300.0f, 400.0f},
        {"no free weight", {}, 2.0, 3000.0, 0.0f, -5.0f},
        {"rack heavier than the payload", {{"Torpedo", 2.0f}}, 2.0, 2000.0, 0.0f, -5.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        const ObjectAttributeRef modification = makeObjectAttribute("Prototype");
        writeChildValue<FloatAttribute>(modification, "Weight", c.modWeight);
        writeChildValue<FloatAttribute>(modification, "FuelConsumption", c.consumption);
        writeChildValue<FloatAttribute>(modification, "Speed", 300.0);
        SLAmmoLoadout loadout;
        loadout.setRack(1, &c.rack);
        // The start value -5 shows that a range of 0 leaves the fuel argument unwritten.
        float fuel = -5.0f;
        EXPECT_FLOAT_EQ(c.range, loadout.getFlightRange("Fighter", modification, fuel));
        EXPECT_FLOAT_EQ(c.fuel, fuel);
    }
}

TEST(SLAmmoLoadout, rackWeightAndDropTankFuel)
{
    LoadoutParamsHost host;
    const SLAmmoAmounts rack = {{"Bomb", 2.0f}, {"DropTank", 2.0f}, {"Unknown", 9.0f}};
    SLAmmoLoadout loadout;
    float fuel = -1.0f;
    // Without a rack the weight is 0 and the fuel argument keeps its -1.
    EXPECT_FLOAT_EQ(0.0f, loadout.getRackWeight(fuel));
    EXPECT_FLOAT_EQ(-1.0f, fuel);
    loadout.setRack(1, &rack);
    // Two bombs make 100 and two tanks 200. "Unknown" has no parameters and adds nothing, despite
    // its count of 9.
    EXPECT_FLOAT_EQ(300.0f, loadout.getRackWeight(fuel));
    EXPECT_FLOAT_EQ(600.0f, fuel);
    EXPECT_FLOAT_EQ(0.0f, getDropTankFuel(SLAmmoLoadout::findAmmo("Bomb")));

    SLAmmoAmounts amounts;
    // Adding to a name already present sums the amounts, unlike the saved text, where the first
    // count wins.
    addAmmoAmount(amounts, "Bomb", 2.0f);
    addAmmoAmount(amounts, "Bomb", 3.0f);
    EXPECT_FLOAT_EQ(5.0f, amounts["Bomb"]);
}
