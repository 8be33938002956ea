/*
 * Checks what a missile takes from its ammunition entry and what a launch then decides. The tests
 * define a template and mostly an entry under the same name, and makeMissile writes the converted
 * values into the template and the missile; the entry must be complete before that call unless
 * prepareAim runs again. initFlight and aimAtAircraft then draw from one random table shared by
 * the whole process. Counting how far its position moved tells which way a launch went, so the
 * position is read after all set-up, which may draw as well.
 */
#include "CombatRules.h"
#include "MissileTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace
{
class TLMissileUnitLaunchTest : public MissileFixture
{
};

// One key of the ammunition entry and what the template (or the missile)
// reads after the class values are taken.
struct ClassParamCase
{
    const char* what;
    // Runs on an entry that defineAmmo has already filled, so a case changes or removes one key
    // and leaves the others as they were.
    std::function<void(const ObjectAttributeRef&)> write;
    // Takes both objects because range, height, speed and weights land in the template, while
    // AAMissile is a field of the missile itself.
    std::function<float(const TLUnitTemplateInfo&, const TLMissileUnit&)> read;
    float expected;
};

TEST_F(TLMissileUnitLaunchTest, classValuesComeFromTheAmmunitionEntry)
{
    // These makers return closures that keep only the key's pointer, which is enough because the
    // table passes string literals.
    const auto setFloat = [](const char* key, double value) {
        return [key, value](const ObjectAttributeRef& entry) {
            getChildAttribute<FloatAttribute>(entry, key, true)->setValue(value);
        };
    };
    const auto setText = [](const char* key, const char* value) {
        return [key, value](const ObjectAttributeRef& entry) {
            getChildAttribute<StringAttribute>(entry, key, true)->setValue(value);
        };
    };
    const auto setWhole = [](const char* key, int value) {
        return [key, value](const ObjectAttributeRef& entry) {
            getChildAttribute<IntegerAttribute>(entry, key, true)->setValue(value);
        };
    };
    const auto removeKey = [](const char* key) {
        return [key](const ObjectAttributeRef& entry) { entry->removeChild(key); };
    };
    // Kilometres and tonnes are multiplied by 1000, so a Range of 12.0 reads as 12000 and a Weight
    // of 0.45 as 450; Unreliability is divided by 1000, so 250 reads as 0.25. A negative number
    // leaves the template's own value standing, here 1000 for the range and 0 for the
    // unreliability. XAMY holds the letters AM and still must not count as anti-aircraft.
    const ClassParamCase cases[] = {
        {"range in km", setFloat("Range", 12.0), [](auto& i, auto&) { return i.MissileFlyRange; }, 12000.0f},
        {"negative range keeps", setFloat("Range", -4.0), [](auto& i, auto&) { return i.MissileFlyRange; }, 1000.0f},
        {"height in km", setFloat("MaxHeight", 2.5), [](auto& i, auto&) { return i.MaxHeight; }, 2500.0f},
        {"top speed", setWhole("MaxSpeed", 310), [](auto& i, auto&) { return i.MissileMaxSpeed; }, 310.0f},
        {"no top speed truncates", removeKey("MaxSpeed"), [](auto& i, auto&) { return i.MissileMaxSpeed; }, 200.0f},
        {"weight in tonnes", setFloat("Weight", 0.45), [](auto& i, auto&) { return i.Weight; }, 450.0f},
        {"explosive in tonnes", setFloat("WeightExplosive", 0.02), [](auto& i, auto&) { return i.ExploWeight; },
         20.0f},
        {"unreliability per mille", setWhole("Unreliability", 250), [](auto& i, auto&) { return i.Unreliability; },
         0.25f},
        {"negative unreliability keeps", setWhole("Unreliability", -1),
         [](auto& i, auto&) { return i.Unreliability; }, 0.0f},
        {"SAM hunts aircraft", setText("AmmoType", "SAM"), [](auto&, auto& m) { return m.AAMissile ? 1.0f : 0.0f; },
         1.0f},
        {"Missile does not", setText("AmmoType", "Missile"),
         [](auto&, auto& m) { return m.AAMissile ? 1.0f : 0.0f; }, 0.0f},
        {"XAMY does not", setText("AmmoType", "XAMY"), [](auto&, auto& m) { return m.AAMissile ? 1.0f : 0.0f; },
         0.0f},
    };
    for (const ClassParamCase& c : cases)
    {
        const std::string name = uniqueTemplate("R");
        TLUnitTemplateInfo& info = defineMissile(name);
        // The fraction is there for the case without a MaxSpeed key: the template's own speed is
        // then kept but cut to a whole number, 200.7 to 200.
        info.MissileMaxSpeed = 200.7f;
        defineAmmo(name, "Missile", 5.0, 300);
        // Has to stand between defineAmmo, which would otherwise overwrite the change, and
        // makeMissile, which reads the entry.
        c.write(ammoEntry(name));
        const TLMissileUnit& missile = makeMissile(name, Ogre::Vector3(0, 100, 0));
        EXPECT_FLOAT_EQ(c.read(info, missile), c.expected) << c.what;
        // The aim type comes from the template's name, so no change to the entry may disturb it.
        EXPECT_EQ(missile.AimType, "R") << c.what;
    }
}

TEST_F(TLMissileUnitLaunchTest, theAimTypeIsTheLastPartOfTheTemplateName)
{
    const struct
    {
        const char* suffix;
        const char* aim;
        bool needsLauncher;
        bool aimsAtPoint;
    } cases[] = {{"_R", "R", true, false},     {"_P", "P", true, false},   {"_SR", "SR", false, false},
                 {"_GP", "GP", false, true},   {"_AA", "AA", false, true}, {"_x_I", "I", false, true},
                 {"plain", "", false, false}};
    for (const auto& c : cases)
    {
        // The fixture's counter keeps the names apart, so that no case meets a template or entry
        // of an earlier one.
        const std::string name = "aimcase" + std::to_string(++made) + c.suffix;
        defineMissile(name);
        defineAmmo(name, "Missile", 5.0, 300);
        const TLMissileUnit& missile = makeMissile(name, Ogre::Vector3(0, 100, 0));
        // A name without "_" is the whole name.
        EXPECT_EQ(missile.AimType, c.aim[0] != '\0' ? std::string(c.aim) : name) << name;
        EXPECT_EQ(missile.needsLauncher(), c.needsLauncher) << name;
        EXPECT_EQ(missile.aimsAtPoint(), c.aimsAtPoint) << name;
    }
}

TEST_F(TLMissileUnitLaunchTest, aSecondMissileOfTheTemplateReadsTheRewrittenValues)
{
    const std::string name = uniqueTemplate("R");
    TLUnitTemplateInfo& info = defineMissile(name);
    defineAmmo(name, "Missile", 12.0, 300);
    // Building the first missile turns the entry's 12 km into 12000 in the template.
    const TLMissileUnit& first = makeMissile(name, Ogre::Vector3(0, 100, 0));
    // The entry changes; the template keeps what the first missile wrote.
    getChildAttribute<FloatAttribute>(ammoEntry(name), "Range", true)->setValue(-1.0);
    // The second missile finds a Range of -1, which keeps the template's value; that value is by
    // now the 12000 written by the first missile and no longer the template's original one.
    const TLMissileUnit& second = makeMissile(name, Ogre::Vector3(0, 100, 0));
    // Compares pointers: both missiles share one template object, so what one writes the other
    // reads.
    EXPECT_EQ(first.getTemplateParams(), second.getTemplateParams());
    EXPECT_FLOAT_EQ(info.MissileFlyRange, 12000.0f);
    EXPECT_FLOAT_EQ(second.getTemplateParams()->MissileFlyRange, 12000.0f);
    // getAmmo cannot be called on a const missile. The cast is allowed because makeMissile hands
    // out a reference to an object that is not const.
    EXPECT_FLOAT_EQ(const_cast<TLMissileUnit&>(second).getAmmo()->OneWeight, 300.0f);
}

TEST_F(TLMissileUnitLaunchTest, aTemplateWithoutAnEntryTriesAgainAtEveryAim)
{
    const std::string name = uniqueTemplate("R");
    defineMissile(name);
    // No entry exists under this name yet, so the aim type stays empty, which marks the class
    // values as not taken.
    TLMissileUnit& missile = makeMissile(name, Ogre::Vector3(0, 100, 0));
    EXPECT_TRUE(missile.AimType.empty());
    // A failed attempt must not be remembered as done, or the entry added below would never be
    // read.
    missile.prepareAim();
    EXPECT_TRUE(missile.AimType.empty());
    defineAmmo(name, "Missile", 7.0, 300);
    // The same missile now finds its entry and takes everything in one go: the aim type R and 7 km
    // as 7000.
    missile.prepareAim();
    EXPECT_EQ(missile.AimType, "R");
    EXPECT_FLOAT_EQ(missile.getTemplateParams()->MissileFlyRange, 7000.0f);
}

TEST_F(TLMissileUnitLaunchTest, aQuarterOfUnreliableLaunchesFailAndDestroyThemselvesLater)
{
    const std::string name = uniqueTemplate("R");
    defineMissile(name);
    defineAmmo(name, "Missile", 50.0, 300);
    getChildAttribute<IntegerAttribute>(ammoEntry(name), "Unreliability", true)->setValue(250);
    TLUnit& launcher = makeLauncher(Ogre::Vector3(5000, 0, 0));
    TLShip& ship = makeTarget(Ogre::Vector3(9000, 0, 0));
    launcher.Target = &ship;
    TLMissileUnit& missile = makeMissile(name, Ogre::Vector3(5000, 3000, 0));
    missile.setUnitWhoThrowBomb(&launcher);
    int failed = 0;
    for (int launch = 0; launch < 2000; ++launch)
    {
        // One missile is launched over and over, so the marks of the last launch are wiped first.
        // A fuse of -1 stands for a launch that went well, and the cleared target proves that the
        // ship found afterwards was set by initFlight.
        missile.TimeToExlpo = -1;
        missile.setTargetUnit(nullptr);
        missile.initFlight(true);
        if (missile.TimeToExlpo == -1)
        {
            EXPECT_EQ(missile.Target, &ship);
            continue;
        }
        ++failed;
        EXPECT_EQ(missile.Target, nullptr);
        // A failed launch gets a fuse of 70 to 199 steps and no target.
        EXPECT_GE(missile.TimeToExlpo, 70);
        EXPECT_LT(missile.TimeToExlpo, 200);
    }
    // 250 per mille of 2000 launches is 500. The margin of 60 is about three standard deviations,
    // so the check allows for chance but not for a different rate.
    EXPECT_GE(failed, 440);
    EXPECT_LE(failed, 560);

    // Failed ones fly on untargeted until their fuse burns down.
    int ended = 0;
    // Goes on until five launches have failed, which takes about four new missiles for each.
    while (ended < 5)
    {
        TLMissileUnit& dud = makeMissile(name, Ogre::Vector3(5000, 3000, 0));
        dud.setUnitWhoThrowBomb(&launcher);
        dud.initFlight(true);
        if (dud.TimeToExlpo == -1)
            continue;
        // Copied before the flight, because the missile's own count does not keep its starting
        // value while it burns.
        const int fuse = dud.TimeToExlpo;
        // The limit of 250 steps lies beyond the longest fuse, 199, which should end at step 200.
        const int step = stepUntil(dud, 250, [&] { return burst(dud) || falling(dud); });
        EXPECT_EQ(step, fuse + 1) << "fuse " << fuse;
        EXPECT_GE(step, 70);
        EXPECT_LE(step, 201);
        ++ended;
    }
}

// Every machine must draw alike: each way a launch goes takes its own
// number of draws from the table.
TEST_F(TLMissileUnitLaunchTest, eachLaunchDrawsWhatItsWayNeeds)
{
    enum Launcher
    {
        NONE,
        SURFACE,
        AIRCRAFT
    };
    const struct
    {
        const char* what;
        const char* aim;
        int unreliability;
        Launcher launcher;
        // Counts every draw initFlight makes. Even with an unreliability of 0 and no launcher one
        // draw is taken, and an unreliability of 1000 per mille makes failure certain.
        int draws;
    } cases[] = {
        {"a dud", "R", 1000, SURFACE, 2},
        {"no launcher", "R", 0, NONE, 1},
        {"from the ground at a ground unit", "R", 0, SURFACE, 4},
        {"from the air at a point", "GP", 0, AIRCRAFT, 1},
    };
    for (const auto& c : cases)
    {
        const std::string name = uniqueTemplate(c.aim);
        defineMissile(name);
        defineAmmo(name, "Missile", 12.0, 300);
        getChildAttribute<IntegerAttribute>(ammoEntry(name), "Unreliability", true)->setValue(c.unreliability);
        TLShip& bunker = makeTarget(Ogre::Vector3(2000, 10, 0));
        bunker.IsGround = true;
        TLMissileUnit& missile = makeMissile(name, Ogre::Vector3(0, 40, 0));
        if (c.launcher != NONE)
        {
            TLUnit& launcher = makeLauncher(Ogre::Vector3(0, 40, 0), c.launcher == AIRCRAFT ? std::uint32_t(TLUnit::UF_IS_PLANE) : 0u);
            launcher.Target = &bunker;
            missile.setUnitWhoThrowBomb(&launcher);
        }
        // Read only now, since making the units above can move the table too.
        const std::uint16_t before = OgreExt::Math::GetRandomPos();
        missile.initFlight(true);
        // The position has sixteen bits and wraps. The cast undoes that: from 65534 to 2 the plain
        // difference is -65532, which becomes 4.
        EXPECT_EQ(static_cast<std::uint16_t>(OgreExt::Math::GetRandomPos() - before), c.draws) << c.what;
    }
}

// Draws each path of an anti-aircraft launch takes: 4 or 5 on a hit, 8 on a
// near miss, 7 on a clean miss.
enum class AirPath
{
    HIT,
    NEAR,
    CLEAN
};

AirPath pathOf(int draws)
{
    // Counts other than 4, 5 and 8 fall through to CLEAN, so callers first assert that the count
    // is one of the four known ones.
    if (draws == 4 || draws == 5)
        return AirPath::HIT;
    return draws == 8 ? AirPath::NEAR : AirPath::CLEAN;
}

TEST_F(TLMissileUnitLaunchTest, aHitKillsOutrightAThirdOfTheTime)
{
    const std::string name = uniqueTemplate("R");
    defineMissile(name);
    defineAmmo(name, "SAM", 5.0, 400);
    TLUnit& launcher = makeLauncher(Ogre::Vector3(0, 10, 0));
    TLUnit& plane = makeLauncher(Ogre::Vector3(100, 500, 0), TLUnit::UF_IS_PLANE);
    TLMissileUnit& missile = makeMissile(name, Ogre::Vector3(0, 20, 0));
    missile.setUnitWhoThrowBomb(&launcher);
    // The target is set by hand because aimAtAircraft is called directly, without initFlight
    // handing over the launcher's.
    missile.setTargetUnit(&plane);
    int hits = 0;
    int outright = 0;
    // A fresh table after every 50 launches spreads the sample over many seeds, so the share does
    // not hang on one table's pattern.
    for (std::uint32_t seed = 1; hits < 4000; ++seed)
    {
        OgreExt::Math::buildRandTable(seed);
        for (int launch = 0; launch < 50 && hits < 4000; ++launch)
        {
            const std::uint16_t before = OgreExt::Math::GetRandomPos();
            missile.aimAtAircraft();
            const int draws = static_cast<std::uint16_t>(OgreExt::Math::GetRandomPos() - before);
            ASSERT_TRUE(draws == 4 || draws == 5 || draws == 7 || draws == 8) << draws;
            if (pathOf(draws) != AirPath::HIT)
                continue;
            ++hits;
            ASSERT_TRUE(missile.DistExplo == 0 || missile.DistExplo == 1);
            // A hit bursts at distance 0, which is the outright kill, or at 1, where the missile
            // must carry its full damage.
            if (missile.DistExplo == 0)
                ++outright;
            else
                EXPECT_FLOAT_EQ(missile.Damage, missile.MaxDamage);
        }
    }
    // The band is centred on 1300 of 4000, or 32.5 percent, with 90 hits to either side, about
    // three standard deviations.
    EXPECT_GE(outright, 1210);
    EXPECT_LE(outright, 1390);
}

TEST_F(TLMissileUnitLaunchTest, aNearMissNeverBurstsAtNoDistance)
{
    const std::string name = uniqueTemplate("SR");
    defineMissile(name);
    defineAmmo(name, "SAM", 5.0, 400);
    TLUnit& launcher = makeLauncher(Ogre::Vector3(0, 10, 0));
    // A tiny target is rarely hit and often nearly.
    const std::string planeTemplate = uniqueTemplate("plane");
    defineTemplate(planeTemplate, "air").EPR = 0.001f;
    TLUnit& plane = makeOwner("plane", planeTemplate, TLUnit::UF_IS_PLANE, Ogre::Vector3(2000, 500, 0));
    // owners.back() is the unit made last, so this has to follow makeOwner directly.
    manager->add(owners.back());
    TLMissileUnit& missile = makeMissile(name, Ogre::Vector3(0, 20, 0));
    missile.setUnitWhoThrowBomb(&launcher);
    missile.setTargetUnit(&plane);
    // Indexed by AirPath, in the order hit, near miss, clean miss.
    int seen[3] = {0, 0, 0};
    for (int launch = 0; launch < 3000; ++launch)
    {
        const std::uint16_t before = OgreExt::Math::GetRandomPos();
        missile.aimAtAircraft();
        const int draws = static_cast<std::uint16_t>(OgreExt::Math::GetRandomPos() - before);
        ASSERT_TRUE(draws == 4 || draws == 5 || draws == 7 || draws == 8) << draws;
        const AirPath path = pathOf(draws);
        ++seen[static_cast<int>(path)];
        // A hit may burst at distance 0, so the checks below hold for misses only.
        if (path == AirPath::HIT)
            continue;
        EXPECT_GT(missile.DistExplo, 0);
        // DRange is the offset of the burst from the target, and its length must match DistExplo
        // up to rounding.
        EXPECT_NEAR(missile.DRange.length(), static_cast<float>(missile.DistExplo), 1e-3f);
    }
    // Without misses of both kinds the checks in the loop would pass without having tested
    // anything.
    EXPECT_GT(seen[static_cast<int>(AirPath::NEAR)], 0);
    EXPECT_GT(seen[static_cast<int>(AirPath::CLEAN)], 0);
}

TEST_F(TLMissileUnitLaunchTest, antiAirMissileTypesByNameAndAmmoType)
{
    const ObjectAttributeRef ammos = getChildObject(weapons.gameParams, "Ammos", true);
    const auto entry = [&](const char* name, const char* type) {
        getChildAttribute<StringAttribute>(getChildObject(ammos, name, true), "AmmoType", true)->setValue(type);
    };
    entry("sam_x", "AAM");
    entry("rocket_x", "AM");
    entry("odd_x", "XAMY");
    entry("sam2_x", "SAM");
    entry("empty_x", "");
    // An entry that exists but has no AmmoType, as opposed to missing_x, which gets no entry at
    // all.
    getChildObject(ammos, "nokey_x", true);
    const struct
    {
        const char* name;
        // The two names ending in _AA get no entry from this test and are known by name; the
        // others depend on their AmmoType.
        bool antiAir;
    } cases[] = {{"R4M_AA", true},    {"WGr21_AA", true}, {"sam_x", true},   {"sam2_x", true},   {"rocket_x", false},
                 {"odd_x", false},    {"empty_x", false}, {"nokey_x", false}, {"missing_x", false}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(TLMissileUnit::isAntiAirMissileType(c.name), c.antiAir) << c.name;
        // The two questions are exact opposites, so a name without an entry counts as a surface
        // missile.
        EXPECT_EQ(TLMissileUnit::isSurfaceMissileType(c.name), !c.antiAir) << c.name;
    }
}
}
