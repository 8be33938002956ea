/*
 * Checks how units release bombs, torpedoes and shells, when a gun may fire, and how ammunition
 * and upgrades are set up. Most tests seed the shared random table, work out the expected draw,
 * seed it again and then make the call, so the call sees the same numbers. They also count the
 * draws, because one draw more or less would shift every random result after it. Releases are
 * followed through the names the fixture records, and the newest unit is then looked up in the
 * manager.
 */
#include "OgreExt/Math.h"
#include "TLUnit.h"
#include "TLUnitAmmo.h"
#include "TreeValues.h"
#include "WeaponsTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class TLUnitWeaponsTest : public WeaponsFixture
{
protected:
    // The units made by releases so far.
    std::size_t released() const { return weapons.createdNames.size(); }
    // Null means that nothing has been released or that the manager no longer has the unit. After
    // a call that releases nothing, this still answers with an earlier release, so check the count
    // first.
    TLUnit* lastReleased() const
    {
        return weapons.createdNames.empty() ? nullptr : manager->getUnit(weapons.createdNames.back()).get();
    }
    // A seed whose second draw is below one half, or not.
    static std::uint32_t seedWithSecondDraw(bool below)
    {
        // The search has no upper bound and ends at the first seed that fits. It leaves the table
        // two draws in, so a caller must build it again with the returned seed.
        for (std::uint32_t seed = 1;; ++seed)
        {
            OgreExt::Math::buildRandTable(seed);
            OgreExt::Math::UnitRandom();
            if ((OgreExt::Math::UnitRandom() < 0.5f) == below)
                return seed;
        }
    }
    void setShellList(const std::vector<std::string>& names)
    {
        // The old list is removed as a whole; otherwise shells from an earlier case would stay
        // available in the next.
        weapons.gameParams->removeChild("Ammos");
        const ObjectAttributeRef list = getChildObject(weapons.gameParams, "Ammos", true);
        for (const std::string& name : names)
            getChildObject(list, name, true);
    }
};

constexpr std::uint32_t FLOWN = TLUnit::UF_PLAYER_FLOWN;
}

TEST_F(TLUnitWeaponsTest, dropBombWaitsForItsCountdownAndRestartsIt)
{
    TLUnitTemplateInfo& info = defineTemplate("wd_owner", "");
    info.TimeToReloadBomb = 100;
    info.BombUnitName = "wd_bomb";
    defineProjectile("wd_bomb");
    TLUnit& owner = makeOwner("owner", "wd_owner", 0);
    // The table is built twice with one seed: first to compute the countdown from its first draw,
    // then to rewind so that dropBomb takes the same draw.
    OgreExt::Math::buildRandTable(3);
    const auto expected = static_cast<std::int32_t>(100.0f + OgreExt::Math::RangeRandom(5.0f, 11.0f));
    OgreExt::Math::buildRandTable(3);
    const std::uint16_t start = OgreExt::Math::GetRandomPos();

    owner.dropBomb();
    EXPECT_EQ(expected, owner.TimeToReloadBomb);
    // The draw lies between 5 and 11 and the sum is cut to a whole number: a draw of 7.6 gives
    // 107. That makes 105 the lowest result and 110 the usual highest.
    EXPECT_GE(owner.TimeToReloadBomb, 105);
    EXPECT_LE(owner.TimeToReloadBomb, 110);
    ASSERT_EQ(1u, released());
    EXPECT_EQ("wd_bomb", lastReleased()->TemplateName);
    EXPECT_NE(0u, lastReleased()->Flags & TLUnit::UF_DROPPED_ROUND);
    // The countdown, the projectile's two and the owner's scatter.
    EXPECT_EQ(5, drawsSince(start));

    // While the countdown runs, a call releases nothing, takes no draw and does not lower the
    // countdown itself.
    const std::uint16_t second = OgreExt::Math::GetRandomPos();
    owner.dropBomb();
    EXPECT_EQ(1u, released());
    EXPECT_EQ(0, drawsSince(second));
    EXPECT_EQ(expected, owner.TimeToReloadBomb);
}

TEST_F(TLUnitWeaponsTest, withoutAReloadTimeEveryCallDrops)
{
    TLUnitTemplateInfo& info = defineTemplate("wz_owner", "");
    // With a reload time of zero no random part is added either. Otherwise the countdown would be
    // at least 5 after the first call and block the second.
    info.TimeToReloadBomb = 0;
    info.BombUnitName = "wz_bomb";
    defineProjectile("wz_bomb");
    TLUnit& owner = makeOwner("owner", "wz_owner", TLUnit::UF_IS_PLANE);
    for (int call = 1; call <= 3; ++call)
    {
        owner.dropBomb();
        EXPECT_EQ(0, owner.TimeToReloadBomb);
        EXPECT_EQ(static_cast<std::size_t>(call), released());
    }
}

TEST_F(TLUnitWeaponsTest, aGunPicksItsShellByItsTarget)
{
    for (const char* kind : {"gs_HE", "gs_Com", "gs_AP", "gs_Fi"})
        defineProjectile(kind);
    TLUnitTemplateInfo& info = defineTemplate("gs_gun", "");
    info.TimeToReloadBomb = 0;
    // For a gun this is only the stem: the shell's name is the stem plus a suffix such as _HE or
    // _AP, and it must also be in the shell list.
    info.BombUnitName = "gs";
    TLUnit& ship = makeOwner("ship", "gs_target", 0);
    ship.IsShip = true;
    TLUnit& plane = makeOwner("plane", "gs_target", TLUnit::UF_IS_PLANE);
    enum Target { NONE, SHIP, OTHER };
    const std::vector<std::string> all = {"gs_HE", "gs_Com", "gs_AP", "gs_Fi"};
    struct Case
    {
        const char* label;
        Target target;
        bool below;
        std::vector<std::string> list;
        const char* chosen;   // empty: nothing dropped
    };
    // Without a target the draw chooses between HE and Com, and against a ship between Com and AP.
    // Any other target gets Com with no draw. If the preferred kinds are not listed, the gun goes
    // on to the remaining ones, with Fi last, and drops nothing when none is listed.
    const Case cases[] = {
        {"no target, first half", NONE, true, all, "gs_HE"},
        {"no target, second half", NONE, false, all, "gs_Com"},
        {"no target, piercing only", NONE, true, {"gs_AP", "gs_Fi"}, "gs_AP"},
        {"ship, first half", SHIP, true, all, "gs_Com"},
        {"ship, second half", SHIP, false, all, "gs_AP"},
        {"other target", OTHER, false, all, "gs_Com"},
        {"fragmentation last", SHIP, true, {"gs_Fi"}, "gs_Fi"},
        {"nothing fits", NONE, true, {"gs_Other"}, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        setShellList(c.list);
        // A new gun for each case starts with an empty thrown list and no countdown left from the
        // case before.
        auto& gun = makeOwner<TestThrowingUnit>("gun", "gs_gun", 0);
        gun.Target = c.target == SHIP ? &ship : c.target == OTHER ? &plane : nullptr;
        const std::size_t before = released();
        // The second draw is the one that picks the shell, because the countdown takes the first,
        // even with a reload time of zero.
        OgreExt::Math::buildRandTable(seedWithSecondDraw(c.below));
        const std::uint16_t start = OgreExt::Math::GetRandomPos();
        gun.dropBomb();
        const bool made = *c.chosen != '\0';
        const int orderDraws = c.target == OTHER ? 0 : 1;
        // A made round costs four draws: two for the projectile and two for the scatter. A ship
        // target thus gives 1 + 1 + 4 = 6, another target 1 + 0 + 4 = 5, and a gun with no fitting
        // shell 1 + 1 = 2.
        EXPECT_EQ(1 + orderDraws + (made ? 4 : 0), drawsSince(start));
        ASSERT_EQ(before + (made ? 1 : 0), released());
        if (!made)
        {
            EXPECT_TRUE(gun.thrown.empty());
            // The checks below would look at the previous case's shell.
            continue;
        }
        EXPECT_EQ(c.chosen, lastReleased()->TemplateName);
        EXPECT_EQ(std::vector<TLUnit*>{lastReleased()}, gun.thrown);
    }
}

TEST_F(TLUnitWeaponsTest, aGunWithoutAShellKeepsItsCountdown)
{
    TLUnitTemplateInfo& info = defineTemplate("gk_gun", "");
    info.TimeToReloadBomb = 100;
    info.BombUnitName = "gk";
    setShellList({"gk_Other"});
    auto& gun = makeOwner<TestThrowingUnit>("gun", "gk_gun", 0);
    gun.dropBomb();
    EXPECT_EQ(0u, released());
    // The countdown is started before the shell is chosen and is not taken back when none fits, so
    // the gun waits at least 100 + 5 before it tries again.
    EXPECT_GE(gun.TimeToReloadBomb, 105);
}

TEST_F(TLUnitWeaponsTest, aCheckOnlyCallChangesNothingAndDrawsNothing)
{
    struct Case
    {
        float reloading;
        float firing;
        bool answer;
    };
    // A positive reload time blocks firing, and so does exactly -1000, which marks an empty gun.
    // Other negative values such as -50 count as ready. A gun that has fired for 0.99 of its 1.0
    // is refused although the limit is not yet reached.
    const Case cases[] = {{5.0f, 0.0f, false}, {-1000.0f, 0.0f, false}, {-50.0f, 0.0f, true},
                          {0.0f, 0.5f, true},  {0.0f, 0.99f, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.reloading + c.firing);
        TLUnit& unit = makeOwner("unit", "cc_unit", FLOWN);
        unit.TimeReloadingCurrent = c.reloading;
        unit.TimeFiringCurrent = c.firing;
        unit.TimeFiring = 1.0f;
        const std::uint16_t start = OgreExt::Math::GetRandomPos();
        // The last argument makes this a pure question. Time, random position and messages must
        // stay as they were, even for the empty gun of a player, which would otherwise report
        // itself.
        EXPECT_EQ(c.answer, unit.canFireNow(0, true, true, true));
        EXPECT_EQ(0, drawsSince(start));
        EXPECT_EQ(c.reloading, unit.TimeReloadingCurrent);
        EXPECT_EQ(c.firing, unit.TimeFiringCurrent);
        EXPECT_TRUE(weapons.messages.empty());
    }
}

TEST_F(TLUnitWeaponsTest, thePlayersGunRunsOutAndClicksOncePerPull)
{
    defineTemplate("po_gun", "").GunSound = "po_sound";
    auto& gun = makeOwner<TestThrowingUnit>("gun", "po_gun", FLOWN);
    gun.TimeFiring = 0.05f;
    // Two steps of 0.03 use up the 0.05 of firing time: the first reaches 0.03 and the second
    // 0.06. The second call is still allowed, and the third finds the gun empty.
    weapons.stepTime = 0.03f;
    struct Call
    {
        bool trigger;
        bool answer;
        int draws;
        std::size_t messages;
    };
    // Draws are per call, messages are a running total. The fourth call holds the trigger and
    // stays silent, the fifth releases it, and the sixth pulls again and brings the second
    // message.
    const Call calls[] = {
        {true, true, 1, 0},   {true, true, 1, 0},   {true, false, 0, 1},
        {true, false, 0, 1},  {false, false, 0, 1}, {true, false, 0, 2},
    };
    int index = 0;
    for (const Call& call : calls)
    {
        SCOPED_TRACE(index++);
        // The trace line has already raised the index, so 6 means the sixth call, the second
        // click. Changing the volume just before it shows that the setting is read at each click
        // and not kept from the first.
        if (index == 6)
            getAttributeByPath<FloatAttribute>(weapons.config,
                                               AttributePath("Loader.Media.TacticLevelAttenuations.Misc.NoPatrons"),
                                               true)
                ->setValue(0.4);
        const std::uint16_t start = OgreExt::Math::GetRandomPos();
        EXPECT_EQ(call.answer, gun.canFireNow(0, call.trigger, true, false));
        EXPECT_EQ(call.draws, drawsSince(start));
        EXPECT_EQ(call.messages, weapons.messages.size());
        EXPECT_EQ(call.messages, weapons.sounds.size());
    }
    // A player's gun stays at the empty mark instead of starting a reload, and its firing time is
    // back at zero.
    EXPECT_EQ(-1000.0f, gun.TimeReloadingCurrent);
    EXPECT_EQ(0.0f, gun.TimeFiringCurrent);
    ASSERT_EQ(2u, weapons.messages.size());
    EXPECT_EQ(utf8ToUtf16("IDS_AMMO_IS_OUT"), weapons.messages[0].text);
    EXPECT_EQ(28, weapons.messages[0].lineId);
    EXPECT_EQ(Ogre::ColourValue::Red, weapons.messages[0].colour);
    ASSERT_EQ(2u, weapons.sounds.size());
    // The sound's name is the template's GunSound with a fixed ending.
    EXPECT_EQ("po_sound_no_patrons", weapons.sounds[0].first);
    EXPECT_FLOAT_EQ(0.7f, weapons.sounds[0].second);
    EXPECT_FLOAT_EQ(0.4f, weapons.sounds[1].second);
}

TEST_F(TLUnitWeaponsTest, anotherMachinesPlayerOrAComputerUnitGetsNoMessage)
{
    struct Case
    {
        const char* label;
        std::uint32_t flags;
        std::int32_t player;
        float reloadingAfter;
    };
    // A computer's unit reloads at once; a player's stays empty.
    const Case cases[] = {{"computer", 0, 0, 66.0f}, {"remote player", FLOWN, 1, -1000.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        TLUnit& unit = makeOwner("unit", "an_unit", c.flags);
        unit.TimeReloading = 66.0f;
        unit.TimeReloadingCurrent = -1000.0f;
        const std::uint16_t start = OgreExt::Math::GetRandomPos();
        EXPECT_FALSE(unit.canFireNow(c.player, true, true, false));
        EXPECT_EQ(0, drawsSince(start));
        EXPECT_EQ(c.reloadingAfter, unit.TimeReloadingCurrent);
        EXPECT_TRUE(weapons.messages.empty());
    }
}

TEST_F(TLUnitWeaponsTest, aReloadShowsHowFarItHasCome)
{
    TLUnit& unit = makeOwner("unit", "rl_unit", FLOWN);
    weapons.stepTime = 1.0f;
    unit.TimeReloading = 100.0f;
    // One step of 1.0 takes 26 down to 25, and 25 of 100 left is shown as 75% done. The message
    // therefore uses the value after the step, not before it.
    unit.TimeReloadingCurrent = 26.0f;
    const std::uint16_t start = OgreExt::Math::GetRandomPos();
    EXPECT_FALSE(unit.canFireNow(0, false, true, false));
    EXPECT_EQ(1, drawsSince(start));
    EXPECT_EQ(25.0f, unit.TimeReloadingCurrent);
    ASSERT_EQ(1u, weapons.messages.size());
    EXPECT_EQ(utf8ToUtf16("IDS_RELOADING: 75%"), weapons.messages[0].text);
    EXPECT_EQ(27, weapons.messages[0].lineId);
    // The last step ends at zero, and the gun is ready at the next call.
    unit.TimeReloadingCurrent = 0.5f;
    EXPECT_FALSE(unit.canFireNow(0, false, false, false));
    // The step of 1.0 is larger than the 0.5 left, and the result is held at zero instead of going
    // to -0.5.
    EXPECT_EQ(0.0f, unit.TimeReloadingCurrent);
    EXPECT_TRUE(unit.canFireNow(0, false, false, false));
    EXPECT_EQ(1u, weapons.messages.size());
}

TEST_F(TLUnitWeaponsTest, launchAmmoReleasesTheLaunchersTypeAfterItsCountdown)
{
    TLUnitTemplateInfo& info = defineTemplate("la_launcher", "");
    info.TimeToReloadTorpedo = 100;
    // The launcher is no aircraft, so a positive torpedo speed is what lets tryLaunchAmmo accept
    // it further down.
    info.TorpedoThrowSpeed = 10.0f;
    info.BombUnitName = "la_torpedo";
    defineProjectile("la_torpedo");
    defineProjectile("la_current");
    TLUnit& launcher = makeOwner("launcher", "la_launcher", 0);
    // The selected type is deliberately not the template's. The launch must take la_torpedo from
    // the template, ignore the selection and leave its stock at 3.
    launcher.getAmmo()->availableBombs = {{"la_current", 3}};
    ASSERT_TRUE(launcher.getAmmo()->setCurrentType("la_current"));
    OgreExt::Math::buildRandTable(8);
    const auto expected = static_cast<std::int32_t>(100.0f + OgreExt::Math::RangeRandom(5.0f, 11.0f));
    OgreExt::Math::buildRandTable(8);
    const std::uint16_t start = OgreExt::Math::GetRandomPos();

    launcher.launchAmmo();
    EXPECT_EQ(expected, launcher.TimeToReloadTorpedo);
    EXPECT_GE(launcher.TimeToReloadTorpedo, 105);
    EXPECT_LE(launcher.TimeToReloadTorpedo, 110);
    ASSERT_EQ(1u, released());
    EXPECT_EQ("la_torpedo", lastReleased()->TemplateName);
    EXPECT_EQ(5, drawsSince(start));
    EXPECT_EQ(3, launcher.getAmmo()->availableBombs.at("la_current"));

    const std::uint16_t second = OgreExt::Math::GetRandomPos();
    // Both ways of launching respect the running countdown, and neither takes a draw while it
    // runs.
    launcher.launchAmmo();
    EXPECT_FALSE(launcher.tryLaunchAmmo());
    EXPECT_EQ(1u, released());
    EXPECT_EQ(0, drawsSince(second));
    // Ending the countdown by hand is enough to make the next try succeed, so nothing else was
    // holding it back.
    launcher.TimeToReloadTorpedo = 0;
    EXPECT_TRUE(launcher.tryLaunchAmmo());
    EXPECT_EQ(2u, released());
}

TEST_F(TLUnitWeaponsTest, aGunLaunchesAtItsOwnPaceWithASecondDraw)
{
    TLUnitTemplateInfo& info = defineTemplate("lg_gun", "");
    info.TimeToReloadTorpedo = 100;
    info.BombUnitName = "lg_shell";
    defineProjectile("lg_shell");
    auto& gun = makeOwner<TestThrowingUnit>("gun", "lg_gun", 0);
    gun.reloadMax = 40.0f;
    OgreExt::Math::buildRandTable(12);
    // The first draw goes to the ordinary countdown, whose result the gun replaces. Skipping it
    // lines the test up with the second draw.
    OgreExt::Math::UnitRandom();
    // The gun's own pace of 40 and the narrower range give 42 to 44, well below the 105 or more
    // that the template's 100 would lead to.
    const auto expected = static_cast<std::int32_t>(40.0f + OgreExt::Math::RangeRandom(2.0f, 5.0f));
    OgreExt::Math::buildRandTable(12);
    const std::uint16_t start = OgreExt::Math::GetRandomPos();
    gun.launchAmmo();
    EXPECT_EQ(expected, gun.TimeToReloadTorpedo);
    EXPECT_EQ(1u, released());
    // Two countdowns, the release's spread and the gun's scatter.
    EXPECT_EQ(8, drawsSince(start));
    ASSERT_EQ(1u, gun.thrown.size());
    EXPECT_EQ(lastReleased(), gun.thrown[0]);
}

TEST_F(TLUnitWeaponsTest, aGunScattersWhatItLaunchesByTheDistanceToItsTarget)
{
    struct Case
    {
        const char* label;
        float targetDistance;  // < 0: no target unit
        float spread;
    };
    // The spread is a tenth of the distance with a ceiling of 200: 500 gives 50, while 5000 would
    // give 500 and is held at 200.
    const Case cases[] = {
        {"no target: as if 1000 away", -1.0f, 100.0f},
        {"500 away", 500.0f, 50.0f},
        {"5000 away", 5000.0f, 200.0f},
    };
    defineProjectile("ls_shell");
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        const std::string name = "ls_gun" + std::to_string(index++);
        TLUnitTemplateInfo& info = defineTemplate(name, "");
        info.BombUnitName = "ls_shell";
        info.TorpedoThrowSpeed = 10.0f;
        auto& gun = makeOwner<TestThrowingUnit>("gun", name, 0);
        gun.Speed = Ogre::Vector3(0, 0, 0);
        // The target is placed straight along x from the gun, so the distance between them is
        // exactly the case's number.
        if (c.targetDistance > 0.0f)
            gun.Target = &makeOwner("target", name, 0, gun.getPosition() + Ogre::Vector3(c.targetDistance, 0, 0));
        OgreExt::Math::buildRandTable(7);
        gun.launchAmmo();
        TLUnit* shell = lastReleased();
        ASSERT_NE(nullptr, shell);
        ASSERT_EQ(1u, gun.thrown.size());
        // The scatter's draws follow the throw: z first, then x.
        OgreExt::Math::buildRandTable(7);
        // The gun noted the table position at the moment of the throw. Stepping up to it avoids a
        // fixed count of the draws taken before.
        while (OgreExt::Math::GetRandomPos() != gun.drawAtThrow)
            OgreExt::Math::UnitRandom();
        const float dz = OgreExt::Math::RangeRandom(-c.spread, c.spread);
        const float dx = OgreExt::Math::RangeRandom(-c.spread, c.spread);
        // The spread is a distance at the target, and this ratio turns it into a change of speed.
        // At speed 10 and 500 away, an offset of 50 changes the speed by 50 * 10 / 500 = 1.
        const float ratio = gun.speedAtThrow.length() / (c.targetDistance > 0.0f ? c.targetDistance : 1000.0f);
        // With a ratio of zero the checks below would pass without any scatter at all.
        ASSERT_GT(ratio, 0.0f);
        EXPECT_NEAR(gun.speedAtThrow.x + dx * ratio, shell->Speed.x, 1e-5f);
        EXPECT_NEAR(gun.speedAtThrow.z + dz * ratio, shell->Speed.z, 1e-5f);
        // The scatter is horizontal, so the vertical speed must come through unchanged to the bit.
        EXPECT_EQ(gun.speedAtThrow.y, shell->Speed.y);
    }
}

TEST_F(TLUnitWeaponsTest, whoMayDropAndWhoMayLaunch)
{
    struct Case
    {
        const char* label;
        std::uint32_t flags;
        bool withRecord;
        bool deepBombs;
        float bombSpeed;
        float torpedoSpeed;
        bool drop;
        bool launch;
    };
    // Negative throw speeds mean that a unit is not equipped to throw. An aircraft may do both
    // regardless. A unit without a record may launch but not drop. The others need a positive
    // speed for the matching weapon or, for dropping, the deep bomb setting.
    const Case cases[] = {
        {"aircraft", TLUnit::UF_IS_PLANE, true, false, -400.0f, -20.0f, true, true},
        {"no record", 0, false, false, 0.0f, 0.0f, false, true},
        {"plain ship", 0, true, false, -400.0f, -20.0f, false, false},
        {"depth charges", 0, true, true, -400.0f, -20.0f, true, false},
        {"bomb thrower", 0, true, false, 10.0f, -20.0f, true, false},
        {"torpedo tubes", 0, true, false, -400.0f, 5.0f, false, true},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        const std::string name = "wm_" + std::to_string(index++);
        TLUnitTemplateInfo& info = defineTemplate(name, "");
        info.CanThrowDeepBomb = c.deepBombs;
        info.BombThrowSpeed = c.bombSpeed;
        info.TorpedoThrowSpeed = c.torpedoSpeed;
        // The long reload makes a started countdown easy to tell from none. The bomb name below
        // has no template in this test, so a try releases nothing.
        info.TimeToReloadBomb = 1000;
        info.BombUnitName = "wm_nothing";
        TLUnit& unit = makeOwner("unit", name, c.flags);
        if (!c.withRecord)
            unit.setTemplateParams(nullptr);
        // Both questions are asked before the try, which starts the countdown.
        EXPECT_EQ(c.drop, unit.canDropBomb());
        EXPECT_EQ(c.launch, unit.canLaunchAmmo());
        EXPECT_EQ(c.drop, unit.tryDropBomb());
        // Trying starts the countdown, whether or not anything came out.
        EXPECT_EQ(c.drop, unit.TimeToReloadBomb > 0);
    }
}

TEST_F(TLUnitWeaponsTest, aProjectileReadsItsClassParametersWhenItIsBuilt)
{
    TLUnitTemplateInfo& info = defineProjectile("lc_charge");
    // This weight must not be the one that ends up in the ammunition: the Ammos entry gives 250
    // and wins.
    info.Weight = 100.0f;
    defineProjectile("lc_plain");
    // The entry has to be written before the projectile is instantiated, because it is read while
    // the unit is being built.
    const ObjectAttributeRef entry = getChildObject(getChildObject(weapons.gameParams, "Ammos", true), "lc_charge", true);
    writeChildValue<FloatAttribute>(entry, "Weight", 0.25);
    writeChildValue<FloatAttribute>(entry, "WeightExplosive", 0.1);
    writeChildValue<StringAttribute>(entry, "AmmoType", "DeepCharge");
    const TLUnitRef charge = manager->instantiate(unitRoot, "lc_charge", "Charge", true);
    ASSERT_TRUE(charge);
    ASSERT_NE(nullptr, charge->mUnitAmmo);
    // The entry's weights are multiplied by 1000: 0.25 becomes 250 and 0.1 becomes 100.
    EXPECT_FLOAT_EQ(250.0f, charge->mUnitAmmo->OneWeight);
    EXPECT_FLOAT_EQ(100.0f, charge->mUnitAmmo->WeightExplosive);
    // The ammunition type is written into the template's shared info, not just into the unit that
    // was built.
    EXPECT_TRUE(info.IsDeepBomb);
    EXPECT_FALSE(info.IsBomb);
    const TLUnitRef plain = manager->instantiate(unitRoot, "lc_plain", "Plain", true);
    ASSERT_TRUE(plain);
    // A projectile without an entry in Ammos gets no ammunition object, and its fraction is then
    // 0.
    EXPECT_EQ(nullptr, plain->mUnitAmmo);
    EXPECT_EQ(0.0f, plain->getAmmoFraction());
}

TEST_F(TLUnitWeaponsTest, applyUpgradesMultipliesArmourByTheBestUpgradeEachRun)
{
    struct Case
    {
        std::vector<std::string> technologies;
        float factor;
        float explosive;
    };
    // Only the best armour upgrade counts: ArmUP_1 with ArmUP_2 gives 1.2, not 1.1 * 1.2 = 1.32,
    // and the order of the names does not matter. RDX acts on the explosive weight and leaves the
    // armour alone.
    const Case cases[] = {
        {{}, 1.0f, 1.0f},
        {{"ArmUP_1"}, 1.1f, 1.0f},
        {{"ArmUP_2", "ArmUP_1"}, 1.2f, 1.0f},
        {{"ArmUP_1", "ArmUP_3"}, 1.3f, 1.0f},
        {{"RDX"}, 1.0f, 2.25f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.factor * c.explosive);
        // The set belongs to the fixture and would otherwise carry one case's technologies into
        // the next.
        weapons.technologies.clear();
        for (const std::string& name : c.technologies)
            weapons.technologies.insert({1, name});
        TLUnit& unit = makeOwner("unit", "au_unit", 0);
        unit.Armour = 10.0f;
        unit.getAmmo()->WeightExplosive = 1.0f;
        unit.applyUpgrades();
        EXPECT_FLOAT_EQ(10.0f * c.factor, unit.Armour);
        EXPECT_FLOAT_EQ(c.explosive, unit.getAmmo()->WeightExplosive);
        // Nothing remembers that the upgrades were applied, so a second run multiplies again: 10
        // becomes 11 and then 12.1. Callers must therefore apply them once per unit.
        unit.applyUpgrades();
        EXPECT_FLOAT_EQ(10.0f * c.factor * c.factor, unit.Armour);
        EXPECT_FLOAT_EQ(c.explosive * c.explosive, unit.getAmmo()->WeightExplosive);
    }
}

TEST_F(TLUnitWeaponsTest, theAmmunitionIsMadeOnFirstUse)
{
    TLUnit& unit = makeOwner("unit", "am_unit", 0);
    // This has to come before getAmmo: asking for the fraction answers 0 and does not create the
    // ammunition.
    EXPECT_EQ(0.0f, unit.getAmmoFraction());
    // The first call creates the object with this unit as its owner, and later calls return the
    // same one. From then on the fraction is 1.
    TLUnitAmmo* ammo = unit.getAmmo();
    EXPECT_EQ(ammo, unit.getAmmo());
    EXPECT_EQ(&unit, ammo->getOwner());
    EXPECT_EQ(1.0f, unit.getAmmoFraction());
}
