/*
 * Checks what an aircraft does with its weapons: which bomb or torpedo goes next, what forbids a
 * drop, how the bay doors and the load in them behave, and how guns are collected, fired and
 * heard. The load is a map from type name to pieces held by the unit's ammunition object, while
 * the flight data says which types hang in the bay and how far the doors are open. Most tests call
 * defineLoad first, since aircraft and ammunition look their templates up by name. Where random
 * numbers matter, a test notes the position in the random sequence and counts the draws made
 * since.
 */
#include "AINode.h"
#include "AircraftTestSupport.h"
#include "TLUnitCockpitManager.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{
class TLAirUnitWeaponsTest : public AircraftFixture
{
protected:
    // Bombs "wn_bomb_a" and "wn_bomb_b", torpedo "wn_torpedo", depth
    // charge "wn_deep", defined once for the whole program.
    void defineLoad()
    {
        defineProjectile("wn_bomb_a");
        defineProjectile("wn_bomb_b");
        // defineProjectile hands out a bomb by default, so the other kinds must clear IsBomb as
        // well as set their own mark. The changes go through a reference to the template's
        // information and so hold for each unit that uses the type.
        TLUnitTemplateInfo& torpedo = defineProjectile("wn_torpedo");
        torpedo.IsBomb = false;
        torpedo.IsTorpedo = true;
        TLUnitTemplateInfo& deep = defineProjectile("wn_deep");
        deep.IsBomb = false;
        deep.IsDeepBomb = true;
        defineAircraft("wn_plane", "TorpedoBomber");
    }
};
} // namespace

TEST_F(TLAirUnitWeaponsTest, weaponDroppedNextIsTheCurrentTypeWhenOfTheAskedKind)
{
    defineLoad();
    struct Case
    {
        const char* current;
        std::map<std::string, std::int32_t> load;
        const char* bomb;
        const char* torpedo;
        const char* deep;
    };
    // In the second row the current type is a torpedo, so the bomb query cannot use it and takes
    // "wn_bomb_a", the first bomb by name, while the torpedo query keeps the current type.
    const Case cases[] = {
        // The current type wins over the first of its kind in name order.
        {"wn_bomb_b", {{"wn_bomb_a", 1}, {"wn_bomb_b", 1}, {"wn_torpedo", 1}}, "wn_bomb_b", "wn_torpedo", ""},
        {"wn_torpedo", {{"wn_bomb_a", 1}, {"wn_bomb_b", 1}, {"wn_torpedo", 1}}, "wn_bomb_a", "wn_torpedo", ""},
        {"wn_deep", {{"wn_bomb_b", 2}, {"wn_deep", 1}}, "wn_bomb_b", "", "wn_deep"},
        // Spent types are never found, and nothing at all gives empty names.
        {"wn_torpedo", {{"wn_bomb_a", 0}, {"wn_torpedo", 3}}, "", "wn_torpedo", ""},
        {"", {}, "", "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.current);
        TLAirUnit& plane = addAircraft("p", "wn_plane");
        plane.getAmmo()->availableBombs = c.load;
        plane.getAmmo()->CurrentAvailableBomb = c.current;
        // The argument picks the kind: true asks for a bomb, false for a torpedo. Depth charges
        // have a query of their own and must not turn up in either answer.
        EXPECT_EQ(c.bomb, plane.getCurrentBombName(true));
        EXPECT_EQ(c.torpedo, plane.getCurrentBombName(false));
        EXPECT_EQ(c.deep, plane.getCurrentDeepBombName());
    }
}

TEST_F(TLAirUnitWeaponsTest, aircraftWithoutAmmunitionDropsNothing)
{
    defineLoad();
    const TLAirUnit& plane = addAircraft("p", "wn_plane");
    EXPECT_EQ("", plane.getCurrentBombName(true));
    EXPECT_EQ("", plane.getCurrentBombName(false));
    EXPECT_FALSE(plane.hasAnyAmmo());
}

namespace
{
// One situation for the drop check. The defaults describe a rack bomb that may be dropped, so a
// case changes just the fields it is about. The expected code is 0 for ready, 1 for doors, 2 for
// attitude, 3 for a turning player, 4 for a missing or forbidden load, 5 for height and 6 for a
// missing aim.
struct ReadinessCase
{
    const char* name;
    const char* icon = "Bomber";
    bool flightData = true;
    // The current type hangs in the bay; the doors' state when it does.
    bool bay = false;
    float doors = 1.0f;
    const char* type = "rd_bomb";
    std::int32_t kind = TLUnitAmmo::AK_BOMB;
    std::int32_t pieces = 1;
    Ogre::Quaternion attitude = Ogre::Quaternion::IDENTITY;
    float height = 500.0f;
    bool fromBay = true;
    bool fromRack = true;
    bool playerTurning = false;
    bool aimed = false;
    std::int32_t code = 0;
};

// Starts a case from the defaults. The name has no default in the struct, so it must be filled in
// here before the case is used.
ReadinessCase readiness(const char* name, std::int32_t code)
{
    ReadinessCase c;
    c.name = name;
    c.code = code;
    return c;
}
} // namespace

TEST_F(TLAirUnitWeaponsTest, dropReadinessTellsWhatStopsTheDrop)
{
    // The nose lies along the X axis: turning -45 degrees about Z lowers it into a dive, while 180
    // degrees about X rolls the aircraft over without moving the nose.
    const Ogre::Quaternion diving(Ogre::Degree(-45), Ogre::Vector3::UNIT_Z);
    const Ogre::Quaternion upsideDown(Ogre::Degree(180), Ogre::Vector3::UNIT_X);
    std::vector<ReadinessCase> cases;
    cases.push_back(readiness("ready", 0));
    // Without flight data the answer is 0 even with no pieces left, so the later checks do not
    // apply to such an aircraft.
    cases.push_back(readiness("no flight data", 0));
    cases.back().flightData = false;
    cases.back().pieces = 0;
    // Where the type hangs decides which permission counts. A bay type obeys DropBombFromBay and a
    // rack type DropBombFromRack, and either refusal gives the same code as having no ammunition.
    cases.push_back(readiness("bay forbidden", 4));
    cases.back().bay = true;
    cases.back().fromBay = false;
    cases.push_back(readiness("rack forbidden", 4));
    cases.back().fromRack = false;
    cases.push_back(readiness("no ammunition", 4));
    cases.back().pieces = 0;
    // Half-open doors are not enough to drop through, although bayLoadShowsWithOpenDoorsOnly finds
    // half open enough to show the load.
    cases.push_back(readiness("doors closed", 1));
    cases.back().bay = true;
    cases.back().doors = 0.5f;
    // Being upside down stops a rack release too; the bay is not involved here.
    cases.push_back(readiness("upside down", 2));
    cases.back().attitude = upsideDown;
    // The same 45 degree dive is tried three times: it stops a Bomber releasing from the bay, but
    // neither a Pikir doing so nor a Bomber releasing from the rack.
    cases.push_back(readiness("bomber's steep bay release", 2));
    cases.back().bay = true;
    cases.back().attitude = diving;
    cases.push_back(readiness("dive bomber's steep bay release", 0));
    cases.back().icon = "Pikir";
    cases.back().bay = true;
    cases.back().attitude = diving;
    cases.push_back(readiness("steep rack release", 0));
    cases.back().attitude = diving;
    cases.push_back(readiness("player turning", 3));
    cases.back().playerTurning = true;
    // The height limit for torpedoes includes 100 itself: 101 is refused and 100 passes. Bombs are
    // not held to it, as the default height of 500 is ready.
    cases.push_back(readiness("torpedo at 101", 5));
    cases.back().type = "rd_torpedo";
    cases.back().kind = TLUnitAmmo::AK_TORPEDO;
    cases.back().height = 101.0f;
    cases.push_back(readiness("torpedo at 100", 0));
    cases.back().type = "rd_torpedo";
    cases.back().kind = TLUnitAmmo::AK_TORPEDO;
    cases.back().height = 100.0f;
    cases.push_back(readiness("radar missile without aim", 6));
    cases.back().type = "rd_missile_SAR";
    cases.back().kind = TLUnitAmmo::AK_MISSILE;
    cases.push_back(readiness("radar missile aimed", 0));
    cases.back().type = "rd_missile_SAR";
    cases.back().kind = TLUnitAmmo::AK_MISSILE;
    cases.back().aimed = true;
    defineAircraft("rd_Bomber", "Bomber");
    defineAircraft("rd_Pikir", "Pikir");
    for (const ReadinessCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        TLAirUnit& plane = addAircraft("p", std::string("rd_") + c.icon);
        if (c.flightData)
        {
            TLPlaneUnitData& data = giveFlightData(plane);
            // Listing the type in hullTypes is what puts it in the bay; otherwise it counts as
            // hanging on the rack.
            if (c.bay)
                data.hullTypes.insert(c.type);
            // Turning needs both this rotation and the player flag set further down; the case sets
            // the two together.
            data.rigidBody.angularVelocity = c.playerTurning ? Ogre::Vector3(0, 2, 0) : Ogre::Vector3::ZERO;
        }
        if (c.bay)
            addBayDoor(plane, c.doors);
        TLUnitAmmo& ammo = *plane.getAmmo();
        // These three fields are filled by hand and have to agree: the pieces aboard, the type to
        // drop next and the kind of that type.
        ammo.availableBombs = {{c.type, c.pieces}};
        ammo.CurrentAvailableBomb = c.type;
        ammo.CurrentAmmoType = c.kind;
        plane.setPosition(Ogre::Vector3(0, c.height, 0));
        plane.getSceneNode()->setOrientation(c.attitude);
        plane.DropBombFromBay = c.fromBay;
        plane.DropBombFromRack = c.fromRack;
        if (c.playerTurning)
            plane.Flags |= TLUnit::UF_PLAYER_FLOWN;
        // The check asks whether something is aimed at, so the aircraft can serve as its own aim.
        if (c.aimed)
            plane.AimedUnit = &plane;
        EXPECT_EQ(c.code, plane.getDropReadiness());
    }
}

TEST_F(TLAirUnitWeaponsTest, openBaysIsRefusedWhileTheDoorsAreKept)
{
    defineLoad();
    TLAirUnit& plane = addAircraft("p", "wn_plane");
    // There are no doors to command without flight data, so the call is refused.
    EXPECT_FALSE(plane.openBays(true));
    TLPlaneUnitData& data = giveFlightData(plane);
    EXPECT_TRUE(plane.openBays(true));
    EXPECT_FLOAT_EQ(1.0f, data.bays);
    // Keeping the doors makes openBays refuse, and a refused call must leave the opening as it
    // was: 1 is fully open, 0 closed.
    plane.BaysPermanentState = true;
    EXPECT_FALSE(plane.openBays(false));
    EXPECT_FLOAT_EQ(1.0f, data.bays);
    plane.BaysPermanentState = false;
    EXPECT_TRUE(plane.openBays(false));
    EXPECT_FLOAT_EQ(0.0f, data.bays);
}

TEST_F(TLAirUnitWeaponsTest, computerPilotOpensTheDoorsForAnAttackWithBayAmmunition)
{
    defineLoad();
    struct Case
    {
        const char* name;
        bool target;
        bool point;
        std::int32_t bayPieces;
        bool permanent;
        float doors;
        float wanted;
    };
    // The doors should open when there is a target or an attack point and the bay still holds
    // pieces, and close otherwise. The kept row has nothing to attack, yet its doors stay open
    // because the permanent state outranks the rule.
    const Case cases[] = {
        {"target", true, false, 2, false, 0.0f, 1.0f},
        {"attack point", false, true, 2, false, 0.0f, 1.0f},
        {"nothing to attack", false, false, 2, false, 1.0f, 0.0f},
        {"bay empty", true, false, 0, false, 1.0f, 0.0f},
        {"kept", false, false, 2, true, 1.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TLAirUnit& plane = addAircraft("p", "wn_plane");
        TLPlaneUnitData& data = giveFlightData(plane);
        data.hullTypes = {"wn_bomb_a"};
        data.bays = c.doors;
        // The flight data and the door part start from the same opening, since updateBays is
        // checked on both: the part's target state and the stored value must agree afterwards.
        addBayDoor(plane, c.doors);
        // "wn_bomb_b" is not among the hull types, so its three pieces hang outside. In the "bay
        // empty" row they must not keep the doors open.
        plane.getAmmo()->availableBombs = {{"wn_bomb_a", c.bayPieces}, {"wn_bomb_b", 3}};
        plane.Target = c.target ? &plane : nullptr;
        // A zero attack point means that there is none, so the point used is close to the origin
        // but not on it.
        plane.PointAttack = c.point ? Ogre::Vector3(1, 0, 1) : Ogre::Vector3::ZERO;
        plane.BaysPermanentState = c.permanent;
        plane.updateBays();
        EXPECT_FLOAT_EQ(c.wanted, plane.MovableComponents->getComponentSet("bays")->mTargetState);
        EXPECT_FLOAT_EQ(c.wanted, data.bays);
        plane.Target = nullptr;
    }
}

TEST_F(TLAirUnitWeaponsTest, bayLoadShowsWithOpenDoorsOnly)
{
    defineLoad();
    TLAirUnit& plane = addAircraft("p", "wn_plane");
    // hullPieces names the mesh parts that make up the load in the bay; updateBayParts shows and
    // hides them by these names.
    giveFlightData(plane).hullPieces = {"BayBomb"};
    const TLUnitMeshComponent& bomb = addMeshPart(plane, "BayBomb");
    plane.updateBayParts();
    EXPECT_TRUE(plane.IsBombsVisible) << "no doors at all";
    addBayDoor(plane, 0.0f);
    plane.updateBayParts();
    EXPECT_FALSE(plane.IsBombsVisible);
    EXPECT_FALSE(bomb.mVisible);
    // Moves the doors to half open at once. That is already enough for the load to be seen, and
    // the part's own visibility must follow the aircraft's flag.
    plane.MovableComponents->setCurrentState("bays", 0.5f);
    plane.updateBayParts();
    EXPECT_TRUE(plane.IsBombsVisible);
    EXPECT_TRUE(bomb.mVisible);
}

TEST_F(TLAirUnitWeaponsTest, theBombAimerSeesTheLoadAndTheGunnerFiresHisGun)
{
    defineLoad();
    TLAirUnit& plane = addAircraft("p", "wn_plane");
    giveFlightData(plane).hullPieces = {"BayBomb"};
    addMeshPart(plane, "BayBomb");
    // The doors stay closed for the whole test, so a visible load can only be due to the cockpit
    // chosen.
    addBayDoor(plane, 0.0f);
    TLUnit& gun = addAircraft("rear_gun", "wn_plane");
    // The slot name is the link between gun and cockpit: it must equal the cockpit's
    // SubstitutedPort for the aircraft to find this unit as the gun in use.
    gun.SlotName = "Gun_Rear";
    plane.addSubUnit(&gun);
    const ObjectAttributeRef cockpits = makeObjectAttribute("Cockpits");
    getChildObject(cockpits, "Bay", true);
    getChildObject(cockpits, "GunRear", true)->createChild(ATTR_STRING, "SubstitutedPort")->fromString("Gun_Rear");
    getChildObject(cockpits, "Main", true);
    TLUnitCockpitManager& manager = *plane.getCockpitManager(true);
    ASSERT_TRUE(manager.createCockpits(cockpits));
    struct Case
    {
        const char* cockpit;
        bool loadSeen;
        TLUnit* gun;
    };
    // The entries are built in name order: Bay, GunRear, Main.
    const Case cases[] = {{"Bay", true, nullptr}, {"GunRear", false, &gun}, {"Main", false, nullptr}};
    for (std::int32_t index = 0; index < 3; ++index)
    {
        const Case& c = cases[index];
        // The cockpit has to be chosen before updateBayParts runs, because both the visibility of
        // the load and the active gun depend on the one currently occupied.
        ASSERT_TRUE(manager.setCurrentCockpit(index));
        plane.updateBayParts();
        EXPECT_EQ(c.loadSeen, plane.IsBombsVisible) << c.cockpit;
        EXPECT_EQ(c.gun, plane.getActiveGunUnit()) << c.cockpit;
    }
    // Index -1 leaves no cockpit chosen, and then no gun is active either.
    ASSERT_TRUE(manager.setCurrentCockpit(-1));
    EXPECT_EQ(nullptr, plane.getActiveGunUnit());
}

TEST_F(TLAirUnitWeaponsTest, dropBombMovesOnToTheNextTypeWithPieces)
{
    defineLoad();
    struct Case
    {
        const char* name;
        std::map<std::string, std::int32_t> load;
        const char* current;
        std::int32_t countdown;
        std::map<std::string, std::int32_t> left;
    };
    // When the current type is spent, as in the second row, the next type with pieces is dropped
    // and "wn_bomb_b" goes from 1 to 0. Spent types stay in the map with 0 pieces and are not
    // erased.
    const Case cases[] = {
        {"current type", {{"wn_bomb_a", 2}, {"wn_bomb_b", 1}}, "wn_bomb_a", 5, {{"wn_bomb_a", 1}, {"wn_bomb_b", 1}}},
        {"current spent", {{"wn_bomb_a", 0}, {"wn_bomb_b", 1}}, "wn_bomb_a", 5, {{"wn_bomb_a", 0}, {"wn_bomb_b", 0}}},
        {"nothing anywhere", {{"wn_bomb_a", 0}, {"wn_bomb_b", 0}}, "wn_bomb_a", 17, {{"wn_bomb_a", 0}, {"wn_bomb_b", 0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TLAirUnit& plane = addAircraft("p", "wn_plane");
        plane.getAmmo()->availableBombs = c.load;
        plane.getAmmo()->setCurrentType(c.current);
        // A drop sets the countdown to 5, so a value still at 17 shows that nothing was released.
        plane.TimeToReloadBomb = 17;
        plane.dropBomb();
        EXPECT_EQ(c.countdown, plane.TimeToReloadBomb);
        EXPECT_EQ(c.left, plane.getAmmo()->availableBombs);
        // The event is blocked in the last row as well, where nothing was left to drop.
        EXPECT_TRUE(plane.isPilotEventBlocked(TLAirUnit::EVENT_BOMB_DROPPED));
    }
}

TEST_F(TLAirUnitWeaponsTest, torpedoLaunchRestartsTheCountdownWithOneDraw)
{
    defineLoad();
    TLAirUnit& plane = addAircraft("p", "wn_plane");
    plane.getAmmo()->availableBombs = {{"wn_bomb_a", 1}};
    plane.TimeToReloadTorpedo = 3;
    // The position in the random sequence is noted so that draws can be counted. A launch that
    // does nothing must not draw, or later random results would shift.
    const std::uint16_t before = OgreExt::Math::GetRandomPos();
    plane.launchAmmo();
    EXPECT_EQ(0, drawsSince(before)) << "no torpedo aboard";
    EXPECT_EQ(3, plane.TimeToReloadTorpedo);
    plane.getAmmo()->availableBombs = {{"wn_bomb_a", 1}, {"wn_torpedo", 2}};
    // Only the torpedo count may fall, from 2 to 1. The launch finds it by kind, as the test sets
    // no current type.
    plane.launchAmmo();
    EXPECT_EQ(1, plane.getAmmo()->availableBombs.at("wn_torpedo"));
    // The new countdown is random within 51 to 70, so a range is checked and not one value.
    EXPECT_GE(plane.TimeToReloadTorpedo, 51);
    EXPECT_LE(plane.TimeToReloadTorpedo, 70);
}

TEST_F(TLAirUnitWeaponsTest, gunListHoldsThePrimaryWeaponGunsThrowingNothing)
{
    defineLoad();
    // The plain gun has no throw speed. Either a bomb or a torpedo throw speed is enough to keep a
    // mount off the list.
    defineTemplate("gl_gun", "cannon");
    defineTemplate("gl_bomb_thrower", "cannon").BombThrowSpeed = 50.0f;
    defineTemplate("gl_torpedo_thrower", "cannon").TorpedoThrowSpeed = 20.0f;
    TLAirUnit& plane = addAircraft("p", "wn_plane");
    struct Mount
    {
        const char* templateName;
        bool cannon;
        std::uint32_t flags;
        bool listed;
    };
    // A mount is listed when it is a cannon, carries the primary weapon flag and throws nothing.
    // The first row meets all three conditions, and each later row breaks just one.
    const Mount mounts[] = {
        {"gl_gun", true, TLUnit::UF_PRIMARY_WEAPON, true},
        {"gl_gun", true, 0u, false},
        {"gl_gun", false, TLUnit::UF_PRIMARY_WEAPON, false},
        {"gl_bomb_thrower", true, TLUnit::UF_PRIMARY_WEAPON, false},
        {"gl_torpedo_thrower", true, TLUnit::UF_PRIMARY_WEAPON, false},
    };
    std::vector<TLUnit*> expected;
    for (const Mount& m : mounts)
    {
        auto& gun = makeOwner<TestThrowingUnit>("gun", m.templateName, m.flags);
        gun.cannon = m.cannon;
        plane.addSubUnit(&gun);
        // Written again after mounting, so that the flags are exactly the row's whatever
        // construction and addSubUnit made of them.
        gun.Flags = m.flags;
        if (m.listed)
            expected.push_back(&gun);
    }
    plane.collectGunSubUnits();
    EXPECT_TRUE(plane.GunSubUnitsCollected);
    EXPECT_EQ(expected, plane.GunSubUnits);
    // Flashes follow the primary weapon flag and not the gun list: the throwers and the mount that
    // is no cannon are switched off too, and only the second mount keeps its flashes.
    plane.setGunFlashesEnabled(false);
    for (const TLUnit* sub : plane.SubUnits)
        EXPECT_EQ((sub->Flags & TLUnit::UF_PRIMARY_WEAPON) == 0, sub->IsFlashesEnabled);
}

TEST_F(TLAirUnitWeaponsTest, fireFollowsTheFiringCycle)
{
    defineLoad();
    TLAirUnit& plane = addAircraft("p", "wn_plane");
    // The block is set by hand so that its removal can be seen. Calling fire with guns silent must
    // clear it even though nothing else runs.
    plane.setPilotEventBlock(TLAirUnit::EVENT_GUNS_FIRING, 500);
    std::uint16_t before = OgreExt::Math::GetRandomPos();
    plane.fire(0, 0);
    EXPECT_EQ(0, drawsSince(before)) << "guns silent before and now: nothing runs";
    EXPECT_FALSE(plane.isPilotEventBlocked(TLAirUnit::EVENT_GUNS_FIRING));
    plane.fire(0, 1);
    EXPECT_TRUE(plane.IsNowFire);
    // The earlier call cleared the block, so it is set again to show that stopping guns that were
    // firing also ends it.
    plane.setPilotEventBlock(TLAirUnit::EVENT_GUNS_FIRING, 500);
    before = OgreExt::Math::GetRandomPos();
    plane.fire(0, 0);
    EXPECT_NE(0, drawsSince(before)) << "the guns are told to stop";
    EXPECT_FALSE(plane.IsNowFire);
    EXPECT_FALSE(plane.isPilotEventBlocked(TLAirUnit::EVENT_GUNS_FIRING));
    // A positive time still to reload makes fire refuse to start the guns.
    plane.TimeReloadingCurrent = 10.0f;
    plane.fire(0, 1);
    EXPECT_FALSE(plane.IsNowFire) << "reloading";
}

TEST_F(TLAirUnitWeaponsTest, aPilotedBombLeavesAsAKamikazeAircraftOfItsOwnTemplate)
{
    defineLoad();
    // Each piloted bomb becomes an aircraft of another template, so both templates must exist
    // before the drop.
    defineAircraft("O11");
    defineAircraft("O22");
    struct Case
    {
        const char* type;
        const char* made;
    };
    const Case cases[] = {{"Ohka_11", "O11"}, {"Ohka_22", "O22"}};
    AINodeList roots;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        TLAirUnit& carrier = addAircraft("carrier", "wn_plane");
        // Set before the drop, because the aircraft released takes over its carrier's player.
        carrier.PlayerID = 1;
        appendNewAINode(roots)->addChild(&carrier);
        giveFlightData(carrier);
        carrier.getAmmo()->availableBombs = {{c.type, 1}};
        TLUnit* made = carrier.getAmmo()->dropAmmo(c.type);
        ASSERT_NE(nullptr, made);
        // The round must be a full aircraft and not an ordinary projectile, hence the cast. It
        // starts without a controller and is not marked as a dropped round, while the carrier's
        // count still falls from 1 to 0.
        const auto* piloted = dynamic_cast<const TLAirUnit*>(made);
        ASSERT_NE(nullptr, piloted);
        EXPECT_EQ(c.made, piloted->TemplateName);
        EXPECT_TRUE(piloted->IsKamikadzeEnabled);
        EXPECT_EQ(nullptr, piloted->getController());
        EXPECT_EQ(0u, piloted->Flags & TLUnit::UF_DROPPED_ROUND);
        EXPECT_EQ(1, piloted->getPlayerId());
        EXPECT_EQ(0, carrier.getAmmo()->getAmmoCount(c.type));
    }
}

namespace
{
// An aircraft whose player fires a gun of its own, as a gunner's turret or
// the flight data's gun will give it.
class ActiveGunPlane : public TLAirUnit
{
public:
    using TLAirUnit::TLAirUnit;
    TLUnit* getActiveGunUnit() const override { return gun; }
    // Only points at the gun and does not own it. Null, the default, means that the player has no
    // gun of his own to fire.
    TLUnit* gun = nullptr;
};
} // namespace

TEST_F(TLAirUnitWeaponsTest, clickAndReloadSoundAsTheGunThePlayerFires)
{
    defineLoad();
    defineTemplate("ag_gun", "cannon").GunSound = "guns/ag";
    for (const bool armed : {false, true})
    {
        SCOPED_TRACE(armed ? "active gun" : "no active gun");
        // The list of sounds outlives a round of the loop, so it is emptied before each one.
        weapons.sounds.clear();
        auto& plane = makeOwner<ActiveGunPlane>("p", "wn_plane", TLUnit::UF_IS_PLANE | TLUnit::UF_PLAYER_FLOWN);
        plane.PlayerID = 0;
        if (armed)
            plane.gun = &makeOwner<TestThrowingUnit>("gun", "ag_gun", TLUnit::UF_PRIMARY_WEAPON);
        // Far below zero, so that an unfinished reload is not what refuses the shot.
        plane.TimeReloadingCurrent = -1000.0f;
        // The question has a side effect: when the shot is refused, the click of the active gun is
        // played.
        EXPECT_FALSE(plane.canFireNow(0, true, true, false));
        plane.playReloadSound(40.0f);
        std::vector<std::string> played;
        for (const auto& [name, volume] : weapons.sounds)
            played.push_back(name);
        // A sound's name is the gun's GunSound plus an ending, so "guns/ag" gives
        // "guns/ag_no_patrons" for the click and "guns/ag_reload" for the reload, in the order of
        // the two calls. Without an active gun neither is heard.
        const std::vector<std::string> expected =
            armed ? std::vector<std::string>{"guns/ag_no_patrons", "guns/ag_reload"} : std::vector<std::string>();
        EXPECT_EQ(expected, played);
    }
}

TEST_F(TLAirUnitWeaponsTest, aBombLeavesAtTheSpeedTheAircraftFlies)
{
    defineLoad();
    TLAirUnit& plane = addAircraft("p", "wn_plane");
    giveFlightData(plane).setLinSpeed(90.0f, "test");
    // The computer pilot's commands move the aircraft by its flight data and
    // never touch the unit's own velocity.
    plane.Speed = Ogre::Vector3::ZERO;
    plane.getAmmo()->availableBombs = {{"wn_bomb_a", 1}};
    plane.getAmmo()->setCurrentType("wn_bomb_a");
    const TLUnit* bomb = plane.getAmmo()->dropAmmo("wn_bomb_a");
    ASSERT_NE(nullptr, bomb);
    // Only the level part of the bomb's speed is compared, which leaves any vertical part out of
    // the check.
    EXPECT_NEAR(plane.getSpeed(), Ogre::Vector2(bomb->Speed.x, bomb->Speed.z).length(), 1e-3f);
    // Guards the check above, which would also pass if aircraft and bomb both had no speed.
    EXPECT_GT(plane.getSpeed(), 1.0f);
}
