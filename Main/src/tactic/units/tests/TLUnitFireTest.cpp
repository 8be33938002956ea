/*
 * Tests one fire step of a unit: which weapons and targets it picks, how a burst counts down and
 * kills, and which sounds, particle effects and impacts come of it. The fixture puts its own
 * recording host over the base one and gives out guns of player 1 and aircraft that note what they
 * are told instead of acting on it. Many tests also count draws from the shared random table,
 * since a changed number of draws would shift every later shared number. Tables are therefore
 * seeded before anything is measured.
 */
#include "ModelTestScene.h"
#include "OgreExt/Math.h"
#include "OgreExt/ParticleSystems.h"
#include "TLCannonUnit.h"
#include "TLUnitCockpitManager.h"
#include "TLUnit.h"
#include "TLUnitManager.h"
#include "TreeValues.h"
#include "WeaponsTestSupport.h"

#include <OgreParticleSystem.h>
#include <OgreParticleSystemManager.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Fixed, so that each test starts from the same shared table and the same place in it.
constexpr std::uint32_t UF_SEED = 777;

// The level as the fire step hears it: looping fire sounds get a buffer,
// and the battle may be a network one steered elsewhere.
class FireTestHost : public WeaponsTestHost
{
public:
    // The base still records the sound; only its answer is replaced, so that the caller gets a
    // buffer it can keep, move and stop.
    std::int32_t playSound3D(const std::string& name, const Ogre::Vector3& position, bool looping,
                             float volume) override
    {
        WeaponsTestHost::playSound3D(name, position, looping, volume);
        return nextBuffer;
    }
    bool isNetworkPlay() const override { return networkPlay; }
    // Kept apart from the placed sounds, so that a test can tell which of the two ways a sound
    // took.
    std::int32_t playSound(const std::string& name, bool looped, std::uint16_t priority, float volume) override
    {
        (void)looped;
        (void)priority;
        flatSounds.emplace_back(name, volume);
        return nextBuffer;
    }
    TLUnit* getLocalPlayerUnit() const override { return localUnit; }

    // A number unlike -1, which the units hold while no sound plays.
    std::int32_t nextBuffer = 7;
    bool networkPlay = false;
    std::vector<std::pair<std::string, float>> flatSounds;
    TLUnit* localUnit = nullptr;
};

// A unit that records what the fire step tells it.
class FireRecordingUnit : public TLUnit
{
public:
    using TLUnit::TLUnit;
    // Only the wish to fire is kept; nothing is passed on to the base, so a recorded weapon makes
    // no draws of its own.
    void fire(std::int32_t value, std::int32_t wantsToFire) override
    {
        (void)value;
        fired.push_back(wantsToFire != 0);
    }
    // A null target is recorded too: being told to attack nothing counts as an order.
    void attackUnit(AIUnit* target, bool giveToSubUnits) override
    {
        (void)giveToSubUnits;
        attacked.push_back(target);
    }
    void onFiredAt(TLUnit* shooter) override { firedAtBy.push_back(shooter); }
    // Answers the chance set by the test and notes for how many hits it was asked. The list is
    // mutable because the method is const.
    float getFireChance(std::int32_t hits) const override
    {
        askedHits.push_back(hits);
        return fireChance;
    }
    // The base is not called, so the unit stays usable after its death and one aircraft can serve
    // hundreds of bursts.
    void makeMeDead(bool shatter, const std::string& reason, std::int32_t killer, std::int32_t cause) override
    {
        (void)shatter;
        (void)cause;
        deaths.push_back(reason + " " + std::to_string(killer));
    }

    std::vector<bool> fired;
    std::vector<AIUnit*> attacked;
    std::vector<TLUnit*> firedAtBy;
    std::vector<std::string> deaths;
    float fireChance = 0.0f;
    mutable std::vector<std::int32_t> askedHits;
};

class TLUnitFireTest : public WeaponsFixture
{
protected:
    TLUnitFireTest()
    {
        // The base fixture has its own host, `weapons`; this one takes its place for the length of
        // the test.
        fireHost.parent = unitRoot;
        TLUnitHost::install(&fireHost);
        OgreExt::Math::buildRandTable(UF_SEED);
    }
    // The base's host goes back in before `fireHost` is destroyed, so the base's own teardown does
    // not meet a dangling pointer.
    ~TLUnitFireTest() override { TLUnitHost::install(&weapons); }

    // A machine gun of player 1 at the origin firing along +x.
    TLCannonUnit& makeMachineGun(const std::string& templateName)
    {
        // A template that exists already is kept. A test can thus define it first with a gun sound
        // and still get its gun here.
        if (TLUnitManager::getTemplateInfo(templateName) == nullptr)
            defineTemplate(templateName, "cannon");
        // The count of owners makes the name unique when a test builds several guns from one
        // template.
        auto* gun = new TLCannonUnit(templateName + std::to_string(owners.size()), makeObjectAttribute(templateName),
                                     unitRoot);
        owners.push_back(TLUnitRef(gun));
        gun->TemplateName = templateName;
        gun->PlayerID = 1;
        gun->setTemplateParams(TLUnitManager::getTemplateInfo(templateName));
        gun->setPosition(Ogre::Vector3::ZERO);
        gun->mNeedInitParams = false;
        return *gun;
    }
    // Maximum health is always 100, so `health` reads as a percentage.
    FireRecordingUnit& makeAircraft(const Ogre::Vector3& position, std::int32_t player, float health = 100.0f)
    {
        auto& plane = makeOwner<FireRecordingUnit>("plane", "uf_plane", TLUnit::UF_IS_PLANE, position);
        plane.PlayerID = player;
        plane.setMaxHealth(100.0f);
        plane.setHealth(health);
        plane.BoundingRadius = 20.0f;
        // Filed by hand at its place: the fire step can find it at once, without an update of the
        // manager.
        manager->getUnitGrid().enrol(&plane, position);
        return plane;
    }

    // A gun of little spread whose bursts come at once.
    TLCannonUnit& makeSureMachineGun(const std::string& templateName)
    {
        // The small dispersion keeps the rounds close to the line, so that what the aircraft is
        // made of decides the outcome and not the aim.
        TLCannonUnit& gun = makeMachineGun(templateName);
        gun.mDispersion = 0.01f;
        gun.mStartSpeed = 900.0f;
        gun.mCaliber = 20.0f;
        return gun;
    }
    // The deaths of one burst along +x at the aircraft, fired once from each
    // table of the seeds 1 to `seeds`, the aircraft's health as it was
    // before each.
    static int burstsKilling(TLCannonUnit& gun, FireRecordingUnit& plane, std::uint32_t seeds)
    {
        // Read once before the loop, because a burst may lower it.
        const float health = plane.getHealth();
        int deaths = 0;
        for (std::uint32_t seed = 1; seed <= seeds; ++seed)
        {
            // Each seed gives another table, and so another outcome of the same burst.
            OgreExt::Math::buildRandTable(seed);
            // A resolved burst leaves a long countdown, for instance 660. Without this reset the
            // next call would only count down and kill nobody.
            gun.TimeLastFire = 0;
            // Cleared for each burst, or the sum below would count earlier deaths again.
            plane.deaths.clear();
            plane.setHealth(health);
            gun.fire2AirSmallCaliber(&plane, Ogre::Ray(Ogre::Vector3::ZERO, Ogre::Vector3::UNIT_X));
            deaths += static_cast<int>(plane.deaths.size());
        }
        return deaths;
    }

    FireTestHost fireHost;
};
}

// Of the three weapons only the first and the last are primary, so three draws are expected: one
// for the cycle and two for them.
TEST_F(TLUnitFireTest, anAircraftFiresItsPrimaryWeaponsOnlyAndDrawsOncePerWeapon)
{
    TLUnit& plane = makeOwner("shooter", "uf_shooter", TLUnit::UF_IS_PLANE);
    std::vector<FireRecordingUnit*> subs;
    for (std::uint32_t flags : {std::uint32_t(TLUnit::UF_PRIMARY_WEAPON), 0u, std::uint32_t(TLUnit::UF_PRIMARY_WEAPON)})
    {
        auto& sub = makeOwner<FireRecordingUnit>("sub", "uf_sub", flags);
        plane.addSubUnit(&sub);
        // Set again after joining the carrier, so that the weapon has exactly the flags of its
        // case whatever joining did to them.
        sub.Flags = flags;
        subs.push_back(&sub);
    }
    const std::uint16_t before = OgreExt::Math::GetRandomPos();
    plane.fire(0, 1);
    // The firing cycle's draw, then one per primary weapon.
    EXPECT_EQ(3, drawsSince(before));
    for (std::size_t i : {std::size_t(0), std::size_t(2)})
    {
        EXPECT_EQ(std::vector<bool>{true}, subs[i]->fired);
        EXPECT_EQ(std::vector<AIUnit*>{nullptr}, subs[i]->attacked) << "told to attack nothing first";
    }
    EXPECT_TRUE(subs[1]->fired.empty());
    // The aircraft only passes the order on: it starts no sound and makes no effect itself.
    EXPECT_EQ(-1, plane.FireSound);
    EXPECT_EQ(nullptr, plane.FireEffect);
    EXPECT_TRUE(fireHost.placedSounds.empty());
}

// From 5, four calls leave 4, 3, 2 and 1. The fifth reaches the end, resolves the burst and sets
// the countdown anew.
TEST_F(TLUnitFireTest, aBurstCountdownOnlyCountsAndThenRestartsByTheRateOfFire)
{
    TLCannonUnit& gun = makeMachineGun("uf_mg");
    gun.mRateOfFire = 100.0f;
    gun.TimeLastFire = 5;
    FireRecordingUnit& plane = makeAircraft(Ogre::Vector3(500, 0, 0), 2);
    const Ogre::Ray ray(Ogre::Vector3::ZERO, Ogre::Vector3::UNIT_X);
    for (int burst = 1; burst <= 4; ++burst)
    {
        const std::uint16_t before = OgreExt::Math::GetRandomPos();
        gun.fire2AirSmallCaliber(&plane, ray);
        // Two draws are made even by a call that only counts, so the shared sequence does not
        // depend on how far a gun's countdown is.
        EXPECT_EQ(2, drawsSince(before));
        EXPECT_EQ(5 - burst, gun.TimeLastFire);
    }
    gun.fire2AirSmallCaliber(&plane, ray);
    // 1980 / (100 × 0.03), whatever the game's step.
    EXPECT_EQ(660, gun.TimeLastFire);
}

// The same call on a gun makes two draws while counting. Here one is made before the unit is
// turned away, and the countdown stays at 3.
TEST_F(TLUnitFireTest, aUnitThatIsNoGunDrawsOnceAndDoesNothing)
{
    auto& shooter = makeOwner<TestThrowingUnit>("nogun", "uf_nogun", 0);
    shooter.cannon = false;
    shooter.TimeLastFire = 3;
    FireRecordingUnit& plane = makeAircraft(Ogre::Vector3(500, 0, 0), 2);
    const std::uint16_t before = OgreExt::Math::GetRandomPos();
    shooter.fire2AirSmallCaliber(&plane, Ogre::Ray(Ogre::Vector3::ZERO, Ogre::Vector3::UNIT_X));
    EXPECT_EQ(1, drawsSince(before));
    EXPECT_EQ(3, shooter.TimeLastFire);
}

// Both cases differ in health alone: 40 lies above the limit of 30 and 20 below it.
TEST_F(TLUnitFireTest, onlyAnAircraftBelowThirtyPercentIsKilledOutright)
{
    struct Case
    {
        const char* label;
        float health;
        bool canDie;
    };
    const Case cases[] = {{"40 %", 40.0f, false}, {"20 %", 20.0f, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        TLCannonUnit& gun = makeSureMachineGun("uf_kill_mg");
        FireRecordingUnit& plane = makeAircraft(Ogre::Vector3(100, 0, 0), 2, c.health);
        plane.EPR = 1.0e6f;
        // No armour, so that it cannot be what saves the aircraft at 40 %.
        plane.Armour = 0.0f;
        // An outright kill is a matter of chance, hence the many tables: at 20 % one death is
        // enough, at 40 % there must be none in all 1500.
        const int deaths = burstsKilling(gun, plane, 1500);
        EXPECT_EQ(c.canDie, deaths > 0) << deaths;
    }
}

// The first two cases differ only in the chance of fire, the last two only in health. Together
// they show that both a fire and health below 30 % are needed.
TEST_F(TLUnitFireTest, aBurstInTheTanksBringsDownADamagedAircraftWhateverItsArmour)
{
    // Armour no round of the gun pierces: only the tanks can decide.
    struct Case
    {
        const char* label;
        float health;
        float fireChance;
        bool dies;
    };
    const Case cases[] = {
        {"tanks that never burn", 20.0f, 0.0f, false},
        {"tanks that always burn", 20.0f, 1.0f, true},
        {"burning tanks above 30 %", 40.0f, 1.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        TLCannonUnit& gun = makeSureMachineGun("uf_fuel_mg");
        FireRecordingUnit& plane = makeAircraft(Ogre::Vector3(100, 0, 0), 2, c.health);
        plane.EPR = 1.0e6f;
        plane.Armour = 1.0e6f;
        plane.fireChance = c.fireChance;
        const int deaths = burstsKilling(gun, plane, 200);
        EXPECT_EQ(c.dies, deaths > 0) << deaths;
        if (c.dies)
        {
            // More than three in four of the 200 bursts; a few may still miss.
            EXPECT_GT(deaths, 150) << "a sure hit in tanks that always burn nearly always kills";
        }
        // The chance is asked for one hit at a time, not for a burst's hits together.
        for (std::int32_t hits : plane.askedHits)
            EXPECT_EQ(1, hits);
    }
}

// Without friendly fire the friend at 300 is passed over and the enemy at 500 is taken, before the
// one at 1000. With it, nearness alone decides, so the friend is taken. The enemy off the line is
// never chosen.
TEST_F(TLUnitFireTest, theNearestEnemyAircraftOnTheLineOfFireIsFiredAt)
{
    struct Case
    {
        const char* label;
        bool friendlyFire;
        int expected;  // index into the planes
    };
    // Planes: a friend at 300, an enemy at 500, an enemy at 1000, and an
    // enemy at 400 off the line.
    const Case cases[] = {
        {"an enemy", false, 1},
        {"a friend with friendly fire", true, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // The planes of the case before are still alive; without this they would still be found on
        // the line.
        manager->getUnitGrid().clear();
        manager->setFriendlyFire(c.friendlyFire);
        TLCannonUnit& gun = makeMachineGun("uf_line_mg");
        std::vector<FireRecordingUnit*> planes = {
            &makeAircraft(Ogre::Vector3(300, 0, 0), 1),
            &makeAircraft(Ogre::Vector3(500, 0, 0), 2),
            &makeAircraft(Ogre::Vector3(1000, 0, 0), 2),
            &makeAircraft(Ogre::Vector3(0, 0, 400), 2),
        };
        gun.fire(0, 1);
        for (std::size_t i = 0; i < planes.size(); ++i)
        {
            const bool chosen = static_cast<int>(i) == c.expected;
            // A friend is fired at but not told.
            const bool told = chosen && planes[i]->getPlayerId() != gun.getPlayerId();
            EXPECT_EQ(told ? 1u : 0u, planes[i]->firedAtBy.size()) << i;
        }
        // With the friend chosen no plane is told anything, so the restarted countdown is the only
        // sign that a burst was resolved at all.
        EXPECT_EQ(660, gun.TimeLastFire) << "the burst resolved against the chosen one";
    }
    manager->setFriendlyFire(false);
}

// Straight on the line and an enemy, so distance alone can rule it out: the same kind of gun takes
// one at 500 in the test above.
TEST_F(TLUnitFireTest, anAircraftFarBeyondTheGunsReachIsNotFiredAt)
{
    TLCannonUnit& gun = makeMachineGun("uf_far_mg");
    FireRecordingUnit& plane = makeAircraft(Ogre::Vector3(1300, 0, 0), 2);
    gun.fire(0, 1);
    EXPECT_TRUE(plane.firedAtBy.empty());
}

// One sound is followed through its life: started by the first shot, kept by the second, stopped
// when the gun is told not to fire.
TEST_F(TLUnitFireTest, theFireSoundPlaysWhileFiringAndStopsWhenTheGunCeases)
{
    TLUnitTemplateInfo& info = defineTemplate("uf_snd_mg", "cannon");
    // The sound must be in the template before the gun is made from it.
    info.GunSound = "uf_mg_sound";
    TLUnit& ship = makeOwner("ship", "uf_ship", TLUnit::UF_SHIP | TLUnit::UF_PLAYER_FLOWN);
    TLCannonUnit& gun = makeMachineGun("uf_snd_mg");
    ship.addSubUnit(&gun);
    gun.fire(0, 1);
    ASSERT_EQ(1u, fireHost.placedSounds.size());
    EXPECT_EQ("uf_mg_soundSINGLE", fireHost.placedSounds[0].name);
    EXPECT_EQ(7, gun.FireSound);
    EXPECT_EQ(7, ship.FireSound) << "kept in the carrier too";
    gun.fire(0, 1);
    EXPECT_EQ(1u, fireHost.placedSounds.size()) << "the playing sound only moves";
    gun.fire(0, 0);
    // Gun and carrier hold the same buffer, yet it is stopped once and both forget it.
    EXPECT_EQ(std::vector<std::int32_t>{7}, fireHost.stoppedSounds);
    EXPECT_EQ(-1, gun.FireSound);
    EXPECT_EQ(-1, ship.FireSound);
}

// A sound without a place needs two things together: the gun's carrier is the player's own unit,
// and a cockpit of it is in use. The second and third cases each lack one of them.
TEST_F(TLUnitFireTest, aGunBesideThePlayersCockpitSoundsWithoutAPlace)
{
    TLUnitTemplateInfo& info = defineTemplate("uf_cp_mg", "cannon");
    info.GunSound = "uf_cp_sound";
    struct Case
    {
        const char* label;
        bool own;
        bool inCockpit;
        bool flat;
    };
    const Case cases[] = {{"own carrier, in a cockpit", true, true, true},
                          {"own carrier, outside", true, false, false},
                          {"another's carrier", false, true, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        TLUnit& ship = makeOwner("cp_carrier", "uf_ship", TLUnit::UF_PLAYER_FLOWN);
        TLCannonUnit& gun = makeMachineGun("uf_cp_mg");
        ship.addSubUnit(&gun);
        const ObjectAttributeRef cockpits = makeObjectAttribute("Cockpits");
        getChildObject(cockpits, "Bridge", true);
        ship.getCockpitManager(true)->createCockpits(cockpits);
        // Index 0 is the one cockpit created above, "Bridge"; -1 means that none is in use.
        ship.getCockpitManager(true)->setCurrentCockpit(c.inCockpit ? 0 : -1);
        // In the last case the carrier has a cockpit in use, but it is not the local player's
        // unit.
        fireHost.localUnit = c.own ? &ship : nullptr;
        fireHost.flatSounds.clear();
        fireHost.placedSounds.clear();
        gun.fire(0, 1);
        ASSERT_EQ(c.flat ? 1u : 0u, fireHost.flatSounds.size());
        EXPECT_EQ(c.flat ? 0u : 1u, fireHost.placedSounds.size());
        if (c.flat)
        {
            EXPECT_EQ("uf_cp_soundSINGLE", fireHost.flatSounds[0].first);
        }
        // Ends the looping sound before the next case makes its own carrier and gun.
        gun.fire(0, 0);
    }
}

// The reload time is stored in all three cases; only the sound depends on its being positive and
// on who steers the gun.
TEST_F(TLUnitFireTest, theReloadSoundPlaysOnlyForAPositiveReloadOfAGunSteeredHere)
{
    struct Case
    {
        const char* label;
        float reload;
        bool steeredElsewhere;
        bool sounds;
    };
    const Case cases[] = {
        {"a reload here", 2.5f, false, true},
        {"no reload", 0.0f, false, false},
        {"steered elsewhere", 2.5f, true, false},
    };
    // The volume comes from the configuration. An odd value like 0.6 shows that it was really read
    // from there.
    writeChildValue<FloatAttribute>(
        getChildObject(getChildObject(getChildObject(getChildObject(fireHost.config, "Loader", true), "Media", true),
                                      "TacticLevelAttenuations", true),
                       "Misc", true),
        "Reload", 0.6);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        fireHost.sounds.clear();
        fireHost.networkPlay = c.steeredElsewhere;
        // The gun belongs to player 1, so with side 0 it counts as another's, but only in network
        // play: the first case has the same sides and does sound.
        fireHost.mySide = 0;
        TLUnitTemplateInfo& info = defineTemplate(std::string("uf_rl_") + c.label, "cannon");
        info.GunSound = "uf_big_gun";
        TLCannonUnit& gun = makeMachineGun(std::string("uf_rl_") + c.label);
        gun.playReloadSound(c.reload);
        EXPECT_FLOAT_EQ(c.reload, gun.TimeReloadingCurrent);
        ASSERT_EQ(c.sounds ? 1u : 0u, fireHost.sounds.size());
        if (c.sounds)
        {
            EXPECT_EQ("uf_big_gun_reload", fireHost.sounds[0].first);
            EXPECT_FLOAT_EQ(0.6f, fireHost.sounds[0].second);
        }
    }
}

namespace
{
// The shipped machine-gun effect, parsed once into the particle machinery.
void loadShippedMachineGunEffect()
{
    // The particle manager keeps its templates beyond one test, so a second call has nothing to
    // parse.
    if (Ogre::ParticleSystemManager::getSingleton().getTemplate("cen_machinegun"))
        return;
    std::ifstream file(QM_DATA_DIR "/arch0000/tactic/unit_effects.particle");
    std::stringstream text;
    text << file.rdbuf();
    const std::string all = text.str();
    // Only this one system is cut out of the script. Its end is the first brace alone at the start
    // of a line; braces of inner blocks are indented and do not match.
    const std::size_t begin = all.find("particle_system cen_machinegun\n");
    const std::size_t end = all.find("\n}\n", begin);
    // A file that cannot be opened leaves the text empty, both searches fail, and the test reports
    // it here before anything is cut.
    ASSERT_NE(std::string::npos, begin);
    ASSERT_NE(std::string::npos, end);
    // The 3 takes in the closing "\n}\n" itself.
    HeadlessEngine::parseScript(all.substr(begin, end + 3 - begin));
}
}

// The effect is made on the first shot and afterwards only switched on and off, so that particles
// already in the air can finish after the gun ceases.
TEST(TLUnitFireEffectTest, theMachineGunEffectEmitsExactlyWhileTheGunFires)
{
    ModelTestScene world;
    world.makeManager();
    loadShippedMachineGunEffect();
    TLUnitTemplateInfo info;
    auto* gun = new TLCannonUnit("effect_gun", makeObjectAttribute("uf_effect_gun"), world.scene->getRootSceneNode());
    const TLUnitRef ref(gun);
    gun->setTemplateParams(&info);
    gun->mNeedInitParams = false;
    EXPECT_EQ(nullptr, gun->FireEffect);
    gun->fire(0, 0);
    EXPECT_EQ(nullptr, gun->FireEffect) << "made on the first shot only";
    gun->fire(0, 1);
    ASSERT_NE(nullptr, gun->FireEffect);
    EXPECT_EQ("effect_gun_gun", gun->FireEffect->getName());
    EXPECT_TRUE(OgreExt::ParticleSystems::isEnabled(gun->FireEffect));
    Ogre::ParticleSystem* effect = gun->FireEffect;
    // Lets the effect run for a moment so that it has particles when the gun ceases; the check for
    // the same pointer below depends on them.
    gun->FireEffect->_update(0.05f);
    gun->fire(0, 0);
    ASSERT_EQ(effect, gun->FireEffect) << "kept while it still has particles";
    EXPECT_FALSE(OgreExt::ParticleSystems::isEnabled(gun->FireEffect));
    gun->fire(0, 1);
    EXPECT_TRUE(OgreExt::ParticleSystems::isEnabled(gun->FireEffect));
    // The manager goes first, while the gun and the scene still exist.
    world.manager.reset();
}

// Built by hand because `makeMachineGun` hangs its gun on the unturned root. A line taken in the
// gun's own space would hit the aircraft at +x instead of the one at -z.
TEST_F(TLUnitFireTest, aGunOnATurnedCarrierFiresAlongItsLineInTheWorld)
{
    // A quarter turn of the carrier takes the gun's +x to the world's -z.
    Ogre::SceneNode* carrier =
        unitRoot->createChildSceneNode(Ogre::Vector3::ZERO, Ogre::Quaternion(Ogre::Degree(90), Ogre::Vector3::UNIT_Y));
    defineTemplate("uf_turned_mg", "cannon");
    auto* gun = new TLCannonUnit("uf_turned_mg", makeObjectAttribute("uf_turned_mg"), carrier);
    owners.push_back(TLUnitRef(gun));
    gun->TemplateName = "uf_turned_mg";
    gun->PlayerID = 1;
    gun->setTemplateParams(TLUnitManager::getTemplateInfo("uf_turned_mg"));
    gun->mNeedInitParams = false;
    FireRecordingUnit& ahead = makeAircraft(Ogre::Vector3(0, 0, -500), 2);
    FireRecordingUnit& aside = makeAircraft(Ogre::Vector3(500, 0, 0), 2);
    gun->fire(0, 1);
    EXPECT_EQ(1u, ahead.firedAtBy.size());
    EXPECT_TRUE(aside.firedAtBy.empty());
}

// The impacts of the player's own bursts are a picture: shown or not, the
// gun draws the same shared numbers.
TEST_F(TLUnitFireTest, theGunsOfThePlayersAircraftShowWhereTheirBurstsStrikeWithoutSharedDraws)
{
    TLUnit& plane = makeOwner("impact_plane", "uf_impact_plane", TLUnit::UF_IS_PLANE | TLUnit::UF_PLAYER_FLOWN);
    TLCannonUnit& gun = makeMachineGun("uf_impact_mg");
    plane.addSubUnit(&gun);
    // Tilted 20 degrees down from a height of 40, the line meets height 0 after about 117 units
    // (40 / sin 20°), so bursts have water to strike.
    gun.setPosition(Ogre::Vector3(-500.0f, 40.0f, 0.0f));
    gun.getSceneNode()->setOrientation(Ogre::Quaternion(Ogre::Degree(-20), Ogre::Vector3::UNIT_Z));
    const ObjectAttributeRef level = getChildObject(fireHost.config, "TLevel", true);
    std::uint16_t draws[2] = {};
    for (const bool shown : {false, true})
    {
        SCOPED_TRACE(shown);
        getChildAttribute<BooleanAttribute>(level, "BulletsFromAirToLand", true)->setValue(shown);
        // The setting is remembered once read; without the reset the second run would go on with
        // the value of the first.
        TLUnit::resetGunImpactSetting();
        fireHost.explosions.clear();
        // Both runs start from the same shared table, or their draws could not be compared. The
        // table below is the separate one for things that only this machine shows.
        OgreExt::Math::buildRandTable(UF_SEED);
        OgreExt::Math::buildRandTableNoNet(5);
        const std::uint16_t before = OgreExt::Math::GetRandomPos();
        for (int i = 0; i < 100; ++i)
            gun.fire(0, 1);
        // The subtraction is cut to 16 bits like the position itself, so it stays right if the
        // position wraps round.
        draws[shown ? 1 : 0] = static_cast<std::uint16_t>(OgreExt::Math::GetRandomPos() - before);
        if (!shown)
        {
            EXPECT_TRUE(fireHost.explosions.empty());
            continue;
        }
        // About one in five of the hundred bursts.
        EXPECT_GE(fireHost.explosions.size(), 8u);
        // Wide bounds around the expected 20, since chance decides which bursts are shown.
        EXPECT_LE(fireHost.explosions.size(), 35u);
        for (const FakeUnitHost::Explosion& made : fireHost.explosions)
        {
            EXPECT_EQ("GunWater", made.templateName);
            EXPECT_EQ(0.0f, made.where.y);
        }
    }
    // The point of the test: a player who sees impacts and one who does not stay on the same
    // shared numbers.
    EXPECT_EQ(draws[0], draws[1]);
    // Makes the next test read the setting from its own configuration.
    TLUnit::resetGunImpactSetting();
}
