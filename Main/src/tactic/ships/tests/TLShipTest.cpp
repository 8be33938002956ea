/*
 * Builds ships in the fixture's world and compares their fields, scene objects and log lines with
 * values worked out beforehand. Where a test needs class parameters, a template record or
 * technologies, it sets them before the ship is made, because set-up and upgrades read them. Ships
 * made through the helpers stay with the fixture's manager after the helper returns. A test that
 * lends a ship a local object, or checks what its destruction leaves behind, therefore has to cut
 * the link or end the ship itself.
 */
#include "OgreExt/Math.h"
#include "ShipTestSupport.h"
#include "TLAIPathManager.h"

#include <OgreEntity.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>

namespace
{
// A part of the model that only carries a name and health.
class PlainPart : public TLUnitComponent
{
public:
    // Setting mName here lets a ship find the part by its model name, such as "EPortFire0",
    // without loading a model.
    explicit PlainPart(const std::string& name) : TLUnitComponent(makeObjectAttribute(name)) { mName = name; }
    void setDamagedSmokePercent(float) override {}
};

// Adds a second way of making ships to the fixture's addShip: one whose parts are chosen by the
// test, for behaviour that depends on what the model contains.
class TLShipTest : public ShipFixture
{
protected:
    // A ship whose model has `firePorts` fire ports beside its hull.
    TLShip& shipWithParts(const std::string& name, int firePorts)
    {
        auto* ship = new TLShip(name, makeObjectAttribute("TestShip"), unitRoot);
        // Holds the ship during set-up. This reference ends with the function, so the returned
        // TLShip& stays valid only because the manager was given the ship too.
        const TLUnitRef ref(ship);
        // Tests call update() on these ships, so the flag is set before the ship reaches the
        // manager.
        ship->Flags |= TLUnit::UF_UPDATEABLE;
        // The parts go in before buildFromPrototype and loadClassParams, so that anything set-up
        // derives from them, such as MaxFireCount, can see them.
        ship->addComponent(new PlainPart("Hull"));
        for (int i = 0; i < firePorts; ++i)
            ship->addComponent(new PlainPart("EPortFire" + std::to_string(i)));
        ship->setTemplateParams(&info);
        ship->buildFromPrototype();
        ship->loadClassParams();
        manager->add(ref);
        return *ship;
    }
};

}

TEST_F(TLShipTest, readsClassParametersOfItsEntry)
{
    // One Vitality value fills both current and maximum health, and VitalityAA fills its pair in
    // the same way. The distinct numbers make a swapped key show up as a wrong field.
    shipParam("SampleCruiser", "Vitality", 400);
    shipParam("SampleCruiser", "VitalityAA", 40);
    shipParam("SampleCruiser", "FireRisk", 0.3);
    shipParam("SampleCruiser", "HullArmorSide", 150, true);
    shipParam("SampleCruiser", "HullArmorTop", 60, true);
    shipParam("SampleCruiser", "Width", 12, true);
    shipParam("SampleCruiser", "MaxSpeed", 30);
    shipParam("SampleCruiser", "Fuel", 3000);
    TLShip& ship = addShip("c", Ogre::Vector3::ZERO, 10.0f, "SampleCruiser");
    EXPECT_FLOAT_EQ(400.0f, ship.getHealth());
    EXPECT_FLOAT_EQ(400.0f, ship.getMaxHealth());
    EXPECT_FLOAT_EQ(40.0f, ship.AAVitality);
    EXPECT_FLOAT_EQ(40.0f, ship.AAVitalityMax);
    EXPECT_FLOAT_EQ(0.3f, ship.FireRisk);
    EXPECT_FLOAT_EQ(150.0f, ship.SideArmor);
    EXPECT_FLOAT_EQ(60.0f, ship.TopArmor);
    // The general armour value is the top armour of 60, not the side armour of 150.
    EXPECT_FLOAT_EQ(60.0f, ship.getArmour());
    // UnitHeight comes from the Width key and is twice its value: 2 * 12 = 24.
    EXPECT_FLOAT_EQ(24.0f, ship.UnitHeight);
    EXPECT_FLOAT_EQ(30.0f, ship.CrSpeed);
    // CrSpeed keeps the 30 of the entry, while MaxSpeed and CurSpeed hold the distance per step:
    // 30 * 0.01028 = 0.3084.
    EXPECT_NEAR(0.3084f, ship.MaxSpeed, 1e-5f);
    EXPECT_NEAR(0.3084f, ship.CurSpeed, 1e-5f);
    // Fuel is scaled as well: 3000 * 0.00006666667 is about 0.2.
    EXPECT_FLOAT_EQ(3000.0f * 0.00006666667f, ship.DFuel);
    EXPECT_EQ(0, world.log.countContaining("TLShip::loadClassParams"));
}

// Tells apart two kinds of gap: an entry that lacks keys, and no entry at all. Both give 100
// health and one warning, but armour, height and speed fall back to different values.
TEST_F(TLShipTest, missingKeysAndEntriesGetUsableValues)
{
    struct Case
    {
        const char* templateName;
        bool entry;
        bool ground;
        float width;
        float maxSpeed;
        float armour;
    };
    // Only a ship without any entry falls back to this speed: 25 becomes 0.25 per step. The entry
    // without MaxSpeed gets 10 knots instead, and the ground unit without an entry stays at 0.
    info.ShipMoveSpeed = 25.0f;
    // The entry is found under the capitalised name too.
    shipParam("Lowship", "HullArmorTop", 7, true);
    const Case cases[] = {
        {"LOWSHIP", true, false, 30.0f, 10.0f * TLShip::KNOTS_TO_STEP, 7.0f},
        {"nothere", false, false, 10.0f, 0.25f, -1.0f},
        {"nothere_ground", false, true, 10.0f, 0.0f, -1.0f},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.templateName);
        // The log runs on through all cases, so the count is taken before the ship is made and the
        // check below asks for exactly one more.
        const int warnings = world.log.countContaining("lacks its vitality");
        TLShip& ship = addShip("s" + std::to_string(index++), Ogre::Vector3::ZERO, 10.0f, c.templateName, nullptr,
                               c.ground);
        EXPECT_FLOAT_EQ(100.0f, ship.getHealth());
        EXPECT_FLOAT_EQ(100.0f, ship.getMaxHealth());
        EXPECT_FLOAT_EQ(100.0f, ship.AAVitality);
        EXPECT_FLOAT_EQ(0.0f, ship.FireRisk);
        EXPECT_FLOAT_EQ(c.armour, ship.TopArmor);
        // With an entry the missing side armour becomes 1; without one it is -1, as the top armour
        // is.
        EXPECT_FLOAT_EQ(c.entry ? 1.0f : -1.0f, ship.SideArmor);
        EXPECT_FLOAT_EQ(c.width, ship.UnitHeight);
        EXPECT_NEAR(c.maxSpeed, ship.MaxSpeed, 1e-6f);
        EXPECT_FLOAT_EQ(ship.MaxSpeed, ship.CurSpeed);
        EXPECT_EQ(warnings + 1, world.log.countContaining("lacks its vitality"));
        // The closing quote is part of the search text. Without it, "nothere" would also match the
        // warning about "nothere_ground".
        EXPECT_EQ(1, world.log.countContaining("'" + std::string(c.templateName) + "' lacks"));
    }
}

// The fixed values belong to the template name and the ground flag together. PUSHKA_01 has an
// entry of 50, yet gets 200 on the ground; the same name as a ship keeps its 50.
TEST_F(TLShipTest, specialGroundUnitsHaveFixedVitality)
{
    struct Case
    {
        const char* templateName;
        bool ground;
        float vitality;
    };
    shipParam("PUSHKA_01", "Vitality", 50);
    const Case cases[] = {
        {"PUSHKA_01", true, 200.0f}, {"pu_v2", true, 300.0f},   {"bunker_big", true, 3000.0f},
        {"PU_Rheintochter", true, 200.0f}, {"PUSHKA_01", false, 50.0f},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.templateName);
        TLShip& ship =
            addShip("g" + std::to_string(index++), Ogre::Vector3::ZERO, 10.0f, c.templateName, nullptr, c.ground);
        EXPECT_FLOAT_EQ(c.vitality, ship.getMaxHealth());
        // The anti-air vitality follows the fixed value on the ground only; the ship case makes no
        // claim about it.
        if (c.ground)
        {
            EXPECT_FLOAT_EQ(c.vitality, ship.AAVitality);
        }
    }
}

// The icon of the template record decides the class here: all cases share the template name
// "TestShip" and differ in nothing but the record.
TEST_F(TLShipTest, classSetsBehaviourAndPriorities)
{
    struct Case
    {
        const char* icon;
        std::int32_t activity;
        std::int32_t distance;
        std::uint8_t priorities[8];
    };
    // Entries left alone keep the AI unit's 1.
    const Case cases[] = {
        {"Avianosec", 2, 1, {1, 1, 1, 7, 1, 6, 1, 5}}, {"Linkor", 2, 1, {1, 1, 1, 7, 8, 6, 1, 5}},
        {"Cruiser", 3, 2, {1, 1, 1, 7, 4, 6, 8, 5}},   {"Esminec", 3, 2, {1, 1, 1, 7, 4, 6, 8, 5}},
        {"Submarine", 3, 3, {1, 1, 1, 8, 7, 5, 1, 6}}, {"Transport", 2, 1, {1, 1, 1, 1, 1, 1, 1, 5}},
        {"Scout", 3, 2, {1, 1, 1, 1, 1, 1, 1, 1}},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.icon);
        TLUnitTemplateInfo record;
        record.Icon = c.icon;
        TLShip& ship = addShip("k" + std::to_string(index++), Ogre::Vector3::ZERO, 10.0f, "TestShip", &record);
        EXPECT_EQ(c.activity, ship.ActivityType);
        EXPECT_EQ(c.distance, ship.DistanceType);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(c.priorities[i], ship.PriorityTargets[static_cast<std::size_t>(i)]) << "entry " << i;
        // The record ends with this pass of the loop while the ship stays in the manager, so the
        // ship must not keep a pointer to it.
        ship.setTemplateParams(nullptr);
    }
}

TEST_F(TLShipTest, shipWithoutSubUnitsAdvancesTheTableBySeven)
{
    // The random table's position is shared, so one draw more or less while making a ship would
    // shift the numbers everything after it receives. The position is therefore read just before
    // the ship is made.
    const std::uint16_t before = OgreExt::Math::GetRandomPos();
    addShip("d", Ogre::Vector3::ZERO);
    EXPECT_EQ(7, drawsSince(before));
}

// A ship that came into the battle hurt is not healed by its first step.
TEST_F(TLShipTest, firstStepKeepsTheHealthTheShipCameWithAndLaterDamageStays)
{
    shipParam("TestShip", "Vitality", 400);
    TLShip& ship = shipWithParts("h", 1);
    // Set after loading but before the first update(), the moment at which a step that refilled
    // health to the maximum of 400 would be noticed.
    ship.setHealth(300.0f);
    ship.update();
    EXPECT_FLOAT_EQ(300.0f, ship.getHealth());
    EXPECT_EQ(0, ship.AACount);
    // Repeats the check on a later step, where first-step handling can no longer be what preserves
    // the value.
    ship.setHealth(250.0f);
    ship.update();
    EXPECT_FLOAT_EQ(250.0f, ship.getHealth());
}

TEST_F(TLShipTest, mostFiresAreAShareOfTheFirePorts)
{
    // The share is drawn at random, so thirty ships are tried against the bounds: 3 to 9 fires for
    // 10 ports. Each needs its own name in the manager.
    for (int i = 0; i < 30; ++i)
    {
        const TLShip& ship = shipWithParts("f" + std::to_string(i), 10);
        EXPECT_GE(ship.MaxFireCount, 3);
        EXPECT_LE(ship.MaxFireCount, 9);
    }
    EXPECT_EQ(0, shipWithParts("none", 0).MaxFireCount);
}

TEST_F(TLShipTest, reflectionCopiesTheFarHullIntoItsPass)
{
    UnitTestScene::makeMesh("ShipFarHullTest");
    TLShip& ship = addShip("r", Ogre::Vector3::ZERO);
    const std::size_t entities = world.scene->objectCount("Entity");
    // Without a far hull there is nothing to copy, so this call must add no entity.
    ship.createReflection();
    EXPECT_EQ(entities, world.scene->objectCount("Entity"));
    ship.Lod4Entity = world.scene->createEntity("ShipFarHullTestEntity", "ShipFarHullTest");
    ship.createReflection();
    int copies = 0;
    for (const auto& [name, object] : world.scene->getMovableObjects("Entity"))
        if (name.rfind("ShipReflectableL4", 0) == 0)
        {
            ++copies;
            EXPECT_EQ(61, static_cast<Ogre::Entity*>(object)->getRenderQueueGroup());
        }
    EXPECT_EQ(1, copies);
    // Ends the ships while the scene still exists, so that a copy left behind can be seen in it.
    manager.reset();
    for (const auto& [name, object] : world.scene->getMovableObjects("Entity"))
        EXPECT_NE(0u, name.rfind("ShipReflectableL4", 0)) << name;
}

TEST_F(TLShipTest, lossOfHealthCostsAntiAirVitalityUnlessDeadOrHealed)
{
    shipParam("TestShip", "Vitality", 400);
    shipParam("TestShip", "VitalityAA", 40);
    TLShip& ship = addShip("aa", Ogre::Vector3::ZERO);
    ship.setHealth(385.0f);
    // The loss of 15 health (400 to 385) is taken from the anti-air vitality as well: 40 - 15 =
    // 25. The gain of 5 that follows gives nothing back.
    EXPECT_FLOAT_EQ(25.0f, ship.AAVitality);
    ship.setHealth(390.0f);
    EXPECT_FLOAT_EQ(25.0f, ship.AAVitality);
    // With this flag set, even a loss of 90 health leaves the 25 untouched.
    ship.NoDecAAVitalityNow = true;
    ship.setHealth(300.0f);
    EXPECT_FLOAT_EQ(25.0f, ship.AAVitality);
}

TEST_F(TLShipTest, submarineIsNoPathObstacleAndDrawnUnderWater)
{
    TLAIPathManager paths;
    TLUnitTemplateInfo record;
    record.Icon = "Submarine";
    TLShip& surface = addShip("surface", Ogre::Vector3::ZERO);
    TLShip& sub = addShip("sub", Ogre::Vector3(500, 0, 0), 10.0f, "TestShip", &record);
    bool surfaceListed = false;
    bool subListed = false;
    for (const PathUnitEntry& entry : paths.getUnitEntries())
    {
        // An entry counts as listed only while its removed field is 0. The surface ship serves as
        // the control: without it, an empty list would pass for the submarine.
        surfaceListed |= entry.unit == &surface && entry.removed == 0;
        subListed |= entry.unit == &sub && entry.removed == 0;
    }
    EXPECT_TRUE(surfaceListed);
    EXPECT_FALSE(subListed);
    EXPECT_TRUE(sub.IsSubmarine);
    EXPECT_EQ(TLShip::SS_PERISCOPE, sub.SubmarineStatus);
    EXPECT_FLOAT_EQ(-20.0f, sub.CurrentNeededYForSubmarine);
    UnitTestScene::makeMesh("ShipHullTest");
    Ogre::Entity* hull = world.scene->createEntity("ShipHullTestEntity", "ShipHullTest");
    sub.mUnitNode->attachObject(hull);
    sub.hideSubmarineHull();
    EXPECT_EQ(15, hull->getRenderQueueGroup());
    // The hull was made by the test, not by the ship, so it is taken off the node and destroyed
    // here before the ship goes.
    sub.mUnitNode->detachObject(hull);
    world.scene->destroyEntity(hull);
    // The record and the path manager are locals and end before the fixture does; the ships have
    // to go first.
    manager.reset();
}

TEST_F(TLShipTest, destructionLeavesTheSceneAsItWas)
{
    const std::size_t nodes = world.scene->nodeCount();
    const std::size_t entities = world.scene->objectCount("Entity");
    {
        auto* ship = new TLShip("gone", makeObjectAttribute("TestShip"), unitRoot);
        // This ship is never given to the manager, so the end of the block drops its reference and
        // destroys it before the counts are compared.
        const TLUnitRef ref(ship);
        ship->setTemplateParams(&info);
        ship->buildFromPrototype();
        ship->createReflection();
    }
    EXPECT_EQ(nodes, world.scene->nodeCount());
    EXPECT_EQ(entities, world.scene->objectCount("Entity"));
}

TEST_F(TLShipTest, technologiesLowerFireRiskRaiseArmourAndGiveTheSnorkel)
{
    struct Case
    {
        std::set<std::string> technologies;
        float fireRisk;
        float armour;
        bool snorkel;
    };
    // The base values are chosen so that each step is easy to read: one fire upgrade takes 0.5 to
    // 0.4, two take it to 0.3, and ArmUP_3 raises side armour from 100 to 130 and top armour from
    // 50 to 65.
    shipParam("TestShip", "FireRisk", 0.5);
    shipParam("TestShip", "HullArmorSide", 100, true);
    shipParam("TestShip", "HullArmorTop", 50, true);
    const Case cases[] = {
        {{}, 0.5f, 1.0f, false},
        {{"Fire_UP_1"}, 0.4f, 1.0f, false},
        {{"Fire_UP_1", "Fire_UP_2"}, 0.3f, 1.0f, false},
        {{"ArmUP_1"}, 0.5f, 1.1f, false},
        {{"ArmUP_2", "ArmUP_1"}, 0.5f, 1.2f, false},
        {{"ArmUP_3", "Shnor"}, 0.5f, 1.3f, true},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(index);
        // Replaces the whole set, so no technology carries over from the case before. A new ship
        // is made each time because applyUpgrades changes the ship in place.
        ships.technologies = c.technologies;
        TLShip& ship = addShip("u" + std::to_string(index++), Ogre::Vector3::ZERO);
        ship.applyUpgrades();
        EXPECT_NEAR(c.fireRisk, ship.FireRisk, 1e-6f);
        EXPECT_NEAR(100.0f * c.armour, ship.SideArmor, 1e-4f);
        EXPECT_NEAR(50.0f * c.armour, ship.TopArmor, 1e-4f);
        EXPECT_EQ(c.snorkel, ship.IsSnorkel);
    }
}

TEST_F(TLShipTest, aShipRemovedAndMadeAgainUnderItsNameInOneFrameIsMade)
{
    // The removed ship waits in the step's list, engine objects and all,
    // until the next step; the new one's objects must not collide with them.
    const std::size_t nodesBefore = world.scene->nodeCount();
    TLShip& removed = addShip("Twin", Ogre::Vector3::ZERO);
    const std::size_t nodesOfOne = world.scene->nodeCount() - nodesBefore;
    manager->remove("Twin");
    // The update list must still hold the removed ship; this is also what keeps the reference
    // `removed` usable in the checks below.
    ASSERT_EQ(1u, manager->getUpdateList().size());
    TLShip* again = nullptr;
    // Ogre throws when a scene object's name is already taken, so a clash between the two ships
    // would surface here.
    ASSERT_NO_THROW(again = &addShip("Twin", Ogre::Vector3(100, 0, 0)));
    EXPECT_NE(&removed, again);
    EXPECT_EQ(again, manager->getUnit("Twin").get());
    EXPECT_NE(removed.getEngineName(), again->getEngineName());
    EXPECT_EQ(2 * nodesOfOne, world.scene->nodeCount() - nodesBefore) << "the new ship has every node the first has";
}
