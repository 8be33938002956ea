/*
 * Checks how a unit's ammunition draws on cargo holds in a campaign battle: what a release takes,
 * what the counts and the load fraction report, which shell a gun picks, and how the hold travels
 * through a save. The fixture puts a campaign host and a level host in place, and both read one
 * set of game parameters, so the ammunition and the holds agree on each type's weight. Each test
 * then fills a hold, hands it to the ammunition or the base store, and reads the hold again after
 * the call. The hosts are global, so the fixture must put them back before its own members go.
 */
#include "CargoHold.h"
#include "QMCC.h"
#include "SLLevelHost.h"
#include "TLUnit.h"
#include "TLUnitAmmo.h"
#include "TreeValues.h"
#include "WeaponsTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
// A battle a running campaign handed over, unless told otherwise; a base
// battle when it is given the base's dry store.
class CampaignWeaponsHost : public WeaponsTestHost
{
public:
    bool isCampaignBattle() const override { return campaign; }
    CargoHold* getBaseDryStore() const override { return baseStore; }
    bool campaign = true;
    CargoHold* baseStore = nullptr;
};

// The holds weigh their pieces by the same game parameters.
class ParamsLevelHost : public SLLevelHost
{
public:
    ObjectAttributeRef getGameParams() const override { return params; }
    ObjectAttributeRef params;
};

// "cp_piece" is kept as pieces, "cp_bulk" by 50 of the generic "Ammo" each;
// the gun "cp_gun" may fire "cp_he" and then "cp_ap".
const char* const PARAMS =
    "<object name=\"Ammos\">"
    "<object name=\"cp_piece\"><boolean name=\"Production\" value=\"true\"/><float name=\"Weight\" value=\"1\"/></object>"
    "<object name=\"cp_he\"><boolean name=\"Production\" value=\"true\"/><float name=\"Weight\" value=\"1\"/></object>"
    "<object name=\"cp_ap\"><boolean name=\"Production\" value=\"true\"/><float name=\"Weight\" value=\"1\"/></object>"
    "<object name=\"cp_bulk\"><float name=\"Weight\" value=\"50\"/></object>"
    "<object name=\"cp_weightless\"><boolean name=\"Production\" value=\"false\"/></object>"
    "<object name=\"Ammo\"><float name=\"Weight\" value=\"1\"/></object>"
    "</object>"
    "<object name=\"Rifles\"><object name=\"cp_gun\"><string name=\"Ammo\" value=\"cp_he;cp_ap\"/></object></object>";

class TLUnitAmmoCampaignTest : public WeaponsFixture
{
protected:
    TLUnitAmmoCampaignTest()
    {
        // This host replaces the fixture's own, so it has to be given the same unit root before
        // any unit is made.
        campaign.parent = unitRoot;
        campaign.gameParams = ObjectAttributeRef(QMCC::parseText(treeText("GameParams", PARAMS)));
        levelHost.params = campaign.gameParams;
        // Both hosts are installed only after their parameters are set, and before any projectile
        // type is defined.
        TLUnitHost::install(&campaign);
        SLLevelHost::install(&levelHost);
        // Only types that a test here releases or counts get a projectile record; "cp_he" and
        // "cp_ap" are merely named by the gun or weighed in a load.
        for (const char* type : {"cp_piece", "cp_bulk", "cp_weightless"})
            defineProjectile(type);
    }
    ~TLUnitAmmoCampaignTest() override
    {
        // The level host is a member of this fixture, so the global pointer to it must be cleared
        // before the member is destroyed.
        SLLevelHost::install(nullptr);
        // The units go in the fixture's end, after this host.
        TLUnitHost::install(&weapons);
    }

    // A hold of `pieces` of "cp_piece" and `bulk` of "Ammo".
    static CargoHold* hold(std::int32_t pieces, double bulk)
    {
        auto* made = new CargoHold(CargoHold::DRY, -1.0f);
        // An amount of zero is not added at all, so an out-of-stock case meets a hold with no
        // entry for the type rather than an entry of zero.
        if (pieces > 0)
            made->addCount("Ammos", "cp_piece", pieces);
        if (bulk > 0.0)
            made->add("Ammos", "Ammo", bulk);
        return made;
    }
    TLUnit& ship(std::uint32_t flags = 0)
    {
        TLUnit& made = makeOwner("ship", "cp_ship", flags);
        made.IsShip = true;
        return made;
    }

    CampaignWeaponsHost campaign;
    ParamsLevelHost levelHost;
};
}

// The unit's own count starts at 3 in every case, so a refusal can only come from the stock. A
// refused release must leave both the stock and the unit's count as they were, with no part of a
// piece taken: 40 of bulk against a piece of 50 stays 40, while 120 becomes 70.
TEST_F(TLUnitAmmoCampaignTest, aReleaseTakesItsPieceOrWeightFromTheStockOrIsRefused)
{
    struct Case
    {
        const char* label;
        bool campaign;
        // With debug controls on, the release succeeds and still lowers the unit's count, but the
        // hold keeps both its pieces.
        bool debugControls;
        bool groundBase;
        const char* type;
        std::int32_t pieces;
        double bulk;
        // Whether dropAmmo gives a projectile; if it does, the unit's own count must also fall
        // from 3 to 2.
        bool released;
        std::int32_t piecesLeft;
        double bulkLeft;
    };
    const Case cases[] = {
        {"counted type in stock", true, false, false, "cp_piece", 2, 0.0, true, 1, 0.0},
        {"counted type out of stock", true, false, false, "cp_piece", 0, 0.0, false, 0, 0.0},
        {"bulk type in stock", true, false, false, "cp_bulk", 0, 120.0, true, 0, 70.0},
        {"bulk type short of a piece", true, false, false, "cp_bulk", 0, 40.0, false, 0, 40.0},
        {"ground launcher, empty base store", true, false, true, "cp_piece", 0, 0.0, false, 0, 0.0},
        {"ground launcher, stocked base store", true, false, true, "cp_piece", 2, 0.0, true, 1, 0.0},
        {"debug controls", true, true, false, "cp_piece", 2, 0.0, true, 2, 0.0},
        {"planner battle", false, false, false, "cp_piece", 0, 0.0, true, 0, 0.0},
        {"bulk type without a weight", true, false, false, "cp_weightless", 0, 10.0, true, 0, 10.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        campaign.campaign = c.campaign;
        campaign.debugControls = c.debugControls;
        TLUnit& owner = ship();
        owner.IsGround = c.groundBase;
        std::unique_ptr<CargoHold> baseStore;
        CargoHold* stock = hold(c.pieces, c.bulk);
        if (c.groundBase)
        {
            // The base store stays the property of this test, unlike a hold given to
            // setCargoStore, which the test never deletes. The owner gets no hold of its own here,
            // so whatever is taken must come through the host.
            baseStore.reset(stock);
            campaign.baseStore = stock;
        }
        else
            owner.getAmmo()->setCargoStore(stock);
        TLUnitAmmo& ammo = *owner.getAmmo();
        ammo.availableBombs = {{c.type, 3}};
        TLUnit* made = ammo.dropAmmo(c.type);
        EXPECT_EQ(c.released, made != nullptr);
        EXPECT_EQ(c.released ? 2 : 3, ammo.availableBombs.at(c.type)) << "the unit's count";
        EXPECT_EQ(c.piecesLeft, stock->getCount("Ammos", "cp_piece"));
        EXPECT_NEAR(c.bulkLeft, stock->getAmount("Ammos", "Ammo"), 1e-4);
        // The host's pointer is cleared before baseStore frees the hold at the end of the pass, or
        // the next case would see a dead one.
        campaign.baseStore = nullptr;
    }
}

// The unit's own counts differ from the hold's on purpose, which shows the source of each answer.
// For "cp_bulk" the 130 of generic ammunition makes 130 / 50 = 2.6, and only the 2 whole pieces
// count.
TEST_F(TLUnitAmmoCampaignTest, theCountsANameAndTheFractionComeFromTheHolds)
{
    TLUnit& owner = ship();
    TLUnitAmmo& ammo = *owner.getAmmo();
    ammo.availableBombs = {{"cp_piece", 1}, {"cp_bulk", 1}, {"cp_weightless", 4}};
    ammo.setCargoStore(hold(7, 130.0));
    EXPECT_EQ(7, ammo.getAvailableCount("cp_piece"));
    EXPECT_EQ(2, ammo.getAvailableCount("cp_bulk")) << "130 of weight 50 a piece";
    EXPECT_EQ(4, ammo.getAvailableCount("cp_weightless")) << "no weight: the unit's own count";
    EXPECT_EQ(0, ammo.getAvailableCount("cp_unknown"));
    EXPECT_EQ(0, ammo.getAvailableCount(""));
    // In a campaign a missing hold means zero for a weighed type, even though the unit's own count
    // is 1.
    ammo.setCargoStore(nullptr);
    EXPECT_EQ(0, ammo.getAvailableCount("cp_piece")) << "no hold";
    campaign.campaign = false;
    EXPECT_EQ(1, ammo.getAvailableCount("cp_piece")) << "outside a campaign the unit's count";
}

// The order of the gun's list decides, not the order of loading or the amount: "cp_he" comes in
// later and with fewer pieces, yet it is chosen as soon as one is held. The name is worked out
// anew at each call, so it follows the stock without any selection step.
TEST_F(TLUnitAmmoCampaignTest, aGunFiresTheFirstTypeOfItsListInStock)
{
    TLUnit& gun = makeOwner("gun", "cp_gun", 0);
    TLUnitAmmo& ammo = *gun.getAmmo();
    auto* stock = new CargoHold(CargoHold::DRY, -1.0f);
    ammo.setCargoStore(stock);
    EXPECT_EQ("", ammo.getGunAmmoName()) << "nothing in stock";
    stock->addCount("Ammos", "cp_ap", 3);
    EXPECT_EQ("cp_ap", ammo.getGunAmmoName());
    stock->addCount("Ammos", "cp_he", 1);
    EXPECT_EQ("cp_he", ammo.getGunAmmoName());
    stock->takeCount("Ammos", "cp_he", 1);
    EXPECT_EQ("cp_ap", ammo.getGunAmmoName()) << "an emptied type falls silent";
}

// The full load is 10 + 10 pieces and the hold has 5 of the first type and none of the second, so
// the fraction is 5 / 20 = 0.25. Without a record there is no full load to divide by, and the
// answer depends on the owner: 0 for a ship, 1 for a ground unit.
TEST_F(TLUnitAmmoCampaignTest, theFractionIsWhatTheHoldKeepsOfTheRecordsFullLoad)
{
    TLUnit& owner = ship();
    TLUnitAmmo& ammo = *owner.getAmmo();
    EXPECT_FLOAT_EQ(0.0f, ammo.getAmmoFraction()) << "a ship without record";
    TLUnit& ground = makeOwner("battery", "cp_battery", 0);
    ground.IsGround = true;
    EXPECT_FLOAT_EQ(1.0f, ground.getAmmo()->getAmmoFraction()) << "a ground unit without record";

    owner.StrategicRecord = ObjectAttributeRef(QMCC::parseText(treeText(
        "Unit", "<object name=\"AmmoTemplate\"><float name=\"cp_piece\" value=\"10\"/>"
                "<float name=\"cp_he\" value=\"10\"/></object>")));
    ammo.setCargoStore(hold(5, 0.0));
    EXPECT_FLOAT_EQ(0.25f, ammo.getAmmoFraction());
}

// The hold is written as the child "CargoStore" beside the counts, and a load makes the unit's
// hold match the node: present, absent or unreadable.
TEST_F(TLUnitAmmoCampaignTest, theHoldIsSavedAndLoadedWithTheAmmunition)
{
    TLUnit& owner = ship();
    TLUnitAmmo& ammo = *owner.getAmmo();
    ammo.setCargoStore(hold(4, 90.0));
    const ObjectAttributeRef node = makeObjectAttribute("Unit");
    ASSERT_TRUE(ammo.saveAvailableBombs(node));
    ASSERT_TRUE(node->getChild("CargoStore"));

    // A second unit that was never given a hold, so the one found after the load must have been
    // built from the node.
    TLUnitAmmo& loaded = *ship().getAmmo();
    ASSERT_TRUE(loaded.loadAvailableBombs(node));
    ASSERT_NE(nullptr, loaded.getCargoStore());
    EXPECT_EQ(4, loaded.getCargoStore()->getCount("Ammos", "cp_piece"));
    EXPECT_NEAR(90.0, loaded.getCargoStore()->getAmount("Ammos", "Ammo"), 1e-4);

    // A save without a hold takes the loaded one away.
    node->removeChild("CargoStore");
    ASSERT_TRUE(loaded.loadAvailableBombs(node));
    EXPECT_EQ(nullptr, loaded.getCargoStore());
    // A hold that cannot be read fails the load.
    writeChildValue<StringAttribute>(node, "CargoStore", "broken");
    EXPECT_FALSE(loaded.loadAvailableBombs(node));
}

// The shipped game parameters: a destroyer's main gun names the shells it
// may fire, and each round it fires is a piece of its ship's hold.
TEST_F(TLUnitAmmoCampaignTest, theSampleGunFiresTheShellsItsShipHolds)
{
    const ObjectAttributeRef params(QMCC::restoreObject(QM_DATA_DIR "/arch0000/params/GameParams.xml"));
    ASSERT_TRUE(params);
    campaign.gameParams = params;
    // Both hosts must change over together, or the gun's list and the weights in the hold would
    // come from different parameters.
    levelHost.params = params;
    for (const char* shell : {"sample_shell_HE", "sample_shell_AP"})
        defineProjectile(shell);
    // Made first, so that it goes after its ship.
    TLUnit& gun = makeOwner("gun", "sample_gun", 0);
    TLUnit& destroyer = ship();
    // The gun is given no hold and no counts of its own; being a child of the destroyer is what
    // leads it to the ship's stock.
    gun.setParent(&destroyer);
    auto* hold = new CargoHold(CargoHold::DRY, -1.0f);
    hold->addCount("Ammos", "sample_shell_AP", 2);
    hold->add("Ammos", "Ammo", 10.0);
    destroyer.getAmmo()->setCargoStore(hold);
    TLUnitAmmo& ammo = *gun.getAmmo();

    EXPECT_EQ("sample_shell_AP", ammo.getGunAmmoName()) << "no high-explosive rounds aboard";
    hold->addCount("Ammos", "sample_shell_HE", 1);
    EXPECT_EQ("sample_shell_HE", ammo.getGunAmmoName());
    // Here dropUnit alone takes the piece from the hold, so the stock is charged even without the
    // counted release.
    EXPECT_NE(nullptr, ammo.dropUnit("sample_shell_HE"));
    EXPECT_EQ(0, hold->getCount("Ammos", "sample_shell_HE"));
    EXPECT_EQ(nullptr, ammo.dropUnit("sample_shell_HE")) << "the last one went";
    EXPECT_EQ("sample_shell_AP", ammo.getGunAmmoName());
    EXPECT_NEAR(10.0, hold->getAmount("Ammos", "Ammo"), 1e-4) << "the generic ammunition is not the shells'";
    // The ship goes before the gun, so the link is cut while both still exist.
    gun.setParent(nullptr);
}
