/*
 * Kills units through makeMeDead, killSubunit and freeSubUnitFromMe, then checks what each death
 * leaves behind: flags, owner, speed and spin, sounds, messages, statistics, log lines and scene
 * nodes. The fixtures share a manager that holds the units and a deathHost that records what the
 * deaths report. The random table is global state, so many tests read its position before and
 * after a death to pin the exact number of draws; one draw more or less shifts every later one.
 * The battle at the end relies on this, since two runs from one seed must finish identically.
 */
#include "DeathTestSupport.h"
#include "ModelTestScene.h"
#include "TLRepeatedLog.h"
#include "TLSelectionMarkManager.h"

#include <OgreParticleSystemManager.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>

namespace
{
// Hooks a script function into the manager, so that a death reported to scripts leaves a trace a
// test can read. Each call appends "unit/template;" to one global string, which shows the order
// and number of calls as well as their arguments.
class TLUnitDeathTest : public DeathFixture
{
protected:
    TLUnitDeathTest()
    {
        deathHost.script->doString("deaths = ''\nfunction onDeath(unit, template) deaths = deaths .. unit .. '/' .. "
                                   "template .. ';' end");
        // The manager is given the function's name rather than the function, so this string and
        // the one in the script text must stay equal.
        manager->ScriptOnUnitDeath = "onDeath";
    }
    std::string deaths() const { return deathHost.script->getGlobal("deaths").getString(); }
    bool isActive(const TLUnit& unit) const
    {
        // Compares addresses, so another unit of the same name would not count.
        const std::vector<TLUnit*>& active = manager->getActiveUnits();
        return std::find(active.begin(), active.end(), &unit) != active.end();
    }
};

// The trailing space matters: the log is searched for this text directly followed by the template
// name, as in "test kill fighter".
const char* const DEATH_REASON = "test kill ";
}

TEST_F(TLUnitDeathTest, aSecondDeathChangesNothingDrawsNothingAndLogsNothing)
{
    TLUnit& plane = living("plane", 1, TLUnit::UF_UPDATEABLE | TLUnit::UF_IS_PLANE);
    plane.TemplateName = "fighter";
    plane.makeMeDead(false, DEATH_REASON, 2, 0);
    ASSERT_TRUE(plane.isDead());
    // Taken after the first death, so only what the second one adds can make the later comparisons
    // fail.
    const int logged = world.log.countContaining("TLUnit::makeMeDead");
    EXPECT_EQ(1, world.log.countContaining(std::string(DEATH_REASON) + "fighter"));
    const std::uint16_t position = OgreExt::Math::GetRandomPos();
    const Ogre::Vector3 rotation = plane.Rotation;
    const std::size_t messages = deathHost.messages.size();
    // Dying clears this flag, so it is set again by hand; if the second call ran the death code,
    // the flag would be gone afterwards.
    plane.Flags |= TLUnit::UF_INACTIVE;
    // The arguments differ from the first call on purpose: true instead of false would show up in
    // TotalAnnih, and another killer in the messages or counts.
    plane.makeMeDead(true, DEATH_REASON, 3, 0);
    EXPECT_EQ(logged, world.log.countContaining("TLUnit::makeMeDead"));
    EXPECT_EQ(position, OgreExt::Math::GetRandomPos());
    EXPECT_EQ(rotation, plane.Rotation);
    EXPECT_EQ(messages, deathHost.messages.size());
    EXPECT_EQ("plane/fighter;", deaths());
    EXPECT_NE(0u, plane.Flags & TLUnit::UF_INACTIVE);
    EXPECT_FALSE(plane.TotalAnnih);
}

TEST_F(TLUnitDeathTest, onlyShipsAndAircraftAnnounceTheirDeath)
{
    struct Case
    {
        const char* name;
        std::function<void(TLUnit&)> make;
        std::int32_t owner;
        // The string id and visible name of the expected message. A nullptr stands for a silent
        // death: no message, no script call, no recorded loss and no death counted.
        const char* text;
    };
    const Case cases[] = {
        {"ground", [](TLUnit& u) { u.IsGround = true; }, 1, nullptr},
        {"bomb", [](TLUnit& u) { u.Flags |= TLUnit::UF_DROPPED_ROUND; }, 1, nullptr},
        {"shell", [](TLUnit& u) { u.Flags |= TLUnit::UF_DROPPED_ROUND | TLUnit::UF_MISSILE; }, 1, nullptr},
        {"ship", [](TLUnit& u) { u.IsShip = true; }, 1, "IDS_ENEMY_UNIT_DESTROED Ship"},
        {"plane", [](TLUnit& u) { u.Flags |= TLUnit::UF_IS_PLANE; }, 1, "IDS_ENEMY_UNIT_DESTROED Ship"},
        {"ours", [](TLUnit& u) { u.Flags |= TLUnit::UF_IS_PLANE; }, 0, "IDS_OUR_UNIT_DESTROED Ship"},
    };
    // Makes owner 0 the local side, so the last row expects the "our unit" text while owner 1
    // gives the enemy one.
    deathHost.mySide = 0;
    // A network game without a known killer: the death counts, the line is
    // the single player's.
    deathHost.netClient = true;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        deathHost.messages.clear();
        deathHost.losses.clear();
        // The host, the script string and the counters outlive a row, so all are emptied here;
        // otherwise a silent row would see the traces of the one before.
        deathHost.script->doString("deaths = ''");
        manager->Deaths = {};
        TLUnit& unit = living(c.name, c.owner);
        unit.TemplateName = "Tmpl";
        unit.VisibleName = L"Ship";
        c.make(unit);
        unit.makeMeDead(false, DEATH_REASON, -1, 0);
        EXPECT_TRUE(unit.isDead());
        EXPECT_EQ(c.text == nullptr ? 0 : 1, manager->getDeaths(c.owner));
        EXPECT_EQ(c.text == nullptr ? 0u : 1u, deathHost.losses.size());
        if (c.text == nullptr)
        {
            EXPECT_EQ("", deaths());
            EXPECT_TRUE(deathHost.messages.empty());
            continue;
        }
        EXPECT_EQ(std::string(c.name) + "/Tmpl;", deaths());
        ASSERT_EQ(1u, deathHost.messages.size());
        EXPECT_EQ(utf8ToUtf16(c.text), deathHost.messages[0].text);
        EXPECT_EQ(-1, deathHost.messages[0].lineId);
        EXPECT_EQ(Ogre::ColourValue::Red, deathHost.messages[0].colour);
    }
}

// The callers' codes of how a unit died become the statistics' causes.
TEST_F(TLUnitDeathTest, theStatisticsRecordTheLossWithItsTranslatedCause)
{
    // Pairs of the code passed in and the cause recorded. Codes 1 to 4 are permuted rather than
    // copied, and codes outside that range, such as 7 and -1, become 0 like 0 itself.
    const std::pair<std::int32_t, std::int32_t> codes[] = {{1, 4}, {2, 3}, {3, 1}, {4, 2}, {0, 0}, {7, 0}, {-1, 0}};
    for (const auto& [code, cause] : codes)
    {
        SCOPED_TRACE(code);
        deathHost.losses.clear();
        TLUnit& ship = living("ship" + std::to_string(code), 1);
        ship.IsShip = true;
        ship.makeMeDead(false, DEATH_REASON, -1, code);
        // Comparing the whole vector also proves that the loss is recorded once; code 1 gives the
        // single entry "ship1: 4".
        EXPECT_EQ((std::vector<std::string>{ship.getName() + ": " + std::to_string(cause)}), deathHost.losses);
    }
}

TEST_F(TLUnitDeathTest, networkDeathsCountForTheOwnerAndFragsForTheKiller)
{
    struct Case
    {
        std::int32_t killer;
        std::int32_t frags;
        const char* text;
    };
    // Every boat belongs to player 1. Killer 2 therefore earns a frag, killer 1 has sunk a boat of
    // its own and loses one, and -1 means no known killer, which falls back to the single player's
    // text.
    const Case cases[] = {
        {2, 1, "IDS_NET_UNIT_DESTROY_BEGIN Boat IDS_NET_UNIT_DESTROY_MIDDLE P1 IDS_NET_UNIT_DESTROY_MIDDLE2 P2"},
        {1, -1, "IDS_NET_UNIT_DESTROY_BEGIN Boat IDS_NET_UNIT_DESTROY_MIDDLE P1 IDS_NET_UNIT_DESTROY_MIDDLE2 P1"},
        {-1, 0, "IDS_ENEMY_UNIT_DESTROED Boat"},
    };
    deathHost.netClient = true;
    deathHost.networkLogging = true;
    deathHost.mySide = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.killer);
        manager->Frags = {};
        manager->Deaths = {};
        deathHost.messages.clear();
        deathHost.synchro.clear();
        TLUnit& boat = living("boat" + std::to_string(c.killer), 1);
        boat.IsShip = true;
        boat.VisibleName = L"Boat";
        boat.makeMeDead(false, DEATH_REASON, c.killer, 0);
        EXPECT_EQ(1, manager->getDeaths(1));
        // With -1 there is no player whose frags could be read.
        if (c.killer >= 0)
        {
            EXPECT_EQ(c.frags, manager->getFrags(c.killer));
        }
        EXPECT_EQ(0, manager->getFrags(8));
        ASSERT_EQ(1u, deathHost.messages.size());
        EXPECT_EQ(utf8ToUtf16(c.text), deathHost.messages[0].text);
        // With network logging on, a death leaves exactly one synchronisation record, naming the
        // unit and the function that killed it.
        EXPECT_EQ((std::vector<std::string>{"makeMeDead " + boat.getNameRef() + " TLUnit::makeMeDead"}),
                  deathHost.synchro);
    }
}

TEST_F(TLUnitDeathTest, theWreckBelongsToNoOneAndFallsSpinning)
{
    // Several seeds are tried because the spin is random: its bounds must hold for whichever
    // values the table yields, and not just for one lucky pair.
    for (std::uint32_t seed = 1; seed <= 12; ++seed)
    {
        SCOPED_TRACE(seed);
        OgreExt::Math::buildRandTable(seed);
        const std::string name = "wreck" + std::to_string(seed);
        // UF_UPDATEABLE is left out here and for the gun, so finding it afterwards proves that the
        // death sets it. A wreck without it could not be relied on to fall.
        TLUnit& wreck = living(name, 1,
                               TLUnit::UF_SELECTABLE | TLUnit::UF_INACTIVE | TLUnit::UF_REFLECTABLE | TLUnit::UF_IS_PLANE);
        TLUnit& gun = living(name + "_gun", 1, TLUnit::UF_INACTIVE);
        wreck.addSubUnit(&gun);
        manager->addActiveUnit(&wreck);
        wreck.IsTarget = true;
        wreck.IsUserTarget = true;
        wreck.Speed = Ogre::Vector3(100, 0, 0);
        // The local player's mark alone, and two selections without one.
        wreck.select(0);
        manager->selectUnitFromNet(3, name);
        manager->selectUnitFromNet(-1, name);
        ASSERT_NE(nullptr, theTLSelectionMarkManager->getMark(name));
        ASSERT_TRUE(manager->getSelection(3).find(name));
        ASSERT_TRUE(manager->getSelection(-1).find(name));
        const std::uint16_t before = OgreExt::Math::GetRandomPos();
        wreck.makeMeDead(false, DEATH_REASON, -1, 0);
        // The two draws are the wreck's spin; the gun dies in the same call but draws nothing. The
        // cast brings the sum back to 16 bits, so 65535 + 2 becomes 1 and not 65537, which could
        // never match.
        EXPECT_EQ(std::uint16_t(before + 2), OgreExt::Math::GetRandomPos());
        EXPECT_EQ(-1, wreck.getPlayerId());
        EXPECT_EQ(-1, gun.getPlayerId());
        EXPECT_EQ(nullptr, theTLSelectionMarkManager->getMark(name));
        EXPECT_FALSE(manager->getSelection(3).find(name));
        EXPECT_FALSE(manager->getSelection(-1).find(name));
        EXPECT_FALSE(isActive(wreck));
        EXPECT_FALSE(wreck.IsTarget);
        EXPECT_FALSE(wreck.IsUserTarget);
        // Masks both flags at once: the result is zero only if neither is left.
        EXPECT_EQ(0u, wreck.Flags & (TLUnit::UF_REFLECTABLE | TLUnit::UF_INACTIVE));
        EXPECT_EQ(0u, gun.Flags & TLUnit::UF_INACTIVE);
        EXPECT_NE(0u, wreck.Flags & TLUnit::UF_UPDATEABLE);
        EXPECT_NE(0u, gun.Flags & TLUnit::UF_UPDATEABLE);
        // Only the wreck gets the gravity controller. Its gun stays without one and without a spin
        // of its own.
        EXPECT_EQ(gravity, wreck.getController());
        EXPECT_EQ(nullptr, gun.getController());
        // No InitialVelocityByDead was set, so the speed the unit had in life carries over into
        // the fall.
        EXPECT_EQ(Ogre::Vector3(100, 0, 0), wreck.Speed);
        EXPECT_EQ(0.0f, wreck.Rotation.x);
        EXPECT_EQ(0.0f, wreck.Rotation.z);
        // The spin is about y alone, with a size from 30 to 60 and either sign, hence the absolute
        // value.
        EXPECT_GE(std::fabs(wreck.Rotation.y), 30.0f);
        EXPECT_LE(std::fabs(wreck.Rotation.y), 60.0f);
        EXPECT_TRUE(gun.isDead());
        EXPECT_EQ(Ogre::Vector3::ZERO, gun.Rotation);
        // One release for the wreck and one for its gun. The list is emptied so that the next seed
        // counts from zero again.
        EXPECT_EQ(2u, deathHost.released.size());
        deathHost.released.clear();
    }
}

TEST_F(TLUnitDeathTest, wrecksSpinBothWays)
{
    bool left = false;
    bool right = false;
    // The fixed seed makes the forty spins the same in every run, so this cannot fail by chance.
    OgreExt::Math::buildRandTable(5);
    for (int i = 0; i < 40; ++i)
    {
        TLUnit& wreck = living("spinner" + std::to_string(i), 1);
        wreck.makeMeDead(false, DEATH_REASON, -1, 0);
        // Gathers the signs over all wrecks; a spin of exactly zero would count for neither side.
        left = left || wreck.Rotation.y < 0.0f;
        right = right || wreck.Rotation.y > 0.0f;
    }
    EXPECT_TRUE(left);
    EXPECT_TRUE(right);
}

TEST_F(TLUnitDeathTest, aVelocityForTheDeathReplacesTheSpeed)
{
    TLUnit& wreck = living("wreck", 1);
    wreck.Speed = Ogre::Vector3(5, 6, 7);
    // A non-zero vector here wins over the speed in life. Breaking a piece off uses the same field
    // to pass on its push.
    wreck.InitialVelocityByDead = Ogre::Vector3(1, 2, 3);
    wreck.makeMeDead(false, DEATH_REASON, -1, 0);
    EXPECT_EQ(Ogre::Vector3(1, 2, 3), wreck.Speed);
}

TEST_F(TLUnitDeathTest, subUnitsDieWithoutAKillerSoTheirDeathsGiveNoFrags)
{
    deathHost.netClient = true;
    TLUnit& carrier = living("carrier", 1);
    carrier.IsShip = true;
    TLUnit& plane = living("plane", 1, TLUnit::UF_UPDATEABLE | TLUnit::UF_IS_PLANE);
    TLUnit& gun = living("gun", 1);
    carrier.addSubUnit(&plane);
    carrier.addSubUnit(&gun);
    // Player 3 is credited for the carrier only. The death is passed on to the sub-units without
    // the killer, otherwise the plane, which also counts as a loss worth announcing, would bring a
    // second frag.
    carrier.makeMeDead(false, DEATH_REASON, 3, 0);
    EXPECT_TRUE(plane.isDead());
    EXPECT_TRUE(gun.isDead());
    EXPECT_EQ(1, manager->getFrags(3));
    // The carrier hands its sub-units to no player before they die.
    EXPECT_EQ(1, manager->getDeaths(1));
    EXPECT_EQ(0, manager->getDeaths(8));
    // Three units die but only two speak: the carrier first, then the plane, while the plain gun
    // stays silent. The plane's line is the one without a killer, as none was handed down.
    ASSERT_EQ(2u, deathHost.messages.size());
    EXPECT_NE(StringW::npos, deathHost.messages[1].text.find(u"IDS_ENEMY_UNIT_DESTROED"));
}

TEST_F(TLUnitDeathTest, theMoveFireAndNamedSoundsStop)
{
    TLUnit& plane = living("plane", 1, TLUnit::UF_UPDATEABLE | TLUnit::UF_IS_PLANE);
    TLUnit& gun = living("gun", 1);
    plane.addSubUnit(&gun);
    plane.FireSound = 8;
    gun.FireSound = 6;
    gun.MoveSound = 5;
    // The entry with -1 has no sound playing, so it must not cause a stop call.
    gun.SoundsByName = {{"flaps", 7}, {"silent", -1}};
    const std::uint16_t before = OgreExt::Math::GetRandomPos();
    gun.makeMeDead(false, DEATH_REASON, -1, 0);
    // The gun dies as a sub-unit of a living plane and so draws no spin, unlike a unit that dies
    // on its own.
    EXPECT_EQ(before, OgreExt::Math::GetRandomPos());
    // The order is part of the check: move sound, fire sound, then the named ones.
    EXPECT_EQ((std::vector<std::int32_t>{5, 6, 7}), deathHost.stoppedSounds);
    EXPECT_EQ(-1, gun.MoveSound);
    EXPECT_EQ(-1, gun.FireSound);
    EXPECT_EQ(-1, plane.FireSound);
    // The named entries stay in the map after the death; only the sounds behind them are stopped.
    EXPECT_EQ(2u, gun.SoundsByName.size());
}

namespace
{
class TLUnitKillSubunitTest : public DeathFixture
{
protected:
    // A carrier at (100, 0, 50) turned a quarter about y, so that its nose
    // points along world -z, with a turret 30 ahead of its centre, 6 up
    // and 8 to its +z side (world +x).
    TLUnitKillSubunitTest()
    {
        carrier = &living("carrier", 1);
        carrier->IsShip = true;
        carrier->setPosition(Ogre::Vector3(100, 0, 50));
        carrier->getSceneNode()->yaw(Ogre::Degree(90));
        turret = &mount("turret", Ogre::Vector3(30, 6, 8));
    }
    // Builds a unit whose scene node hangs under the carrier's, so the offset is in the carrier's
    // turned frame. The unit is also added to the manager and kept by reference, because
    // addSubUnit receives a bare pointer.
    TLUnit& mount(const std::string& name, const Ogre::Vector3& offset)
    {
        const TLUnitRef made(new TLUnit(name, makeObjectAttribute("plain"), carrier->getSceneNode()));
        made->Flags = TLUnit::UF_UPDATEABLE;
        made->getSceneNode()->setPosition(offset);
        manager->add(made);
        kept.push_back(made);
        carrier->addSubUnit(made.get());
        return *made;
    }
    // Bare pointers for convenience; the turret is held by the reference that mount() stores in
    // kept.
    TLUnit* carrier = nullptr;
    TLUnit* turret = nullptr;
};
}

TEST_F(TLUnitKillSubunitTest, aUnitThatIsNoSubUnitOrAMissingGravityChangesNothing)
{
    TLUnit& stranger = living("stranger", 1);
    const std::uint16_t before = OgreExt::Math::GetRandomPos();
    EXPECT_FALSE(carrier->killSubunit(&stranger));
    EXPECT_FALSE(carrier->killSubunit(nullptr));
    EXPECT_FALSE(stranger.isDead());
    // Takes away the gravity controller that a broken piece needs to fall. killSubunit must notice
    // this before it detaches or kills the turret or draws a number, since a half-finished shot
    // would leave a dead piece hanging in the air.
    controllers.reset();
    EXPECT_FALSE(carrier->killSubunit(turret));
    EXPECT_FALSE(turret->isDead());
    EXPECT_EQ(carrier, turret->Parent);
    EXPECT_EQ(1u, carrier->SubUnits.size());
    EXPECT_EQ(before, OgreExt::Math::GetRandomPos());
}

TEST_F(TLUnitKillSubunitTest, aShotOffPieceKeepsItsPlaceDiesOnceAndTumblesUpwards)
{
    OgreExt::Math::buildRandTable(7);
    const Ogre::Vector3 place = turret->getPosition();
    // A quarter turn about y takes a local (x, y, z) to (z, y, -x), so the offset (30, 6, 8)
    // becomes (8, 6, -30); added to the carrier's (100, 0, 50) this gives (108, 6, 20).
    ASSERT_TRUE(place.positionEquals(Ogre::Vector3(108, 6, 20), 1e-3f));
    const std::uint16_t before = OgreExt::Math::GetRandomPos();
    ASSERT_TRUE(carrier->killSubunit(turret));
    // Two for the push, two for the spin, then speed, angle, deviation,
    // three tumbles and the fire chance.
    EXPECT_EQ(std::uint16_t(before + 11), OgreExt::Math::GetRandomPos());
    EXPECT_TRUE(carrier->SubUnits.empty());
    EXPECT_EQ(nullptr, turret->Parent);
    // The node moves from the carrier to the scene root. Its local position has to be rewritten on
    // the way, or the turret would jump from its world place to its bare offset.
    EXPECT_EQ(world.root(), turret->getSceneNode()->getParent());
    EXPECT_TRUE(turret->getPosition().positionEquals(place, 1e-3f));
    EXPECT_TRUE(turret->isDead());
    EXPECT_FALSE(turret->TotalAnnih);
    EXPECT_EQ(1, world.log.countContaining("TLUnit::freeSubUnitFromMe"));
    for (const std::string& line : world.log.lines)
        if (line.find("TLUnit::makeMeDead") != std::string::npos)
            EXPECT_EQ(std::string::npos, line.find("WARNING")) << "a piece shot off is battle news, not a fault: " << line;
    EXPECT_EQ(0, world.log.countContaining("TLUnit::killSubunit"));
    EXPECT_EQ(0, world.log.countContaining("cannot remove child"));
    // The speed is drawn from 20 to 30; the small margins only absorb float rounding.
    EXPECT_GE(turret->Speed.length(), 20.0f - 1e-3f);
    EXPECT_LE(turret->Speed.length(), 30.0f + 1e-3f);
    // Two radians are about 115 degrees, so a piece mostly flies up or sideways but may also start
    // slightly below the horizontal.
    EXPECT_LE(turret->Speed.angleBetween(Ogre::Vector3::UNIT_Y).valueRadians(), 2.0f + 1e-4f);
    for (float turn : {turret->Rotation.x, turret->Rotation.y, turret->Rotation.z})
        EXPECT_LE(std::fabs(turn), 290.0f);
    EXPECT_NE(Ogre::Vector3::ZERO, turret->Rotation);
    EXPECT_EQ(gravity, turret->getController());
    EXPECT_FALSE(carrier->isDead());
}

// A modification applied again mounts the same piece again; broken off, it
// leaves nothing of itself on the carrier, which would hold it after it is gone.
TEST_F(TLUnitKillSubunitTest, aPieceMountedAgainBreaksOffWhole)
{
    // The constructor has already mounted the turret, so this adds the same pointer a second time.
    carrier->addSubUnit(turret);
    // One call must remove the piece completely: the list is empty afterwards and a second call
    // finds nothing to free.
    ASSERT_TRUE(carrier->freeSubUnitFromMe(turret));
    EXPECT_TRUE(carrier->SubUnits.empty());
    EXPECT_FALSE(carrier->freeSubUnitFromMe(turret));
    EXPECT_EQ(nullptr, turret->Parent);
}

TEST_F(TLUnitKillSubunitTest, aPieceBreakingOffLeavesOnItsOwnSideOfTheKeel)
{
    TLUnit& other = mount("other", Ogre::Vector3(30, 6, -8));
    struct Case
    {
        TLUnit* piece;
        // The sign of the expected push along world x. The carrier's +z side faces world +x after
        // its turn, so the turret at z = 8 has 1 and its mirror at z = -8 has -1.
        float side;
    };
    for (const Case& c : {Case{turret, 1.0f}, Case{&other, -1.0f}})
    {
        SCOPED_TRACE(c.piece->getNameRef());
        ASSERT_TRUE(carrier->freeSubUnitFromMe(c.piece));
        EXPECT_FALSE(carrier->freeSubUnitFromMe(c.piece));
        EXPECT_TRUE(c.piece->isDead());
        const Ogre::Vector3 push = c.piece->InitialVelocityByDead;
        EXPECT_NEAR(10.0f, push.length(), 1e-3f);
        // Multiplying by the side folds both cases into one check. With a length of 10 and more
        // than 9 of it sideways, at most about 4.4 is left for the other directions.
        EXPECT_GT(push.x * c.side, 9.0f);
        EXPECT_GE(push.y, 0.0f);
        // The push is stored as the velocity for the death, and dying then copies it into the
        // speed.
        EXPECT_EQ(push, c.piece->Speed);
    }
}

namespace
{
// The shipped effects' definition of one particle system, or empty.
std::string shippedEffect(const std::string& name)
{
    std::ifstream file(QM_DATA_DIR "/arch0000/tactic/unit_effects.particle");
    std::stringstream text;
    text << file.rdbuf();
    const std::string all = text.str();
    // The newline after the name keeps a longer name that begins the same way from matching.
    const std::size_t begin = all.find("particle_system " + name + "\n");
    // The first closing brace at the start of a line ends the definition; braces of nested blocks
    // are indented and do not match. If the name was not found, the search starts at npos and
    // fails as well.
    const std::size_t end = all.find("\n}\n", begin);
    // The 3 keeps the newline, the brace and the newline after it in the result. A file that
    // cannot be opened gives empty text and so ends here as an empty string.
    return begin == std::string::npos || end == std::string::npos ? std::string() : all.substr(begin, end + 3 - begin);
}

// Units with effects: the particle machinery and the shipped trails.
class TLUnitKillSubunitEffectsTest : public ::testing::Test
{
protected:
    TLUnitKillSubunitEffectsTest()
    {
        for (const char* name : {"component_smoke", "component_fire"})
        {
            const std::string script = shippedEffect(name);
            EXPECT_FALSE(script.empty()) << name;
            // The particle manager is a singleton that keeps its templates from one fixture to the
            // next, so a script is parsed only when its template is not there yet.
            if (!Ogre::ParticleSystemManager::getSingleton().getTemplate(name))
                HeadlessEngine::parseScript(script);
        }
        // Without a registered gravity controller killSubunit refuses to shoot a piece off.
        controllers.registerController(SharedRef<TLUnitController>(new TLGravityUnitController()));
    }
    // Effect template names of the unit's own effects, sorted.
    static std::vector<std::string> effects(const TLUnit& unit)
    {
        std::vector<std::string> names;
        for (const auto& effect : unit.UnitEffects)
            names.push_back(effect.second);
        // Sorting makes the result independent of the order in which the container holds the
        // effects.
        std::sort(names.begin(), names.end());
        return names;
    }

    ModelTestScene world;
    TLUnitControllerManager controllers;
};
}

TEST_F(TLUnitKillSubunitEffectsTest, aShotOffPieceSmokesAndBurnsWhenItsDrawIsBelowThreeTenths)
{
    bool burned = false;
    bool onlySmoked = false;
    // Stops as soon as both outcomes have been seen; twenty seeds are the limit, and the final
    // checks fail if one outcome never came up.
    for (std::uint32_t seed = 1; seed <= 20 && !(burned && onlySmoked); ++seed)
    {
        SCOPED_TRACE(seed);
        std::unique_ptr<TLUnit> carrier = world.unit("carrier" + std::to_string(seed));
        auto piece = std::make_unique<TLUnit>("piece" + std::to_string(seed), makeObjectAttribute("piece_t"),
                                              carrier->getSceneNode());
        carrier->addSubUnit(piece.get());
        // The fire chance is the eleventh draw of the shot.
        OgreExt::Math::buildRandTable(seed);
        float chance = 0.0f;
        for (int i = 0; i < 11; ++i)
            chance = OgreExt::Math::UnitRandom();
        // Building the table again from the same seed rewinds it, so the shot draws the same
        // eleven numbers that were just read and its outcome is known beforehand.
        OgreExt::Math::buildRandTable(seed);
        const std::uint16_t before = OgreExt::Math::GetRandomPos();
        ASSERT_TRUE(carrier->killSubunit(piece.get()));
        EXPECT_EQ(std::uint16_t(before + 11), OgreExt::Math::GetRandomPos());
        // Smoke comes with every shot, fire only when the draw is strictly below 0.3; a draw of
        // exactly 0.3 just smokes.
        const std::vector<std::string> expected =
            chance < 0.3f ? std::vector<std::string>{"component_fire", "component_smoke"}
                          : std::vector<std::string>{"component_smoke"};
        EXPECT_EQ(expected, effects(*piece));
        burned = burned || chance < 0.3f;
        onlySmoked = onlySmoked || chance >= 0.3f;
        piece.reset();
        carrier.reset();
    }
    EXPECT_TRUE(burned);
    EXPECT_TRUE(onlySmoked);
}

TEST_F(TLUnitDeathTest, aWreckThatFellAndWasRemovedLeavesNothingInTheScene)
{
    UnitTestScene::makeMesh("death_hull.mesh");
    // Counted before the ship exists, so the same numbers must come back once it is gone.
    const std::size_t nodes = world.scene->nodeCount();
    const std::size_t entities = world.scene->objectCount("Entity");
    {
        const ObjectAttributeRef shipTemplate = makeObjectAttribute("death_ship");
        for (const char* name : {"Hull", "Bridge"})
        {
            const ObjectAttributeRef part = getChildObject(getChildObject(shipTemplate, "Components", true), name, true);
            ModelTestScene::setText(part, "Type", "mesh");
            ModelTestScene::setText(part, "Mesh", "death_hull.mesh");
        }
        // The reference lives only in this block. After it the test no longer holds the ship, so
        // its removal from the manager can really free its nodes and entities.
        const TLUnitRef ship(new TLUnit("doomed", shipTemplate, world.root()));
        ship->buildFromPrototype();
        ship->Flags |= TLUnit::UF_UPDATEABLE;
        ship->IsShip = true;
        ship->setMaxHealth(100.0f);
        ship->setPosition(Ogre::Vector3(0, 1, 0));
        manager->add(ship);
        ASSERT_GT(world.scene->objectCount("Entity"), entities);
        ASSERT_NE(nullptr, ship->getComponent("Bridge"));
        ship->FramesToDestroy = 30;
        ship->makeMeDead(true, DEATH_REASON, -1, 0);
        EXPECT_EQ(gravity, ship->getController());
    }
    int steps = 0;
    // The limit of 600 steps, 18 seconds of game time, turns a wreck that never leaves the update
    // list into a failure instead of an endless loop.
    for (; steps < 600 && !manager->getUpdateList().empty(); ++steps)
        manager->update(0.03f);
    EXPECT_TRUE(manager->getUpdateList().empty());
    // It sank: the dive lets it linger for its frames under the sea.
    EXPECT_GT(steps, 250);
    EXPECT_FALSE(manager->getUnit("doomed", true));
    EXPECT_EQ(nodes, world.scene->nodeCount());
    EXPECT_EQ(entities, world.scene->objectCount("Entity"));
}

namespace
{
// What two runs of a battle must agree on, unit by unit in name order.
struct BattleState
{
    std::vector<float> health;
    std::vector<Ogre::Vector3> positions;
    std::vector<bool> dead;
    // The health of all parts in one flat list, unit after unit, so a missing part shifts the rest
    // and shows up as a difference.
    std::vector<double> parts;
    // Catches a run that drew a different number of times even if every unit ended up the same.
    std::uint16_t tablePosition = 0;
    // Compares floats exactly, without a tolerance: the runs must repeat bit for bit, not just
    // look alike.
    bool operator==(const BattleState& other) const
    {
        return health == other.health && positions == other.positions && dead == other.dead &&
               parts == other.parts && tablePosition == other.tablePosition;
    }
};

class TLUnitDeathBattleTest : public TLUnitDeathTest
{
protected:
    // Fifty units of two sides, each with three damageable parts and a gun
    // on top, fire bursts at each other and shoot guns off until they die.
    BattleState fight()
    {
        // The units and manager of an earlier run are dropped before make() sets up new ones, so
        // nothing carries over into the second fight.
        kept.clear();
        manager.reset();
        make();
        // Both runs start from the same seed, which makes any later difference the fault of the
        // battle itself.
        OgreExt::Math::buildRandTable(2024);
        std::vector<TLUnit*> units;
        for (int i = 0; i < 50; ++i)
        {
            // Numbering from 100 gives all names the same width, so their text order equals their
            // number order. Odd and even units belong to different sides.
            TLUnit& unit = living("u" + std::to_string(100 + i), i % 2, TLUnit::UF_UPDATEABLE | TLUnit::UF_IS_PLANE);
            unit.setPosition(Ogre::Vector3(i * 40.0f, 200.0f + i, 0));
            for (const char* name : {"Body", "Wing", "Tail"})
            {
                auto* part = new TLUnitSceneComponent(makeObjectAttribute(name));
                part->mPortKind = TLUnitComponent::PORT_MESH;
                part->mDamageable = true;
                part->mHealth = 40.0;
                unit.addComponent(part);
            }
            TLUnit& gun = living("u" + std::to_string(100 + i) + "_gun", i % 2);
            unit.addSubUnit(&gun);
            units.push_back(&unit);
        }
        for (int step = 0; step < 120; ++step)
        {
            for (int i = 0; i < 50; ++i)
            {
                TLUnit* shooter = units[i];
                // 7 shares no factor with 50, so in each step every unit is aimed at by exactly
                // one other index. As 50 is even, the target's side depends on the step alone: in
                // even steps everyone aims at an enemy (unit 0 at 1 in step 0), in odd steps at
                // its own side (unit 0 at 4 in step 1), and the check below skips the shot.
                TLUnit* target = units[(i * 7 + step * 3 + 1) % 50];
                if (shooter->isDead() || target->isDead() || target->getPlayerId() == shooter->getPlayerId())
                    continue;
                // A hit that returns true kills the target, and only then is a number drawn to
                // choose the kind of death. Otherwise a gun is shot off every 25th step; as odd
                // steps are skipped, that leaves steps 0, 50 and 100.
                if (shooter->bulletHit(target, 6.0f, Ogre::Ray(), false, shooter->getPlayerId()))
                    target->makeMeDead(OgreExt::Math::UnitRandom() < 0.5f, DEATH_REASON, shooter->getPlayerId(), 1);
                else if (step % 25 == 0 && !target->SubUnits.empty())
                    target->killSubunit(target->SubUnits.front());
            }
            manager->update(0.03f);
        }
        BattleState state;
        for (const TLUnitRef& unit : kept)
        {
            state.health.push_back(unit->getHealth());
            state.positions.push_back(unit->getPosition());
            state.dead.push_back(unit->isDead());
            for (const TLUnitComponent* part : unit->Components)
                state.parts.push_back(part->mHealth);
        }
        state.tablePosition = OgreExt::Math::GetRandomPos();
        return state;
    }
};
}

TEST_F(TLUnitDeathBattleTest, twoRunsOfABattleOfDeathsAgree)
{
    const BattleState first = fight();
    const BattleState second = fight();
    EXPECT_TRUE(first == second);
    int dead = 0;
    for (bool d : first.dead)
        dead += d ? 1 : 0;
    // Two battles in which nothing happened would agree as well, so enough deaths and draws are
    // demanded to give the comparison a meaning.
    EXPECT_GT(dead, 10);
    EXPECT_GT(first.tablePosition, 100);
}

TEST_F(TLUnitDeathTest, shellsDyingByTheHundredWriteAtMostALineASecondWithTheirCount)
{
    struct Case
    {
        const char* label;
        int deaths;
        std::uint32_t spacingMs;
        int lines;
    };
    // A battle's rate of dead shells, a burst, and deaths far apart.
    const Case cases[] = {{"450 in three minutes", 450, 400, 150},
                          {"450 at once", 450, 0, 1},
                          {"one a second", 5, 1000, 5}};
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        std::uint32_t now = 0;
        // The clock reads the local variable by reference, so time moves only when the loop
        // advances it. It has to be reset before that variable goes out of scope.
        TLRepeatedLog::setClock([&now] { return now; });
        world.log.lines.clear();
        // A template name of its own for each row keeps its log lines apart from those of earlier
        // rows.
        const std::string templateName = "shell_t" + std::to_string(index++);
        for (int i = 0; i < c.deaths; ++i)
        {
            TLUnit& shell = living("shell" + std::to_string(index) + "_" + std::to_string(i), 1);
            shell.TemplateName = templateName;
            shell.makeMeDead(false, DEATH_REASON, -1, 0);
            ASSERT_TRUE(shell.isDead());
            now += c.spacingMs;
        }
        EXPECT_EQ(c.lines, world.log.countContaining(std::string(DEATH_REASON) + templateName));
        // A death a second after the last line reports every one since.
        now += 1000;
        TLUnit& last = living("shell" + std::to_string(index) + "_last", 1);
        last.TemplateName = templateName;
        last.makeMeDead(false, DEATH_REASON, -1, 0);
        int reported = 0;
        for (const std::string& line : world.log.lines)
        {
            // A line that stands for several deaths carries their number after " ("; one without
            // it stands for a single death, and lines of other templates add nothing.
            const std::size_t count = line.find(" (");
            reported += line.find(templateName) == std::string::npos ? 0
                        : count == std::string::npos                  ? 1
                                                                      : std::stoi(line.substr(count + 2));
        }
        // No death may be lost from the counts. In the burst the first line reports 1 and the last
        // 450, which makes 451; at 400 ms it is 1 + 149 * 3 + 3, again 451.
        EXPECT_EQ(c.deaths + 1, reported);
    }
    TLRepeatedLog::setClock({});
}
