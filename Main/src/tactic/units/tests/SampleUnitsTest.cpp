/*
 * Loads the sample units, projectiles and ships from the data folder and compares the objects
 * built from them with values written out in the tests. SampleUnitsTest fills host.gameParams and
 * params in its constructor, a test then calls make() for the manager, and units come from
 * manager->instantiate by template name. The tests with turrets also hang the cruiser on an AI
 * node and let TLAISupervisor mount its devices, which are then looked up by name in the manager.
 * StagedMarkersTest reads packed archives instead and checks meshes and materials. A changed value
 * in the sample data therefore needs the matching change in the tables here.
 */
#include "AINode.h"
#include "ConfigValues.h"
#include "OgreResourceProvider.h"
#include "QMArchive.h"
#include "QMCC.h"
#include "TLAISupervisor.h"
#include "TLAirUnit.h"
#include "TLCannonUnit.h"
#include "TLMissileUnit.h"
#include "TLShip.h"
#include "TLUnitAmmo.h"
#include "TLUnitTemplateInfo.h"
#include "UnitManagerTestSupport.h"

#include <OgreArchiveManager.h>
#include <OgreEntity.h>
#include <OgreMaterial.h>
#include <OgreSubEntity.h>
#include <OgreSubMesh.h>
#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreTechnique.h>
#include <OgreTextureUnitState.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace
{
// The shipped sample units, read as the game reads them: game parameters,
// the unit manager's configuration and the archives' files.
class SampleUnitsTest : public UnitManagerFixture
{
protected:
    // Runs before each test body, so the archive, the game parameters and the manager's section
    // are in place when the test calls make(). QM_DATA_DIR and QM_CONFIG_DIR must be string
    // literals, because the paths are formed by joining adjacent literals at compile time.
    SampleUnitsTest()
    {
        setResourceProvider(&archives);
        OgreExt::addCommonArchiveEx(QM_DATA_DIR "/arch0000/units", "FileSystem");
        host.gameParams = ObjectAttributeRef(QMCC::restoreObject(QM_DATA_DIR "/arch0000/params/GameParams.xml"));
        const AttributeRef config = QMCC::restoreObject(QM_CONFIG_DIR "/gamecfg.xml");
        const ObjectAttributeRef section = getAttributeByPath<ObjectAttribute>(
            ObjectAttributeRef(config), AttributePath("TLevel.UnitManager"), false);
        // The store of another test's manager must not serve these.
        params = ObjectAttributeRef(section->share(nullptr, true));
        params->removeChild("Templates");
    }

    // Only its address goes to setResourceProvider, so the object must exist as long as units may
    // be loaded through it. As a member it is constructed before the constructor's body passes
    // that address on.
    OgreResourceProvider archives;
};

// The installation's archives as the game registers them; the markers' meshes
// must come from there, not from the tests.
class StagedMarkersTest : public UnitManagerFixture
{
protected:
    StagedMarkersTest() : UnitManagerFixture(false)
    {
        // The engine's archive manager destroys its archives through the
        // factory, so the factory outlives every test's engine.
        static QMArchiveFactory factory;
        // The factory is created once, but it is registered again for each test, since each has
        // its own engine. Registration has to come before a test adds an archive of type "QMA",
        // because the archive manager finds the factory by that type.
        Ogre::ArchiveManager::getSingleton().addArchiveFactory(&factory);
    }
};
}

// Builds one ship and one aircraft and follows each from template name to file name, country,
// class and script global. The checks after the loop read template values by name, through static
// lookups that need no unit.
TEST_F(SampleUnitsTest, theSampleUnitsLoadAndBuild)
{
    ASSERT_TRUE(host.gameParams);
    make();
    struct Case
    {
        // The template name and the file name are separate columns because they differ:
        // "SampleCruiser" has to lead to "sample_cruiser".
        const char* templateName;
        const char* file;
        const char* icon;
        std::int32_t country;
        const char* global;
        bool ship;
    };
    for (const Case& c : {Case{"SampleCruiser", "sample_cruiser", "Cruiser", 1, "sample_cruiser_loaded", true},
                          Case{"SampleFighter", "sample_fighter", "Fighter", 2, "sample_fighter_loaded", false}})
    {
        SCOPED_TRACE(c.templateName);
        EXPECT_EQ(c.file, TLUnitManager::getTemplateFileName(c.templateName, ""));
        EXPECT_EQ(c.country, TLUnitManager::getUnitTypeCountry(c.templateName));
        // The unit's name is the template's with "My" in front, such as "MySampleCruiser", so a
        // mix-up of the two names would show.
        const TLUnitRef unit = manager->instantiate(world.root(), c.templateName, std::string("My") + c.templateName, true);
        ASSERT_TRUE(unit);
        // Each template names its kind.
        EXPECT_EQ(c.ship, unit->isShip());
        // Holds isShip() against the real class: the fighter must be a TLAirUnit and the cruiser
        // must not be one. A flag that disagreed with the class built would fail here.
        EXPECT_EQ(!c.ship, dynamic_cast<TLAirUnit*>(unit.get()) != nullptr);
        EXPECT_EQ(c.icon, unit->getTemplateParams()->Icon);
        // Read only after the unit has been built, the point by which the template's global has to
        // be true.
        EXPECT_TRUE(host.script->getGlobal(c.global).getBoolean());
    }
    EXPECT_EQ(3500.0f, TLUnitManager::getTemplateInfo("SampleCruiser")->FireRange);
    // What the fighter's wreck blasts around it when it comes down.
    EXPECT_EQ(400.0f, TLUnitManager::getTemplateInfo("SampleFighter")->ExploPower);
    EXPECT_EQ(40.0f, TLUnitManager::getTemplateInfo("SampleFighter")->DamageRadius);
    EXPECT_EQ("usa_cruiser_select", TLUnitManager::getTemplateInfo("SampleCruiser")->SndSelect);
    EXPECT_EQ(3, TLUnitManager::getTemplateInfo("SampleCruiser")->SndSelCount);
    // The assertion ends the test on a missing size class, before the next line dereferences the
    // result.
    ASSERT_TRUE(manager->getSizeClass("Small"));
    EXPECT_EQ(9e9f, manager->getSizeClass("Small")->LOD3Depth);
    EXPECT_EQ(3000.0f, manager->getSizeClass("Large")->LOD3Depth);
}

// Covers four rounds whose weight and explosive are read from the unit's mUnitAmmo, while the kind
// is read from its template info. Both kinds of shell are expected to count as bombs, and only the
// charge as a deep bomb.
TEST_F(SampleUnitsTest, theSampleAmmunitionTakesItsWeightsAndKindFromTheGameParameters)
{
    make();
    struct Case
    {
        // The two flags exclude each other in the table: three rows have bomb set and one has deep
        // set. A new kind of round needs a decision on both.
        const char* templateName;
        float weight;
        float explosive;
        bool bomb;
        bool deep;
    };
    for (const Case& c : {Case{"sample_bomb", 250.0f, 100.0f, true, false},
                          Case{"sample_shell_HE", 50.0f, 8.0f, true, false},
                          Case{"sample_shell_AP", 60.0f, 3.0f, true, false},
                          Case{"sample_charge", 150.0f, 100.0f, false, true}})
    {
        SCOPED_TRACE(c.templateName);
        const TLUnitRef unit = manager->instantiate(world.root(), c.templateName, std::string("My") + c.templateName, true);
        ASSERT_TRUE(unit);
        // Must hold before the weights are read through the pointer. A round without an ammunition
        // record ends the test here.
        ASSERT_NE(nullptr, unit->mUnitAmmo);
        EXPECT_FLOAT_EQ(c.weight, unit->mUnitAmmo->OneWeight);
        EXPECT_FLOAT_EQ(c.explosive, unit->mUnitAmmo->WeightExplosive);
        const TLUnitTemplateInfo* info = unit->getTemplateParams();
        EXPECT_EQ(c.bomb, info->IsBomb);
        EXPECT_EQ(c.deep, info->IsDeepBomb);
        EXPECT_FALSE(info->IsTorpedo);
        // Asks only for a positive value, so the power may be retuned in the data without touching
        // this test, while a round left at zero still fails.
        EXPECT_LT(0.0f, info->ExploPower);
    }
    EXPECT_EQ(0, world.log.countContaining("Can't load"));
}

// Applies the cruiser's modification and finds the mounted parts by name: the cruiser's name, then
// the slot, then "_turret" or "_sub_unit". "Sample" with slot "Turret_Fore" gives
// "SampleTurret_Fore_turret". Renaming the cruiser instance here would therefore break each lookup
// below.
TEST_F(SampleUnitsTest, theSampleCruisersModificationMountsTwoTwinTurretsAnAAGunAndALamp)
{
    make();
    TLAISupervisor::setCurrentMission("");
    const TLUnitRef cruiser = manager->instantiate(world.root(), "SampleCruiser", "Sample", true);
    ASSERT_TRUE(cruiser);
    AINodeList roots;
    // applyModification works on an AI node, not on the bare unit, so the cruiser is first placed
    // under a new root. The same node is examined at the end for what was added below it.
    AINode* node = appendNewAINode(roots)->addChild(cruiser.get());

    EXPECT_EQ(cruiser.get(), TLAISupervisor::applyModification("Ships.SampleCruiser.Prototype", node, true, ""));

    // Both turrets sit in -150..150 slots: the fore one at rest yaw 0 keeps
    // an ordinary sector, the aft one faces astern and so may not sweep
    // across the bow.  The AA gun turns all round.
    const float sector = 150.0f * Ogre::Math::PI / 180.0f;
    // The part of the circle the aft turret may not enter, as half an angle: 180 - 150 = 30
    // degrees, about 0.524 radians, to each side of the bow. The aft row therefore expects -0.524
    // to 0.524 with the inverted flag, where the fore row expects -2.618 to 2.618 without it.
    const float bow = Ogre::Math::PI - sector;
    struct Case
    {
        // With inverted set, yawMin and yawMax bound the forbidden sector instead of the allowed
        // one. The AA row has 0 to 0 inverted, a forbidden sector of no width, which leaves the
        // full circle open.
        const char* unit;
        const char* templateName;
        Ogre::Vector3 port;
        float yawMin;
        float yawMax;
        bool inverted;
        std::size_t barrels;
    };
    // The fore and aft rows use the same template, so their different sectors come from where each
    // is mounted and not from the turret's own data.
    for (const Case& c : {Case{"SampleTurret_Fore_turret", "sample_turret", {0, 6, 44}, -sector, sector, false, 2},
                          Case{"SampleTurret_Aft_turret", "sample_turret", {0, 6, -38}, -bow, bow, true, 2},
                          Case{"SampleAA_sub_unit", "sample_aa", {0, 6, 20}, 0.0f, 0.0f, true, 0}})
    {
        SCOPED_TRACE(c.unit);
        const TLUnitRef unit = manager->getUnit(c.unit);
        ASSERT_TRUE(unit);
        EXPECT_EQ(c.templateName, unit->TemplateName);
        // A mounted part must have the cruiser as its parent, and its PortOffset must equal the
        // row's port exactly, without a tolerance.
        EXPECT_EQ(cruiser.get(), unit->Parent);
        EXPECT_EQ(c.port, unit->PortOffset);
        auto* gun = dynamic_cast<TLCannonUnit*>(unit.get());
        ASSERT_NE(nullptr, gun);
        // The expected limits are computed here in float radians, so a small tolerance absorbs
        // rounding. 1e-4 radians is about 0.006 degrees.
        EXPECT_NEAR(c.yawMin, gun->mYawMin, 1e-4f);
        EXPECT_NEAR(c.yawMax, gun->mYawMax, 1e-4f);
        EXPECT_EQ(c.inverted, gun->mYawSectorInverted);
        // IsStvol is expected on a gun with an empty barrel list, as for the AA gun, and not on a
        // turret that has barrels. The barrels themselves carry it too, as the loop below checks.
        EXPECT_EQ(c.barrels == 0, gun->IsStvol);
        const std::vector<TLCannonUnit*>& barrels = gun->getGunBarrels();
        // Asserted, not merely expected, because the loop below runs over the list and its name
        // rule only covers two entries.
        ASSERT_EQ(c.barrels, barrels.size());
        for (std::size_t i = 0; i < barrels.size(); ++i)
        {
            // The first barrel adds "Gun" and the second "Gun2" to the turret's own name, so the
            // fore turret has "SampleTurret_Fore_turretGun_sub_unit" and
            // "SampleTurret_Fore_turretGun2_sub_unit". The order in the list matters as well as
            // the names.
            EXPECT_EQ(unit->Name + (i == 0 ? "Gun" : "Gun2") + "_sub_unit", barrels[i]->Name);
            EXPECT_EQ("sample_gun", barrels[i]->TemplateName);
            EXPECT_TRUE(barrels[i]->IsStvol);
        }
    }
    const TLUnitRef lamp = manager->getUnit("SampleLamps_sub_unit");
    ASSERT_TRUE(lamp);
    EXPECT_TRUE(lamp->Lamp);
    // Four devices were mounted, yet node has one child with two children of its own. The AA gun
    // and the lamp must not add nodes at these levels.
    ASSERT_EQ(1u, node->getChildren().size());
    EXPECT_EQ(2u, node->getChildren().front()->getChildren().size());
    EXPECT_EQ(0, world.log.countContaining("don't find tport"));
    EXPECT_EQ(0, world.log.countContaining("Can't load unit"));
    // The modifications are changed through static functions, not through this test's manager, so
    // they are put back before the next test runs.
    TLAISupervisor::resetDefaultModifications();
}

TEST_F(SampleUnitsTest, everyUnitAimingAtAReleasedShipDropsItWhetherATreeHoldsItOrNot)
{
    // Of a cruiser built from its template, only the hull and its turrets
    // have AI nodes; the barrels, the AA guns and the lamp have none, yet
    // they aim too.  The enemy's release must reach every one of them, and
    // only them.
    make();
    TLAISupervisor::setCurrentMission("");
    const TLUnitRef cruiser = manager->instantiate(world.root(), "SampleCruiser", "Aiming", true);
    const TLUnitRef enemy = manager->instantiate(world.root(), "SampleDestroyer", "Enemy", true);
    const TLUnitRef bystander = manager->instantiate(world.root(), "SampleDestroyer", "Bystander", true);
    ASSERT_TRUE(cruiser && enemy && bystander);
    AINodeList roots;
    // Each of the three ships gets a root of its own, so the enemy can be released without
    // touching the trees of the other two.
    AINode* node = appendNewAINode(roots)->addChild(cruiser.get());
    appendNewAINode(roots)->addChild(enemy.get());
    appendNewAINode(roots)->addChild(bystander.get());
    TLAISupervisor::applyModification("Ships.SampleCruiser.Prototype", node, true, "");
    std::vector<TLUnit*> aiming;
    // The predicate accepts each unit it is given, so nothing is filtered out by kind. That is
    // what brings the parts without an AI node into the list.
    cruiser->getAllSubUnits(aiming, [](const TLUnit&) { return true; });
    // At least nine units are required. The devices checked in the previous test already make
    // eight: two turrets, four barrels, an AA gun and a lamp.
    ASSERT_LT(8u, aiming.size());
    std::size_t outsideTrees = 0;
    for (TLUnit* unit : aiming)
    {
        unit->Target = enemy.get();
        unit->ShootTarget = enemy.get();
        // Counts the units that a walk over the AI trees alone would not meet. The check after the
        // loop demands at least one, as otherwise a release that cleared only the trees would pass
        // unnoticed.
        outsideTrees += unit->getAINode() == nullptr ? 1 : 0;
    }
    EXPECT_LT(0u, outsideTrees);
    // The control case: this ship aims at the cruiser, which is not released, so both of its
    // targets must survive the call.
    bystander->Target = cruiser.get();
    bystander->ShootTarget = cruiser.get();

    // The local reference still holds the enemy during and after this call. Targets found null
    // below were cleared by the release itself and not by the unit's destruction.
    releaseAIUnit(roots, enemy.get());

    for (const TLUnit* unit : aiming)
    {
        // The cast takes the raw pointer out of the target field for the comparison. The unit's
        // name is printed on failure, since the loop covers many units with the same check.
        EXPECT_EQ(nullptr, static_cast<TLUnit*>(unit->Target)) << unit->Name;
        EXPECT_EQ(nullptr, static_cast<TLUnit*>(unit->ShootTarget)) << unit->Name;
    }
    EXPECT_EQ(cruiser.get(), static_cast<TLUnit*>(bystander->Target));
    EXPECT_EQ(cruiser.get(), static_cast<TLUnit*>(bystander->ShootTarget));
    TLAISupervisor::resetDefaultModifications();
}

// Applies the same modification with a default device named, and expects that device in each of
// nine slots. A lamp slot is among them: with the default it holds "DefaultsLamps_turret", where
// the run without one gave a "_sub_unit".
TEST_F(SampleUnitsTest, theTurretAScriptsUnitWithDefaultsMountsInEverySlotIsInTheSampleData)
{
    make();
    TLAISupervisor::setCurrentMission("");
    const TLUnitRef cruiser = manager->instantiate(world.root(), "SampleCruiser", "Defaults", true);
    ASSERT_TRUE(cruiser);
    AINodeList roots;
    AINode* node = appendNewAINode(roots)->addChild(cruiser.get());
    // The device a script's "slot" names when it gives none.
    TLAISupervisor::applyModification("Ships.SampleCruiser.Prototype", node, true, "Turret_20x1");
    // These must match the slot names of the cruiser's modification, since each one forms the
    // middle of a unit name: "AA2" becomes "DefaultsAA2_turret".
    const char* const slots[] = {"AA", "Lamps", "Turret_Aft", "Turret_Fore", "AA2", "AA3", "AA4", "DP_Port", "DP_Stbd"};
    for (const char* slot : slots)
    {
        SCOPED_TRACE(slot);
        const TLUnitRef turret = manager->getUnit(std::string("Defaults") + slot + "_turret");
        ASSERT_TRUE(turret);
        EXPECT_EQ("Turret_20x1", turret->TemplateName);
        auto* gun = dynamic_cast<TLCannonUnit*>(turret.get());
        ASSERT_NE(nullptr, gun);
        // This turret has a single barrel built from "sample_aa", unlike the twin turrets with
        // "sample_gun". The size is asserted first because front() on an empty vector is
        // undefined.
        ASSERT_EQ(1u, gun->getGunBarrels().size());
        EXPECT_EQ("sample_aa", gun->getGunBarrels().front()->TemplateName);
    }
    // Two different messages are counted, one for a unit and one for a template, so a device
    // missing from the data shows whichever of them is logged.
    EXPECT_EQ(0, world.log.countContaining("Can't load unit"));
    EXPECT_EQ(0, world.log.countContaining("Cannot load unit template"));
    TLAISupervisor::resetDefaultModifications();
}

// The order is archive, material script, then make(), after which the marker entities are expected
// in the scene. The materials must exist by then, because the markers' meshes refer to them by
// name.
TEST_F(StagedMarkersTest, theStagedArchivesGiveBothMarkersTheirMeshAndMaterial)
{
    ASSERT_TRUE(OgreExt::addCommonArchiveEx(QM_STAGE_DIR "/data", "QMA"));
    // The game parses every script of the archives; without a render system
    // only the markers' own materials can be, which must be there too.
    Ogre::DataStreamPtr script = OgreExt::findCommonResourceData("DirectControl.material");
    ASSERT_TRUE(script);
    Ogre::MaterialManager::getSingleton().parseScript(script, OgreExt::COMMON_RESOURCE_GROUP);
    make();
    struct Case
    {
        // The material column serves twice: it is the expected name of the mesh and also of the
        // material on its only sub-entity.
        const char* entity;
        const char* node;
        const char* material;
        std::uint8_t queue;
        bool depthCheck;
    };
    for (const Case& c : {Case{"DirectUnitArrow", "DirectUnitArrowNode", "GUI/Empty", 50, false},
                          Case{"DirectSubUnitTargetArrow", "DirectSubUnitTargetArrowNode", "GUI/EmptyZEnabled", 90, true}})
    {
        SCOPED_TRACE(c.entity);
        // Checked first because getEntity throws in Ogre when the name is unknown, which would
        // hide which marker is absent.
        ASSERT_TRUE(world.scene->hasEntity(c.entity));
        const Ogre::Entity* entity = world.scene->getEntity(c.entity);
        EXPECT_EQ(c.queue, entity->getRenderQueueGroup());
        ASSERT_NE(nullptr, entity->getParentSceneNode());
        EXPECT_EQ(c.node, entity->getParentSceneNode()->getName());
        EXPECT_EQ(c.material, entity->getMesh()->getName());
        // The archives' mesh, with its material named in it.
        ASSERT_EQ(1u, entity->getNumSubEntities());
        const Ogre::MaterialPtr& material = entity->getSubEntity(0)->getMaterial();
        ASSERT_TRUE(material);
        EXPECT_EQ(c.material, material->getName());
        const Ogre::Pass* pass = material->getTechnique(0)->getPass(0);
        // Depth checking is the one pass setting in which the two markers differ: off for the
        // arrow in queue 50, on for the one in queue 90. Depth writing and lighting are off for
        // both.
        EXPECT_EQ(c.depthCheck, pass->getDepthCheckEnabled());
        EXPECT_FALSE(pass->getDepthWriteEnabled());
        EXPECT_FALSE(pass->getLightingEnabled());
        EXPECT_TRUE(pass->isTransparent());
    }
    EXPECT_EQ(0, world.log.countContaining("Cannot load mesh"));
}

TEST_F(SampleUnitsTest, theShippedConfigurationGivesEachNationsClassesASelectionVoice)
{
    host.config = ObjectAttributeRef(QMCC::restoreObject(QM_CONFIG_DIR "/gamecfg.xml"));
    make();
    // The ship is put together by hand and needs no template. It must be selectable, belong to
    // player 0 and be added to the manager before selectUnitByName can pick it for that player.
    TLUnitRef ship(new TLUnit("Escort", makeObjectAttribute("plain"), world.root()));
    ship->Flags = TLUnit::UF_SELECTABLE;
    ship->IsShip = true;
    ship->PlayerID = 0;
    manager->add(ship);
    manager->selectUnitByName(0, "Escort");
    std::set<std::string> heard;
    // One sound out of three is picked per call, so many calls are needed to hear them all. If the
    // picks are even and random, the chance that one is missing after 60 is about 3 x (2/3)^60,
    // less than one in ten billion.
    for (int i = 0; i < 60; ++i)
        manager->playSelectionSound();
    for (const auto& [name, volume] : host.sounds)
    {
        heard.insert(name);
        EXPECT_FLOAT_EQ(0.7f, volume);
    }
    // Comparing whole sets fails on a missing voice and also on a foreign one.
    EXPECT_EQ((std::set<std::string>{"usa_select_ship_1", "usa_select_ship_2", "usa_select_ship_3"}), heard);
    // Only the country changes while the ship stays selected, so the voice has to follow the
    // unit's present country at the time of playing.
    ship->Country = 2;
    host.sounds.clear();
    manager->playSelectionSound();
    ASSERT_EQ(1u, host.sounds.size());
    // rfind with position 0 returns 0 only if the name starts with this prefix. The number at the
    // end is left open because one play may pick any of the voices.
    EXPECT_EQ(0u, host.sounds[0].first.rfind("jap_select_ship_", 0));
}

// Reads the materials straight from the parsed script. No manager is made, as nothing here depends
// on units.
TEST_F(StagedMarkersTest, theStagedArchivesGiveTheSelectionMarksTheirThreeColours)
{
    ASSERT_TRUE(OgreExt::addCommonArchiveEx(QM_STAGE_DIR "/data", "QMA"));
    Ogre::DataStreamPtr script = OgreExt::findCommonResourceData("UnitSelection.material");
    ASSERT_TRUE(script);
    Ogre::MaterialManager::getSingleton().parseScript(script, OgreExt::COMMON_RESOURCE_GROUP);
    struct Case
    {
        const char* material;
        Ogre::ColourValue colour;
    };
    for (const Case& c : {Case{"TL/UnitSelection/Green", Ogre::ColourValue(0, 1, 0)},
                          Case{"TL/UnitSelection/Red", Ogre::ColourValue(1, 0, 0)},
                          Case{"TL/UnitSelection/White", Ogre::ColourValue(1, 1, 1)}})
    {
        SCOPED_TRACE(c.material);
        const Ogre::MaterialPtr material = Ogre::MaterialManager::getSingleton().getByName(c.material);
        ASSERT_TRUE(material);
        const Ogre::Pass* pass = material->getTechnique(0)->getPass(0);
        EXPECT_FALSE(pass->getDepthWriteEnabled());
        ASSERT_EQ(1u, pass->getNumTextureUnitStates());
        // The mark's colour sits in the texture unit's colour blending as its first manual colour,
        // not in the pass's diffuse colour. The check for exactly one texture unit keeps index 0
        // valid.
        EXPECT_EQ(c.colour, pass->getTextureUnitState(0)->getColourBlendMode().colourArg1);
    }
}

// Goes through the unit files themselves and not a fixed list, so a projectile added to the folder
// is checked without editing this test. It works on the raw attribute trees and needs no manager.
TEST_F(SampleUnitsTest, everySampleProjectileHasItsAmmunitionEntry)
{
    const ObjectAttributeRef ammos = getChildObject(host.gameParams, "Ammos", false);
    ASSERT_TRUE(ammos);
    int projectiles = 0;
    for (const auto& file : std::filesystem::directory_iterator(QM_DATA_DIR "/arch0000/units"))
    {
        if (file.path().extension() != ".qmu")
            continue;
        // The file's tree is the template itself.
        const AttributeRef tree = QMCC::restoreObject(file.path().string());
        ASSERT_TRUE(tree && tree->typeCode() == ATTR_OBJECT) << file.path();
        const ObjectAttributeRef unit(tree);
        const ObjectAttributeRef flags = getChildObject(unit, "Flags", false);
        const SharedRef<StringAttribute> type =
            flags ? getChildAttribute<StringAttribute>(flags, "Type", false) : SharedRef<StringAttribute>();
        // Units without flags or without a type leave type null and are skipped before readValue
        // is called. Of the others, only bombs, torpedoes and missiles go on to the check.
        if (!type || (type->readValue() != "bomb" && type->readValue() != "torpedo" && type->readValue() != "missile"))
            continue;
        // The ammunition entry is looked up under the file's name without its extension, so
        // "sample_bomb.qmu" needs an entry "sample_bomb".
        const std::string name = file.path().stem().string();
        SCOPED_TRACE(name);
        ++projectiles;
        const ObjectAttributeRef entry = getChildObject(ammos, name, false);
        ASSERT_TRUE(entry);
        for (const char* key : {"Caliber", "Weight", "WeightExplosive", "WarHeadTyp", "AmmoType"})
            EXPECT_TRUE(entry->getChild(key)) << key;
    }
    // Without a lower bound the test would pass on a folder where no projectile was recognised.
    // More than six are welcome.
    EXPECT_LE(6, projectiles);
}

// Checks that values reach a missile through three places: the template info for range, speed and
// unreliability, the ammunition for weight, and the unit itself for aim type and CM.
TEST_F(SampleUnitsTest, theSampleMissilesTakeTheirClassValuesFromTheGameParameters)
{
    make();
    struct Case
    {
        const char* templateName;
        const char* aim;
        bool antiAir;
        float range, topSpeed, weight, unreliability, cmX;
    };
    // The anti-aircraft missile's template gives no mass distribution: it
    // flies with the standard one.
    for (const Case& c : {Case{"sample_rocket_R", "R", false, 8000.0f, 280.0f, 500.0f, 0.0f, 150000.0f},
                          Case{"sample_sam_SR", "SR", true, 6000.0f, 450.0f, 300.0f, 0.05f, 126000.0f}})
    {
        SCOPED_TRACE(c.templateName);
        const TLUnitRef unit = manager->instantiate(world.root(), c.templateName, std::string("My") + c.templateName, true);
        // A failed instantiate and a unit of another class both end as null here, since
        // dynamic_cast passes a null pointer through. One assertion covers both.
        auto* missile = dynamic_cast<TLMissileUnit*>(unit.get());
        ASSERT_NE(nullptr, missile);
        EXPECT_EQ(c.aim, missile->AimType);
        EXPECT_EQ(c.antiAir, missile->AAMissile);
        // The static query must give the same answer from the template name alone as the built
        // missile gives in AAMissile.
        EXPECT_EQ(c.antiAir, TLMissileUnit::isAntiAirMissileType(c.templateName));
        const TLUnitTemplateInfo* info = missile->getTemplateParams();
        EXPECT_FLOAT_EQ(c.range, info->MissileFlyRange);
        EXPECT_FLOAT_EQ(c.topSpeed, info->MissileMaxSpeed);
        EXPECT_FLOAT_EQ(c.weight, missile->getAmmo()->OneWeight);
        EXPECT_FLOAT_EQ(c.unreliability, info->Unreliability);
        EXPECT_FLOAT_EQ(c.cmX, missile->CM.x);
        EXPECT_NE(0u, missile->Flags & TLUnit::UF_MISSILE);
        EXPECT_TRUE(missile->IsIntersectionUnit);
    }
}

// Covers a surface ship and a submarine, both of which must be TLShip objects that differ in
// IsSubmarine.
TEST_F(SampleUnitsTest, theSampleShipsLoadAsShipsWithTheirClassParameters)
{
    ASSERT_TRUE(host.gameParams);
    make();
    struct Case
    {
        const char* templateName;
        float knots;
        float vitality;
        bool submarine;
    };
    for (const Case& c : {Case{"SampleDestroyer", 36.0f, 3600.0f, false}, Case{"Sample_sub", 18.0f, 120.0f, true}})
    {
        SCOPED_TRACE(c.templateName);
        const TLUnitRef unit = manager->instantiate(world.root(), c.templateName, std::string("My") + c.templateName, true);
        ASSERT_TRUE(unit);
        const auto* ship = dynamic_cast<TLShip*>(unit.get());
        ASSERT_NE(nullptr, ship);
        // The table holds knots and the ship holds its speed per step, so the expected value is
        // converted with the ship's own constant. 36 knots must come out at twice the value for
        // 18.
        EXPECT_NEAR(c.knots * TLShip::KNOTS_TO_STEP, ship->MaxSpeed, 1e-6f);
        EXPECT_FLOAT_EQ(c.vitality, ship->getMaxHealth());
        EXPECT_EQ(c.submarine, ship->IsSubmarine);
        EXPECT_NE(nullptr, ship->getComponent("Forwardtrail"));
        EXPECT_NE(nullptr, ship->getComponent("Backtrail"));
        // Counts the components whose names begin with the prefix, and both ships need exactly
        // two.
        EXPECT_EQ(2u, ship->getComponentsByPrefix("EPortFire").size());
        EXPECT_FALSE(ship->getTemplateParams()->EngineSound.empty());
    }
}

// Reads the three ranges from the template info but ActivityType and DistanceType from the built
// ship. The enemy destroyer must match the ordinary one in each column, so only the country,
// checked after the loop, tells them apart here.
TEST_F(SampleUnitsTest, theSampleWarshipsCarryTheirAttackRangesAndTheEnemyHasADestroyerOfItsOwn)
{
    ASSERT_TRUE(host.gameParams);
    make();
    struct Case
    {
        const char* templateName;
        float attackMin;
        float attackMax;
        float fireRange;
        std::int32_t distanceType;
    };
    const Case cases[] = {{"SampleCruiser", 2000.0f, 8000.0f, 3500.0f, 2},
                          {"SampleDestroyer", 1000.0f, 6000.0f, 3000.0f, 2},
                          {"SampleEnemyDestroyer", 1000.0f, 6000.0f, 3000.0f, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.templateName);
        const TLUnitRef unit = manager->instantiate(world.root(), c.templateName, std::string("My") + c.templateName, true);
        ASSERT_TRUE(unit);
        const auto* ship = dynamic_cast<TLShip*>(unit.get());
        ASSERT_NE(nullptr, ship);
        const TLUnitTemplateInfo* info = ship->getTemplateParams();
        EXPECT_FLOAT_EQ(c.attackMin, info->AttackRangeMin);
        EXPECT_FLOAT_EQ(c.attackMax, info->AttackRangeMax);
        EXPECT_FLOAT_EQ(c.fireRange, info->FireRange);
        EXPECT_EQ(3, ship->ActivityType);
        EXPECT_EQ(c.distanceType, ship->DistanceType);
    }
    // The enemy's destroyer is the other nation's.
    const ObjectAttributeRef ships = getChildObject(host.gameParams, "Ships", false);
    ASSERT_TRUE(ships);
    const ObjectAttributeRef enemy = getChildObject(ships, "SampleEnemyDestroyer", false);
    ASSERT_TRUE(enemy);
    // The 0 passed along is neither of the two countries expected here, so it cannot pass for a
    // real one.
    EXPECT_EQ(2, getIntValue(enemy->getChild("Country"), 0));
    EXPECT_EQ(1, getIntValue(getChildObject(ships, "SampleDestroyer", false)->getChild("Country"), 0));
}

// All three targets must be TLShip objects, the bunker included. What marks the bunker as a land
// target is isGround(), so code that tells targets apart by class alone would treat it as a ship.
TEST_F(SampleUnitsTest, theSampleTargetsOfTheBombRulesCarryTheirFireClassAndArmour)
{
    make();
    struct Case
    {
        const char* templateName;
        const char* icon;
        bool ground;
        float side;
        float top;
        float fireRisk;
    };
    for (const Case& c : {Case{"SampleCarrier", "Avianosec", false, 80.0f, 40.0f, 0.5f},
                          Case{"tanker_small", "Transport", false, 5.0f, 5.0f, 0.9f},
                          Case{"SampleBunker", "Ground", true, 200.0f, 150.0f, 0.1f}})
    {
        SCOPED_TRACE(c.templateName);
        const TLUnitRef unit = manager->instantiate(world.root(), c.templateName, std::string("My") + c.templateName, true);
        ASSERT_TRUE(unit);
        const auto* ship = dynamic_cast<TLShip*>(unit.get());
        ASSERT_NE(nullptr, ship);
        EXPECT_EQ(c.icon, ship->getTemplateParams()->Icon);
        EXPECT_EQ(c.ground, ship->isGround());
        EXPECT_FLOAT_EQ(c.side, ship->SideArmor);
        EXPECT_FLOAT_EQ(c.top, ship->TopArmor);
        EXPECT_FLOAT_EQ(c.fireRisk, ship->FireRisk);
    }
}
