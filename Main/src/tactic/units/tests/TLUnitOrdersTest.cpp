#include "AINode.h"
#include "TLUnitPlayerSlots.h"
#include "TLUnitWeaponView.h"
#include "UnitManagerTestSupport.h"

#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// A kind whose attack answers come from a table and whose moves are recorded.
class OrderTestUnit : public TLUnit
{
public:
    // The flags are assigned, not added, so each unit starts with exactly this one flag whatever
    // the base constructor chose.
    OrderTestUnit(const std::string& name, Ogre::SceneNode* node)
        : TLUnit(name, makeObjectAttribute("plain"), node)
    {
        Flags = UF_UPDATEABLE;
    }
    // A target without an entry cannot be attacked, and the value is then left untouched. Tests
    // therefore grant attacks one unit at a time.
    bool canAttackUnit(TLUnit* target, float& value, bool computeValue) override
    {
        (void)computeValue;
        const auto it = answers.find(target);
        if (it == answers.end())
            return false;
        value = it->second;
        return true;
    }
    // Records the order without moving the unit, so several orders in one test all start from the
    // same position.
    void moveTo(double x, double y, double z, std::int32_t mode, std::int32_t option) override
    {
        (void)mode;
        moves.push_back(Ogre::Vector3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)));
        options.push_back(option);
    }
    bool isCannon() const override { return cannon; }

    std::map<TLUnit*, float> answers;
    std::vector<Ogre::Vector3> moves;
    std::vector<std::int32_t> options;
    bool cannon = false;
};

// Writes the speed even when it reports no weapon, so a caller that ignores the return value would
// be noticed.
struct FixedWeapon : TLUnitWeaponView
{
    bool getWeaponStartSpeed(const TLUnit& shooter, float& startSpeed) const override
    {
        (void)shooter;
        startSpeed = speed;
        return armed;
    }
    float speed = 500.0f;
    bool armed = true;
};

// Plane and ship seats are kept apart so that a test can tell from the number which table was
// asked. A unit without a seat falls back to its own player id.
struct SeatTable : TLUnitPlayerSlots
{
    std::int32_t getPlanePlayerSlot(const TLUnit& unit) const override { return seat(unit, planeSeats); }
    std::int32_t getShipPlayerSlot(const TLUnit& unit) const override { return seat(unit, shipSeats); }
    static std::int32_t seat(const TLUnit& unit, const std::map<const TLUnit*, std::int32_t>& seats)
    {
        const auto it = seats.find(&unit);
        return it == seats.end() ? unit.getPlayerId() : it->second;
    }
    std::map<const TLUnit*, std::int32_t> planeSeats;
    std::map<const TLUnit*, std::int32_t> shipSeats;
};

// Adds the network answers to the manager's test host. The player number is 1 unless changed, the
// same number the tests give to S as its owner.
struct OrderNetHost : ManagerTestHost
{
    bool isNetworkPlay() const override { return networkPlay; }
    bool hasNetworkGameDescription() const override { return described; }
    int getMyPlayerNum() const override { return myPlayer; }
    bool networkPlay = false;
    bool described = false;
    int myPlayer = 1;
};

// A ship S with a gun G (its barrel B under it) and a turret T, every unit
// registered; E is an enemy outside the tree.
class TLUnitOrdersTest : public UnitManagerFixture
{
protected:
    // The manager has to be made before units can be added to it. All units are registered there
    // by name, which the lookup of a shooter by name relies on.
    TLUnitOrdersTest()
    {
        make();
        for (const char* name : {"S", "G", "B", "T", "E"})
        {
            units[name] = TLUnitRef(new OrderTestUnit(name, world.root()));
            manager->add(units[name]);
        }
        at("S")->addSubUnit(at("G"));
        at("G")->addSubUnit(at("B"));
        at("S")->addSubUnit(at("T"));
        at("G")->cannon = true;
        at("B")->IsStvol = true;
    }
    ~TLUnitOrdersTest() override
    {
        // Both installed objects may be members of this fixture. Left in place, the pointers would
        // refer to destroyed objects when the next test runs.
        TLUnitWeaponView::install(nullptr);
        TLUnitPlayerSlots::install(nullptr);
    }

    // An unknown name would add an empty entry to the map and yield null, so just the five names
    // from the constructor are usable.
    OrderTestUnit* at(const std::string& name) { return static_cast<OrderTestUnit*>(units[name].get()); }
    TLUnit* enemy() { return at("E"); }

    std::map<std::string, TLUnitRef> units;
    FixedWeapon weapon;
    SeatTable seats;
    OrderNetHost net;
};

// Must differ from zero, since a zero point is treated as no order.
const Ogre::Vector3 ORDER_POINT(100.0f, 0.0f, 200.0f);
}

// A target wins over a point, a point counts when there is no target, and zero remains when there
// is neither. The target moves at 100, yet its plain position is expected: leading it is the
// business of the shoot point.
TEST_F(TLUnitOrdersTest, targetPositionComesFromTheTargetThenThePoint)
{
    OrderTestUnit* s = at("S");
    enemy()->setPosition(Ogre::Vector3(5.0f, 6.0f, 7.0f));
    enemy()->Speed = Ogre::Vector3(100.0f, 0.0f, 0.0f);
    struct Case
    {
        TLUnit* target;
        Ogre::Vector3 point;
        std::uint32_t flags;
        Ogre::Vector3 expected;
    };
    const Case cases[] = {
        {nullptr, Ogre::Vector3::ZERO, 0, Ogre::Vector3::ZERO},
        {nullptr, ORDER_POINT, 0, ORDER_POINT},
        {enemy(), ORDER_POINT, 0, Ogre::Vector3(5.0f, 6.0f, 7.0f)},
        {enemy(), Ogre::Vector3::ZERO, TLUnit::UF_IS_PLANE, Ogre::Vector3(5.0f, 6.0f, 7.0f)},
    };
    for (const Case& c : cases)
    {
        s->Flags = c.flags;
        s->setTargetPosition(c.point);
        EXPECT_EQ(c.point, s->PointAttack);
        s->setTargetUnit(c.target);
        EXPECT_EQ(c.expected, s->getTargetPosition()) << c.flags;
    }
}

// The unit that gets the order takes the target without being asked whether it can attack, as S
// has no answer for E here. Sub-units are asked, and dead ones are passed over.
TEST_F(TLUnitOrdersTest, attackingAUnitSpreadsToTheSubUnitsThatCanAttackIt)
{
    OrderTestUnit* s = at("S");
    s->EnemiesNames = {"E"};
    s->PointAttack = ORDER_POINT;
    at("G")->answers[enemy()] = 1.0f;
    at("T")->answers[enemy()] = 1.0f;
    at("T")->setDead(true);
    s->attackUnit(enemy(), true);
    EXPECT_EQ(enemy(), s->Target);
    // A new target replaces the older orders, both the list of enemy names and the attack point.
    EXPECT_TRUE(s->EnemiesNames.empty());
    EXPECT_EQ(Ogre::Vector3::ZERO, s->PointAttack);
    EXPECT_EQ(enemy(), at("G")->Target);
    // The barrel cannot attack it; the turret is dead.
    EXPECT_EQ(nullptr, at("B")->Target);
    EXPECT_EQ(nullptr, at("T")->Target);

    // A null target clears the unit itself, but the gun keeps the target it already has.
    s->attackUnit(nullptr, true);
    EXPECT_EQ(nullptr, s->Target);
    EXPECT_EQ(enemy(), at("G")->Target);
}

// A zero point is ignored and leaves the target alone. A real one replaces the target and goes
// down to the barrel, two levels below S, without asking who can attack.
TEST_F(TLUnitOrdersTest, attackPointsReachTheTree)
{
    OrderTestUnit* s = at("S");
    s->Target = enemy();
    s->attackPosition(Ogre::Vector3::ZERO, true);
    EXPECT_EQ(enemy(), s->Target);

    s->attackPosition(ORDER_POINT, true);
    EXPECT_EQ(nullptr, s->Target);
    for (const char* name : {"S", "G", "B", "T"})
        EXPECT_EQ(ORDER_POINT, at(name)->PointAttack) << name;

    s->stopAttackPosition(true);
    for (const char* name : {"S", "G", "B", "T"})
        EXPECT_EQ(Ogre::Vector3::ZERO, at(name)->PointAttack) << name;
}

// Disabling fire both blocks shooting and withdraws the attack point throughout the tree.
TEST_F(TLUnitOrdersTest, disablingFireStopsTheTreeAndEnablingRestoresIt)
{
    OrderTestUnit* s = at("S");
    s->attackPosition(ORDER_POINT, true);
    s->disableFire();
    for (const char* name : {"S", "G", "B", "T"})
    {
        EXPECT_FALSE(at(name)->CanFire) << name;
        EXPECT_EQ(Ogre::Vector3::ZERO, at(name)->PointAttack) << name;
    }
    s->enableFire();
    for (const char* name : {"S", "G", "B", "T"})
        EXPECT_TRUE(at(name)->CanFire) << name;
}

// The names are stored as given, without looking them up: "X" belongs to no unit here. The former
// target and point are dropped at the same time.
TEST_F(TLUnitOrdersTest, attackTargetsKeepsOnlyTheNames)
{
    OrderTestUnit* s = at("S");
    s->Target = enemy();
    s->PointAttack = ORDER_POINT;
    s->attackTargets({"E", "X"});
    EXPECT_EQ(nullptr, s->Target);
    EXPECT_EQ(Ogre::Vector3::ZERO, s->PointAttack);
    EXPECT_EQ((std::vector<std::string>{"E", "X"}), s->EnemiesNames);
}

// A unit holds its target by plain pointer, so it has to let go when that unit is removed. Removal
// of some other unit must not disturb it.
TEST_F(TLUnitOrdersTest, aRemovedTargetIsForgotten)
{
    OrderTestUnit* s = at("S");
    s->Target = enemy();
    s->onUnitRemoved(at("T"));
    EXPECT_EQ(enemy(), s->Target);
    s->onUnitRemoved(enemy());
    EXPECT_EQ(nullptr, s->Target);

    // The same through the AI tree that holds both.
    AINode root;
    root.addChild(s);
    root.addChild(enemy());
    s->Target = enemy();
    root.removeUnit(enemy());
    EXPECT_EQ(nullptr, s->Target);
    // Takes S out as well, so the local root does not end while still holding it.
    root.removeUnit(s);
}

// Stopping is expressed as a move order to where the unit already is, and the mark of a user-given
// target is cleared.
TEST_F(TLUnitOrdersTest, stopHoldsTheCurrentPosition)
{
    OrderTestUnit* s = at("S");
    s->setPosition(Ogre::Vector3(1.0f, 2.0f, 3.0f));
    s->IsUserTarget = true;
    s->stop();
    EXPECT_FALSE(s->IsUserTarget);
    EXPECT_EQ(Ogre::Vector3(1.0f, 2.0f, 3.0f), s->MovePoint);
}

// Covers moves along the heading, moves by an offset and the three-number position call. The
// option passed in must come out unchanged at moveTo.
TEST_F(TLUnitOrdersTest, movementOrdersOfTheBase)
{
    OrderTestUnit* s = at("S");
    s->setPosition(Ogre::Vector3(10.0f, 50.0f, 20.0f));
    s->getSceneNode()->yaw(Ogre::Degree(90));
    s->getSceneNode()->roll(Ogre::Degree(30));
    // After the yaw and roll the forward axis is about (0, 0.5, -0.87). The order is therefore
    // near (10, 0, -66.6): height is set to 0, and the flattened axis is not stretched back to
    // full length.
    s->moveByDirection(100.0f, 7);
    const Ogre::Vector3 forward = s->getSceneNode()->_getDerivedOrientation() * Ogre::Vector3::UNIT_X;
    ASSERT_EQ(1u, s->moves.size());
    EXPECT_NEAR(10.0f + forward.x * 100.0f, s->moves[0].x, 1e-3f);
    EXPECT_EQ(0.0f, s->moves[0].y);
    EXPECT_NEAR(20.0f + forward.z * 100.0f, s->moves[0].z, 1e-3f);
    // Pitched 30° up: the flattened forward axis keeps only cos 30° of its length.
    EXPECT_NEAR(100.0f * std::cos(Ogre::Math::PI / 6.0f), (s->moves[0] - Ogre::Vector3(10, 0, 20)).length(), 1e-2f);
    EXPECT_EQ(7, s->options[0]);

    // The offset is added to all three coordinates, height included: (10, 50, 20) + (1, 2, 3) =
    // (11, 52, 23).
    s->moveRelative(Ogre::Vector3(1.0f, 2.0f, 3.0f), 4);
    EXPECT_EQ(Ogre::Vector3(11.0f, 52.0f, 23.0f), s->moves.back());
    EXPECT_EQ(4, s->options.back());

    // Through AIUnit the height comes last, so the second and third numbers change places on the
    // way to the scene position.
    static_cast<AIUnit*>(s)->setPosition(1.0, 2.0, 3.0);
    EXPECT_EQ(Ogre::Vector3(1.0f, 3.0f, 2.0f), s->getPosition());
}

// A new coefficient rescales the present speed by new / old instead of multiplying it again: 8 ×
// 0.5 = 4, then 4 × 2 / 0.5 = 16. Giving the same coefficient twice therefore changes nothing.
TEST_F(TLUnitOrdersTest, speedAndItsCoefficient)
{
    OrderTestUnit* s = at("S");
    s->setSpeed(8.0f);
    EXPECT_EQ(Ogre::Vector3(8.0f, 0.0f, 0.0f), s->Speed);
    s->setSpeedCoeff(0.5);
    s->setSpeedCoeff(2.0);
    EXPECT_EQ(Ogre::Vector3(16.0f, 0.0f, 0.0f), s->Speed);
    s->setSpeedCoeff(2.0);
    EXPECT_EQ(Ogre::Vector3(16.0f, 0.0f, 0.0f), s->Speed);
    // From a coefficient of 0 there is nothing to scale back.
    s->setSpeedCoeff(0.0);
    // The old coefficient is 0, so dividing by it is impossible. The speed set here by hand must
    // survive while the new coefficient is still stored.
    s->Speed = Ogre::Vector3(3.0f, 0.0f, 0.0f);
    s->setSpeedCoeff(1.0);
    EXPECT_EQ(Ogre::Vector3(3.0f, 0.0f, 0.0f), s->Speed);
    EXPECT_EQ(1.0f, s->SpeedCoeff);
}

// The lead is the target's speed times the flight time to its present position: 1000 / 500 = 2
// seconds, 2 × 10 = 20 along x. The answer is cached on the target, not on the shooter.
TEST_F(TLUnitOrdersTest, theShootPointLeadsAMovingTarget)
{
    OrderTestUnit* s = at("S");
    s->setPosition(Ogre::Vector3::ZERO);
    enemy()->setPosition(Ogre::Vector3(0.0f, 0.0f, 1000.0f));
    enemy()->Speed = Ogre::Vector3(10.0f, 0.0f, 0.0f);
    // With no weapon view installed there is no start speed to work with, so the result is zero
    // and the cache stays invalid.
    EXPECT_EQ(Ogre::Vector3::ZERO, s->getShootPoint(*enemy()));
    EXPECT_FALSE(enemy()->ShootPointValid);

    TLUnitWeaponView::install(&weapon);
    struct Case
    {
        float speed;
        bool armed;
        Ogre::Vector3 expected;
    };
    // A start speed of zero or less gives no flight time, so the target's own position is used and
    // still counts as valid. A shooter without a weapon gets zero and caches nothing.
    const Case cases[] = {
        {500.0f, true, Ogre::Vector3(20.0f, 0.0f, 1000.0f)},
        {0.0f, true, Ogre::Vector3(0.0f, 0.0f, 1000.0f)},
        {-5.0f, true, Ogre::Vector3(0.0f, 0.0f, 1000.0f)},
        {500.0f, false, Ogre::Vector3::ZERO},
    };
    for (const Case& c : cases)
    {
        weapon.speed = c.speed;
        weapon.armed = c.armed;
        // Both cache fields are cleared so that what is found afterwards was written in this very
        // case.
        enemy()->ShootPointCached = Ogre::Vector3::ZERO;
        enemy()->ShootPointValid = false;
        EXPECT_EQ(c.expected, s->getShootPoint(*enemy())) << c.speed;
        EXPECT_EQ(c.armed, enemy()->ShootPointValid) << c.speed;
        EXPECT_EQ(c.armed ? c.expected : Ogre::Vector3::ZERO, enemy()->ShootPointCached) << c.speed;
    }
}

// A shell keeps its shooter's name, side and kind beside the pointer, as the shooter may be gone
// before the shell lands.
TEST_F(TLUnitOrdersTest, theShooterIsKeptByName)
{
    OrderTestUnit* shell = at("T");
    TLUnit* shooter = enemy();
    shooter->Flags |= TLUnit::UF_IS_PLANE;
    shooter->setPlayerId(3, false);
    shell->setUnitWhoThrowBomb(shooter);
    EXPECT_EQ(shooter, shell->UnitWhoThrowBombUnit);
    EXPECT_EQ("E", shell->UnitWhoThrowBomb);
    EXPECT_TRUE(shell->UnitWhoThrowBombIsAir);
    EXPECT_EQ(3, shell->mUnitWhoThrowBombPlayerId);
    EXPECT_EQ(shooter, shell->getUnitWhoThrowBomb());

    // Clearing the shooter empties the name and the pointer but keeps the air mark and the player
    // id, so the shell still knows whose it was.
    shell->setUnitWhoThrowBomb(nullptr);
    EXPECT_TRUE(shell->UnitWhoThrowBomb.empty());
    EXPECT_TRUE(shell->UnitWhoThrowBombIsAir);
    EXPECT_EQ(3, shell->mUnitWhoThrowBombPlayerId);
    EXPECT_EQ(nullptr, shell->getUnitWhoThrowBomb());

    shell->setUnitWhoThrowBomb(shooter);
    // The fixture's map still holds E, so the object lives on. The null answer comes from its
    // absence in the manager, and name and pointer are both empty after the lookup.
    manager->remove("E");
    EXPECT_EQ(nullptr, shell->getUnitWhoThrowBomb());
    EXPECT_EQ(nullptr, shell->UnitWhoThrowBombUnit);
    EXPECT_TRUE(shell->UnitWhoThrowBomb.empty());

    shell->setRangeExplosion(300.0f, "Flak2", 60.0f, 80.0f);
    EXPECT_EQ(300.0f, shell->LastBombDistanceToExplo);
    EXPECT_EQ("Flak2", shell->BombRangeExplosionSFX);
    EXPECT_EQ(60.0f, shell->BombRangeExplosionRadius);
    EXPECT_EQ(80.0f, shell->BombRangeExplosionDamage);
}

// The limit applies to each side of the heading, and angles are compared as plain numbers. With
// the heading at π - 0.05 and the point at -π + 0.05 the difference is almost 2π, so the point
// counts as outside although just 0.1 separates them.
TEST_F(TLUnitOrdersTest, theSectorIsMeasuredAroundTheHeadingWithoutWrapping)
{
    OrderTestUnit* s = at("S");
    s->setPosition(Ogre::Vector3::ZERO);
    // The unit's forward axis is x, so a yaw of -90° heads it along +z (angle 0).
    s->getSceneNode()->yaw(Ogre::Degree(-90));
    // Angle 0 points along +z and grows towards +x, the same convention as the headings in the
    // table.
    const auto at_ = [](float angle) { return Ogre::Vector3(std::sin(angle), 0.0f, std::cos(angle)) * 100.0f; };
    struct Case
    {
        float yaw;
        Ogre::Vector3 point;
        bool inside;
    };
    const float pi = Ogre::Math::PI;
    // Just inside ±0.1: at 0.1 itself single precision may round either way.
    const Case cases[] = {
        {0.0f, at_(0.0999f), true},
        {0.0f, at_(-0.0999f), true},
        {0.0f, at_(0.11f), false},
        {0.0f, at_(-0.11f), false},
        // Heading 0.05 short of π; the point 0.05 past it lies at -π + 0.05.
        {pi - 0.05f, at_(pi - 0.1f), true},
        {pi - 0.05f, at_(pi + 0.05f), false},
    };
    for (const Case& c : cases)
    {
        // The forward axis is x, a quarter turn ahead of angle 0, so π/2 is subtracted to make the
        // unit face the angle given by yaw.
        s->getSceneNode()->setOrientation(Ogre::Quaternion(Ogre::Radian(c.yaw - pi / 2.0f), Ogre::Vector3::UNIT_Y));
        EXPECT_EQ(c.inside, s->isTargetInSector(0.1f, c.point)) << c.yaw << " " << c.point;
    }

    s->getSceneNode()->setOrientation(Ogre::Quaternion(Ogre::Radian(-pi / 2.0f), Ogre::Vector3::UNIT_Y));
    // A zero point means the unit's target is measured instead, and with no target the answer is
    // false.
    EXPECT_FALSE(s->isTargetInSector(0.1f, Ogre::Vector3::ZERO));
    enemy()->setPosition(at_(0.05f));
    s->Target = enemy();
    EXPECT_TRUE(s->isTargetInSector(0.1f, Ogre::Vector3::ZERO));
    enemy()->setPosition(at_(0.5f));
    EXPECT_FALSE(s->isTargetInSector(0.1f, Ogre::Vector3::ZERO));
}

// Turning a unit into a mere target withdraws its orders and makes the whole tree inactive.
// Switching back restores activity in the tree as well.
TEST_F(TLUnitOrdersTest, aTargetOnlyUnitStopsActing)
{
    OrderTestUnit* s = at("S");
    s->Target = enemy();
    s->PointAttack = ORDER_POINT;
    at("G")->PointAttack = ORDER_POINT;
    s->setFlags(TLUnit::UF_UPDATEABLE);
    s->setIsTarget(true);
    EXPECT_TRUE(s->IsTarget);
    EXPECT_EQ(nullptr, s->Target);
    EXPECT_EQ(Ogre::Vector3::ZERO, s->PointAttack);
    EXPECT_EQ(Ogre::Vector3::ZERO, at("G")->PointAttack);
    // The mask picks out the two flags that must swap, so one has to be set and the other cleared,
    // while other flags do not matter.
    for (const char* name : {"S", "G", "B", "T"})
        EXPECT_EQ(TLUnit::UF_INACTIVE, at(name)->Flags & (TLUnit::UF_INACTIVE | TLUnit::UF_UPDATEABLE)) << name;
    s->setIsTarget(false);
    EXPECT_FALSE(s->IsTarget);
    for (const char* name : {"S", "G", "B", "T"})
        EXPECT_EQ(TLUnit::UF_UPDATEABLE, at(name)->Flags & (TLUnit::UF_INACTIVE | TLUnit::UF_UPDATEABLE)) << name;
}

// Orders belong to the player who gave them, so a change of owner clears target and attack points.
// The second argument carries the new owner down to the barrel.
TEST_F(TLUnitOrdersTest, aNewOwnerDropsTheOldOwnersOrders)
{
    OrderTestUnit* s = at("S");
    s->Target = enemy();
    s->PointAttack = ORDER_POINT;
    at("G")->PointAttack = ORDER_POINT;
    s->setPlayerId(2, true);
    EXPECT_EQ(nullptr, s->Target);
    EXPECT_EQ(Ogre::Vector3::ZERO, s->PointAttack);
    EXPECT_EQ(Ogre::Vector3::ZERO, at("G")->PointAttack);
    EXPECT_EQ(2, at("B")->getPlayerId());
}

// Without seats the owner controls everything. With seats a gun follows the seat of the unit it
// sits on, from the plane or ship table according to that unit's flags, while S itself stays with
// its owner.
TEST_F(TLUnitOrdersTest, theControllingPlayerComesFromTheSeats)
{
    OrderTestUnit* s = at("S");
    s->setPlayerId(1, false);
    OrderTestUnit* gun = at("G");
    EXPECT_EQ(1, s->getControllingPlayer());
    EXPECT_EQ(1, gun->getControllingPlayer());

    TLUnitPlayerSlots::install(&seats);
    seats.shipSeats[s] = 5;
    seats.planeSeats[s] = 6;
    seats.planeSeats[gun] = 7;
    EXPECT_EQ(1, s->getControllingPlayer());
    EXPECT_EQ(5, gun->getControllingPlayer());
    s->Flags |= TLUnit::UF_IS_PLANE;
    EXPECT_EQ(6, gun->getControllingPlayer());
    // Flown by a player and no longer a cannon, the gun is judged by its own plane seat, 7,
    // instead of the one of S.
    gun->Flags |= TLUnit::UF_PLAYER_FLOWN;
    gun->cannon = false;
    EXPECT_EQ(7, gun->getControllingPlayer());
}

// Offline all units are local, and in a network game a foreign side is not. Seats matter for the
// gun once the game is described and the ship is flown by a player.
TEST_F(TLUnitOrdersTest, localControlFollowsTheSideAndTheSeats)
{
    OrderTestUnit* s = at("S");
    OrderTestUnit* gun = at("G");
    s->setPlayerId(1, false);
    TLUnitHost::install(&net);
    TLUnitPlayerSlots::install(&seats);
    seats.shipSeats[s] = 4;
    struct Case
    {
        bool networkPlay;
        int mySide;
        bool described;
        std::uint32_t shipFlags;
        bool shipLocal;
        bool gunLocal;
    };
    // In the fifth case the ship seat 4 differs from player 1, so the gun is not local. In the
    // last one the plane table is asked instead; S has no entry there, so its owner 1 is used and
    // the gun is local again.
    const Case cases[] = {
        {false, 0, false, 0, true, true},
        {true, 0, false, 0, false, false},
        {true, 1, false, TLUnit::UF_PLAYER_FLOWN, true, true},
        {true, 1, true, 0, true, true},
        {true, 1, true, TLUnit::UF_PLAYER_FLOWN, true, false},
        {true, 1, true, TLUnit::UF_PLAYER_FLOWN | TLUnit::UF_IS_PLANE, true, true},
    };
    for (const Case& c : cases)
    {
        net.networkPlay = c.networkPlay;
        net.mySide = c.mySide;
        net.described = c.described;
        // Assigned rather than added, so flags from the previous case do not linger.
        s->Flags = c.shipFlags;
        EXPECT_EQ(c.shipLocal, s->isControlledLocally()) << c.shipFlags;
        EXPECT_EQ(c.gunLocal, gun->isControlledLocally()) << c.shipFlags;
    }
    // The network host is a member of this fixture, so the usual one is put back before the test
    // ends.
    TLUnitHost::install(&host);
}
