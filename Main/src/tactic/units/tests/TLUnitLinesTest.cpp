// The lines a selected unit shows of its orders and its guns, and the marker
// over the point it bombs.

#include "SelectionTestSupport.h"

#include "LineBatch.h"
#include "OgreExt/ColourPacking.h"
#include "QMIndicatorManager.h"
#include "TLAirUnit.h"
#include "TLCannonUnit.h"
#include "TLShip.h"
#include "WidePolyline.h"

#include <OgreMaterialManager.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace
{
// It must not be the zero vector, since a zero PointAttack stands for no order.
const Ogre::Vector3 GOAL(100.0f, 0.0f, 0.0f);
// Each name is the key of a batch in the manager: lines of ships go into the first, those of other
// units and of guns into the second.
const char* const SHIP_LINES = "DirectUnitArrow";
const char* const OTHER_LINES = "DirectSubUnitTargetArrow";

// An aircraft whose landing a test switches.
class LandingPlane : public TLUnit
{
public:
    using TLUnit::TLUnit;
    // Returning a plain field lets a test begin the landing between two frames without flying an
    // approach.
    bool isLanding() const override { return landing; }
    bool landing = false;
};

// Builds units under one manager and drives their line updates by hand, a frame at a time. Many
// tests loop over cases that reuse a unit name, so each case has to end with drop().
class TLUnitLinesTest : public SelectionFixture
{
protected:
    // A ship of `player` at the origin, selected by the local player (0)
    // and sent to GOAL.
    TLUnit& orderedShip(const std::string& name, std::int32_t player)
    {
        TLUnit& ship = *place(name, player);
        ship.IsShip = true;
        ship.select(0);
        // The order is written straight into the field, so the lines appear with the next
        // updateTargetLines() and not as a side effect of an order method. An enemy's ship is
        // prepared in the same way, which leaves its owner as the difference.
        ship.PointAttack = GOAL;
        return ship;
    }
    TLShip& routedShip()
    {
        // The new ship is handed to a counted reference at once. The manager's reference keeps it
        // alive after the local one ends with this method.
        auto* ship = new TLShip("Routed", makeObjectAttribute("LinesShip"), world.root());
        const TLUnitRef built(ship);
        ship->Flags |= TLUnit::UF_SELECTABLE | TLUnit::UF_UPDATEABLE;
        ship->PlayerID = 0;
        ship->BoundingRadius = 2.0f;
        ship->setPosition(Ogre::Vector3::ZERO);
        manager->add(built);
        ship->select(0);
        return *ship;
    }
    TLCannonUnit& gunOn(TLUnit& carrier, const std::string& name, const Ogre::Vector3& at)
    {
        auto* gun = new TLCannonUnit(name, makeObjectAttribute("LinesGun"), world.root());
        // The carrier is given a bare pointer, so this list is what keeps the gun alive for the
        // rest of the test.
        guns.push_back(TLUnitRef(gun));
        gun->mNeedInitParams = false;
        gun->setPosition(at);
        carrier.addSubUnit(gun);
        return *gun;
    }
    // A line grows by one step with each call, so the count decides how much of it is there.
    // Sixteen or more calls give the full length.
    static void frames(TLUnit& unit, int count)
    {
        for (int i = 0; i < count; ++i)
            unit.updateTargetLines();
    }
    // Out of the battle, and gone once the manager's next update has run.
    void drop(const std::string& name)
    {
        // Removing alone is not enough: the name and the lines are free for the next case after
        // the update that follows.
        manager->remove(name);
        manager->onlyGraphUpdate();
    }
    LineBatch* batch(const char* name) const { return manager->getLineBatch(name); }
    static float length(const BatchLine& line)
    {
        // Starting at the second point makes a line with one point, or none, count as length 0.
        const std::vector<Ogre::Vector3>& points = line.getPoints();
        float sum = 0.0f;
        for (std::size_t i = 1; i < points.size(); ++i)
            sum += points[i].distance(points[i - 1]);
        return sum;
    }

    std::vector<TLUnitRef> guns;
};
}

TEST_F(TLUnitLinesTest, theMarkersCarryOneBatchEachAndNoOtherNameHasOne)
{
    for (const char* name : {SHIP_LINES, OTHER_LINES})
    {
        LineBatch* lines = batch(name);
        ASSERT_NE(nullptr, lines) << name;
        ASSERT_NE(nullptr, lines->getParentSceneNode()) << name;
        EXPECT_EQ(std::string(name) + "Node", lines->getParentSceneNode()->getName());
    }
    // Ogre draws lower queue groups first, so the ships' lines are drawn before those of the other
    // units and the guns.
    EXPECT_EQ(50, batch(SHIP_LINES)->getRenderQueueGroup());
    EXPECT_EQ(90, batch(OTHER_LINES)->getRenderQueueGroup());
    // Asking for an unknown name gives null and does not create a batch.
    EXPECT_EQ(nullptr, batch("UnManSFX"));
}

TEST_F(TLUnitLinesTest, anOwnShipsMoveLineStartsEmptyAndReachesFullLengthInItsSixteenthFrame)
{
    TLUnit& ship = orderedShip("Own", 0);
    ship.updateTargetLines();
    ASSERT_NE(nullptr, ship.MoveLine);
    EXPECT_TRUE(batch(SHIP_LINES)->hasLine(ship.MoveLine.get()));
    EXPECT_FALSE(batch(OTHER_LINES)->hasLine(ship.MoveLine.get()));
    EXPECT_EQ(OgreExt::ColourPacking::pack(Ogre::ColourValue(0.0f, 1.0f, 0.0f, 0.5f)), ship.MoveLine->getColour());
    EXPECT_FLOAT_EQ(0.0f, length(*ship.MoveLine));
    // The line leaves the unit one unit beyond its bounding radius.
    EXPECT_TRUE(ship.MoveLine->getPoints().front().positionEquals(Ogre::Vector3(3.0f, 0.0f, 0.0f)));
    // With the first call this makes fifteen frames. The line starts at length 0 in frame one, so
    // full length takes fifteen further steps. The full length is 97: the goal is 100 away and the
    // line begins 3 out, at radius 2 plus 1.
    frames(ship, 14);
    EXPECT_LT(length(*ship.MoveLine), 97.0f - 1.0f) << "the fifteenth frame";
    frames(ship, 1);
    EXPECT_NEAR(97.0f, length(*ship.MoveLine), 1e-3f) << "the sixteenth frame";
    // A point to go to gives a move line alone; the attack line needs a target.
    EXPECT_EQ(nullptr, ship.AttackLine);
    // It faces the camera, which looks down -z.
    EXPECT_TRUE(ship.MoveLine->getNormal().positionEquals(Ogre::Vector3::UNIT_Z));
}

TEST_F(TLUnitLinesTest, whichUnitsDrawWhichLines)
{
    struct Case
    {
        const char* label;
        std::int32_t owner;
        bool debugControls;
        std::function<void(TLUnit&)> prepare;
        bool moveLine;
        Ogre::ColourValue colour;
    };
    const Ogre::ColourValue none(0, 0, 0, 0);
    // A missing line can come from the owner, from a ship that cannot move, from the kind of unit
    // or from the lack of an order. Debug controls lift the first of these, and the enemy's line
    // is then blue where an own one is green.
    const Case cases[] = {
        {"an own ship", 0, false, [](TLUnit&) {}, true, Ogre::ColourValue(0.0f, 1.0f, 0.0f, 0.5f)},
        {"an enemy ship", 1, false, [](TLUnit&) {}, false, none},
        {"an enemy ship under debug controls", 1, true, [](TLUnit&) {}, true, Ogre::ColourValue(0, 0, 1, 0.5f)},
        {"a ship that cannot move", 0, false, [](TLUnit& u) { u.FoolCannotMove = true; }, false, none},
        {"a unit neither ship nor aircraft", 0, false, [](TLUnit& u) { u.IsShip = false; }, false, none},
        {"a ship without order", 0, false, [](TLUnit& u) { u.PointAttack = Ogre::Vector3::ZERO; }, false, none},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        host.debugControls = c.debugControls;
        TLUnit& ship = orderedShip("Probe", c.owner);
        // Runs after the ship has been ordered and before its first line update, so that it can
        // undo part of what orderedShip() set.
        c.prepare(ship);
        ship.updateTargetLines();
        ASSERT_EQ(c.moveLine, ship.MoveLine != nullptr);
        if (c.moveLine)
        {
            EXPECT_EQ(OgreExt::ColourPacking::pack(c.colour), ship.MoveLine->getColour());
        }
        EXPECT_EQ(c.moveLine ? 1u : 0u, batch(SHIP_LINES)->getLineCount());
        drop("Probe");
        EXPECT_EQ(0u, batch(SHIP_LINES)->getLineCount()) << "the unit took its line along";
    }
}

TEST_F(TLUnitLinesTest, anAttackedUnitGivesTheRedLineUntilTheTargetGoes)
{
    TLUnit& ship = orderedShip("Own", 0);
    // With the point cleared, the target is the one thing left that can give either line a goal.
    ship.PointAttack = Ogre::Vector3::ZERO;
    TLUnitRef enemy = place("Enemy", 1, Ogre::Vector3(0.0f, 0.0f, -50.0f));
    ship.Target = enemy.get();
    // More than the sixteen frames a line needs, so its end can be compared with the target's own
    // position.
    frames(ship, 20);
    ASSERT_NE(nullptr, ship.AttackLine);
    EXPECT_EQ(OgreExt::ColourPacking::pack(Ogre::ColourValue(1.0f, 0.0f, 0.0f, 0.5f)), ship.AttackLine->getColour());
    EXPECT_TRUE(ship.AttackLine->getPoints().front().positionEquals(Ogre::Vector3(0.0f, 0.0f, -3.0f)));
    EXPECT_TRUE(ship.AttackLine->getPoints().back().positionEquals(enemy->getPosition()));
    // A ship's target is also where it goes: its move line runs there too.
    EXPECT_NE(nullptr, ship.MoveLine);
    drop("Enemy");
    // The test's own reference would keep the enemy alive after the manager has let it go. With it
    // gone the ship has neither target nor point, and both lines must leave the batch.
    enemy.setNull();
    ship.updateTargetLines();
    EXPECT_EQ(nullptr, ship.AttackLine);
    EXPECT_EQ(0u, batch(SHIP_LINES)->getLineCount());
}

// An aircraft on its attack run shows the red line to its target as a ship
// does, in the batch of the units other than ships; not once the target is
// dead or the aircraft heads home, and not for the other side.
TEST_F(TLUnitLinesTest, anAircraftOnItsAttackRunDrawsTheRedLineToItsTarget)
{
    struct Case
    {
        const char* label;
        std::int32_t owner;
        std::function<void(TLAirUnit&, TLUnit&)> prepare;
        bool line;
    };
    const Case cases[] = {
        {"an own aircraft attacking", 0, [](TLAirUnit&, TLUnit&) {}, true},
        {"its target dead", 0, [](TLAirUnit&, TLUnit& t) { t.setDead(true); }, false},
        {"heading home", 0, [](TLAirUnit& a, TLUnit&) { a.Flags |= TLUnit::UF_RETREATING; }, false},
        {"an enemy aircraft", 1, [](TLAirUnit&, TLUnit&) {}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // This aircraft is not selected by the test: updateTargetLines() is called directly and
        // draws without a selection. Whether an unselected unit gets its lines in a normal frame
        // is decided in graphUpdate(), which has a test of its own.
        auto* plane = new TLAirUnit("Plane", makeObjectAttribute("plain"), world.root());
        const TLUnitRef built(plane);
        plane->Flags = TLUnit::UF_IS_PLANE | TLUnit::UF_SELECTABLE | TLUnit::UF_UPDATEABLE;
        plane->PlayerID = c.owner;
        plane->BoundingRadius = 2.0f;
        plane->setPosition(Ogre::Vector3::ZERO);
        manager->add(built);
        // The target belongs to the side opposite the aircraft in each case. The enemy aircraft
        // therefore has a proper target too, and lacks a line because of its own side.
        TLUnitRef target = place("Target", c.owner == 0 ? 1 : 0, Ogre::Vector3(0.0f, 0.0f, -50.0f));
        target->IsShip = true;
        plane->Target = target.get();
        c.prepare(*plane, *target);
        frames(*plane, 20);
        ASSERT_EQ(c.line, plane->AttackLine != nullptr);
        if (c.line)
        {
            EXPECT_TRUE(batch(OTHER_LINES)->hasLine(plane->AttackLine.get()));
            EXPECT_EQ(OgreExt::ColourPacking::pack(Ogre::ColourValue(1.0f, 0.0f, 0.0f, 0.5f)),
                      plane->AttackLine->getColour());
            EXPECT_TRUE(plane->AttackLine->getPoints().front().positionEquals(Ogre::Vector3(0.0f, 0.0f, -3.0f)));
            EXPECT_TRUE(plane->AttackLine->getPoints().back().positionEquals(target->getPosition()));
        }
        drop("Plane");
        drop("Target");
    }
}

TEST_F(TLUnitLinesTest, ordersThatChangeTheTargetTakeTheLinesAway)
{
    struct Case
    {
        const char* label;
        std::function<void(TLUnit&)> order;
        bool kept;
    };
    // The bound for keeping a line is a shift of 50, inclusive: GOAL moved by exactly 50 along z
    // keeps it, and by 50.01 it is taken away. Clearing the point and a new move order take it
    // away as well.
    const Case cases[] = {
        {"the point moved by 50", [](TLUnit& u) { u.setTargetPosition(GOAL + Ogre::Vector3(0, 0, 50)); }, true},
        {"the point moved by 50.01", [](TLUnit& u) { u.setTargetPosition(GOAL + Ogre::Vector3(0, 0, 50.01f)); },
         false},
        {"the point cleared", [](TLUnit& u) { u.setTargetPosition(Ogre::Vector3::ZERO); }, false},
        {"a move", [](TLUnit& u) { u.moveTo(1.0, 2.0, 3.0, 0, 1); }, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        TLUnit& ship = orderedShip("Probe", 0);
        // The line has to exist before the order is given, or its absence afterwards would prove
        // nothing.
        frames(ship, 3);
        ASSERT_NE(nullptr, ship.MoveLine);
        c.order(ship);
        EXPECT_EQ(c.kept, ship.MoveLine != nullptr);
        drop("Probe");
    }
}

TEST_F(TLUnitLinesTest, aShipWhoseRouteBendsDrawsTheRoute)
{
    TLShip& ship = routedShip();
    ship.CurTargetPoints = {Ogre::Vector3(50.0f, 0.0f, 0.0f), Ogre::Vector3(50.0f, 0.0f, 50.0f)};
    // Sixteen frames, so that the route is drawn to its end and the points can be compared
    // exactly.
    frames(ship, 16);
    ASSERT_NE(nullptr, ship.MoveLine);
    // A route starts at the ship's own position, unlike the straight line, which starts one unit
    // beyond the bounding radius.
    const std::vector<Ogre::Vector3> expected = {Ogre::Vector3::ZERO, Ogre::Vector3(50.0f, 0.0f, 0.0f),
                                                 Ogre::Vector3(50.0f, 0.0f, 50.0f)};
    EXPECT_EQ(expected, ship.MoveLine->getPoints());
}

TEST_F(TLUnitLinesTest, aLandingAircraftLosesBothLines)
{
    auto* plane = new LandingPlane("Plane", makeObjectAttribute("plain"), world.root());
    const TLUnitRef built(plane);
    plane->Flags = TLUnit::UF_IS_PLANE | TLUnit::UF_SELECTABLE;
    plane->PlayerID = 0;
    plane->BoundingRadius = 2.0f;
    manager->add(built);
    TLUnitRef enemy = place("Enemy", 1, Ogre::Vector3(0.0f, 0.0f, -50.0f));
    plane->PointAttack = GOAL;
    frames(*plane, 2);
    ASSERT_NE(nullptr, plane->MoveLine);
    EXPECT_TRUE(batch(OTHER_LINES)->hasLine(plane->MoveLine.get()));
    // The point of the order is still set, so it is the landing that removes the line in the next
    // update. The empty batch shows that the line was taken out there too and not merely dropped
    // by the unit.
    plane->landing = true;
    plane->updateTargetLines();
    EXPECT_EQ(nullptr, plane->MoveLine);
    EXPECT_EQ(nullptr, plane->AttackLine);
    EXPECT_EQ(0u, batch(OTHER_LINES)->getLineCount());
}

TEST_F(TLUnitLinesTest, theGraphicsUpdateDrawsTheLinesOfTheSelectedUnitsTheManagerDoesNotHide)
{
    struct Case
    {
        const char* label;
        bool selected;
        bool alwaysShow;
        bool managerHides;
        std::uint32_t flags;
        bool drawn;
    };
    // Always showing wins over both a missing selection and the manager's hiding. Without it a
    // unit must be selected and not hidden, and UF_TURN_IN_PLACE suppresses the lines even then.
    const Case cases[] = {
        {"selected", true, false, false, 0, true},
        {"unselected", false, false, false, 0, false},
        {"unselected, always showing", false, true, false, 0, true},
        {"selected, hidden by the manager", true, false, true, 0, false},
        {"hidden by the manager, always showing", false, true, true, 0, true},
        {"selected, sent by a network order", true, false, false, TLUnit::UF_TURN_IN_PLACE, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        TLUnit& ship = orderedShip("Probe", 0);
        // A line is made first, so where none is expected graphUpdate() must have taken it away,
        // and not just failed to make one.
        frames(ship, 1);
        ASSERT_NE(nullptr, ship.MoveLine);
        if (!c.selected)
            ship.unselect(0);
        ship.AlwaysShowOrderLines = c.alwaysShow;
        manager->HideOrderLines = c.managerHides;
        ship.Flags |= c.flags;
        ship.graphUpdate();
        EXPECT_EQ(c.drawn, ship.MoveLine != nullptr);
        // The manager outlives the case, so its switch is put back before the next one starts.
        manager->HideOrderLines = false;
        drop("Probe");
    }
}

TEST_F(TLUnitLinesTest, theDirectionDisplayDrawsTheLinesOfUnselectedTopUnitsInTheStep)
{
    TLUnit& ship = orderedShip("Own", 0);
    ship.unselect(0);
    // No interval and a second already waited make the ship's step due in the next manager update.
    // The waiting time is set again before the second update, so that the step is due there as
    // well.
    ship.UpdateInterval = 0.0f;
    ship.TimeSinceLastUpdate = 1.0f;
    manager->update(0.03f);
    EXPECT_EQ(nullptr, ship.MoveLine);
    manager->ShowDirectionsMomentary = true;
    ship.TimeSinceLastUpdate = 1.0f;
    manager->update(0.03f);
    EXPECT_NE(nullptr, ship.MoveLine);
    // With the display off again, the next graphics update removes the line, since the ship is
    // still unselected.
    manager->ShowDirectionsMomentary = false;
    manager->onlyGraphUpdate();
    EXPECT_EQ(nullptr, ship.MoveLine);
}

TEST_F(TLUnitLinesTest, aSelectedShipShowsOneAimLineAndReloadBarPerAimingGun)
{
    TLUnit& cruiser = orderedShip("Cruiser", 0);
    TLUnitRef plane = place("Plane", 1, Ogre::Vector3(0.0f, 200.0f, -100.0f));
    plane->Flags |= TLUnit::UF_IS_PLANE;
    TLUnitRef destroyer = place("Destroyer", 1, Ogre::Vector3(300.0f, 0.0f, 0.0f));
    // Four guns are mounted, and Idle is given neither point nor target, so that three records are
    // expected. The other three aim at a point, an aircraft and a ship, one for each colour.
    TLCannonUnit& atPoint = gunOn(cruiser, "AtPoint", Ogre::Vector3(10.0f, 0.0f, 0.0f));
    TLCannonUnit& idle = gunOn(cruiser, "Idle", Ogre::Vector3(20.0f, 0.0f, 0.0f));
    TLCannonUnit& atPlane = gunOn(cruiser, "AtPlane", Ogre::Vector3(30.0f, 0.0f, 0.0f));
    TLCannonUnit& atShip = gunOn(cruiser, "AtShip", Ogre::Vector3(40.0f, 0.0f, 0.0f));
    atPoint.PointAttack = Ogre::Vector3(0.0f, 0.0f, 500.0f);
    atPlane.Target = plane.get();
    atShip.Target = destroyer.get();
    // Fired in this update, nothing to count down: an empty bar.
    atPoint.mWasFireOnThisCadr = true;
    // A launcher half way through its countdown.
    atPlane.mCanThrowTorpedo = true;
    // The torpedo countdown is measured against the same maximum as the bomb countdown;
    // mCanThrowTorpedo or mCanThrowBomb tells which countdown is read.
    atPlane.mTimeToReloadBombMax = 100.0f;
    atPlane.TimeToReloadTorpedo = 50;
    // A bomb thrower a quarter of the way.
    atShip.mCanThrowBomb = true;
    atShip.mTimeToReloadBombMax = 100.0f;
    atShip.TimeToReloadBomb = 75;
    cruiser.updateGunLines();

    ASSERT_EQ(3u, cruiser.GunLines.size());
    EXPECT_TRUE(cruiser.hasGunLines());
    struct Expected
    {
        const TLCannonUnit* gun;
        Ogre::ColourValue colour;
        float bar;
    };
    // The bar is 10 long and fills as the countdown runs out: 50 of 100 left gives 10 * (1 - 0.5)
    // = 5, and 75 of 100 left gives 2.5. The gun that has just fired shows 0.
    const Expected expected[] = {{&atPoint, Ogre::ColourValue(0.7578125f, 1.0f, 0.5546875f, 1.0f), 0.0f},
                                 {&atPlane, Ogre::ColourValue(1.0f, 0.922f, 0.0390625f, 1.0f), 5.0f},
                                 {&atShip, Ogre::ColourValue(1.0f, 0.78515625f, 0.55859375f, 1.0f), 2.5f}};
    for (std::size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(expected[i].gun->getName());
        const TLUnit::GunLineRecord& record = cruiser.GunLines[i];
        EXPECT_EQ(expected[i].gun, record.gun);
        ASSERT_NE(nullptr, record.aim);
        EXPECT_EQ(OgreExt::ColourPacking::pack(expected[i].colour), record.aim->getColour());
        EXPECT_NEAR(10.0f, length(*record.reloadBackground), 1e-3f);
        EXPECT_NEAR(expected[i].bar, length(*record.reloadProgress), 1e-3f);
        EXPECT_EQ(OgreExt::ColourPacking::pack(Ogre::ColourValue(1, 0, 0, 1)), record.reloadBackground->getColour());
        EXPECT_EQ(OgreExt::ColourPacking::pack(Ogre::ColourValue(0, 1, 0, 1)), record.reloadProgress->getColour());
        // A gun without barrels fires from 15 ahead of its launch point.
        EXPECT_TRUE(record.aim->getPoints().front().positionEquals(
            expected[i].gun->getPosition() + Ogre::Vector3(15.01f, 0.0f, 0.0f), 1e-3f));
    }
    EXPECT_TRUE(cruiser.GunLines[1].aim->getPoints().back().positionEquals(plane->getPosition()));
    // Three records with three lines each: the aim line, the bar's background and its progress.
    EXPECT_EQ(9u, batch(OTHER_LINES)->getLineCount());

    // A gun that stops aiming loses its record; the others keep their order.
    atPlane.Target = nullptr;
    // Idle is mounted before AtPlane and AtShip, yet its record comes last: records stand in the
    // order in which guns began to aim, not in the order of mounting. The count stays at nine
    // because one record goes and one comes.
    idle.PointAttack = Ogre::Vector3(0.0f, 0.0f, -500.0f);
    cruiser.updateGunLines();
    ASSERT_EQ(3u, cruiser.GunLines.size());
    EXPECT_EQ(&atPoint, cruiser.GunLines[0].gun);
    EXPECT_EQ(&atShip, cruiser.GunLines[1].gun);
    EXPECT_EQ(&idle, cruiser.GunLines[2].gun);
    EXPECT_EQ(9u, batch(OTHER_LINES)->getLineCount());

    // The guns still have their aims, so it is the lost selection that clears the records and all
    // nine lines.
    cruiser.unselect(0);
    cruiser.updateGunLines();
    EXPECT_FALSE(cruiser.hasGunLines());
    EXPECT_EQ(0u, batch(OTHER_LINES)->getLineCount());
}

TEST_F(TLUnitLinesTest, theAttackPointIndicatorMarksTheBombedPointWhileTheOrderLasts)
{
    Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
    // The material manager is a singleton and may already hold these names, and Ogre throws when a
    // name is created twice in a group.
    for (const char* name : {"GUI/Indicator", "GUI/Indicator/Bomb"})
        if (!materials.resourceExists(name))
            materials.create(name, Ogre::RGN_DEFAULT);
    QMIndicatorManager indicators(world.scene, "GUI/Indicator", 10.0f, 10.0f);
    // The host holds the address of a local object, so the pointer is set back to null at the end
    // of the test, before that object goes.
    host.indicators = &indicators;
    TLUnit& ship = orderedShip("Own", 0);
    const Ogre::Vector3 point(0.0f, 0.0f, 400.0f);

    ship.attackPosition(point, false);
    ASSERT_FALSE(ship.AttackIndicatorName.empty());
    const QMIndicatorManager::Indicator* shown = indicators.getIndicator(ship.AttackIndicatorName);
    ASSERT_NE(nullptr, shown);
    EXPECT_EQ("GUI/Indicator/Bomb", shown->material);
    EXPECT_TRUE(shown->position.positionEquals(point));
    EXPECT_FLOAT_EQ(5.0f, shown->amplitude);
    EXPECT_FLOAT_EQ(0.12f, shown->dAngle);
    // Copied, because stopping the attack empties the field and the old name is needed to look the
    // marker up.
    const std::string first = ship.AttackIndicatorName;

    ship.stopAttackPosition(false);
    EXPECT_TRUE(ship.AttackIndicatorName.empty());
    EXPECT_EQ(nullptr, indicators.getIndicator(first));

    // Shown again, then asked for with no point: only the old one goes.
    ship.attackPosition(point, false);
    const std::string second = ship.AttackIndicatorName;
    // The point is cleared directly, so the marker is still there when showAttackPointIndicator()
    // runs. That call removes the old marker before it finds no point to show.
    ship.PointAttack = Ogre::Vector3::ZERO;
    ship.showAttackPointIndicator();
    EXPECT_TRUE(ship.AttackIndicatorName.empty());
    EXPECT_EQ(nullptr, indicators.getIndicator(second));
    EXPECT_TRUE(indicators.getIndicators().empty());

    // An unselected unit marks nothing.
    ship.unselect(0);
    ship.attackPosition(point, false);
    EXPECT_TRUE(ship.AttackIndicatorName.empty());

    // The unit takes its marker along when it goes.
    ship.select(0);
    ship.attackPosition(point, false);
    ASSERT_EQ(1u, indicators.getIndicators().size());
    // The unit is dropped while the indicator manager is still installed in the host, so that its
    // marker can be removed there.
    drop("Own");
    EXPECT_TRUE(indicators.getIndicators().empty());
    host.indicators = nullptr;
}

TEST_F(TLUnitLinesTest, takingTheIndicatorNameEmptiesIt)
{
    TLUnit& ship = orderedShip("Own", 0);
    ship.IndicatorName = "Scripted";
    // Taking hands over the name and empties the field, so a second call gives an empty string and
    // not the same name again.
    EXPECT_EQ("Scripted", ship.takeIndicatorName());
    EXPECT_TRUE(ship.IndicatorName.empty());
    EXPECT_EQ("", ship.takeIndicatorName());
}

TEST_F(TLUnitLinesTest, anEscortsLineRunsToTheShipItProtectsAndDrawingForgetsNoneOfIt)
{
    TLUnit& escort = orderedShip("Escort", 0);
    // With no point and no target, the protected ship is the one goal left for the line.
    escort.PointAttack = Ogre::Vector3::ZERO;
    TLUnitRef guarded = place("Guarded", 0, Ogre::Vector3(0.0f, 0.0f, 80.0f));
    // The link is a name and not a pointer, so it can outlast the ship it names.
    escort.setProtectedUnitName("Guarded");
    frames(escort, 16);
    ASSERT_NE(nullptr, escort.MoveLine);
    EXPECT_TRUE(escort.MoveLine->getPoints().back().positionEquals(guarded->getPosition()));
    // A protected unit that died is the battle's to forget, in its own step
    // on every machine, not the drawing's on one.
    guarded->setDead(true);
    // The update runs with the protected ship dead but still in place; the name must come through
    // it unchanged.
    escort.updateTargetLines();
    EXPECT_EQ("Guarded", escort.getProtectedUnitName());
}
