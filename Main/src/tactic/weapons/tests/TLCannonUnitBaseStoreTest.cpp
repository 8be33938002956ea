/*
 * Checks how a launcher on a ground carrier gets its rounds from a counted store of the battle
 * host, and that one on a ship leaves the store alone. A test fills the store, builds a gun on its
 * carrier and calls createDropUnit, then compares the gun's ammo fields with the store's counts
 * and its list of takings. The host is installed globally, so it is in place before guns are made
 * and replaced after they are gone.
 */
#include "BaseBattleHost.h"
#include "CannonTestSupport.h"
#include "OgreExt/Math.h"
#include "TLCannonUnit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Launchers of a ground battery in a battle for a base: their rounds come
// from the base's store.
class TLCannonUnitBaseStoreTest : public CannonFixture
{
protected:
    TLCannonUnitBaseStoreTest()
    {
        store.gameParams = weapons.gameParams;
        store.parent = unitRoot;
        TLUnitHost::install(&store);
        OgreExt::Math::buildRandTable(99);
    }
    ~TLCannonUnitBaseStoreTest() override
    {
        // The guns go while the store's host is still installed, because a gun that dies with its
        // round shown gives the round back to the store.
        owners.clear();
        manager.reset();
        // `store` is a member and dies right after this body, before the base fixture does, so the
        // installed pointer must not be left on it.
        TLUnitHost::install(&weapons);
    }

    // A launcher with three kinds of round on a battery that is a ground
    // unit (or a ship), its next round shown at once.
    TLCannonUnit& battery(const std::string& name, bool ground = true)
    {
        if (TLUnitManager::getTemplateInfo(name + "_launcher") == nullptr)
        {
            defineTemplate(name + "_launcher", "cannon").WithVisibleDropUnit = true;
            defineTemplate(name + "_battery", "");
            for (const char* round : {"_a", "_b", "_c"})
                defineProjectile(name + round);
        }
        TLUnit& carrier = makeOwner(name + "_carrier", name + "_battery", TLUnit::UF_SHIP, Ogre::Vector3::ZERO);
        carrier.IsShip = true;
        carrier.IsGround = ground;
        TLCannonUnit& gun = makeGun(name + "_launcher", false, carrier.getSceneNode(), Ogre::Vector3(0, 5, 0));
        carrier.addSubUnit(&gun);
        gun.mNeedInitParams = false;
        gun.mAmmos = {name + "_a", name + "_b", name + "_c"};
        return gun;
    }

    BaseBattleHostOf<WeaponsTestHost> store;
};
} // namespace

TEST_F(TLCannonUnitBaseStoreTest, aBaseGunLoadsOnlyRoundsTheStoreStillHasAndTakesThemFromIt)
{
    for (std::uint32_t seed : {1u, 2u, 3u, 4u})
    {
        SCOPED_TRACE(seed);
        OgreExt::Math::buildRandTable(seed);
        store.store = {{"st_a", 5}, {"st_b", 0}, {"st_c", 5}};
        store.taken.clear();
        TLCannonUnit& gun = battery("st");
        // Remembered after the battery is built, so that draws made while building it do not shift
        // the replay below.
        const std::uint16_t position = OgreExt::Math::GetRandomPos();

        gun.createDropUnit();

        // The first draw picks among the two types in stock.
        OgreExt::Math::SetRandomPos(position);
        // A draw of 0.7 means the first type in stock, st_a at index 0; 1.4 means the second,
        // st_c, whose index is 2 because the empty st_b keeps its place in the list.
        const bool first = OgreExt::Math::RangeRandom(0.001f, 1.999f) < 1.0f;
        const std::string expected = first ? "st_a" : "st_c";
        ASSERT_NE(nullptr, gun.getDropUnit());
        EXPECT_EQ(expected, gun.mTypeAmmo);
        EXPECT_EQ(first ? 0 : 2, gun.mCurrentAmmo);
        EXPECT_EQ((std::vector<std::pair<std::string, std::int32_t>>{{expected, 1}}), store.taken);
    }
}

TEST_F(TLCannonUnitBaseStoreTest, aBaseGunWithAnEmptyStoreLoadsNothingWhileAShipsGunIgnoresTheStore)
{
    TLCannonUnit& ground = battery("se");
    ground.createDropUnit();
    EXPECT_EQ(nullptr, ground.getDropUnit());
    EXPECT_TRUE(store.createdNames.empty());

    TLCannonUnit& ship = battery("se", false);
    ship.createDropUnit();
    ASSERT_NE(nullptr, ship.getDropUnit());
    EXPECT_EQ("se_a", ship.mTypeAmmo);
    EXPECT_TRUE(store.taken.empty());
}

TEST_F(TLCannonUnitBaseStoreTest, theShownRoundTakesAnotherFromTheStoreOrGoesWhenItIsEmpty)
{
    store.store = {{"sr_a", 2}};
    TLCannonUnit& gun = battery("sr");
    gun.createDropUnit();
    TLUnit* drop = gun.getDropUnit();
    ASSERT_NE(nullptr, drop);
    ASSERT_EQ(1, store.store["sr_a"]);

    // From this state, set by hand, the next call shows the same unit again and takes the count
    // from 1 to 0.
    drop->setVisible(false);
    gun.mDropUnitUnvisible = 1;
    gun.createDropUnit();
    EXPECT_TRUE(drop->GlobalVisible);
    EXPECT_EQ(0, store.store["sr_a"]);

    // The same state with the count at 0: the unit is flagged for removal but still exists, so
    // `drop` can be read below.
    drop->setVisible(false);
    gun.mDropUnitUnvisible = 1;
    gun.createDropUnit();
    EXPECT_FALSE(drop->GlobalVisible);
    EXPECT_NE(0u, drop->Flags & TLUnit::UF_REMOVE);
    EXPECT_TRUE(gun.mDropUnitName.empty());
    EXPECT_TRUE(gun.mTypeAmmo.empty());
    EXPECT_FALSE(gun.mAttemptLoadDrop);
}

TEST_F(TLCannonUnitBaseStoreTest, aDestroyedBaseGunGivesItsShownRoundBack)
{
    store.store = {{"sd_a", 3}};
    TLCannonUnit& gun = battery("sd");
    gun.createDropUnit();
    ASSERT_NE(nullptr, gun.getDropUnit());
    ASSERT_TRUE(gun.getDropUnit()->GlobalVisible);
    ASSERT_EQ(2, store.store["sd_a"]);

    // Destroys the gun, so `gun` must not be used from here on. The round comes back as a taking
    // of -1, which raises the count from 2 to 3.
    owners.clear();

    EXPECT_EQ(3, store.store["sd_a"]);
    EXPECT_EQ((std::pair<std::string, std::int32_t>{"sd_a", -1}), store.taken.back());
}

TEST_F(TLCannonUnitBaseStoreTest, anAwaitingLauncherThrowsOnlyWhileTheStoreHasTheGunsRound)
{
    store.store = {{"sw_a", 1}};
    TLCannonUnit& gun = battery("sw");
    gun.createDropUnit();
    ASSERT_EQ("sw_a", gun.mTypeAmmo);
    TLCannonUnit& awaiting = battery("sw");
    awaiting.TimeToReloadBomb = 7;

    // The reload time of 7 is a marker that falls to 0 when the launcher throws. The stock that
    // counts is that of the round loaded by `gun`; `awaiting` has loaded none.
    store.store["sw_a"] = 0;
    gun.fireAwaitingCannon(&awaiting);
    EXPECT_EQ(7, awaiting.TimeToReloadBomb);

    store.store["sw_a"] = 1;
    gun.fireAwaitingCannon(&awaiting);
    EXPECT_EQ(0, awaiting.TimeToReloadBomb);
}
