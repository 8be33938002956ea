/*
 * Writes ships into attribute trees, loads them into freshly built ships and checks that these go
 * on like the unsaved ones. Loading restores values and names; resolveUnitLinks comes after it and
 * checks those names against the units that are there. A rebuilt ship that is to keep its name
 * needs the old one out of the manager first. Steps may draw from the one table of random numbers
 * in OgreExt::Math, so comparisons step by step set its position back first. The last test does
 * this for a whole battle, run once straight through and once with a save in the middle.
 */
#include "OgreExt/Math.h"
#include "QMCC.h"
#include "ShipDamageTestSupport.h"
#include "TLCannonUnit.h"
#include "TLRadarUnit.h"
#include "TLShip.h"
#include "TreeValues.h"
#include "UnitSaveTestSupport.h"
#include "UnitTestScene.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace
{
class TLShipSaveTest : public ShipDamageFixture
{
protected:
    static ObjectAttributeRef written(TLShip& unit) { return writtenUnitNode(unit); }
    // The ship and its sub-units leave the registry, so that fresh ones may
    // take their names.
    void removeTree(TLShip& ship)
    {
        // The sub-units are gathered while the ship is still registered, and the ship goes last.
        // Callers copy what they need from it beforehand, because the reference must not be used
        // afterwards.
        std::vector<TLUnit*> tree;
        ship.collectSubUnits(tree);
        for (TLUnit* sub : tree)
            manager->remove(sub->getName());
        manager->remove(ship.getName());
    }
    // Ten fire ports are enough for the fires lit below, and port 99 in the test of spoiled nodes
    // is outside them.
    TLShip& fresh(const std::string& name) { return firePortShip(name, std::vector<float>(10, 6.0f)); }
};

// Whole numbers pass through a save exactly, so the points can be compared for equality.
const Ogre::Vector3 A(10, 0, 20);
const Ogre::Vector3 B(-30, 0, 5);
const Ogre::Vector3 C(400, 0, -70);
}

TEST_F(TLShipSaveTest, routesComeBackPointForPointInOrder)
{
    struct Case
    {
        const char* name;
        std::vector<Ogre::Vector3> current;
        std::vector<Ogre::Vector3> global;
        std::vector<Ogre::Vector3> patrol;
        bool cyclic;
        std::int32_t next;
    };
    // B stands twice in the patrol, so a list that lost its duplicates or its order would be
    // noticed.
    const Case cases[] = {
        {"three route points", {A, B, C}, {}, {}, true, 0},
        {"destinations", {A}, {B, C}, {}, true, 0},
        {"patrol once, at its third point", {C}, {}, {A, B, C, B}, false, 2},
        {"nothing to do", {}, {}, {}, true, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Ships of earlier cases stay in the manager, so the case's name goes into theirs to keep
        // them apart.
        TLShip& ship = fresh(std::string("saved ") + c.name);
        ship.CurTargetPoints = c.current;
        ship.GlobalTargetPos = c.global;
        ship.ConcretePathPoints = c.patrol;
        ship.ConcretePathPointsCicled = c.cyclic;
        ship.ConcretePathPointsCurPoint = c.next;
        const ObjectAttributeRef node = written(ship);
        // A loaded ship with routes of its own takes the saved ones instead.
        TLShip& loaded = fresh(std::string("loaded ") + c.name);
        // Five points are more than any saved route here has, so entries left over from the old
        // list would show up in the comparison.
        loaded.CurTargetPoints = {B, B, B, B, B};
        loaded.GlobalTargetPos = {C};
        loaded.ConcretePathPoints = {A};
        ASSERT_TRUE(loaded.load(node));
        EXPECT_EQ(c.current, loaded.CurTargetPoints);
        EXPECT_EQ(c.global, loaded.GlobalTargetPos);
        EXPECT_EQ(c.patrol, loaded.ConcretePathPoints);
        EXPECT_EQ(c.cyclic, loaded.ConcretePathPointsCicled);
        EXPECT_EQ(c.next, loaded.ConcretePathPointsCurPoint);
        // An empty route is written too, as a node without children, which is how loading can tell
        // it from a missing one.
        EXPECT_EQ(c.current.size(), getChildObject(node, "CurTargetPoints", false)->childCount());
    }
}

TEST_F(TLShipSaveTest, aMissingKeyReadsItsTypesEmptyValueNotTheBuiltOne)
{
    TLShip& ship = fresh("saved");
    // The saved values differ from the empty ones, so an empty value after loading can come from
    // the removed key alone.
    ship.MaxSpeed = 12.0f;
    ship.CurSpeed = 3.0f;
    ship.AACount = 3;
    ship.ShipWaveDYToUp = true;
    ship.FollowUnitName = "saved";
    struct Case
    {
        const char* key;
        std::function<bool(const TLShip&)> empty;
    };
    const Case cases[] = {
        {"MaxSpeed", [](const TLShip& s) { return s.MaxSpeed == 0.0f; }},
        {"CurSpeed", [](const TLShip& s) { return s.CurSpeed == 0.0f; }},
        {"AACount", [](const TLShip& s) { return s.AACount == 0; }},
        {"ShipWaveDYToUp", [](const TLShip& s) { return !s.ShipWaveDYToUp; }},
        {"Pos", [](const TLShip& s) { return s.getBasePosition() == Ogre::Vector3::ZERO; }},
        {"FollowUnitName", [](const TLShip& s) { return s.getFollowUnitName().empty(); }},
    };
    const ObjectAttributeRef node = written(ship);
    ship.setBasePosition(A);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        // Going through text gives each case a copy of its own, so that a key removed in one is
        // still there for the next.
        const ObjectAttributeRef without = ObjectAttributeRef(QMCC::parseText(QMCC::saveTreeToText(node)));
        // If the key were not in the node, removing it would change nothing and the case would
        // prove nothing.
        ASSERT_TRUE(without->getChild(c.key));
        without->removeChild(c.key);
        TLShip& loaded = fresh(std::string("loaded ") + c.key);
        // The position and the followed name are given values here, so that the load has something
        // to replace.
        loaded.setBasePosition(A);
        loaded.FollowUnitName = "someone";
        // The built ship holds -1.0 and true here: the load must not keep them.
        ASSERT_FALSE(c.empty(loaded));
        // A missing key is no failure: the load still returns true.
        ASSERT_TRUE(loaded.load(without));
        EXPECT_TRUE(c.empty(loaded));
    }
}

TEST_F(TLShipSaveTest, aSubmarineLoadedDeepSurfacesWhenTheUnsavedOneDoes)
{
    TLUnitTemplateInfo record;
    record.Icon = "Submarine";
    const auto submarine = [&](const std::string& name) -> TLShip& {
        // The ship is given the address of the local record, so the record has to outlive its use
        // by both ships.
        return addShip(name, Ogre::Vector3(0, 0, 0), 10.0f, "TestShip", &record);
    };
    TLShip& unsaved = submarine("unsaved");
    // The depth, the air left and the state are set by hand, which puts the boat in mid-dive
    // without steering it there.
    unsaved.BasePos = Ogre::Vector3(0, -20, 0);
    unsaved.SubmarineUnderWaterY = -20.0f;
    unsaved.CurrentNeededYForSubmarine = -20.0f;
    unsaved.SubmarineUnderWaterHydrogenPercent = 0.35f;
    unsaved.SubmarineStatus = TLShip::SS_PERISCOPE;
    unsaved.applyWaveOffset();
    const ObjectAttributeRef node = written(unsaved);
    TLShip& loaded = submarine("loaded");
    ASSERT_TRUE(loaded.load(node));
    EXPECT_EQ(-20.0f, loaded.getBasePosition().y);
    EXPECT_EQ(0.35f, loaded.SubmarineUnderWaterHydrogenPercent);
    EXPECT_EQ(TLShip::SS_PERISCOPE, loaded.SubmarineStatus);
    // Counts the steps until the boat is within half a unit of the surface. The limit of 40000
    // ends the loop if it never rises.
    const auto stepsToSurface = [](TLShip& sub) {
        int steps = 0;
        while (sub.getBasePosition().y < -0.5f && steps < 40000)
        {
            sub.updateSubmarine();
            ++steps;
        }
        return steps;
    };
    // The node was written before these steps, so the loaded boat still starts from the same depth
    // and air.
    const int expected = stepsToSurface(unsaved);
    // The air lasts 7000 steps; a full tank would last 20000.
    EXPECT_GT(expected, 7000);
    EXPECT_LT(expected, 10000);
    // 0.35 of 20000 steps is 7000, and the remainder is the rise. A boat loaded with full air or
    // another target depth would need a different number of steps.
    EXPECT_EQ(expected, stepsToSurface(loaded));
    // The ships outlive this function, but the record does not, so both let go of it here.
    unsaved.setTemplateParams(nullptr);
    loaded.setTemplateParams(nullptr);
}

TEST_F(TLShipSaveTest, aCapsizingWreckGoesOnTurningFromItsSavedAngle)
{
    TLShip& wreck = fresh("wreck");
    wreck.setDead(true);
    // These fields are set after setDead, so that the values given here are the ones that get
    // saved.
    wreck.DeadType = 4;
    wreck.MaxFireCount = 0;
    wreck.DeadShipWaveXAngle = -1.2f;
    const ObjectAttributeRef node = written(wreck);
    TLShip& loaded = fresh("loaded");
    ASSERT_TRUE(loaded.load(node));
    EXPECT_TRUE(loaded.isDead());
    EXPECT_EQ(4, loaded.DeadType);
    const std::uint16_t table = OgreExt::Math::GetRandomPos();
    for (int step = 0; step < 50; ++step)
    {
        // Both wrecks draw from one table. Without setting the position back, the second would get
        // the numbers that follow the first one's, and the two would drift apart.
        OgreExt::Math::SetRandomPos(table);
        wreck.updateDeadShip();
        OgreExt::Math::SetRandomPos(table);
        loaded.updateDeadShip();
        ASSERT_EQ(wreck.DeadShipWaveXAngle, loaded.DeadShipWaveXAngle) << step;
        ASSERT_EQ(wreck.getBasePosition(), loaded.getBasePosition()) << step;
    }
    // The angle has gone on past the saved one, so the loop has not merely compared two wrecks at
    // rest.
    EXPECT_LT(loaded.DeadShipWaveXAngle, -1.2f);
}

TEST_F(TLShipSaveTest, aShipThatLostItsLightGunsLosesNoMoreAndKeepsItsHealth)
{
    // The guns are named after the ship, so a second ship of the same name needs the first one's
    // guns out of the manager as well.
    const auto armed = [this](const std::string& name) -> TLShip& {
        TLShip& ship = fresh(name);
        mountGun(ship, name + "AA1", 20.0f);
        mountGun(ship, name + "AA2", 20.0f);
        return ship;
    };
    TLShip& ship = armed("aa");
    ship.setHealth(60.0f);
    // The fields are set directly: 15 of vitality over two guns makes a share of 7.5 for each.
    ship.AACount = 2;
    ship.AAVitality = 15.0f;
    ship.AANeedDamage = 7.5f;
    ObjectAttributeRef node = written(ship);
    removeTree(ship);

    TLShip& loaded = armed("aa");
    ASSERT_TRUE(loaded.load(node));
    // A ship's first step counts its guns. After a load it must leave the saved count, vitality
    // and health as they are.
    loaded.update();
    EXPECT_EQ(2, loaded.AACount);
    EXPECT_EQ(15.0f, loaded.AAVitality);
    EXPECT_EQ(60.0f, loaded.getHealth());
    EXPECT_EQ(2u, loaded.SubUnits.size());
    // The saved share per gun decides when the next one goes.
    loaded.damageAntiAir(8.0f);
    EXPECT_EQ(1, loaded.AACount);
    EXPECT_EQ(1u, loaded.SubUnits.size());
    node = ObjectAttributeRef();
}

TEST_F(TLShipSaveTest, theUnitAttackedAloneIsFoundAgainOnlyWhileItLives)
{
    struct Case
    {
        const char* name;
        bool dead;
        bool removed;
        bool kept;
    };
    const Case cases[] = {
        {"living", false, false, true},
        {"dead", true, false, false},
        {"gone", false, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TLShip& enemy = fresh(std::string("enemy ") + c.name);
        TLShip& ship = fresh(std::string("hunter ") + c.name);
        ship.setEnemyTargetForOnlyAttack(&enemy);
        const ObjectAttributeRef node = written(ship);
        // The node holds the enemy's name, which can still be looked up after the units have been
        // rebuilt.
        EXPECT_EQ(enemy.getName(), readChildValue<StringAttribute>(node, "EnemyTargetForOnlyAttack", "", false, ""));
        TLShip& loaded = fresh(std::string("loaded ") + c.name);
        ASSERT_TRUE(loaded.load(node));
        // The load takes over the name without judging the unit, since in a real load that unit
        // may not be there yet.
        EXPECT_EQ(enemy.getName(), loaded.EnemyTargetForOnlyAttack);
        // The enemy's fate is decided between the load and the resolving, so that resolving has to
        // find it out.
        enemy.setDead(c.dead);
        if (c.removed)
            manager->remove(enemy.getName());
        // A lost target is not an error: the call returns true and forgets the name.
        ASSERT_TRUE(loaded.resolveUnitLinks());
        // The name first: the getter would forget a dead unit by itself.
        EXPECT_EQ(c.kept ? enemy.getName() : std::string(), loaded.EnemyTargetForOnlyAttack);
        // The enemy is read just in the case where it was kept, because after its removal the
        // reference must not be touched.
        EXPECT_EQ(c.kept ? &enemy : nullptr, loaded.getEnemyTargetForOnlyAttack());
    }
}

TEST_F(TLShipSaveTest, anEscortRemembersItsChargeWhileItIsThere)
{
    for (const bool chargeStays : {true, false})
    {
        SCOPED_TRACE(chargeStays);
        const std::string suffix = chargeStays ? " stays" : " goes";
        TLShip& charge = fresh("charge" + suffix);
        TLShip& escort = fresh("escort" + suffix);
        escort.setFollowUnit(&charge);
        const ObjectAttributeRef node = written(escort);
        TLShip& loaded = fresh("loaded" + suffix);
        ASSERT_TRUE(loaded.load(node));
        if (!chargeStays)
            manager->remove(charge.getName());
        // The sink is set up after the load, so it records what resolving the links has to say.
        RecordingLogSink log;
        ASSERT_TRUE(loaded.resolveUnitLinks());
        EXPECT_EQ(chargeStays ? charge.getName() : std::string(), loaded.getFollowUnitName());
        // A missing charge is reported once by name, and one that is still there is not mentioned.
        EXPECT_EQ(chargeStays ? 0 : 1, log.countContaining("charge" + suffix));
    }
}

TEST_F(TLShipSaveTest, burningFiresComeBackOnTheirPortsWithoutADraw)
{
    TLShip& cruiser = fresh("cruiser");
    cruiser.MaxFireCount = 8;
    // In battle: its first step has counted its guns.
    cruiser.update();
    // The fires follow from the health and MaxFireCount, so both are set before updateFires. At 45
    // health and a maximum of 8, four fires burn.
    cruiser.setHealth(45.0f);
    cruiser.updateFires();
    ASSERT_EQ(4u, cruiser.getFireCount());
    const ObjectAttributeRef node = written(cruiser);
    ASSERT_EQ(4u, getChildObject(node, "Fires", false)->childCount());
    std::vector<std::size_t> ports;
    std::vector<std::string> smokes;
    for (std::size_t i = 0; i < cruiser.getFireCount(); ++i)
    {
        // Ports and smokes are copied now, because the cruiser is removed before the loaded one
        // can be compared with it.
        ports.push_back(cruiser.getFirePortIndex(i));
        smokes.push_back(cruiser.getFireSmoke(i));
    }
    // The unsaved cruiser's next step, alone in the battle as the loaded
    // one will be.
    const std::uint16_t table = OgreExt::Math::GetRandomPos();
    cruiser.update();
    // The table's position after the step shows how many numbers the step drew.
    const std::uint16_t unsavedAfter = OgreExt::Math::GetRandomPos();
    const Ogre::Vector3 unsavedPlace = cruiser.getBasePosition();
    removeTree(cruiser);

    TLShip& loaded = fresh("cruiser");
    // Building a ship may draw, so the position is read after the building and directly before the
    // load.
    const std::uint16_t beforeLoad = OgreExt::Math::GetRandomPos();
    ASSERT_TRUE(loaded.load(node));
    // Lighting the fires anew would pick ports or smokes by drawing; an unmoved position shows
    // that they were read from the node.
    EXPECT_EQ(beforeLoad, OgreExt::Math::GetRandomPos());
    ASSERT_EQ(4u, loaded.getFireCount());
    for (std::size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(ports[i], loaded.getFirePortIndex(i)) << i;
        EXPECT_EQ(smokes[i], loaded.getFireSmoke(i)) << i;
    }
    // Back to where the unsaved cruiser's step began, so that both steps see the same numbers.
    OgreExt::Math::SetRandomPos(table);
    loaded.update();
    // Equal positions mean that both steps drew equally often. One extra draw would shift every
    // later random result in the battle.
    EXPECT_EQ(unsavedAfter, OgreExt::Math::GetRandomPos());
    EXPECT_EQ(unsavedPlace, loaded.getBasePosition());
    EXPECT_EQ(4u, loaded.getFireCount());
}

TEST_F(TLShipSaveTest, nonsenseInTheNodeLoadsTheDefaultsWithAWarning)
{
    TLShip& ship = fresh("saved");
    ship.CurTargetPoints = {A, B};
    ship.MaxFireCount = 8;
    ship.setHealth(45.0f);
    ship.updateFires();
    const ObjectAttributeRef good = written(ship);
    struct Case
    {
        const char* name;
        // Each case damages one key in its own copy of the node, tests the field that depends on
        // it, and names a text the warning must contain.
        std::function<void(const ObjectAttributeRef&)> spoil;
        std::function<bool(const TLShip&)> defaulted;
        const char* warned;
    };
    // A bad point empties its whole route, because a route with a gap would lead elsewhere. A bad
    // number becomes 0; 1e39 is one, being beyond the largest float of about 3.4e38. A bad fire
    // costs just itself, so three of the four remain.
    const Case cases[] = {
        {"a route entry that is no vector",
         [](const ObjectAttributeRef& n) {
             // This replaces B, the second of two points. A is still valid but is dropped with it.
             writeChildValue<FloatAttribute>(getChildObject(n, "CurTargetPoints", false), "1", 3.0);
         },
         [](const TLShip& s) { return s.CurTargetPoints.empty(); }, "CurTargetPoints"},
        {"a route point of NaN",
         [](const ObjectAttributeRef& n) {
             writeChildValue<FloatAttribute>(getChildObject(getChildObject(n, "CurTargetPoints", false), "0", false),
                                             "X", std::nan(""));
         },
         [](const TLShip& s) { return s.CurTargetPoints.empty(); }, "CurTargetPoints"},
        {"a route list that is text",
         [](const ObjectAttributeRef& n) {
             // The list is taken out first, so that the text stands alone under its key.
             n->removeChild("GlobalTargetPos");
             writeChildValue<StringAttribute>(n, "GlobalTargetPos", "north");
         },
         [](const TLShip& s) { return s.GlobalTargetPos.empty(); }, "GlobalTargetPos"},
        {"a speed of 1e38",
         [](const ObjectAttributeRef& n) { writeChildValue<FloatAttribute>(n, "MaxSpeed", 1e39); },
         [](const TLShip& s) { return s.MaxSpeed == 0.0f; }, "MaxSpeed"},
        {"a speed as text",
         [](const ObjectAttributeRef& n) {
             n->removeChild("CurSpeed");
             writeChildValue<StringAttribute>(n, "CurSpeed", "fast");
         },
         [](const TLShip& s) { return s.CurSpeed == 0.0f; }, "CurSpeed"},
        {"a patrol point before the route",
         [](const ObjectAttributeRef& n) { writeChildValue<IntegerAttribute>(n, "ConcretePathPointsCurPoint", -3); },
         [](const TLShip& s) { return s.ConcretePathPointsCurPoint == 0; }, "ConcretePathPointsCurPoint"},
        {"fewer than no fires",
         [](const ObjectAttributeRef& n) { writeChildValue<IntegerAttribute>(n, "MaxFireCount", -5); },
         [](const TLShip& s) { return s.MaxFireCount == 0; }, "MaxFireCount"},
        {"a fire on no port",
         [](const ObjectAttributeRef& n) {
             // The ship has ten ports, so 99 has no place on it.
             writeChildValue<IntegerAttribute>(getChildObject(getChildObject(n, "Fires", false), "2", false), "Port",
                                               99);
         },
         [](const TLShip& s) { return s.getFireCount() == 3; }, "Fires"},
        {"a fire of an unknown smoke",
         [](const ObjectAttributeRef& n) {
             // The text names no known smoke, so the fire is dropped instead of being started with
             // it.
             writeChildValue<StringAttribute>(getChildObject(getChildObject(n, "Fires", false), "0", false), "Smoke",
                                              "../../etc/passwd");
         },
         [](const TLShip& s) { return s.getFireCount() == 3; }, "Fires"},
        {"the tactical unit as a number",
         [](const ObjectAttributeRef& n) {
             // The ship's own fires are still read when this part of the node is unusable, hence
             // four in the check.
             n->removeChild("TLUnit");
             writeChildValue<IntegerAttribute>(n, "TLUnit", 7);
         },
         [](const TLShip& s) { return s.getFireCount() == 4; }, "'TLUnit' is integer"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ObjectAttributeRef node = ObjectAttributeRef(QMCC::parseText(QMCC::saveTreeToText(good)));
        c.spoil(node);
        TLShip& loaded = fresh(std::string("loaded ") + c.name);
        // The ship has been built by now, so messages from building it are not counted.
        RecordingLogSink log;
        // Even a spoiled node loads: the battle continues with defaults in place of the bad
        // values.
        ASSERT_TRUE(loaded.load(node));
        EXPECT_TRUE(c.defaulted(loaded));
        // One warning per fault is expected, not one for every entry of a list.
        EXPECT_EQ(1, log.countContaining(c.warned)) << testing::PrintToString(log.lines);
        // The ship goes on: a step after the load neither crashes nor reads
        // outside its lists.
        loaded.update();
    }
}

namespace
{
// A cruiser on its route, hit every fifty steps, with two guns and a
// catapult turntable that turns out and back, and a destroyer escorting it;
// what each step leaves of them, one line a step.
class ShipContinuationTest : public TLShipSaveTest
{
protected:
    // The turntable must not spin by itself, so that its movement comes from the orders given in
    // run.
    ShipContinuationTest() { turntableInfo.RadarCanRotate = false; }
    // The pointers are borrowed from the manager. After a rebuild the old pair points to removed
    // ships, so run puts the new pair in its place.
    struct Pair
    {
        TLShip* cruiser;
        TLShip* destroyer;
    };
    // The turntable is given the address of this record, so it is kept in the fixture, which lasts
    // beyond build.
    TLUnitTemplateInfo turntableInfo;
    // Sets up just what a newly built battle has. Patrol, fire limit, escort duty and target are
    // given in run, so after a rebuild they can come from the saved nodes alone.
    Pair build()
    {
        TLShip& cruiser = fresh("cruiser");
        mountGun(cruiser, "cruiserGun1", 20.0f, Ogre::Vector3(3, 5, 0));
        mountGun(cruiser, "cruiserGun2", 150.0f, Ogre::Vector3(-3, 5, 0));
        auto* table = new TLRadarUnit("cruiserTurntable", makeObjectAttribute("Turntable"), cruiser.getSceneNode());
        const TLUnitRef tableRef(table);
        table->Flags |= TLUnit::UF_UPDATEABLE;
        // The slot name is what getSubUnit finds the turntable by.
        table->SlotName = "Catapult";
        table->setTemplateParams(&turntableInfo);
        manager->add(tableRef);
        cruiser.addSubUnit(table);
        const ObjectAttributeRef port = makeObjectAttribute("Catapult");
        // This limit gives the turntable an end position to turn out to.
        writeChildValue<FloatAttribute>(port, "PortMaxValueY", 90.0);
        table->loadPortLimits(port);
        TLShip& destroyer = firePortShip("destroyer", {6.0f, 6.0f}, Ogre::Vector3(200, 0, 0));
        for (TLShip* ship : {&cruiser, &destroyer})
        {
            ship->setPlayerId(1, false);
            ship->MaxSpeed = 0.3f;
        }
        return {&cruiser, &destroyer};
    }
    static void line(std::ostringstream& out, TLShip& ship)
    {
        // The stream writes six significant digits by default, so two lines agree when the values
        // agree to that precision.
        out << ship.getBasePosition() << ' ' << ship.OrientationAngle << ' ' << ship.getFireCount() << ' '
            << ship.AACount << ' ' << ship.getHealth();
        for (TLUnit* sub : ship.SubUnits)
            if (auto* gun = dynamic_cast<TLCannonUnit*>(sub))
                out << " | " << gun->mMyYAngle << ' ' << gun->mWeaponYAngle << ' ' << gun->ReloadCounter << ' '
                    << gun->TimeToReloadBomb << ' ' << gun->mTimeToReloadAntiAir;
            else if (auto* table = dynamic_cast<TLRadarUnit*>(sub))
                out << " | " << table->RotateTime << ' ' << table->getSceneNode()->getOrientation();
    }
    static void step(TLShip& ship)
    {
        ship.update();
        // The loop runs over a copy, because an update may take a sub-unit out of the ship's own
        // list.
        for (TLUnit* sub : std::vector<TLUnit*>(ship.SubUnits))
            if (sub != nullptr)
                sub->update();
    }
    std::vector<std::string> run(bool saveOnTheWay)
    {
        // Both runs begin at the same place in the table, so without the save they would draw the
        // same numbers throughout.
        OgreExt::Math::SetRandomPos(1234);
        Pair ships = build();
        ships.cruiser->MaxFireCount = 8;
        ships.cruiser->ConcretePathPoints = {Ogre::Vector3(0, 0, 600), Ogre::Vector3(-500, 0, 900)};
        ships.cruiser->ConcretePathPointsCicled = false;
        // The escort knows its charge by name, so the link can be found again when the cruiser has
        // been rebuilt.
        ships.destroyer->ProtectedUnit = "cruiser";
        ships.cruiser->setSpeed(0.3f);
        ships.cruiser->takeNextTarget();
        // The enemy is neither saved nor rebuilt. It stays in the manager, and the loaded cruiser
        // must find it there again.
        TLShip& enemy = firePortShip("enemy", {6.0f}, Ogre::Vector3(300, 0, 400));
        enemy.setPlayerId(2, false);
        ships.cruiser->attackUnit(&enemy, true);
        std::vector<std::string> lines;
        for (int i = 0; i < 1000; ++i)
        {
            if (i == 400 && saveOnTheWay)
                ships = saveAndRebuild(ships);
            // Twenty hits of 4, at steps 0 to 950, take 80 health in all, spread over both sides
            // of the save.
            if (i % 50 == 0)
                ships.cruiser->setHealth(ships.cruiser->getHealth() - 4.0f);
            // Half-way through turning out when the battle is saved.
            if (i == 375)
                turntable(*ships.cruiser).rotateToMax(50);
            // The turn out began at step 375 and takes 50 steps, so it has ended well before this
            // order to turn back.
            if (i == 600)
                turntable(*ships.cruiser).rotateBack(50);
            step(*ships.cruiser);
            step(*ships.destroyer);
            std::ostringstream out;
            line(out, *ships.cruiser);
            out << " || ";
            line(out, *ships.destroyer);
            // Lines from before the save would be the same in both runs by construction, so they
            // are left out.
            if (i >= 400)
                lines.push_back(out.str());
        }
        // The next run builds units with the same names, so this one takes its own out of the
        // manager.
        removeTree(*ships.cruiser);
        removeTree(*ships.destroyer);
        manager->remove("enemy");
        return lines;
    }
    static TLRadarUnit& turntable(TLShip& cruiser)
    {
        // The cast relies on build having put a TLRadarUnit in this slot. It is looked up at every
        // call because the rebuild replaces it.
        return static_cast<TLRadarUnit&>(*cruiser.getSubUnit("Catapult"));
    }
    // As a saved battle comes back: the table's place saved, the units
    // rebuilt (which draws), loaded, their links resolved, the place set back.
    Pair saveAndRebuild(const Pair& ships)
    {
        // Both ships are written before either is removed, so each is saved with the other still
        // in place.
        const ObjectAttributeRef cruiserNode = written(*ships.cruiser);
        const ObjectAttributeRef destroyerNode = written(*ships.destroyer);
        const std::uint16_t table = OgreExt::Math::GetRandomPos();
        removeTree(*ships.cruiser);
        removeTree(*ships.destroyer);
        const Pair rebuilt = build();
        EXPECT_TRUE(rebuilt.cruiser->load(cruiserNode));
        EXPECT_TRUE(rebuilt.destroyer->load(destroyerNode));
        // Links are resolved after both loads, when every unit they may name is back in the
        // manager.
        std::vector<TLUnit*> all;
        rebuilt.cruiser->collectSubUnits(all);
        all.push_back(rebuilt.cruiser);
        all.push_back(rebuilt.destroyer);
        for (TLUnit* unit : all)
            EXPECT_TRUE(unit->resolveUnitLinks()) << unit->getName();
        // Building has moved the table's position, so it is set back last; the next step then
        // draws what it would have drawn without the save.
        OgreExt::Math::SetRandomPos(table);
        return rebuilt;
    }
};
}

TEST_F(ShipContinuationTest, aCruiserAndItsEscortGoOnAsIfTheBattleHadNeverBeenSaved)
{
    const std::vector<std::string> unsaved = run(false);
    const std::vector<std::string> loaded = run(true);
    // Were the numbers of lines unequal, the loop below would read past the end of the shorter
    // list.
    ASSERT_EQ(unsaved.size(), loaded.size());
    for (std::size_t i = 0; i < unsaved.size(); ++i)
        ASSERT_EQ(unsaved[i], loaded[i]) << "step " << 400 + i;
    // The run shows something: the cruiser moved and burns, and its
    // turntable was turning out when the battle was saved.
    EXPECT_NE(unsaved.front().substr(0, 30), unsaved.back().substr(0, 30));
    // The turntable's RotateTime comes first after the bar. It was set to 50 at step 375, and the
    // 26 steps from 375 to 400 leave 24.
    EXPECT_NE(std::string::npos, unsaved.front().find(" | 24 ")) << unsaved.front();
}
