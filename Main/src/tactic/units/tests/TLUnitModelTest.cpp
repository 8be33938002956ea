/*
 * Turns unit templates into units and checks the parts, levels of detail, effects and scene
 * objects that come out. Most tests write a template as a tree of attributes, build a unit from it
 * and look up its parts by name; others construct mesh parts from a port node and attach them
 * directly. Configuration has to be written before the unit or part that reads it is made. The
 * tests share Ogre's global mesh manager, so they use mesh names of their own, while messages are
 * counted in the log of each test's world.
 */
#include "ModelTestScene.h"
#include "OgreExt/Exception.h"
#include "TLUnitMovableComponent.h"
#include "TLUnitMovableComponentManager.h"

#include <OgreEntity.h>
#include <OgreMeshManager.h>
#include <OgreParticleSystem.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <sstream>

namespace
{
using S = ModelTestScene;

class TLUnitModelTest : public ::testing::Test
{
protected:
    // `config` is the "TLevel" node inside the host's own configuration, so a value written to it
    // reaches the units built afterwards in the same world.
    TLUnitModelTest() { config = getChildObject(world.host.config, "TLevel", true); }

    // The last argument creates a missing child, so the first call makes the "Components" group
    // and later calls add to it. `subComponent` does the same one level down, below a part.
    static ObjectAttributeRef component(const ObjectAttributeRef& unitTemplate, const std::string& name)
    {
        return getChildObject(getChildObject(unitTemplate, "Components", true), name, true);
    }
    static ObjectAttributeRef subComponent(const ObjectAttributeRef& parent, const std::string& name)
    {
        return getChildObject(getChildObject(parent, "SubComponents", true), name, true);
    }
    // `portType` is a mesh name without its extension for the mesh ports ("mt_turret" stands for
    // "mt_turret.mesh") and the name of an effect for an EPort. The node is returned so that calls
    // can be nested.
    static ObjectAttributeRef port(const ObjectAttributeRef& node, const std::string& concrete,
                                   const std::string& portType)
    {
        S::setText(node, "Type", "port");
        S::setText(node, "ConcreteType", concrete);
        S::setText(node, "PortType", portType);
        return node;
    }
    static ObjectAttributeRef plain(const ObjectAttributeRef& node, const std::string& mesh)
    {
        S::setText(node, "Type", "MESH");
        S::setText(node, "Mesh", mesh);
        return node;
    }
    // Building also writes into the template, which the caller still holds and can inspect. The
    // caller owns the unit, and dropping the result destroys it with its parts.
    std::unique_ptr<TLUnit> build(const std::string& name, const ObjectAttributeRef& unitTemplate)
    {
        auto unit = world.unit(name, unitTemplate);
        unit->buildFromPrototype();
        return unit;
    }

    ModelTestScene world;
    ObjectAttributeRef config;
};
}

// `createComponent` is called directly here, without a whole template. A port type it does not
// make, a missing "Type" and a missing mesh each give null rather than an exception, while a mesh
// named as a dummy counts as made.
TEST_F(TLUnitModelTest, componentTypesMakeTheirParts)
{
    UnitTestScene::makeMesh("mt_hull.mesh");
    UnitTestScene::makeMesh("mt_turret.mesh");
    struct Case
    {
        const char* label;
        std::function<void(const ObjectAttributeRef&)> write;
        bool made;
        std::int32_t kind;
    };
    // In the numeric row the text "Type" is removed first, so that the new integer is the only
    // child of that name. It is left at its initial value, 0, which means the same as "MESH".
    const Case cases[] = {
        {"MESH", [](const ObjectAttributeRef& n) { plain(n, "mt_hull.mesh"); }, true, TLUnitComponent::PORT_MESH},
        {"numeric 0", [](const ObjectAttributeRef& n) { plain(n, "mt_hull.mesh"); n->removeChild("Type");
                          n->createChild(ATTR_INTEGER, "Type"); }, true, TLUnitComponent::PORT_MESH},
        {"PPort", [](const ObjectAttributeRef& n) { port(n, "PPort", "mt_turret"); }, true, TLUnitComponent::PORT_P},
        {"VPort", [](const ObjectAttributeRef& n) { port(n, "VPort", "mt_turret"); }, true, TLUnitComponent::PORT_V},
        {"RPort", [](const ObjectAttributeRef& n) { port(n, "RPort", "mt_turret"); }, true, TLUnitComponent::PORT_R},
        {"DPort", [](const ObjectAttributeRef& n) { port(n, "DPort", "mt_turret"); }, false, 0},
        {"no Type", [](const ObjectAttributeRef& n) { S::setText(n, "Mesh", "mt_hull.mesh"); }, false, 0},
        {"missing mesh", [](const ObjectAttributeRef& n) { plain(n, "mt_none.mesh"); }, false, 0},
        {"Dummy mesh", [](const ObjectAttributeRef& n) { plain(n, "Dummy_box.mesh"); }, true,
         TLUnitComponent::PORT_MESH},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        // The counter gives each case a fresh unit, because every node is called "Part" and would
        // otherwise meet the part of the case before.
        auto unit = world.unit("types" + std::to_string(n++));
        ObjectAttributeRef node = makeObjectAttribute("Part");
        c.write(node);
        TLUnitComponent* made = unit->createComponent(node, nullptr, std::string(), true);
        EXPECT_EQ(c.made, made != nullptr) << c.label;
        if (made == nullptr)
            continue;
        EXPECT_EQ(c.kind, made->mPortKind) << c.label;
        // Of the kinds made here, the plain mesh alone can take damage; the P, V and R ports
        // cannot.
        EXPECT_EQ(c.kind == TLUnitComponent::PORT_MESH, made->mDamageable) << c.label;
        // No parent was passed, so the part must be found among the unit's top parts.
        EXPECT_EQ(made, unit->getTopComponent("Part")) << c.label;
    }
}

// An unknown number is treated more strictly than an unknown port type: it throws out of
// `instantiate` and ends the whole unit. Nothing half built may stay behind, neither scene nodes
// nor entities nor a unit registered under the name.
TEST_F(TLUnitModelTest, unknownNumericTypeAbortsTheUnit)
{
    TLUnitManager& manager = world.makeManager();
    ObjectAttributeRef unitTemplate = makeObjectAttribute("mt_broken");
    component(unitTemplate, "Bad")->createChild(ATTR_INTEGER, "Type")->fromString("2");
    // `instantiate` is given only the template's name, so the template must be in the store first.
    manager.getTemplateStore()->addChild(unitTemplate);
    // Both counts are taken after the manager exists and just before the attempt, so a difference
    // can only come from the failed unit.
    const std::size_t nodes = world.scene->nodeCount();
    const std::size_t entities = world.entityCount();
    try
    {
        OgreExt::ScopedSilentMode silent;
        manager.instantiate(world.scene->getRootSceneNode(), "mt_broken", "broken1", true);
        ADD_FAILURE() << "no exception";
    }
    catch (const OgreExt::Exception& error)
    {
        EXPECT_EQ(9, error.getNumber());
        EXPECT_EQ("Unknown component type.", error.getDescription());
    }
    EXPECT_EQ(nodes, world.scene->nodeCount());
    EXPECT_EQ(entities, world.entityCount());
    EXPECT_FALSE(manager.getUnit("broken1"));
}

// Building fills in levels that the template does not name. "Deck.mesh" leads to "Deck_lod.mesh"
// as LOD3 at depth 50 and "Deck_lod1.mesh" as LOD5, whose depth is 150 for a plain mesh and 250
// for a port.
TEST_F(TLUnitModelTest, levelsOfDetailCompleteTheTemplate)
{
    for (const char* mesh : {"Deck.mesh", "Deck_lod.mesh", "Deck_lod1.mesh", "Gun.mesh", "Gun_lod.mesh",
                             "Gun_lod1.mesh"})
        UnitTestScene::makeMesh(mesh);
    ObjectAttributeRef unitTemplate = makeObjectAttribute("mt_lods");
    const ObjectAttributeRef deck = plain(component(unitTemplate, "Deck"), "Deck.mesh");
    const ObjectAttributeRef gun = port(component(unitTemplate, "Gun"), "PPort", "Gun");
    auto unit = build("lods", unitTemplate);
    struct Case
    {
        ObjectAttributeRef node;
        const char* middle;
        const char* far;
        double farDepth;
    };
    const Case cases[] = {{deck, "Deck_lod.mesh", "Deck_lod1.mesh", 150.0}, {gun, "Gun_lod.mesh", "Gun_lod1.mesh", 250.0}};
    for (const Case& c : cases)
    {
        const ObjectAttributeRef lod3 = getChildObject(c.node, "LOD3", false);
        const ObjectAttributeRef lod5 = getChildObject(c.node, "LOD5", false);
        ASSERT_TRUE(lod3 && lod5) << c.middle;
        EXPECT_EQ(c.middle, getChildAttribute<StringAttribute>(lod3, "Mesh", false)->readValue());
        EXPECT_DOUBLE_EQ(50.0, getChildAttribute<FloatAttribute>(lod3, "Depth", false)->readValue());
        EXPECT_EQ(c.far, getChildAttribute<StringAttribute>(lod5, "Mesh", false)->readValue());
        EXPECT_DOUBLE_EQ(c.farDepth, getChildAttribute<FloatAttribute>(lod5, "Depth", false)->readValue());
    }
    // For a port the base mesh is filled in as well: the port type "Gun" becomes "Gun.mesh", and
    // the part is marked visible.
    EXPECT_EQ("Gun.mesh", getChildAttribute<StringAttribute>(gun, "Mesh", false)->readValue());
    EXPECT_TRUE(getChildAttribute<BooleanAttribute>(gun, "Visible", false)->readValue());
    // The part reads "LOD3" as its middle level, "LOD4" (created empty) as none.
    auto* part = dynamic_cast<TLUnitMeshComponent*>(unit->getComponent("Deck"));
    ASSERT_NE(nullptr, part);
    EXPECT_EQ("Deck_lod.mesh", part->mLod3Mesh);
    EXPECT_TRUE(getChildObject(deck, "LOD4", false)) << "the part completes the template";
    // Ogre counts the full mesh as level 0, so 2 means that the middle level alone was added. The
    // LOD5 entry adds none, since the part takes its far level from "LOD4".
    EXPECT_EQ(2, Ogre::MeshManager::getSingleton().getByName("Deck.mesh")->getNumLodLevels());
}

TEST_F(TLUnitModelTest, meshPartLevelsAndMissingMeshes)
{
    UnitTestScene::makeMesh("mp_base.mesh");
    UnitTestScene::makeMesh("mp_mid.mesh");
    UnitTestScene::makeMesh("mp_far.mesh");
    UnitTestScene::makeMesh("mp_other.mesh");
    // The factor multiplies the depths while the part is constructed: 40 becomes 80 and 300
    // becomes 600. It therefore has to be set before the constructor runs, and the depths can be
    // checked before the part is attached.
    S::setNumber(world.host.config, "LODFactor", 2.0);
    ObjectAttributeRef portNode = S::meshPort("Body", "mp_base.mesh");
    S::setText(getChildObject(portNode, "LOD3", true), "Mesh", "mp_mid.mesh");
    S::setNumber(getChildObject(portNode, "LOD3", true), "Depth", 40.0);
    S::setText(getChildObject(portNode, "LOD4", true), "Mesh", "mp_far.mesh");
    S::setNumber(getChildObject(portNode, "LOD4", true), "Depth", 300.0);
    auto unit = world.unit("levels");
    auto* part = new TLUnitMeshComponent(portNode);
    EXPECT_DOUBLE_EQ(80.0, part->mLod3Depth);
    EXPECT_DOUBLE_EQ(600.0, part->mLod4Depth);
    unit->addComponent(part);
    ASSERT_NE(nullptr, part->mEntity);
    const Ogre::MeshPtr mesh = Ogre::MeshManager::getSingleton().getByName("mp_base.mesh");
    // The three levels are the base mesh at index 0, the middle one at 1 and the far one at 2.
    ASSERT_EQ(3, mesh->getNumLodLevels());
    EXPECT_EQ("mp_mid.mesh", mesh->getLodLevel(1).manualName);
    EXPECT_EQ("mp_far.mesh", mesh->getLodLevel(2).manualName);
    // A second part of the mesh adds nothing: it has its levels.
    auto* again = new TLUnitMeshComponent(portNode);
    // Both parts come from the same node and would share the name "Body", so the second is renamed
    // before it is attached.
    again->mName = "Body2";
    unit->addComponent(again);
    EXPECT_EQ(3, mesh->getNumLodLevels());

    // Missing levels: warned, remembered, and the part keeps its entity.
    ObjectAttributeRef missing = S::meshPort("Wing", "mp_other.mesh");
    S::setText(getChildObject(missing, "LOD4", true), "Mesh", "mp_gone.mesh");
    S::setText(getChildObject(missing, "LOD3", true), "Mesh", "mp_lost.mesh");
    auto* wing = new TLUnitMeshComponent(missing);
    unit->addComponent(wing);
    EXPECT_NE(nullptr, wing->mEntity);
    EXPECT_EQ(1, world.log.countContaining("Mesh for lod3 is not found: mp_lost.mesh"));
    // The two messages differ in their spacing, with two blanks before "for lod4", and the search
    // text has to match that exactly.
    EXPECT_EQ(1, world.log.countContaining("Mesh  for lod4 is not found: mp_gone.mesh"));
    // The memory of missing meshes is static and thus shared by all units. A mesh name used here
    // as missing should not be one that another test creates.
    EXPECT_TRUE(TLUnit::isMeshKnownMissing("mp_lost.mesh"));
    EXPECT_TRUE(TLUnit::isMeshKnownMissing("mp_gone.mesh"));

    // A dummy makes no entity yet is attached like any part.
    ObjectAttributeRef dummyPort = S::meshPort("Marker", "Dummy_box.mesh");
    auto* dummy = new TLUnitMeshComponent(dummyPort);
    unit->addComponent(dummy);
    EXPECT_EQ(nullptr, dummy->mEntity);
    // The flag records that creation was attempted, so a null entity here is a final result and
    // not one still to be made.
    EXPECT_TRUE(dummy->mEntityTried);
    EXPECT_EQ(dummy->getSceneNode(), dummy->mAttachNode);
}

// A bubble without a centre sits at the part's origin. One with a negative radius is left out and
// reported with its own name and that of the port, which is why two of the three remain.
TEST_F(TLUnitModelTest, hitBubblesFromThePort)
{
    ObjectAttributeRef portNode = S::meshPort("Hull", "Dummy_hull.mesh");
    const Ogre::Vector3 bow(0, 0, 40);
    S::addBubble(portNode, "a", &bow, 6.0f);
    S::addBubble(portNode, "b", nullptr, 3.0f);
    S::addBubble(portNode, "c", &bow, -1.0f);
    TLUnitMeshComponent part(portNode);
    ASSERT_EQ(2u, part.mHitBubbles.size());
    EXPECT_EQ(bow, part.mHitBubbles[0].centre);
    EXPECT_EQ(Ogre::Vector3::ZERO, part.mHitBubbles[1].centre);
    EXPECT_FLOAT_EQ(3.0f, part.mHitBubbles[1].radius);
    EXPECT_EQ(1, world.log.countContaining("hit bubble 'c' of port 'Hull'"));
    try
    {
        OgreExt::ScopedSilentMode silent;
        // A port node without a mesh cannot become a mesh part: the constructor itself throws, so
        // no part exists afterwards.
        TLUnitMeshComponent noMesh(makeObjectAttribute("Bare"));
        ADD_FAILURE();
    }
    catch (const OgreExt::Exception& error)
    {
        EXPECT_EQ(7, error.getNumber());
        EXPECT_EQ("Mesh name is not found", error.getDescription());
    }
}

// Destroying a part has two outcomes. One that cannot be damaged is merely hidden and keeps its
// health of 100; a damageable one drops to 0 and takes the ship from 60 to 0 with it.
TEST_F(TLUnitModelTest, destroyingParts)
{
    auto ship = world.unit("wreck");
    auto* gun = new TLUnitMeshComponent(S::meshPort("Gun", "Dummy_gun.mesh"));
    // Parts constructed directly do not pass through `createComponent`, so the test sets the kind,
    // and for the deck the damageable flag, itself.
    gun->mPortKind = TLUnitComponent::PORT_P;
    ship->addComponent(gun);
    auto* deck = new TLUnitMeshComponent(S::meshPort("Deck", "Dummy_deck.mesh"));
    deck->mPortKind = TLUnitComponent::PORT_MESH;
    deck->mDamageable = true;
    ship->addComponent(deck);

    gun->destroy(false);
    EXPECT_FALSE(gun->mVisible);
    EXPECT_DOUBLE_EQ(100.0, gun->mHealth);

    ship->setHealth(60.0f);
    deck->destroy(false);
    EXPECT_DOUBLE_EQ(0.0, deck->mHealth);
    EXPECT_FLOAT_EQ(0.0f, ship->getHealth());

    // The ship gets health again before the second call. At 0 it could not show whether a part
    // that is already destroyed still does harm.
    ship->setHealth(50.0f);
    deck->destroy(false);
    EXPECT_FLOAT_EQ(50.0f, ship->getHealth()) << "a part at 0 changes nothing more";
}

// One template holds a port of each sort that behaves differently, and the unit is then checked
// part by part. The missing lamp mesh serves a second purpose: later units built from the same
// template show how repeated warnings are gathered.
TEST_F(TLUnitModelTest, portsPlacementEffectsAndSubComponents)
{
    std::uint32_t now = 0;
    // The log's time stands at 0 until the test moves it. The lambda reads `now` by reference, so
    // the later assignment reaches the log without setting a new clock.
    TLRepeatedLog::setClock([&now] { return now; });
    UnitTestScene::makeMesh("mt_body.mesh");
    UnitTestScene::makeMesh("mt_radar.mesh");
    S::setNumber(config, "ParticleSystemsEmission", 0.5);
    ObjectAttributeRef unitTemplate = makeObjectAttribute("mt_ports");
    const ObjectAttributeRef body = plain(component(unitTemplate, "Body"), "mt_body.mesh");
    plain(subComponent(body, "Flap"), "Dummy_flap.mesh");
    const ObjectAttributeRef funnel = port(component(unitTemplate, "Funnel"), "EPort", "smoke");
    S::setText(funnel, "Handling", "1");
    // This port differs from the funnel in its name alone. Both become parts, but the funnel gets
    // the smoke effect and this one stays empty.
    const ObjectAttributeRef fire = port(component(unitTemplate, "EPortFire_2"), "EPort", "smoke");
    S::setText(fire, "Handling", "1");
    const ObjectAttributeRef exhaust = port(component(unitTemplate, "Exhaust"), "EPort", "VIHLOP");
    plain(subComponent(exhaust, "Pipe"), "Dummy_pipe.mesh");
    const ObjectAttributeRef turbo = port(component(unitTemplate, "Turbine"), "EPort", "turbo");
    const ObjectAttributeRef radar = port(component(unitTemplate, "VPortRadar"), "VPort", "mt_radar");
    // Translation is the only field given, so the node must end at (1, 2, 3) with its scale still
    // at one.
    S::setVector(getChildObject(radar, "Transform", true), "Translate", Ogre::Vector3(1, 2, 3));
    port(component(unitTemplate, "Lamp"), "PPort", "mt_lamp");

    auto unit = build("ports", unitTemplate);
    EXPECT_NE(nullptr, unit->getComponent("Flap"));
    EXPECT_EQ(nullptr, unit->getComponent("Exhaust"));
    EXPECT_EQ(nullptr, unit->getComponent("Pipe")) << "a port handed over builds no children";
    EXPECT_EQ(nullptr, unit->getComponent("Lamp"));
    EXPECT_EQ(1, world.log.countContaining("Can't load mesh from port: Lamp"));

    auto* funnelPart = dynamic_cast<TLUnitSceneComponent*>(unit->getComponent("Funnel"));
    ASSERT_NE(nullptr, funnelPart);
    ASSERT_EQ(1u, funnelPart->mEffects.size());
    EXPECT_EQ("Ship/Smoke/Funnel", funnelPart->mEffects.begin()->second.templateName);
    auto* firePart = dynamic_cast<TLUnitSceneComponent*>(unit->getComponent("EPortFire_2"));
    ASSERT_NE(nullptr, firePart);
    EXPECT_TRUE(firePart->mEffects.empty());
    // The single entry comes from the "turbo" port. The "VIHLOP" port leaves neither a part nor an
    // entry here, and its child "Pipe" is not built either.
    ASSERT_EQ(1u, unit->ExhaustPorts.size());
    EXPECT_EQ("Turbo", unit->ExhaustPorts[0].TemplateName);
    EXPECT_NE(nullptr, unit->ExhaustPorts[0].System);

    TLUnitComponent* radarPart = unit->getComponent("VPortRadar");
    ASSERT_NE(nullptr, radarPart);
    EXPECT_EQ(Ogre::Vector3(1, 2, 3), radarPart->getSceneNode()->getPosition());
    EXPECT_EQ(Ogre::Vector3::UNIT_SCALE, radarPart->getSceneNode()->getScale());
    Ogre::Entity* radarEntity = dynamic_cast<TLUnitMeshComponent*>(radarPart)->mEntity;
    ASSERT_NE(nullptr, radarEntity);
    EXPECT_EQ(radarPart->getSceneNode(), radarEntity->getParentSceneNode());
    // Ogre renders queue groups in rising order, so the mesh of this port is drawn after entities
    // left in the default group, 50.
    EXPECT_EQ(60, radarEntity->getRenderQueueGroup());

    // A second unit does not try the missing port mesh again, yet says so:
    // within a second as a count, written with the next line of its kind.
    auto second = build("ports2", unitTemplate);
    EXPECT_EQ(1, world.log.countContaining("Can't load mesh from port: Lamp"));
    auto third = build("ports3", unitTemplate);
    now = 1000;
    // At time 0 the second and third units are only counted. The fourth comes at 1000, when the
    // interval is over, and its line includes itself: ports2, ports3 and ports4 make 3.
    auto fourth = build("ports4", unitTemplate);
    EXPECT_EQ(1, world.log.countContaining("Can't load mesh from port: Lamp (3 times since the last report)"));
    EXPECT_TRUE(TLUnit::isMeshKnownMissing("mt_lamp.mesh"));
    TLRepeatedLog::setClock({});

    // With this switch on, the main parts are still built but their sub-components are left out.
    // It is set last because the earlier checks need "Flap".
    S::setBool(config, "GlobalDebugOptim", true);
    auto optimised = build("ports3", unitTemplate);
    EXPECT_NE(nullptr, optimised->getComponent("Body"));
    EXPECT_EQ(nullptr, optimised->getComponent("Flap"));
}

// Repeats the life of a unit and compares the scene's nodes, entities and particle systems before
// and after. The template mixes a hull with a hit bubble, a movable sub-component and a smoke
// port, so that several kinds of cleanup are involved.
TEST_F(TLUnitModelTest, buildingAndDestroyingLeavesTheSceneAsBefore)
{
    UnitTestScene::makeMesh("mt_ship.mesh");
    UnitTestScene::makeMesh("mt_gear.mesh");
    ObjectAttributeRef unitTemplate = makeObjectAttribute("mt_cycle");
    const ObjectAttributeRef hull = plain(component(unitTemplate, "Hull"), "mt_ship.mesh");
    const Ogre::Vector3 centre(0, 0, 10);
    S::addBubble(hull, "b", &centre, 5.0f);
    const ObjectAttributeRef gear = plain(subComponent(hull, "Gear"), "mt_gear.mesh");
    // The "SPort" node makes the gear movable, and "MovableSet" names the set it joins. The unit
    // must know that set after the build.
    const ObjectAttributeRef sport = getChildObject(gear, "SPort", true);
    S::setText(sport, "PortMoType", "rotate");
    S::setText(sport, "MovableSet", "wheels");
    S::setNumber(sport, "PortMaxValue", 90.0);
    S::setNumber(sport, "FullTime", 1.5);
    S::setText(port(component(unitTemplate, "Funnel"), "EPort", "smoke"), "Handling", "1");
    auto first = build("cycle_first", unitTemplate);
    ASSERT_TRUE(first->MovableComponents->hasComponentSet("wheels"));
    // The radius reaches the far side of the bubble: its centre is 10 from the origin and its own
    // radius is 5, which gives 15.
    EXPECT_FLOAT_EQ(15.0f, first->BoundingRadius);
    // The first unit is destroyed before the counts are taken, so anything a first build sets up
    // once belongs to the starting values and does not look like a leak.
    first.reset();

    const std::size_t nodes = world.scene->nodeCount();
    const std::size_t entities = world.entityCount();
    const std::size_t systems = world.particleCount();
    const std::uint64_t made = TLUnitComponent::mConstructorCalled;
    for (int i = 0; i < 50; ++i)
        build("cycle" + std::to_string(i), unitTemplate);
    EXPECT_EQ(nodes, world.scene->nodeCount());
    EXPECT_EQ(entities, world.entityCount());
    EXPECT_EQ(systems, world.particleCount());
    // Each unit makes three parts, Hull, Gear and Funnel, so 50 rounds add 150 constructor calls.
    EXPECT_EQ(made + 150, TLUnitComponent::mConstructorCalled);
    // The counters are static and are never reset here, so they agree only if the parts made
    // before this test have been destroyed too.
    EXPECT_EQ(TLUnitComponent::mConstructorCalled, TLUnitComponent::mDestructorCalled);
}

// A vortex port still becomes a part, since other code can look it up by name, but it carries no
// effect. The log is checked as well, because the lack of an effect must not be reported as a
// failure to load one.
TEST_F(TLUnitModelTest, aVortexPortIsAPartWithoutAnEffectWithOrWithoutHandling)
{
    ObjectAttributeRef unitTemplate = makeObjectAttribute("mt_vortex");
    port(component(unitTemplate, "TipLeft"), "EPort", "Vortex");
    S::setText(port(component(unitTemplate, "TipRight"), "EPort", "Vortex"), "Handling", "1");
    auto unit = build("vortex", unitTemplate);
    for (const char* name : {"TipLeft", "TipRight"})
    {
        auto* tip = dynamic_cast<TLUnitSceneComponent*>(unit->getComponent(name));
        ASSERT_NE(nullptr, tip) << name;
        EXPECT_TRUE(tip->mEffects.empty()) << name;
    }
    EXPECT_EQ(0, world.log.countContaining("Can't load EPort's effect"));
}

// The levels belong to the template itself here, not to one of its parts. Level 0 is the full
// model, 1 the middle and 2 the far one; leaving level 0 destroys the exhaust's particle system,
// and returning creates it again.
TEST_F(TLUnitModelTest, exhaustEffectsShowOnlyWithTheFullModel)
{
    for (const char* mesh : {"mt_far.mesh", "mt_middle.mesh"})
        if (!Ogre::MeshManager::getSingleton().resourceExists(mesh))
            UnitTestScene::makeMesh(mesh);
    ObjectAttributeRef unitTemplate = makeObjectAttribute("mt_exhaust_lod");
    port(component(unitTemplate, "Turbine"), "EPort", "turbo");
    for (const auto& [level, mesh] : {std::pair<const char*, const char*>{"LOD4", "mt_far.mesh"},
                                      std::pair<const char*, const char*>{"LOD3", "mt_middle.mesh"}})
    {
        const ObjectAttributeRef lod = getChildObject(unitTemplate, level, true);
        S::setText(lod, "Mesh", mesh);
        S::setNumber(lod, "Depth", 100.0);
    }
    auto unit = build("exhaust_lod", unitTemplate);
    ASSERT_EQ(1u, unit->ExhaustPorts.size());
    ASSERT_NE(nullptr, unit->mLOD3Node);
    // Taken while the full model shows, so it includes the exhaust's system. Every other level
    // must have exactly one less, and asking for level 0 twice must not add another.
    const std::size_t full = world.particleCount();
    struct Step
    {
        std::int32_t level;
        bool shown;
    };
    // Far twice destroys once; middle after far has nothing left to destroy.
    const Step steps[] = {{2, false}, {2, false}, {0, true}, {0, true}, {1, false}, {2, false}, {0, true}};
    for (const Step& step : steps)
    {
        // The difference of addresses gives the step's index in the trace. It works only while
        // `step` is a reference into the array and not a copy.
        SCOPED_TRACE(&step - steps);
        unit->setLODLevel(step.level);
        EXPECT_EQ(step.shown, unit->ExhaustPorts[0].System != nullptr);
        EXPECT_EQ(step.shown ? full : full - 1, world.particleCount());
    }
}

// Hiding takes the part's node out of the scene graph without destroying it, so the same pointers
// serve for showing it again. The flag of the child "Store" has to follow its parent both ways,
// and an unknown name gives false.
TEST_F(TLUnitModelTest, hideComponentModelHidesThePartWithItsChildrenAndShowsThemAgain)
{
    UnitTestScene::makeMesh("mt_pylon.mesh");
    UnitTestScene::makeMesh("mt_store.mesh");
    ObjectAttributeRef unitTemplate = makeObjectAttribute("mt_hide");
    const ObjectAttributeRef pylon = port(component(unitTemplate, "Pylon"), "RPort", "mt_pylon");
    port(subComponent(pylon, "Store"), "RPort", "mt_store");
    auto unit = build("hide", unitTemplate);
    auto* pylonPart = dynamic_cast<TLUnitSceneComponent*>(unit->getComponent("Pylon"));
    auto* storePart = dynamic_cast<TLUnitSceneComponent*>(unit->getComponent("Store"));
    ASSERT_NE(nullptr, pylonPart);
    ASSERT_NE(nullptr, storePart);
    ASSERT_TRUE(unit->hideComponentModel("Pylon", true));
    EXPECT_FALSE(pylonPart->mVisible);
    EXPECT_FALSE(storePart->mVisible);
    EXPECT_EQ(nullptr, pylonPart->getSceneNode()->getParent());
    ASSERT_TRUE(unit->hideComponentModel("Pylon", false));
    EXPECT_TRUE(storePart->mVisible);
    EXPECT_NE(nullptr, pylonPart->getSceneNode()->getParent());
    EXPECT_FALSE(unit->hideComponentModel("NoSuchPart", true));
}

// Runs with an engine of its own instead of the fixture, as it needs the particle script and no
// unit. The script has to be parsed before the lookups, since Ogre returns null for a template it
// does not know.
TEST(UnitEffectsScript, definesTheEffectsTheModelNames)
{
    HeadlessEngine engine(HeadlessEngine::withParticles());
    std::ifstream file(QM_DATA_DIR "/arch0000/tactic/unit_effects.particle");
    ASSERT_TRUE(file.good());
    std::stringstream text;
    text << file.rdbuf();
    HeadlessEngine::parseScript(text.str());
    for (const char* name : {"Ship/Smoke/Funnel", "component_smoke1_plane", "component_smoke2_plane",
                             "component_smoke3_plane", "component_smoke4_plane", "Torpedo", "component_smoke",
                             "component_fire", "component_smoke1", "component_smoke2", "component_smoke3"})
    {
        Ogre::ParticleSystem* effect = Ogre::ParticleSystemManager::getSingleton().getTemplate(name);
        ASSERT_NE(nullptr, effect) << name;
        // Without an emitter an effect would load correctly and still show nothing. The quota
        // limits how many particles one system may have alive, which keeps the cost of each effect
        // bounded.
        EXPECT_GT(effect->getNumEmitters(), 0u) << name;
        EXPECT_LE(effect->getParticleQuota(), 24u) << name;
    }
}

// A bad field is replaced by its neutral value on its own, and the other two fields stay in force.
// The rows cover NaN and both infinities, and also 3e38 and 3e36, which a float can still hold but
// which are refused all the same.
TEST_F(TLUnitModelTest, portTransformsThatTheEngineCannotTakeAreRefusedByName)
{
    UnitTestScene::makeMesh("mt_mast.mesh");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* part;
        Ogre::Vector3 value;
    };
    const Case cases[] = {
        {"Translate", {nan, 0, 0}}, {"Translate", {0, inf, 0}}, {"Translate", {0, 0, 3e38f}},
        {"Rotate", {0, nan, 0}},    {"Rotate", {-inf, 0, 0}},   {"Scale", {1, 1, nan}},
        {"Scale", {3e36f, 1, 1}},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        // The log line names the template, so each case needs its own name for the count of
        // exactly 1 to refer to that case.
        const std::string name = "mt_askew" + std::to_string(index++);
        SCOPED_TRACE(name);
        ObjectAttributeRef unitTemplate = makeObjectAttribute(name);
        const ObjectAttributeRef mast = port(component(unitTemplate, "VPortMast"), "VPort", "mt_mast");
        const ObjectAttributeRef transform = getChildObject(mast, "Transform", true);
        S::setVector(transform, "Translate", Ogre::Vector3(1, 2, 3));
        S::setVector(transform, "Rotate", Ogre::Vector3(0, 90, 0));
        S::setVector(transform, "Scale", Ogre::Vector3(2, 2, 2));
        // Overwrites one of the three good values set above, so that the remaining two can prove
        // they were kept.
        S::setVector(transform, c.part, c.value);
        auto unit = build(name + "_unit", unitTemplate);
        TLUnitComponent* part = unit->getComponent("VPortMast");
        ASSERT_NE(nullptr, part);
        const Ogre::SceneNode& node = *part->getSceneNode();
        const std::string field = c.part;
        // For a bad "Translate" the position falls back to zero while scale (2, 2, 2) and the
        // quarter turn about Y remain. The other fields work alike, with unit scale and the
        // identity rotation as their neutral values.
        EXPECT_EQ(field == "Translate" ? Ogre::Vector3::ZERO : Ogre::Vector3(1, 2, 3), node.getPosition());
        EXPECT_EQ(field == "Scale" ? Ogre::Vector3::UNIT_SCALE : Ogre::Vector3(2, 2, 2), node.getScale());
        const Ogre::Quaternion turn = field == "Rotate" ? Ogre::Quaternion::IDENTITY
                                                        : Ogre::Quaternion(Ogre::Degree(90), Ogre::Vector3::UNIT_Y);
        // The rotation is compared by angle with a small tolerance, because a quaternion computed
        // from 90 degrees is not exact in floating point.
        EXPECT_TRUE(turn.equals(node.getOrientation(), Ogre::Degree(0.01f)));
        EXPECT_EQ(1, world.log.countContaining("template '" + name + "', port 'VPortMast': Transform." + field +
                                               " is no finite number"));
    }
}
