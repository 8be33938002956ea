/*
 * Checks that a torpedo written to an attribute node comes back with the same state and then moves
 * the same way. One test prepares torpedoes at several stages, loads each node into a second
 * torpedo of the same template and steps the two side by side. The other spoils entries of a
 * written node and looks at what the load makes of them. In both, the links to other units are
 * resolved only after the load.
 */
#include "TorpedoTestSupport.h"
#include "UnitSaveTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
class TLTorpedoUnitSaveTest : public TorpedoFixture
{
};

// Every written node must hold all of these, so the two target keys are expected even from a
// torpedo that has no target.
const char* const TORPEDO_KEYS[] = {
    "SwimUnderwaterRange", "UnderwaterRange", "UnderwaterSpeed", "InitialHeight",   "MagneticFuzeArmed",
    "MagneticFuzeRange",   "MinProximity",    "Directivity",     "MaxLoudness",     "HalvedTurningSpeed",
    "TurnDirection",       "MalfunctionRange", "ReoperatingRange", "FuzeTarget",    "CurrentTarget"};

// Floats are compared exactly, without tolerance, and the two targets by address, so both
// torpedoes must point at the very same ship.
void expectSameKeys(const TLTorpedoUnit& a, const TLTorpedoUnit& b)
{
    EXPECT_EQ(a.SwimUnderwaterRange, b.SwimUnderwaterRange);
    EXPECT_EQ(a.UnderwaterRange, b.UnderwaterRange);
    EXPECT_EQ(a.UnderwaterSpeed, b.UnderwaterSpeed);
    EXPECT_EQ(a.InitialHeight, b.InitialHeight);
    EXPECT_EQ(a.MagneticFuzeArmed, b.MagneticFuzeArmed);
    EXPECT_EQ(a.MagneticFuzeRange, b.MagneticFuzeRange);
    EXPECT_EQ(a.MinProximity, b.MinProximity);
    EXPECT_EQ(a.Directivity, b.Directivity);
    EXPECT_EQ(a.MaxLoudness, b.MaxLoudness);
    EXPECT_EQ(a.HalvedTurningSpeed, b.HalvedTurningSpeed);
    EXPECT_EQ(a.TurnDirection, b.TurnDirection);
    EXPECT_EQ(a.MalfunctionRange, b.MalfunctionRange);
    EXPECT_EQ(a.ReoperatingRange, b.ReoperatingRange);
    EXPECT_EQ(a.FuzeTarget.get(), b.FuzeTarget.get());
    EXPECT_EQ(a.CurrentTarget.get(), b.CurrentTarget.get());
}
}

// Torpedoes saved at each stage of their life load with every key, their
// units found again by name, and run on as the ones saved.
TEST_F(TLTorpedoUnitSaveTest, aSavedTorpedoLoadsAndRunsOnAlike)
{
    struct Case
    {
        const char* label;
        const char* mark;
        const char* controller;
        Ogre::Vector3 position;
        std::function<void(TLTorpedoUnit&, TLShip&)> prepare;
    };
    // The armed case passes a distance of 9, below the fuze range of 15, so the node is written
    // with the fuze locked on the ship. The homing case offers the ship at its true distance,
    // about 404.
    const Case cases[] = {
        {"falling", "_plain", "Torpedo", Ogre::Vector3(0, 60, 0), [](TLTorpedoUnit&, TLShip&) {}},
        {"running", "_plain", "Torpedo", Ogre::Vector3(0, -2, 0),
         [](TLTorpedoUnit& t, TLShip&) { t.SwimUnderwaterRange = 120.0f; }},
        {"armed", "_M_I", "Torpedo", Ogre::Vector3(0, -0.3f, 0),
         [](TLTorpedoUnit& t, TLShip& s) { t.checkMagneticFuze(9.0f, &s); }},
        {"homing", "_A_SA", "GuidedTorpedo", Ogre::Vector3(0, -0.5f, 0),
         [](TLTorpedoUnit& t, TLShip& s) { t.acquireTarget(&s, s.getPosition().distance(t.getPosition())); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        const std::string name = torpedoTemplate(c.mark);
        TLShip& ship = makeShip(Ogre::Vector3(400, 0, 60), Ogre::Vector3(0, 0, 4));
        TLTorpedoUnit& saved = makeTorpedo(name, c.position, Ogre::Vector3(30, 0, 0));
        saved.setController(controllers->getController(c.controller).get());
        saved.InitialHeight = c.position.y;
        c.prepare(saved, ship);
        const ObjectAttributeRef node = writtenUnitNode(saved);
        for (const char* key : TORPEDO_KEYS)
            EXPECT_TRUE(node->getChild(key)) << key;
        // Starts at the origin, at rest and with no controller set here, so a match with the saved
        // torpedo has to come from the node.
        TLTorpedoUnit& loaded = makeTorpedo(name, Ogre::Vector3::ZERO, Ogre::Vector3::ZERO);
        ASSERT_TRUE(loaded.load(node));
        ASSERT_TRUE(loaded.resolveUnitLinks());
        expectSameKeys(saved, loaded);
        EXPECT_EQ(saved.getController(), loaded.getController());
        // Comparing after each step stops the test at the first difference. The loop needs to
        // watch only the saved torpedo, because the two must die in the same step.
        for (int n = 1; n <= 300 && !saved.isDead(); ++n)
        {
            step(saved);
            step(loaded);
            ASSERT_EQ(saved.isDead(), loaded.isDead()) << n;
            ASSERT_EQ(saved.getPosition(), loaded.getPosition()) << n;
            ASSERT_EQ(saved.Speed, loaded.Speed) << n;
        }
    }
}

// An unknown unit name is no error: the load and the resolving both succeed, and the link ends up
// null.
TEST_F(TLTorpedoUnitSaveTest, savedNamesOfNoUnitLoadAsNone)
{
    const std::string name = torpedoTemplate("_A_SA");
    TLTorpedoUnit& saved = makeTorpedo(name, Ogre::Vector3(0, -0.3f, 0), Ogre::Vector3(30, 0, 0));
    const ObjectAttributeRef node = writtenUnitNode(saved);
    getChildAttribute<StringAttribute>(node, "FuzeTarget", true)->setValue("no_such_ship");
    getChildAttribute<StringAttribute>(node, "CurrentTarget", true)->setValue("torpedo_gone");
    // A wrong type is read as none too.
    node->removeChild("MinProximity");
    node->createChild(ATTR_STRING, "MinProximity")->fromString("near");
    TLTorpedoUnit& loaded = makeTorpedo(name, Ogre::Vector3::ZERO, Ogre::Vector3::ZERO);
    TLShip& bystander = makeShip(Ogre::Vector3(10, 0, 0), Ogre::Vector3::ZERO);
    // Both links point at a live ship beforehand, so the nulls below show that loading clears old
    // targets.
    loaded.FuzeTarget = &bystander;
    loaded.CurrentTarget = &bystander;
    ASSERT_TRUE(loaded.load(node));
    ASSERT_TRUE(loaded.resolveUnitLinks());
    EXPECT_EQ(nullptr, loaded.FuzeTarget.get());
    EXPECT_EQ(nullptr, loaded.CurrentTarget.get());
    EXPECT_EQ(0.0f, loaded.MinProximity);
}
