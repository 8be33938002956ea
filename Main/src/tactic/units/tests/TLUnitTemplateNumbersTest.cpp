/*
 * Feeds bad numbers into otherwise good ship and gun templates and checks that the units built
 * from them stay finite and within the world. Helpers write a number at a dotted path, so a table
 * row can name the single field to spoil. For each bad value a new manager gets a new pair of
 * templates, builds the ship, mounts the gun, loads its port limits and updates the scene; then
 * the log and the resulting bounds, parts and limits are examined. A last test builds the
 * unspoiled templates, so that a failure in the table can be blamed on the bad value.
 */
#include "ModelTestScene.h"
#include "OgreExt/EngineUtil.h"
#include "TLCannonUnit.h"
#include "TLUnitComponent.h"

#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using S = ModelTestScene;

// NaN compares false with everything, so a plain range check written as "too small or too large"
// would let it through; that is why it is in all three lists.
constexpr double NAN_VALUE = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

// The numbers a field is tried with: what would put a node past the
// battle's limits, or give it no number at all.
const std::vector<double> PLACES = {1e38, INF, NAN_VALUE, -2e6};
// Lengths add a negative number, which is finite and small but still no valid radius, range or
// depth.
const std::vector<double> LENGTHS = {1e38, INF, NAN_VALUE, -1.0};
// Angles are tried with non-finite values alone, since no limit on the size of a finite angle is
// tested here.
const std::vector<double> ANGLES = {INF, -INF, NAN_VALUE};

// Sets a number at a dotted path below `node`, making the objects on the way.
void setNumberAt(const ObjectAttributeRef& node, const std::string& path, double value)
{
    // "Components.Hull.LOD3.Depth" splits into four names: the first three are walked as objects
    // and the last is the number to set. The path must not be empty, because names.back() needs at
    // least one entry.
    std::istringstream parts(path);
    std::vector<std::string> names;
    for (std::string part; std::getline(parts, part, '.');)
        names.push_back(part);
    ObjectAttributeRef parent = node;
    for (std::size_t i = 0; i + 1 < names.size(); ++i)
        parent = getChildObject(parent, names[i], true);
    S::setNumber(parent, names.back(), value);
}

void setVectorAt(const ObjectAttributeRef& node, const std::string& path, const Ogre::Vector3& value)
{
    // The letters X, Y and Z follow each other in the character set, so axis 0, 1 and 2 give
    // "Position.X", "Position.Y" and "Position.Z".
    for (int axis = 0; axis < 3; ++axis)
        setNumberAt(node, path + "." + std::string(1, static_cast<char>('X' + axis)), value[axis]);
}

bool isFiniteBox(const Ogre::AxisAlignedBox& box)
{
    // A null box has no corners to judge and is accepted; it is the normal state of a node with
    // nothing to bound.
    return box.isNull() || (OgreExt::isFinite(box.getMinimum()) && OgreExt::isFinite(box.getMaximum()));
}

class TLUnitTemplateNumbersTest : public ::testing::Test
{
protected:
    TLUnitTemplateNumbersTest()
    {
        for (const char* mesh : {"tn_hull.mesh", "tn_mast.mesh", "tn_flap.mesh", "tn_hull_lod.mesh", "tn_far.mesh"})
            UnitTestScene::makeMesh(mesh);
    }

    // A ship as the sample cruiser is built: a hull with two hit bubbles and
    // a nearer level, a mast port, a sliding flap, a far model and a port
    // that carries a gun.
    static ObjectAttributeRef shipTemplate(const std::string& name)
    {
        // The table below refers to these objects by path. Renaming one here would make
        // setNumberAt() create a new, unread object instead of spoiling the real field.
        const ObjectAttributeRef ship = makeObjectAttribute(name);
        S::setText(getChildObject(ship, "Flags", true), "Type", "ship");
        setVectorAt(ship, "Position", Ogre::Vector3(10, 0, 20));
        S::setNumber(ship, "BoundingRadius", 60);
        S::setNumber(ship, "VisibilityRange", 4000);
        const ObjectAttributeRef far = getChildObject(ship, "LOD4", true);
        S::setText(far, "Mesh", "tn_far.mesh");
        S::setNumber(far, "Depth", 1500);
        const ObjectAttributeRef components = getChildObject(ship, "Components", true);
        const ObjectAttributeRef hull = getChildObject(components, "Hull", true);
        S::setText(hull, "Type", "mesh");
        S::setText(hull, "Mesh", "tn_hull.mesh");
        const ObjectAttributeRef nearer = getChildObject(hull, "LOD3", true);
        S::setText(nearer, "Mesh", "tn_hull_lod.mesh");
        S::setNumber(nearer, "Depth", 300);
        for (const char* bubble : {"Bow", "Stern"})
        {
            // Both bubbles have the same offset and radius, so either one alone reaches 40 + 22 =
            // 62, a little more than the BoundingRadius of 60 set above.
            setVectorAt(hull, std::string("HitBubbles.") + bubble + ".Translate", Ogre::Vector3(0, 0, 40));
            setNumberAt(hull, std::string("HitBubbles.") + bubble + ".Radius.R", 22);
        }
        const ObjectAttributeRef mast = getChildObject(components, "VPortMast", true);
        S::setText(mast, "Type", "port");
        S::setText(mast, "ConcreteType", "VPort");
        S::setText(mast, "PortType", "tn_mast");
        setVectorAt(mast, "Transform.Translate", Ogre::Vector3(0, 14, -5));
        setVectorAt(mast, "Transform.Rotate", Ogre::Vector3(0, 90, 0));
        setVectorAt(mast, "Transform.Scale", Ogre::Vector3(2, 2, 2));
        const ObjectAttributeRef flap = getChildObject(components, "Flap", true);
        S::setText(flap, "Type", "mesh");
        S::setText(flap, "Mesh", "tn_flap.mesh");
        const ObjectAttributeRef slide = getChildObject(flap, "SPort", true);
        S::setText(slide, "PortMoType", "slide");
        setVectorAt(slide, "Point1", Ogre::Vector3(0, 0, 0));
        setVectorAt(slide, "Point2", Ogre::Vector3(0, 1, 0));
        // The slide range goes from -1 to 2, wider than the step of 1 between the two points, so
        // values outside 0 to 1 are part of the good sample.
        S::setNumber(slide, "PortMinValue", -1);
        S::setNumber(slide, "PortMaxValue", 2);
        // This object sits under "Ports", not "Components": the tests pass it to the mounted gun
        // through loadPortLimits().
        const ObjectAttributeRef gunPort = getChildObject(getChildObject(ship, "Ports", true), "Gun", true);
        S::setNumber(gunPort, "PortMinValueY", -150);
        S::setNumber(gunPort, "PortMaxValueY", 150);
        S::setNumber(gunPort, "PortMinValueZ", 0);
        S::setNumber(gunPort, "PortMaxValueZ", 45);
        setVectorAt(gunPort, "Transform.Rotate", Ogre::Vector3(0, 180, 0));
        return ship;
    }

    // A gun whose muzzle is a port without an effect: the gun keeps its place.
    static ObjectAttributeRef gunTemplate(const std::string& name)
    {
        const ObjectAttributeRef gun = makeObjectAttribute(name);
        S::setText(getChildObject(gun, "Flags", true), "Type", "cannon");
        const ObjectAttributeRef muzzle = getChildObject(getChildObject(gun, "Components", true), "Muzzle", true);
        S::setText(muzzle, "Type", "port");
        S::setText(muzzle, "ConcreteType", "EPort");
        setVectorAt(muzzle, "Transform.Translate", Ogre::Vector3(0, 1, 3));
        setVectorAt(muzzle, "Transform.Rotate", Ogre::Vector3(0, 5, 0));
        return gun;
    }

    ModelTestScene world;
};
} // namespace

// Each bad value must produce one error line naming its field, and the rest of the model must
// still be built. The case fails as well if the value is reported twice or if it reaches a bound,
// position or limit.
TEST_F(TLUnitTemplateNumbersTest, everyNumberThatPlacesSizesOrBoundsAPartIsCheckedWhereItIsRead)
{
    enum Owner
    {
        SHIP,
        GUN
    };
    struct Case
    {
        // Selects which of the two templates is spoiled and whose name the error line must carry.
        Owner owner;
        const char* path;
        // Points at one of the lists at namespace scope, which outlive the table.
        const std::vector<double>* values;
        // What the error line names after "template '…'", port included.
        const char* field;
        // The part the value takes out of the model, if any.
        const char* refusedPart;
    };
    // The path spoils one axis, while the expected text usually names the whole vector:
    // "Position.Y" is reported as "Position". The gun port's rotation is the exception and keeps
    // its axis. Only the slide fields cost the model a part, since a flap with a bad slide is left
    // out altogether, whereas a mast with a bad transform stays.
    const Case cases[] = {
        {SHIP, "Position.Y", &PLACES, ": Position", nullptr},
        {SHIP, "BoundingRadius", &LENGTHS, ": BoundingRadius", nullptr},
        {SHIP, "VisibilityRange", &LENGTHS, ": VisibilityRange", nullptr},
        {SHIP, "LOD4.Depth", &LENGTHS, ": LOD4.Depth", nullptr},
        {SHIP, "Components.Hull.LOD3.Depth", &LENGTHS, ", port 'Hull': LOD3.Depth", nullptr},
        {SHIP, "Components.Hull.HitBubbles.Bow.Translate.Z", &PLACES, ", port 'Hull': HitBubbles.Bow.Translate",
         nullptr},
        {SHIP, "Components.Hull.HitBubbles.Stern.Radius.R", &LENGTHS, ", port 'Hull': HitBubbles.Stern.Radius.R",
         nullptr},
        {SHIP, "Components.VPortMast.Transform.Translate.X", &PLACES, ", port 'VPortMast': Transform.Translate",
         nullptr},
        {SHIP, "Components.VPortMast.Transform.Rotate.Y", &ANGLES, ", port 'VPortMast': Transform.Rotate", nullptr},
        {SHIP, "Components.Flap.SPort.Point1.X", &PLACES, ", port 'Flap': SPort.Point1", "Flap"},
        {SHIP, "Components.Flap.SPort.Point2.Z", &PLACES, ", port 'Flap': SPort.Point2", "Flap"},
        {SHIP, "Components.Flap.SPort.PortMinValue", &PLACES, ", port 'Flap': SPort.PortMinValue", "Flap"},
        {SHIP, "Components.Flap.SPort.PortMaxValue", &PLACES, ", port 'Flap': SPort.PortMaxValue", "Flap"},
        {SHIP, "Ports.Gun.PortMinValueY", &ANGLES, ", port 'Gun': PortMinValueY", nullptr},
        {SHIP, "Ports.Gun.PortMaxValueZ", &ANGLES, ", port 'Gun': PortMaxValueZ", nullptr},
        {SHIP, "Ports.Gun.Transform.Rotate.Y", &ANGLES, ", port 'Gun': Transform.Rotate.Y", nullptr},
        {GUN, "Components.Muzzle.Transform.Translate.Y", &PLACES, ", port 'Muzzle': Transform.Translate", nullptr},
        {GUN, "Components.Muzzle.Transform.Rotate.X", &ANGLES, ", port 'Muzzle': Transform.Rotate", nullptr},
    };
    // The index runs on through both loops, so no template name is used twice. The four values of
    // the first row take 0 to 3, and the BoundingRadius row begins with "tn_ship4".
    int index = 0;
    for (const Case& c : cases)
        for (const double value : *c.values)
        {
            const std::string suffix = std::to_string(index++);
            const std::string shipName = "tn_ship" + suffix;
            const std::string gunName = "tn_gun" + suffix;
            SCOPED_TRACE(std::string(c.path) + " = " + std::to_string(value) + " (" + shipName + ")");
            // One manager at a time: each makes the scene's node for effects.
            world.manager.reset();
            TLUnitManager& manager = world.makeManager();
            const ObjectAttributeRef ship = shipTemplate(shipName);
            const ObjectAttributeRef gun = gunTemplate(gunName);
            // The good templates are complete by now, so this replaces one existing number and
            // leaves the others as they are. It must come before the templates are used to build
            // units.
            setNumberAt(c.owner == SHIP ? ship : gun, c.path, value);
            manager.getTemplateStore()->addChild(ship);
            manager.getTemplateStore()->addChild(gun);
            // The counts below have to cover this value alone, without lines from earlier rounds.
            world.log.lines.clear();

            const TLUnitRef made =
                manager.instantiate(world.scene->getRootSceneNode(), shipName, "Ship" + suffix, true);
            // A bad number may cost a part but never the whole unit. The assertion leaves the test
            // at once, because the following steps use the unit.
            ASSERT_TRUE(made);
            const TLUnitRef mounted = manager.instantiateSubUnit(made, gunName, "Gun" + suffix, true, std::string());
            ASSERT_TRUE(mounted);
            // The port limits are read in this separate step, and the "Ports.Gun" rows depend on
            // it: without the call their error lines would not be expected to appear.
            mounted->loadPortLimits(getChildObject(getChildObject(ship, "Ports", false), "Gun", false));
            // What the engine does before it draws: every node's bounds.
            world.scene->getRootSceneNode()->_update(true, false);

            // For the first case this gives "template 'tn_ship0': Position is no finite number or
            // lies beyond the battle's limits".
            const std::string named = "template '" + (c.owner == SHIP ? shipName : gunName) + "'" + c.field +
                                      " is no finite number or lies beyond the battle's limits";
            EXPECT_EQ(1, world.log.countContaining(named));
            // The shorter text matches a complaint about any field, so a count of one here rules
            // out a second line for a field that was good.
            EXPECT_EQ(1, world.log.countContaining("is no finite number"));
            EXPECT_TRUE(isFiniteBox(world.scene->getRootSceneNode()->_getWorldAABB()));
            // The radius has to be usable even when the template's own value was refused, so zero
            // is allowed but a negative or non-finite value isn't.
            EXPECT_TRUE(std::isfinite(made->BoundingRadius) && made->BoundingRadius >= 0.0f);
            EXPECT_TRUE(isFiniteBox(made->BoundingBox));
            EXPECT_TRUE(OgreExt::isWithinWorld(made->getPosition()));
            for (const char* part : {"Hull", "VPortMast", "Flap"})
                EXPECT_EQ(c.refusedPart == nullptr || std::string(part) != c.refusedPart,
                          made->getComponent(part) != nullptr)
                    << part;
            const bool bubbleCase = std::string(c.path).find("HitBubbles") != std::string::npos;
            ASSERT_NE(nullptr, made->getComponent("Hull"));
            // A bad bubble is dropped by itself: one of the two remains, and the hull that carries
            // it is kept.
            EXPECT_EQ(bubbleCase ? 1u : 2u, made->getComponent("Hull")->mHitBubbles.size());
            auto* cannon = dynamic_cast<TLCannonUnit*>(mounted.get());
            ASSERT_NE(nullptr, cannon);
            // The yaw limits are members of the cannon class, so the mounted unit must really have
            // become a cannon, as its "cannon" type asks.
            EXPECT_TRUE(std::isfinite(cannon->mYawMin) && std::isfinite(cannon->mYawMax));
            EXPECT_TRUE(OgreExt::isFinite(cannon->mSlotRotation));
            // This loop would also pass on an empty list; the test below pins the good gun to
            // exactly one muzzle position.
            for (const Ogre::Vector3& place : cannon->mEPortPositions)
                EXPECT_TRUE(OgreExt::isWithinWorld(place));
            // As a battle ends: the units go before their manager.
            manager.remove(mounted->Name);
            manager.remove(made->Name);
        }
}

TEST_F(TLUnitTemplateNumbersTest, theSampleShapeOfEveryFieldIsTakenWithoutALine)
{
    // The fixture's own numbers make every part, so that a refusal above is
    // the bad number's doing.
    TLUnitManager& manager = world.makeManager();
    // Goes through the same steps as the table test, so the two differ just in the spoiled number.
    manager.getTemplateStore()->addChild(shipTemplate("tn_good_ship"));
    manager.getTemplateStore()->addChild(gunTemplate("tn_good_gun"));
    const TLUnitRef made = manager.instantiate(world.scene->getRootSceneNode(), "tn_good_ship", "Good", true);
    ASSERT_TRUE(made);
    const TLUnitRef mounted = manager.instantiateSubUnit(made, "tn_good_gun", "GoodGun", true, std::string());
    ASSERT_TRUE(mounted);
    // The ports are reached through the unit's TemplateNode, since the template isn't kept in a
    // variable here.
    mounted->loadPortLimits(getChildObject(getChildObject(made->TemplateNode, "Ports", false), "Gun", false));
    for (const char* part : {"Hull", "VPortMast", "Flap"})
        EXPECT_NE(nullptr, made->getComponent(part)) << part;
    EXPECT_EQ(2u, made->getComponent("Hull")->mHitBubbles.size());
    EXPECT_EQ(Ogre::Vector3(10, 0, 20), made->getPosition());
    // A ship's bubbles decide its radius: 40 out and 22 across.
    EXPECT_EQ(62.0f, made->BoundingRadius);
    auto* cannon = dynamic_cast<TLCannonUnit*>(mounted.get());
    ASSERT_NE(nullptr, cannon);
    // The size is asserted before front() is called, which isn't allowed on an empty list.
    ASSERT_EQ(1u, cannon->mEPortPositions.size());
    EXPECT_EQ(Ogre::Vector3(0, 1, 3), cannon->mEPortPositions.front());
    // The good sample must not log a single refusal; otherwise the count of one in the table test
    // would say nothing about the bad value.
    EXPECT_EQ(0, world.log.countContaining("is no finite number"));
    manager.remove(mounted->Name);
    manager.remove(made->Name);
}
