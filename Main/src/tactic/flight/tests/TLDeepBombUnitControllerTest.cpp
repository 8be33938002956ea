/*
 * Checks how a depth charge moves and acts in the air, on entering the water, under it and on
 * meeting land, and that its spray shows in the same shallow band as a torpedo's wake. The helpers
 * build units with their controller set, and the tests step them with update(), then read speed,
 * position, explosions and particle systems. Several tests also watch the position of the shared
 * random table, because a draw too many would shift the values that later callers get. The island
 * tests use a scene with real land in place of the open sea.
 */
#include "TLDeepBombUnitController.h"

#include "IslandTestScene.h"
#include "ModelTestScene.h"
#include "OgreExt/Math.h"
#include "OgreExt/ParticleSystems.h"
#include "TLGravityUnitController.h"
#include "TLGuidedTorpedoUnitController.h"
#include "TLTorpedoUnit.h"
#include "TLTorpedoUnitController.h"

#include <OgreParticleSystem.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
using S = ModelTestScene;

// The spray's template as the game's unit effects define it.
std::string sprayScript()
{
    std::ifstream file(QM_DATA_DIR "/arch0000/tactic/unit_effects.particle");
    std::stringstream text;
    text << file.rdbuf();
    const std::string all = text.str();
    // Cuts out one template, from its heading to the first closing brace that stands alone on a
    // line. The extra three characters keep that brace and its line breaks.
    const std::size_t begin = all.find("particle_system Torpedo");
    const std::size_t end = all.find("\n}\n", begin);
    // A missing file or heading gives an empty string, which the fixture does not parse. The spray
    // tests then stop at their check for the template.
    return begin == std::string::npos || end == std::string::npos ? std::string() : all.substr(begin, end + 3 - begin);
}

class TLDeepBombUnitControllerTest : public ::testing::Test
{
protected:
    TLDeepBombUnitControllerTest()
    {
        // The scene is a member and already exists when this body runs, so there is an engine to
        // parse the script.
        const std::string script = sprayScript();
        if (!script.empty())
            HeadlessEngine::parseScript(script);
    }

    // A depth charge at `position`; with `spray` it carries a part "Torpedo"
    // with the spray effect, and a fuse sub-unit with one too.
    TLUnit& charge(const std::string& name, const Ogre::Vector3& position, const Ogre::Vector3& speed,
                   bool spray = false)
    {
        units.push_back(world.unit(name, spray ? sprayTemplate(name) : ObjectAttributeRef()));
        // The vector holds pointers, so this reference stays good when the fuse is added and the
        // vector grows.
        TLUnit& made = *units.back();
        made.buildFromPrototype();
        made.Flags |= TLUnit::UF_DEPTH_CHARGE | TLUnit::UF_UPDATEABLE;
        made.setPosition(position);
        made.Speed = speed;
        made.setController(&deepBomb);
        if (spray)
        {
            units.push_back(world.unit(name + "_fuse", sprayTemplate(name + "_fuse")));
            units.back()->buildFromPrototype();
            // The parent gets a bare pointer, and the fixture's vector stays the owner of the
            // fuse.
            made.addSubUnit(units.back().get());
        }
        return made;
    }
    // A torpedo running where it is, under `controller`, with a spray part
    // of its own and a sub-unit carrying another.
    TLTorpedoUnit& sprayingTorpedo(const std::string& name, TLUnitController& controller)
    {
        auto* torpedo = new TLTorpedoUnit(name, sprayTemplate(name), world.scene->getRootSceneNode());
        units.emplace_back(torpedo);
        torpedo->buildFromPrototype();
        torpedo->Flags |= TLUnit::UF_UPDATEABLE;
        torpedo->UnderwaterRange = 1000.0f;
        // With this interval a rise of 5 m/s comes to 0.1 m in a step, which the expected heights
        // rely on.
        torpedo->setUpdateInterval(0.02f);
        torpedo->setController(&controller);
        units.push_back(world.unit(name + "_fuse", sprayTemplate(name + "_fuse")));
        units.back()->buildFromPrototype();
        torpedo->addSubUnit(units.back().get());
        return *torpedo;
    }
    // One step of a body placed at `height` without speed; false once it is
    // to be removed.
    static bool stepStillAt(TLUnit& unit, float height)
    {
        // Placing the unit anew undoes whatever the previous step did to its height and speed, so
        // the cases do not add up.
        unit.setPosition(Ogre::Vector3(0, height, 0));
        unit.Speed = Ogre::Vector3::ZERO;
        return unit.update();
    }
    static void expectSpray(const std::vector<Ogre::ParticleSystem*>& systems, bool on)
    {
        for (Ogre::ParticleSystem* system : systems)
            EXPECT_EQ(on, OgreExt::ParticleSystems::isEnabled(system)) << system->getName();
    }
    static ObjectAttributeRef sprayTemplate(const std::string& name)
    {
        ObjectAttributeRef unitTemplate = makeObjectAttribute(name + "_t");
        // The path does not exist in the new template; the last argument has its nodes created on
        // the way.
        const ObjectAttributeRef port = getChildObject(getChildObject(unitTemplate, "Components", true), "Torpedo", true);
        S::setText(port, "Type", "port");
        S::setText(port, "ConcreteType", "EPort");
        S::setText(port, "PortType", "Torpedo");
        S::setText(port, "Handling", "1");
        return unitTemplate;
    }

    // Members are destroyed from the last to the first, so the units go before the controller they
    // point to and before the scene.
    ModelTestScene world;
    TLDeepBombUnitController deepBomb;
    std::vector<std::unique_ptr<TLUnit>> units;
};
}

TEST_F(TLDeepBombUnitControllerTest, aboveTheWaterAChargeFallsAsGravityMovesABody)
{
    TLGravityUnitController gravity;
    TLUnit& dropped = charge("dropped", Ogre::Vector3(0, 200, 0), Ogre::Vector3(50, 3, -30));
    TLUnit& twin = charge("twin", Ogre::Vector3(0, 200, 0), Ogre::Vector3(50, 3, -30));
    // Assigned rather than added, which takes the depth charge flag away again and leaves the twin
    // a plain body.
    twin.Flags = TLUnit::UF_UPDATEABLE;
    twin.setController(&gravity);
    const std::uint16_t table = OgreExt::Math::GetRandomPos();
    for (int step = 1; step <= 40; ++step)
    {
        SCOPED_TRACE(step);
        dropped.update();
        twin.update();
        ASSERT_EQ(twin.Speed, dropped.Speed);
        ASSERT_EQ(twin.getPosition(), dropped.getPosition());
    }
    // Still in the air after 40 steps, so the whole comparison took place above the water.
    EXPECT_GT(dropped.getPosition().y, 0.0f);
    // Shows that the flight changed the horizontal speed as well, so the two did not agree merely
    // by standing idle.
    EXPECT_NE(50.0f, dropped.Speed.x);
    EXPECT_EQ(table, OgreExt::Math::GetRandomPos());
}

TEST_F(TLDeepBombUnitControllerTest, enteringTheWaterDrawsItsSinkingSpeedOnce)
{
    struct Case
    {
        const char* label;
        float height;
        bool enters;
    };
    // At 5 m/s downwards a step covers about 0.1 m. The first case so passes from -0.25 to about
    // -0.35, below the entry depth of 0.3 m, while the second stays near 0.4.
    for (const Case& c : {Case{"enters", -0.25f, true}, Case{"stays above", 0.5f, false}})
    {
        SCOPED_TRACE(c.label);
        OgreExt::Math::buildRandTable(11);
        // The first draw from a table built with this seed. The table is built again before the
        // step, so the controller must draw the same value.
        const float draw = OgreExt::Math::RangeRandom(3.0f, 20.0f);
        TLUnit& unit = charge(c.label, Ogre::Vector3(40, c.height, 60), Ogre::Vector3(10, -5, 3));
        // Building the unit draws too; the step starts from a fresh table.
        OgreExt::Math::buildRandTable(11);
        const std::uint16_t before = OgreExt::Math::GetRandomPos();
        // Both cases share one host, so splashes recorded earlier must not count for this one.
        world.host.explosions.clear();
        unit.update();
        // The cast brings the difference back to 16 bits, so the count stays right even if the
        // position wraps round to zero between the two readings.
        EXPECT_EQ(c.enters ? 1 : 0, static_cast<std::uint16_t>(OgreExt::Math::GetRandomPos() - before));
        Ogre::Vector3 attack;
        EXPECT_EQ(c.enters, unit.getAttackPoint(attack));
        // The splash where it enters, on the surface above it.
        ASSERT_EQ(c.enters ? 1u : 0u, world.host.explosions.size());
        if (!c.enters)
            continue;
        ASSERT_LT(unit.getPosition().y, -0.3f);
        // Entry wipes out the horizontal speed. With a draw between 3 and 20, the charge sinks at
        // 7.5 to 50 m/s.
        EXPECT_EQ(Ogre::Vector3(0.0f, -2.5f * draw, 0.0f), unit.Speed);
        // The attack point lies one second of sinking below the charge.
        EXPECT_EQ(unit.getPosition() + unit.Speed, attack);
        EXPECT_EQ("TorpedoFall", world.host.explosions[0].templateName);
        EXPECT_EQ(Ogre::Vector3(unit.getPosition().x, 0.0f, unit.getPosition().z), world.host.explosions[0].where);
        EXPECT_FLOAT_EQ(1.0f, world.host.explosions[0].scale);
    }
}

TEST_F(TLDeepBombUnitControllerTest, underWaterItMovesByItsSpeedAlone)
{
    // Starts well below the entry depth, so no new sinking speed may be drawn. One step of 0.02 s
    // takes it from -10 to -10.5.
    TLUnit& unit = charge("sinking", Ogre::Vector3(5, -10, 5), Ogre::Vector3(1, -25, 2));
    unit.LifetimeFramesCount = 15;
    unit.setRotation(0, 0, 90);
    const std::uint16_t table = OgreExt::Math::GetRandomPos();
    unit.update();
    EXPECT_EQ(Ogre::Vector3(1, -25, 2), unit.Speed);
    EXPECT_EQ(Ogre::Vector3(5, -10, 5) + Ogre::Vector3(1, -25, 2) * 0.02f, unit.getPosition());
    EXPECT_EQ(table, OgreExt::Math::GetRandomPos());
    // A rate of 90 degrees per second over 0.02 s makes 1.8 degrees.
    EXPECT_TRUE(unit.getOrientation().equals(Ogre::Quaternion(Ogre::Degree(1.8f), Ogre::Vector3::UNIT_Y),
                                             Ogre::Radian(1e-5f)));
}

TEST_F(TLDeepBombUnitControllerTest, theSprayShowsExactlyWhileTheChargeRunsJustUnderTheSurface)
{
    // Guards against a script that was not found; without the template the spray could not be
    // checked at all.
    ASSERT_TRUE(OgreExt::ParticleSystems::hasTemplate("Torpedo"));
    struct Case
    {
        float height;
        bool spray;
    };
    // Still bodies: each step leaves the charge at its height.
    const Case cases[] = {{-0.31f, true}, {-0.79f, true}, {-0.81f, false}, {-6.0f, false},
                          {-0.5f, true},  {3.0f, false},  {-0.35f, true}};
    TLUnit& unit = charge("spraying", Ogre::Vector3(0, -0.31f, 0), Ogre::Vector3::ZERO, true);
    const std::vector<Ogre::ParticleSystem*> systems = unit.getParticleSystemsOf("Torpedo");
    // One system belongs to the charge and one to its fuse, so the switch has to reach sub-units
    // too.
    ASSERT_EQ(2u, systems.size());
    // The order matters: the heights leave the band and come back twice, so the spray must be
    // switched on again after it was off, not just once.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.height);
        stepStillAt(unit, c.height);
        expectSpray(systems, c.spray);
    }
}

// A torpedo's wake shows in the same band under the surface as a depth
// charge's; below it the torpedo rises, and the wake shows only once the
// rise has brought it into the band.
TEST_F(TLDeepBombUnitControllerTest, theTorpedoesWakeShowsExactlyWhileItRunsJustUnderTheSurface)
{
    ASSERT_TRUE(OgreExt::ParticleSystems::hasTemplate("Torpedo"));
    TLTorpedoUnitController straight;
    TLGuidedTorpedoUnitController guided;
    struct Case
    {
        float height;
        bool spray;
        // Where the step leaves it: a rise of 5 m/s over the step's 0.02 s.
        float after;
    };
    // The wake is decided by the height before the rise. From -0.81 the torpedo climbs to -0.71,
    // inside the band, and yet shows no wake in that step. The band's lower edge at -0.8 still
    // counts as inside, and there the torpedo no longer rises.
    const Case cases[] = {{-0.31f, true, -0.31f}, {-0.79f, true, -0.79f},  {-0.81f, false, -0.71f},
                          {-6.0f, false, -5.9f},  {-0.5f, true, -0.5f},    {-0.35f, true, -0.35f},
                          {-0.8f, true, -0.8f},   {-0.82f, false, -0.72f}};
    const std::pair<const char*, TLUnitController*> kinds[] = {{"Torpedo", &straight}, {"GuidedTorpedo", &guided}};
    for (const auto& [kind, controller] : kinds)
    {
        SCOPED_TRACE(kind);
        TLTorpedoUnit& torpedo = sprayingTorpedo(kind, *controller);
        const std::vector<Ogre::ParticleSystem*> systems = torpedo.getParticleSystemsOf("Torpedo");
        ASSERT_EQ(2u, systems.size());
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.height);
            // The torpedo must survive each step, as the next case uses it again.
            ASSERT_TRUE(stepStillAt(torpedo, c.height));
            EXPECT_NEAR(c.after, torpedo.getPosition().y, 1e-5f);
            expectSpray(systems, c.spray);
        }
    }
}

namespace
{
class TLDeepBombUnitControllerIslandTest : public IslandTestScene
{
protected:
    TLDeepBombUnitController deepBomb;
};
}

TEST_F(TLDeepBombUnitControllerIslandTest, aChargeMeetingLandExplodesThere)
{
    TLUnit& charge = body("charge", TLUnit::UF_DEPTH_CHARGE, 20.0f, &deepBomb);
    charge.Speed = Ogre::Vector3(0, -10, 0);
    // Ends at the first explosion; the limit on steps keeps a charge that never explodes from
    // looping for ever.
    for (int steps = 0; steps < 300 && host.explosions.empty(); ++steps)
        step(charge);
    // Exactly one explosion, which also makes the access to the first entry below valid.
    ASSERT_EQ(1u, host.explosions.size());
    EXPECT_TRUE(charge.isDead());
    EXPECT_TRUE(charge.UnitAlreadyShowGroundExplo);
    // Allows anything from the ground itself to one metre above it.
    EXPECT_NEAR(plateau() + 0.5f, host.explosions[0].where.y, 0.5f);
}

TEST_F(TLDeepBombUnitControllerIslandTest, aChargeStillWhereItWasReleasedIsNotTestedAgainstLand)
{
    // Just released at the sea's surface, where the land test would answer
    // that it lies on the ground.
    TLUnit& charge = body("charge", TLUnit::UF_DEPTH_CHARGE, 0.0f, &deepBomb);
    charge.setPosition(Ogre::Vector3(-400, 0.05f, -400));
    // The height over land has to be renewed after the move, before the intersection test is asked
    // about the new place.
    charge.updateHeightOverLand();
    // Proves that the land test would report a hit here. If nothing explodes below, it is because
    // the controller did not act on that answer.
    ASSERT_TRUE(manager->isUnitIntersectWithLand(charge));
    charge.update();
    EXPECT_TRUE(host.explosions.empty());
    EXPECT_FALSE(charge.isDead());
}
