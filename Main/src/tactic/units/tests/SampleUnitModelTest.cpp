/*
 * Builds the shipped sample units from their templates through a real unit manager and checks what
 * comes out: parts, meshes, hit bubbles, gun ports, template values, and how parts react to
 * damage. The fixture first sets up the data and parameters, then makes the manager, and each test
 * gets its units through build(). The two burst tests also need control over random draws and the
 * host's list of explosions, so two helpers before them pick out the parts a burst can reach and
 * position the local random table.
 */
#include "QMCC.h"
#include "SampleUnitData.h"
#include "TLCannonUnit.h"
#include "TLPlaneArcadeDynamicModel.h"
#include "TLPlaneUnitData.h"
#include "TLUnitComponent.h"
#include "TLUnitMovableComponent.h"
#include "TLUnitMovableComponentManager.h"
#include "TLUnitTemplateInfo.h"
#include "UnitManagerTestSupport.h"

#include <OgreEntity.h>

#include <gtest/gtest.h>

#include <vector>
#include <map>
#include <string>

namespace
{
// The shipped sample units with the generated meshes, read as the game
// reads them.
class SampleUnitModelTest : public UnitManagerFixture
{
protected:
    SampleUnitModelTest()
    {
        // The resource provider, the archives and the game parameters are put in place before
        // make(), as is the trimmed parameter section below, so the manager the tests use is made
        // with all of them ready.
        useSampleUnitData(host, archives);
        const AttributeRef config = QMCC::restoreObject(QM_CONFIG_DIR "/gamecfg.xml");
        const ObjectAttributeRef section = getAttributeByPath<ObjectAttribute>(
            ObjectAttributeRef(config), AttributePath("TLevel.UnitManager"), false);
        params = ObjectAttributeRef(section->share(nullptr, true));
        params->removeChild("Templates");
        make();
    }

    TLUnitRef build(const std::string& templateName, const std::string& name)
    {
        return manager->instantiate(world.root(), templateName, name, false);
    }

    OgreResourceProvider archives;
};
}

TEST_F(SampleUnitModelTest, sampleUnitsHaveTheirTemplatesParts)
{
    const TLUnitRef cruiser = build("SampleCruiser", "ModelCruiser");
    ASSERT_TRUE(cruiser);
    for (const char* part : {"Hull", "Funnel", "PPortTurret"})
        EXPECT_NE(nullptr, cruiser->getComponent(part)) << part;
    auto* hull = dynamic_cast<TLUnitMeshComponent*>(cruiser->getComponent("Hull"));
    ASSERT_NE(nullptr, hull);
    EXPECT_NE(nullptr, hull->mEntity);
    // The exact count ties the test to the shipped hull: adding or dropping a bubble in the sample
    // data fails here, and moving the outermost one shows in the bounding radius below.
    EXPECT_EQ(3u, hull->mHitBubbles.size());
    EXPECT_FLOAT_EQ(62.0f, cruiser->BoundingRadius) << "the bow bubble: 40 out, radius 22";

    const TLUnitRef fighter = build("SampleFighter", "ModelFighter");
    ASSERT_TRUE(fighter);
    for (const char* part : {"Body", "LeftWing", "RightWing", "Gear"})
        EXPECT_NE(nullptr, fighter->getComponent(part)) << part;
    EXPECT_EQ(fighter->getComponent("Body"), fighter->getComponent("Gear")->mParent);
    EXPECT_TRUE(fighter->MovableComponents->hasComponentSet("wheels"));
}

TEST_F(SampleUnitModelTest, theSampleProjectilesHaveAModelOfTheirOwn)
{
    for (const char* name : {"sample_bomb", "sample_shell_HE", "sample_shell_AP", "sample_charge", "sample_dp_shell_HE"})
    {
        SCOPED_TRACE(name);
        const TLUnitRef projectile = build(name, std::string("Model_") + name);
        ASSERT_TRUE(projectile);
        auto* body = dynamic_cast<TLUnitMeshComponent*>(projectile->getComponent("Body"));
        ASSERT_NE(nullptr, body);
        EXPECT_NE(nullptr, body->mEntity);
        EXPECT_EQ(1u, body->mHitBubbles.size());
    }
}

TEST_F(SampleUnitModelTest, theSampleGunsHaveTheirModelsAndTheTurretItsMuzzlePort)
{
    struct Case
    {
        const char* templateName;
        const char* part;
        // An empty list means the gun must report no muzzle port at all, as for the two templates
        // whose part is a Barrel.
        std::vector<Ogre::Vector3> ports;
    };
    const Case cases[] = {
        {"sample_turret", "Mount", {Ogre::Vector3(9, 1.5f, 0)}},
        {"sample_gun", "Barrel", {}},
        {"sample_aa", "Mount", {Ogre::Vector3(2.5f, 0.6f, 0)}},
        {"sample_mg", "Barrel", {}},
        {"sample_dp_turret", "Mount", {Ogre::Vector3(6.5f, 1.5f, 0)}},
        {"sample_dc_thrower", "Rack", {Ogre::Vector3(1.2f, 0.8f, 0)}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.templateName);
        const TLUnitRef unit = build(c.templateName, std::string("Model_") + c.templateName);
        ASSERT_TRUE(unit);
        auto* gun = dynamic_cast<TLCannonUnit*>(unit.get());
        ASSERT_NE(nullptr, gun);
        auto* body = dynamic_cast<TLUnitMeshComponent*>(gun->getComponent(c.part));
        ASSERT_NE(nullptr, body);
        EXPECT_NE(nullptr, body->mEntity);
        // Whole vectors are compared, so a port that is missing, extra, out of order or slightly
        // off in position fails.
        EXPECT_EQ(c.ports, gun->mEPortPositions);
        // The muzzle port is handed to the gun, not made a part of its model.
        EXPECT_EQ(nullptr, gun->getComponent("EPortMuzzle"));
    }
    // Checked once after the loop, so a mesh that failed to load for any of the six guns shows up
    // here.
    EXPECT_EQ(0, world.log.countContaining("Can't load mesh"));
}

TEST_F(SampleUnitModelTest, buildingAndDestroyingFiftyLeavesTheSceneAsBefore)
{
    // One unit of each template is built before counting, so whatever a first build leaves in the
    // scene for good is already in the baseline. The returned reference is dropped at once, here
    // and in the loop, and the test relies on that being enough to destroy the unit.
    build("SampleCruiser", "Warm1");
    build("SampleFighter", "Warm2");
    const std::size_t nodes = world.scene->nodeCount();
    const std::size_t entities = world.scene->objectCount("Entity");
    const std::size_t systems = world.scene->objectCount("ParticleSystem");
    for (int i = 0; i < 25; ++i)
    {
        build("SampleCruiser", "C" + std::to_string(i));
        build("SampleFighter", "F" + std::to_string(i));
    }
    EXPECT_EQ(nodes, world.scene->nodeCount());
    EXPECT_EQ(entities, world.scene->objectCount("Entity"));
    EXPECT_EQ(systems, world.scene->objectCount("ParticleSystem"));
    // These are running totals with no baseline taken, so they match only if no component is alive
    // at this point, the warm-up units' included.
    EXPECT_EQ(TLUnitComponent::mConstructorCalled, TLUnitComponent::mDestructorCalled);
}

TEST_F(SampleUnitModelTest, theSampleFrigatesSafeHullTakesNoRandomPartDamage)
{
    const TLUnitRef frigate = build("sample_frigate", "Frigate");
    ASSERT_TRUE(frigate);
    EXPECT_TRUE(frigate->isShip());
    EXPECT_EQ(2000.0f, frigate->getTemplateParams()->ExploPower);
    EXPECT_EQ(80.0f, frigate->getTemplateParams()->DamageRadius);
    std::map<std::string, double> before;
    for (const char* name : {"Hull_Safe", "Bow", "Bridge", "Mast", "Stern"})
    {
        TLUnitComponent* part = frigate->getComponent(name);
        ASSERT_NE(nullptr, part) << name;
        EXPECT_EQ(TLUnitComponent::PORT_MESH, part->mPortKind) << name;
        // Hull_Safe passes the same kind and damageable checks as the other parts, so neither
        // field can explain why it comes through the damage below unhurt.
        EXPECT_TRUE(part->mDamageable) << name;
        before[name] = part->mHealth;
    }
    frigate->debugMakeRandomDamageToComponents(1000.0f, 500.0f, nullptr, 1);
    EXPECT_EQ(before["Hull_Safe"], frigate->getComponent("Hull_Safe")->mHealth);
    for (const char* name : {"Bow", "Bridge", "Mast", "Stern"})
    {
        // The lower bound shows that each of these parts was really hit, the upper one that the
        // loss stays small: a part that started at 100 must end between 90 and 95.
        const double lost = before[name] - frigate->getComponent(name)->mHealth;
        EXPECT_GE(lost, 5.0) << name;
        EXPECT_LE(lost, 10.0) << name;
    }
}

TEST_F(SampleUnitModelTest, theSampleDepthChargeThrowerShowsItsNextChargeOnItsRail)
{
    const TLUnitRef unit = build("sample_dc_thrower", "Model_thrower");
    auto* thrower = dynamic_cast<TLCannonUnit*>(unit.get());
    ASSERT_NE(nullptr, thrower);
    const TLUnitTemplateInfo& info = *thrower->getTemplateParams();
    EXPECT_TRUE(info.CanThrowDeepBomb);
    EXPECT_TRUE(info.WithVisibleDropUnit);
    EXPECT_EQ("sample_charge", info.BombUnitName);
    EXPECT_EQ(Ogre::Vector3(1.2f, 0.8f, 0), thrower->getLaunchPoint());
    // The rail tips the charge 20 degrees over the side.
    const Ogre::Quaternion tipped = thrower->getSceneNode()->_getDerivedOrientation()
                                    * Ogre::Quaternion(Ogre::Degree(20), Ogre::Vector3::UNIT_Z);
    // The tip is multiplied on the right, so it turns about the thrower's own Z axis whatever way
    // the node faces. The tolerance is a thousandth of a radian, about 0.06 degrees.
    EXPECT_TRUE(thrower->getLaunchOrientation().equals(tipped, Ogre::Radian(1e-3f)));
    const TLUnitRef turret = build("sample_dp_turret", "Model_dp");
    ASSERT_TRUE(turret);
    EXPECT_FLOAT_EQ(2.0f * 790.0f, turret->getTemplateParams()->BombThrowSpeed);
    EXPECT_EQ("sample_dp_shell", turret->getTemplateParams()->BombUnitName);
    EXPECT_FALSE(turret->getTemplateParams()->WithVisibleDropUnit);
}

namespace
{
// The damageable mesh parts of the unit in the order a burst visits them.
std::vector<TLUnitComponent*> sampleBurstParts(const TLUnit& unit)
{
    // Iteration order is kept because callers treat the first entry as the part struck first. The
    // pointers are borrowed from the unit and are good only while it lives.
    std::vector<TLUnitComponent*> found;
    for (auto it = unit.componentsBegin(); it != unit.componentsEnd(); ++it)
        if ((*it)->mPortKind == TLUnitComponent::PORT_MESH && (*it)->mDamageable && (*it)->mHealth > 0.0)
            found.push_back(*it);
    return found;
}

// Puts the non-networked table where its next `count` draws are a rare one
// (below 0.04) followed by common ones, or, without `rareFirst`, common ones
// alone.
void placeSampleBurstDraws(bool rareFirst, std::size_t count)
{
    // A fixed seed gives the same table on each run, so the search below ends at the same
    // position.
    OgreExt::Math::buildRandTableNoNet(7);
    // The counter is wider than the 16-bit position on purpose: a 16-bit one would wrap to 0 after
    // 65535 and the loop would never end.
    for (std::uint32_t start = 0; start < 65536; ++start)
    {
        OgreExt::Math::getRandPosNoNet() = static_cast<std::uint16_t>(start);
        bool fits = true;
        // Draw i must be rare exactly when a rare one is wanted and i is 0. With rareFirst and a
        // count of 3, draws of 0.01, 0.5, 0.7 fit, while 0.01, 0.02, 0.7 stop at the second.
        for (std::size_t i = 0; i < count && fits; ++i)
            fits = (OgreExt::Math::UnitRandomNoNet() < 0.04f) == (rareFirst && i == 0);
        if (!fits)
            continue;
        // Testing the run has moved the position on, so it is set back for the burst to meet the
        // same draws.
        OgreExt::Math::getRandPosNoNet() = static_cast<std::uint16_t>(start);
        return;
    }
    ADD_FAILURE() << "no such run of draws in the table";
}
}

TEST_F(SampleUnitModelTest, aBurstOnTheSampleCruiserThrowsDebrisOffTheStruckPartOnlyOnARareLocalDraw)
{
    struct Case
    {
        const char* label;
        bool withDebris;
        bool rareDraw;
        std::size_t debris;
    };
    const Case cases[] = {
        {"rare draw", true, true, 1},
        {"common draws", true, false, 0},
        {"no debris asked for", false, true, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        const TLUnitRef cruiser =
            build("SampleCruiser", std::string("Burst ") + c.label);
        ASSERT_TRUE(cruiser);
        cruiser->setMaxHealth(100.0f);
        cruiser->setPosition(Ogre::Vector3(300.0f, 0.0f, -120.0f));
        const std::vector<TLUnitComponent*> parts = sampleBurstParts(*cruiser);
        ASSERT_FALSE(parts.empty());
        TLUnitComponent& struck = *parts.front();
        ASSERT_FALSE(struck.mHitBubbles.empty()) << struck.mName;
        // Straight down onto the first part's first bubble.
        const Ogre::Vector3 hit = struck.toWorld(struck.mHitBubbles.front().centre);
        const Ogre::Ray ray(hit + Ogre::Vector3(0.0f, 500.0f, 0.0f), Ogre::Vector3::NEGATIVE_UNIT_Y);
        const TLUnitRef shooter = unit("Gunner");
        // The host is shared by all cases, so explosions from an earlier one must go before this
        // burst is counted.
        host.explosions.clear();
        // Done after the units are built and just before the hit, so nothing in between can use up
        // the prepared draws. The count covers one draw per part.
        placeSampleBurstDraws(c.rareDraw, parts.size());
        // This is the synchronised table's position, separate from the local one just placed. It
        // has 16 bits, hence the cast in the check below: 65535 plus one part gives 0.
        const std::uint16_t before = OgreExt::Math::GetRandomPos();
        EXPECT_FALSE(shooter->bulletHit(cruiser.get(), 1.0f, ray, c.withDebris, 0));

        // The synchronised table moves as it did before debris existed: one
        // draw per damaged part.
        EXPECT_EQ(static_cast<std::uint16_t>(before + parts.size()), OgreExt::Math::GetRandomPos());
        ASSERT_EQ(c.debris, host.explosions.size());
        if (c.debris == 0)
            continue;
        EXPECT_EQ("DamageDebris", host.explosions.front().templateName);
        EXPECT_TRUE(host.explosions.front().where.positionEquals(hit, 1e-3f)) << host.explosions.front().where;
        EXPECT_FLOAT_EQ(1.0f, host.explosions.front().scale);
    }
}

TEST_F(SampleUnitModelTest, theFirstPartABurstShootsOffASampleUnitBurstsByTheUnitsKindAndEndsTheBurst)
{
    struct Case
    {
        const char* templateName;
        float skr;   // below zero: the unit keeps its own flight data
        const char* burst;
        float scale;
    };
    // The two fighter rows differ only in skr, so the change from small to big burst must lie
    // somewhere between 8000 and 20000.
    const Case cases[] = {
        {"SampleFighter", 8000.0f, "AirplaneSmallExpl", 0.7f},
        {"SampleFighter", 20000.0f, "AirplaneBigExpl", 1.0f},
        {"SampleCruiser", -1.0f, "ComponentsDead", 1.0f},
    };
    // Numbers the targets Shot0, Shot1 and so on, since two cases share a template and its name
    // alone would not tell them apart.
    int made = 0;
    TLPlaneArcadeDynamicModel planeModel;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.templateName) + " " + std::to_string(c.skr));
        const TLUnitRef target =
            build(c.templateName, "Shot" + std::to_string(made++));
        ASSERT_TRUE(target);
        target->setMaxHealth(100.0f);
        const Ogre::Vector3 place(-30.0f, c.skr < 0.0f ? 0.0f : 400.0f, 75.0f);
        target->setPosition(place);
        if (c.skr >= 0.0f)
        {
            // The flight model gives the fighter its shipped flight data.
            ASSERT_TRUE(planeModel.attachUnit(target.get()));
            ASSERT_NE(nullptr, target->getPlaneData());
            target->getPlaneData()->staticValues.skr = c.skr;
        }
        // Every part would fall to this burst; the first one ends it (the
        // fighter has several, the cruiser's hull is its one).
        const std::vector<TLUnitComponent*> parts = sampleBurstParts(*target);
        // The fighter needs at least two parts, or the check that the later ones are untouched
        // would have nothing to look at. With a single part that loop simply does not run.
        ASSERT_GE(parts.size(), c.skr < 0.0f ? 1u : 2u);
        for (TLUnitComponent* part : parts)
            part->setHealth(0.001);
        host.explosions.clear();
        const TLUnitRef shooter = unit("Gunner");
        // The default ray starts at the origin and is not aimed at the target, so the result here
        // does not come from a line through a chosen bubble as in the debris test.
        EXPECT_TRUE(shooter->bulletHit(target.get(), 10.0f, Ogre::Ray(), false, 0));

        // Starts at 1 because part 0 is the one shot off. Exact equality is right: the others must
        // not have been touched at all.
        for (std::size_t i = 1; i < parts.size(); ++i)
            EXPECT_EQ(0.001, parts[i]->mHealth) << parts[i]->mName;
        ASSERT_EQ(1u, host.explosions.size());
        EXPECT_EQ(c.burst, host.explosions.front().templateName);
        EXPECT_FLOAT_EQ(c.scale, host.explosions.front().scale);
        // The burst belongs at the unit's own position, unlike the debris above, which appears at
        // the struck bubble.
        EXPECT_TRUE(host.explosions.front().where.positionEquals(place, 1e-3f)) << host.explosions.front().where;
    }
}
