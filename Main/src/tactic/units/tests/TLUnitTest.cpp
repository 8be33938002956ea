/*
 * Builds units straight from template nodes, without a manager, and checks what the constructor
 * reads from the template and the host, what it writes back, and what the destructor undoes. Tests
 * set the template and host values first, because much of the unit, such as its ranges, model
 * distances, firing times and flags, is worked out during construction. A second step,
 * buildFromPrototype, is run through build() where a test needs a fully built unit. Later tests
 * cover health, targets, groups and AI nodes, and last how listeners and watches learn that a unit
 * is gone. The scene, log and host belong to one test, but the memory of missing meshes and the
 * destructor count last for the whole program.
 */
#include "AINode.h"
#include "ArchiveMesh.h"
#include "OgreExt/Exception.h"
#include "OgreExt/Math.h"
#include "OgreExt/VisibilityFlags.h"
#include "ScriptClass.h"
#include "TLDefaultUnit.h"
#include "TLGroup.h"
#include "TLUnit.h"
#include "TLUnitListener.h"
#include "TLUnitWatch.h"
#include "TLUnitTemplateInfo.h"
#include "UnitTestScene.h"
#include "ValueReaders.h"

#include <OgreEntity.h>

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <memory>

namespace
{
// Creates the attribute or overwrites the one that is there. The cast is unchecked, so a name
// already in the node must hold a float, as VisibilityRange does once a unit has completed the
// template.
void setNumber(const ObjectAttributeRef& node, const std::string& name, double value)
{
    static_cast<FloatAttribute*>(node->getChildOrCreate(name, ATTR_FLOAT).get())->setValue(value);
}

void setBool(const ObjectAttributeRef& node, const std::string& name, bool value)
{
    static_cast<BooleanAttribute*>(node->getChildOrCreate(name, ATTR_BOOLEAN).get())->setValue(value);
}

void setText(const ObjectAttributeRef& node, const std::string& name, const std::string& value)
{
    static_cast<StringAttribute*>(node->getChildOrCreate(name, ATTR_STRING).get())->setValue(value);
}

// Repeated calls with one name must lead to the same node: the model tests set Mesh and Depth of
// one level through separate calls.
ObjectAttributeRef child(const ObjectAttributeRef& node, const std::string& name)
{
    return getChildObject(node, name, true);
}

// A missing or differently typed value fails the test but gives -1 instead of following a null
// pointer, so the remaining checks still run. The type is tested before the cast for the same
// reason.
double numberAt(const ObjectAttributeRef& node, const std::string& name)
{
    const AttributeRef& value = node->getChild(name);
    EXPECT_TRUE(value && value->typeCode() == ATTR_FLOAT) << name;
    return value && value->typeCode() == ATTR_FLOAT ? static_cast<const FloatAttribute*>(value.get())->readValue()
                                                      : -1.0;
}

class TLUnitTest : public ::testing::Test
{
protected:
    // Each test names its templates apart: the missing-mesh memory lasts
    // for the whole test program.
    static ObjectAttributeRef makeTemplate(const std::string& name) { return makeObjectAttribute(name); }

    // Runs both steps of making a unit, constructor first. The result sits behind a pointer so
    // that a test can destroy it at a chosen moment with reset() and look at what is left.
    std::unique_ptr<TLUnit> build(const std::string& name, const ObjectAttributeRef& templateNode)
    {
        auto unit = std::make_unique<TLUnit>(name, templateNode, world.root());
        unit->buildFromPrototype();
        return unit;
    }

    // Units held in a test's body are destroyed before this member, so their destructors still
    // find the scene and the registry they clean up.
    UnitTestScene world;
};
}

TEST_F(TLUnitTest, templateFlagsSetAndClearTheirBits)
{
    struct Case
    {
        const char* key;
        bool value;
        std::uint32_t flags;
    };
    // A template without Flags leaves the unit editable and nothing more. A key set to true adds
    // its bit, one set to false clears it: "Editable" false leaves 0, while "Selectable" false
    // changes nothing because that bit was not set.
    const Case cases[] = {
        {nullptr, false, TLUnit::UF_EDITABLE},
        {"Editable", false, 0},
        {"Editable", true, TLUnit::UF_EDITABLE},
        {"Selectable", true, TLUnit::UF_EDITABLE | TLUnit::UF_SELECTABLE},
        {"Selectable", false, TLUnit::UF_EDITABLE},
        {"PrimaryWeapon", true, TLUnit::UF_EDITABLE | TLUnit::UF_PRIMARY_WEAPON},
        {"Updatable", true, TLUnit::UF_EDITABLE | TLUnit::UF_UPDATEABLE},
        {"Reflectable", true, TLUnit::UF_EDITABLE | TLUnit::UF_REFLECTABLE},
        {"ZRotatable", true, TLUnit::UF_EDITABLE | TLUnit::UF_ZROTATABLE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key != nullptr ? c.key : "no Flags");
        const ObjectAttributeRef templateNode = makeTemplate("FlagShip");
        if (c.key != nullptr)
            setBool(child(templateNode, "Flags"), c.key, c.value);
        EXPECT_EQ(c.flags, TLUnit("Unit", templateNode, world.root()).Flags);
    }
}

TEST_F(TLUnitTest, firstUnitCompletesTheTemplateForTheNext)
{
    // The node is shared by the units made from it, and the first one writes the missing defaults
    // into it. The values stay there after that unit is gone.
    const ObjectAttributeRef templateNode = makeTemplate("Destroyer");
    {
        TLUnit first("First", templateNode, world.root());
        // The range is kept squared: the default of 1000 becomes 1000000.
        EXPECT_EQ(1000000.0f, first.VisibilityRangeSq);
    }
    EXPECT_EQ("Destroyer", templateNode->getChild("OriginalPrototype")->toString());
    for (const char* name : {"Controllers", "Position", "Orientation"})
    {
        SCOPED_TRACE(name);
        ASSERT_TRUE(templateNode->getChild(name));
        EXPECT_EQ(ATTR_OBJECT, templateNode->getChild(name)->typeCode());
    }
    EXPECT_EQ(1000.0, numberAt(templateNode, "VisibilityRange"));
    // The tolerance leaves room for a value that has passed through a float.
    EXPECT_NEAR(0.02, numberAt(templateNode, "UpdateInterval"), 1e-6);

    // Values already present must be read and not filled in again: 300 gives 90000, and "Cruiser"
    // stays although the template is called "Destroyer".
    setNumber(templateNode, "VisibilityRange", 300.0);
    setNumber(templateNode, "UpdateInterval", 0.05);
    setText(templateNode, "OriginalPrototype", "Cruiser");
    TLUnit second("Second", templateNode, world.root());
    EXPECT_EQ(90000.0f, second.VisibilityRangeSq);
    EXPECT_FLOAT_EQ(0.05f, second.UpdateInterval);
    EXPECT_EQ("Cruiser", templateNode->getChild("OriginalPrototype")->toString());
}

TEST_F(TLUnitTest, mainMenuBattleSeesFurther)
{
    world.host.mainMenu = true;
    world.host.scale = 2.0;
    struct Case
    {
        double range;       // < 0: none in the template
        float rangeSq;
    };
    // At scale 2 a given range of 8000 becomes 16000, and its square is 256000000. The short range
    // of 500 ends at 5000 (25000000), well above its doubled value of 1000. With no range in the
    // template 7000 is used without doubling (49000000), and that number is also written back to
    // the template.
    const Case cases[] = {{-1.0, 49000000.0f}, {500.0, 25000000.0f}, {8000.0, 256000000.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.range);
        const ObjectAttributeRef templateNode = makeTemplate("Menu");
        if (c.range >= 0.0)
            setNumber(templateNode, "VisibilityRange", c.range);
        EXPECT_EQ(c.rangeSq, TLUnit("Unit", templateNode, world.root()).VisibilityRangeSq);
        if (c.range < 0.0)
        {
            EXPECT_EQ(7000.0, numberAt(templateNode, "VisibilityRange"));
        }
    }
}

TEST_F(TLUnitTest, eachUnitDrawsTwiceFromTheSynchronisedStream)
{
    const ObjectAttributeRef templateNode = makeTemplate("Random");
    // A fixed seed makes the table, and with it the draws, repeatable.
    OgreExt::Math::buildRandTable(1234);
    const std::uint16_t start = OgreExt::Math::GetRandomPos();
    float firstNumber = 0.0f;
    for (int unit = 1; unit <= 3; ++unit)
    {
        TLUnit built("Unit", templateNode, world.root());
        // The count of draws is part of the contract: the position must stand at start + 2, + 4
        // and + 6 after the three units, or machines in one battle would fall out of step. The
        // cast lets the expected value wrap at 16 bits.
        EXPECT_EQ(static_cast<std::uint16_t>(start + 2 * unit), OgreExt::Math::GetRandomPos());
        EXPECT_GE(built.RandomNumber, -1.0f);
        EXPECT_LE(built.RandomNumber, 1.0f);
        EXPECT_GE(built.ProfessionalismPercent, 0.4f);
        EXPECT_LE(built.ProfessionalismPercent, 0.8f);
        if (unit == 1)
            firstNumber = built.RandomNumber;
    }
    // Every peer rebuilds the same table and so draws the same values.
    OgreExt::Math::buildRandTable(1234);
    // This holds only if rebuilding also brings back the position; otherwise the unit would read
    // entries six places further on.
    EXPECT_EQ(firstNumber, TLUnit("Unit", templateNode, world.root()).RandomNumber);
}

TEST_F(TLUnitTest, biologicalWarheadIsSpelledExactly)
{
    // The flag is looked up under the template's own name in Ammos. "Unlisted" has no entry there
    // and must simply come out without the flag.
    const ObjectAttributeRef ammos = child(world.host.gameParams, "Ammos");
    setText(child(ammos, "Gas"), "WarHeadTyp", "Biolog");
    setText(child(ammos, "Lower"), "WarHeadTyp", "biolog");
    setText(child(ammos, "Shell"), "WarHeadTyp", "HE");
    struct Case
    {
        const char* templateName;
        bool biological;
    };
    const Case cases[] = {{"Gas", true}, {"Lower", false}, {"Shell", false}, {"Unlisted", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.templateName);
        TLUnit unit("Unit", makeTemplate(c.templateName), world.root());
        EXPECT_EQ(c.biological, (unit.Flags & TLUnit::UF_BIOLOGICAL_WARHEAD) != 0);
    }
}

TEST_F(TLUnitTest, farAndMiddleModelsWaitDetachedWithTheirScaledDepths)
{
    UnitTestScene::makeMesh("far.mesh");
    UnitTestScene::makeMesh("middle.mesh");
    struct Case
    {
        bool mainMenu;
        double scale;
        float lod4Sq;
        float lod3Sq;
    };
    // The distances are scaled first and squared afterwards: depth 100 gives 10000 at scale 1 and
    // 200 * 200 = 40000 at scale 2. In the main menu the scale is left out, so the last case
    // returns to 10000.
    const Case cases[] = {{false, 1.0, 10000.0f, 2500.0f}, {false, 2.0, 40000.0f, 10000.0f},
                          {true, 2.0, 10000.0f, 2500.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.scale);
        world.host.mainMenu = c.mainMenu;
        world.host.scale = c.scale;
        const ObjectAttributeRef templateNode = makeTemplate("Lods");
        setText(child(templateNode, "LOD4"), "Mesh", "far.mesh");
        setNumber(child(templateNode, "LOD4"), "Depth", 100.0);
        setText(child(templateNode, "LOD3"), "Mesh", "middle.mesh");
        setNumber(child(templateNode, "LOD3"), "Depth", 50.0);
        // The unit dies at the end of each round, which frees the fixed entity names for the next
        // one; the engine refuses two entities of one name in a scene.
        TLUnit unit("Ship", templateNode, world.root());
        EXPECT_EQ(c.lod4Sq, unit.Lod4DistanceSq);
        EXPECT_EQ(c.lod3Sq, unit.Lod3DistanceSq);
        ASSERT_NE(nullptr, unit.mLOD4Node);
        ASSERT_NE(nullptr, unit.mLOD3Node);
        // A node without a parent is not part of the scene graph, so its model is not drawn
        // although its entity is already attached to it.
        EXPECT_EQ(nullptr, unit.mLOD4Node->getParent());
        EXPECT_EQ(nullptr, unit.mLOD3Node->getParent());
        // Searching backwards from position 0 tests for a prefix. What follows "un" is left open,
        // since it makes the node's name unique.
        EXPECT_EQ(0u, unit.mLOD4Node->getName().rfind("Ship/lod4/un", 0));
        EXPECT_EQ(0u, unit.mLOD3Node->getName().rfind("Ship/lod3/un", 0));
        EXPECT_EQ("Ship_LOD4_entity", unit.Lod4Entity->getName());
        EXPECT_EQ(unit.mLOD4Node, unit.Lod4Entity->getParentSceneNode());
        EXPECT_EQ("Ship_LOD3_entity", unit.Lod3Entity->getName());
        // The full model is the only one drawn until a level is switched.
        EXPECT_EQ(unit.mRootUnitNode, unit.CurrentLodNode);
    }
}

TEST_F(TLUnitTest, absentFarAndShadowModelsAreSkippedWithoutAWarningAndRememberedForTheProcess)
{
    const ObjectAttributeRef templateNode = makeTemplate("Barge");
    TLUnit first("First", templateNode, world.root());
    // Nothing in the template names these meshes; the constructor forms their names from the
    // template's name and a suffix.
    EXPECT_TRUE(TLUnit::isMeshKnownMissing("Barge_last_lod.mesh"));
    EXPECT_TRUE(TLUnit::isMeshKnownMissing("Barge_shadow.mesh"));
    EXPECT_EQ(nullptr, first.mLOD4Node);
    EXPECT_EQ(nullptr, first.ShadowNode);
    // Without a far model the distance is still set, to 1500 squared.
    EXPECT_EQ(2250000.0f, first.Lod4DistanceSq);
    TLUnit second("Second", templateNode, world.root());
    EXPECT_EQ(nullptr, second.mLOD4Node);
    EXPECT_EQ(0, world.log.countContaining("Cannot load mesh"));
}

TEST_F(TLUnitTest, aFarModelThatIsThereButDoesNotLoadIsWarnedOfOnce)
{
    // Declared, but no archive holds its file: the load fails.
    ASSERT_TRUE(declareArchiveMesh("Hulk_last_lod.mesh"));
    const ObjectAttributeRef templateNode = makeTemplate("Hulk");
    TLUnit first("Hulk1", templateNode, world.root());
    EXPECT_EQ(nullptr, first.mLOD4Node);
    TLUnit second("Hulk2", templateNode, world.root());
    // The failed load is remembered like an absent mesh, so the second unit adds no further line.
    // The difference from a mesh that nobody declared is the one warning.
    EXPECT_EQ(1, world.log.countContaining("Cannot load mesh Hulk_last_lod.mesh"));
    EXPECT_TRUE(TLUnit::isMeshKnownMissing("Hulk_last_lod.mesh"));
}

TEST_F(TLUnitTest, farModelUnderTheFileNameLeavesTheTemplateNameTriedOnce)
{
    // The template's own "_last_lod" mesh is missing; its file's one exists.
    getChildAttribute<StringAttribute>(getChildObject(getChildObject(world.host.gameParams, "Ships", true), "Liner",
                                                      true),
                                       "QMU", true)
        ->setValue("liner_file");
    UnitTestScene::makeMesh("liner_file_last_lod.mesh");
    const ObjectAttributeRef templateNode = makeTemplate("Liner");
    // Two units are needed: the second starts with the first name already known to be missing and
    // must still go on to the mesh named after the file.
    for (const char* name : {"Liner1", "Liner2"})
    {
        SCOPED_TRACE(name);
        TLUnit unit(name, templateNode, world.root());
        ASSERT_NE(nullptr, unit.Lod4Entity);
        EXPECT_EQ("liner_file_last_lod.mesh", unit.Lod4Entity->getMesh()->getName());
    }
    EXPECT_EQ(0, world.log.countContaining("Cannot load mesh"));
    EXPECT_TRUE(TLUnit::isMeshKnownMissing("Liner_last_lod.mesh"))
        << "the absent name is remembered although the file's mesh served";
    EXPECT_FALSE(TLUnit::isMeshKnownMissing("liner_file_last_lod.mesh"));
}

TEST_F(TLUnitTest, lastLodMeshServesAsTheFarModelAtTheDefaultDepth)
{
    // The mesh is named after the template "Tug", not after the unit "Tug1".
    UnitTestScene::makeMesh("Tug_last_lod.mesh");
    world.host.scale = 0.5;
    TLUnit unit("Tug1", makeTemplate("Tug"), world.root());
    ASSERT_NE(nullptr, unit.Lod4Entity);
    EXPECT_EQ(unit.mLOD4Node, unit.Lod4Entity->getParentSceneNode());
    EXPECT_EQ(nullptr, unit.mLOD4Node->getParent());
    // A distance of 600 at scale 0.5 means a default depth of 1200 before scaling, as the template
    // gives no Depth.
    EXPECT_EQ(600.0f * 600.0f, unit.Lod4DistanceSq);
}

TEST_F(TLUnitTest, shadowModelOnlyCastsShadows)
{
    UnitTestScene::makeMesh("Carrier_shadow.mesh");
    const ObjectAttributeRef templateNode = makeTemplate("Carrier");
    // A quarter turn makes the copied orientation visible; with no turn, a shadow node that was
    // left alone would pass as well.
    templateNode->addChild(writeQuaternion("Orientation", Ogre::Quaternion(Ogre::Degree(90), Ogre::Vector3::UNIT_Y)));
    TLUnit unit("Carrier1", templateNode, world.root());
    ASSERT_NE(nullptr, unit.ShadowNode);
    // World values of its own: the unit's transform is not applied twice.
    EXPECT_EQ(world.root(), unit.ShadowNode->getParent());
    EXPECT_EQ(0u, unit.ShadowNode->getName().rfind("Carrier1/shadow/un", 0));
    Ogre::MovableObject* shadow = unit.ShadowNode->getAttachedObject(0);
    EXPECT_EQ("Carrier1_ShadowLOD_entity", shadow->getName());
    EXPECT_FALSE(shadow->getVisible());
    EXPECT_TRUE(shadow->getCastShadows());
    // An object is drawn in a viewport when its flags share a bit with the viewport's mask. None
    // may be left for the main view, or the shadow model would show up beside the real one.
    EXPECT_EQ(0u, shadow->getVisibilityFlags() & OgreExt::VisibilityFlags::MAIN_VIEWPORT_MASK);
    // The node hangs under the root and so inherits no turn from the unit. It has to be given the
    // same orientation itself.
    EXPECT_TRUE(unit.ShadowNode->_getDerivedOrientation().equals(unit.mRootUnitNode->getOrientation(),
                                                                  Ogre::Degree(0.01f)));
}

TEST_F(TLUnitTest, defaultUnitIsSeenAtAFixedRangeAndIsNoAircraft)
{
    const ObjectAttributeRef templateNode = makeTemplate("Crate");
    // The template's 5000 is ignored: the range stays at 1500, whose square is 2250000.
    setNumber(templateNode, "VisibilityRange", 5000.0);
    TLDefaultUnit unit("Crate1", templateNode, world.root());
    EXPECT_EQ(2250000.0f, unit.VisibilityRangeSq);
    EXPECT_EQ(0u, unit.Flags & TLUnit::UF_IS_PLANE);
    EXPECT_FALSE(unit.IsLod4Enabled);
    // Setting the field by hand is not enough here: isShip() still answers no for this class.
    unit.IsShip = true;
    EXPECT_FALSE(unit.isShip());
}

TEST_F(TLUnitTest, secondUnitOfTheSameNameTakesTheNextTacticalName)
{
    const ObjectAttributeRef templateNode = makeTemplate("Sub");
    auto first = build("N", templateNode);
    auto second = build("N", templateNode);
    // The same object answers to two names depending on the type it is called through, so the base
    // references are needed to reach the tactical name. That one must be unique and gets a suffix,
    // while the unit keeps the name it was given.
    const TLTacticalObject& firstObject = *first;
    const TLTacticalObject& secondObject = *second;
    EXPECT_EQ("N", firstObject.getName());
    EXPECT_EQ("N_0", secondObject.getName());
    EXPECT_EQ("N", second->getName());
    EXPECT_EQ("N", second->getObjectName());
    // The engine wants one node per name: the second unit's node is set apart.
    EXPECT_EQ("N", first->mRootUnitNode->getName());
    EXPECT_EQ(0u, second->mRootUnitNode->getName().rfind("N/un", 0));
    // Just one warning: the first unit got the plain node name without trouble.
    EXPECT_EQ(1, world.log.countContaining("a scene node named 'N' exists"));
    EXPECT_EQ(1000, second->FramesToDestroy);
}

TEST_F(TLUnitTest, builtUnitIsRegisteredUntilItIsDestroyed)
{
    auto unit = build("Escort", makeTemplate("Frigate"));
    EXPECT_EQ(unit.get(), world.marks->findObject("Escort"));
    // The registry hands out plain pointers, so the destructor has to take the unit out; otherwise
    // the lookup below would return a dead object.
    unit.reset();
    EXPECT_EQ(nullptr, world.marks->findObject("Escort"));
}

TEST_F(TLUnitTest, firingTimesComeFromTheConfigurationInSteps)
{
    {
        TLUnit unit("Unit", makeTemplate("Gun"), world.root());
        // A step is 33 units long: the defaults are 7 * 33 = 231 and 2 * 33 = 66. The configured 2
        // and 3 below give 66 and 99 in the same way.
        EXPECT_EQ(231.0f, unit.TimeFiring);
        EXPECT_EQ(66.0f, unit.TimeReloading);
    }
    setNumber(child(world.host.config, "TLevel"), "FiringTime", 2.0);
    setNumber(child(world.host.config, "TLevel"), "ReloadingTime", 3.0);
    // The times are read at construction, so the new configuration needs a new unit to show.
    TLUnit unit("Unit", makeTemplate("Gun"), world.root());
    EXPECT_EQ(66.0f, unit.TimeFiring);
    EXPECT_EQ(99.0f, unit.TimeReloading);
}

TEST_F(TLUnitTest, boundingRadiusGivesACube)
{
    const ObjectAttributeRef templateNode = makeTemplate("Buoy");
    {
        TLUnit plain("Unit", templateNode, world.root());
        // The default radius and the default box do not match each other: 10 against 25. Once the
        // template gives a radius, the box follows it, and 5 yields a cube from -5 to 5.
        EXPECT_EQ(10.0f, plain.BoundingRadius);
        EXPECT_EQ(Ogre::Vector3(25, 25, 25), plain.BoundingBox.getMaximum());
    }
    setNumber(templateNode, "BoundingRadius", 5.0);
    TLUnit unit("Unit", templateNode, world.root());
    EXPECT_EQ(5.0f, unit.BoundingRadius);
    EXPECT_EQ(Ogre::Vector3(-5, -5, -5), unit.BoundingBox.getMinimum());
    EXPECT_EQ(Ogre::Vector3(5, 5, 5), unit.BoundingBox.getMaximum());
}

TEST_F(TLUnitTest, templatePlacesTheUnitsNode)
{
    struct Case
    {
        Ogre::Quaternion given;
        Ogre::Quaternion expected;
    };
    const Ogre::Quaternion turned(Ogre::Degree(30), Ogre::Vector3::UNIT_Y);
    // The zero quaternion has no direction to turn to and is replaced by no turn at all. Used as
    // it is, it would collapse the model.
    const Case cases[] = {{turned, turned}, {Ogre::Quaternion::ZERO, Ogre::Quaternion::IDENTITY}};
    for (const Case& c : cases)
    {
        const ObjectAttributeRef templateNode = makeTemplate("Placed");
        templateNode->addChild(writeVector3("Position", Ogre::Vector3(1, 2, 3)));
        templateNode->addChild(writeQuaternion("Orientation", c.given));
        TLUnit unit("Placed1", templateNode, world.root());
        EXPECT_EQ(Ogre::Vector3(1, 2, 3), unit.mRootUnitNode->getPosition());
        EXPECT_TRUE(c.expected.equals(unit.mRootUnitNode->getOrientation(), Ogre::Degree(0.01f)));
        EXPECT_EQ(world.root(), unit.mRootUnitNode->getParent());
        EXPECT_EQ("Placed1", unit.mRootUnitNode->getName());
    }
}

TEST_F(TLUnitTest, constructionAndDestructionLeaveNoNodeOrEntity)
{
    for (const char* mesh : {"Whole_far.mesh", "Whole_mid.mesh", "Whole_shadow.mesh"})
        UnitTestScene::makeMesh(mesh);
    // Counts are taken beforehand and compared as differences, because the scene has nodes of its
    // own and the destructor counter is shared by the whole program.
    const std::size_t nodes = world.scene->nodeCount();
    const std::uint64_t destroyed = TLUnit::mDestructorCalled;
    {
        const ObjectAttributeRef templateNode = makeTemplate("Whole");
        // The far and middle meshes are named in the template, while the shadow mesh is found
        // through the template's name.
        setText(child(templateNode, "LOD4"), "Mesh", "Whole_far.mesh");
        setText(child(templateNode, "LOD3"), "Mesh", "Whole_mid.mesh");
        auto unit = build("Whole1", templateNode);
        // The unit's node, the full model's node, the far, middle and shadow models.
        EXPECT_EQ(nodes + 5, world.scene->nodeCount());
        // Five nodes but three entities: the unit's own node and the full model's node carry none,
        // since no mesh exists for the full model here.
        EXPECT_EQ(3u, world.scene->objectCount("Entity"));
    }
    EXPECT_EQ(nodes, world.scene->nodeCount());
    EXPECT_EQ(0u, world.scene->objectCount("Entity"));
    EXPECT_EQ(destroyed + 1, TLUnit::mDestructorCalled);
}

TEST_F(TLUnitTest, createEntityRefusesMissingPartsAndReportsMissingMeshes)
{
    UnitTestScene::makeMesh("hull.mesh");
    Ogre::SceneNode* node = world.root();
    // A missing node, entity name or mesh name gives a null result instead of an exception, so
    // callers must check what they get.
    EXPECT_EQ(nullptr, TLUnit::createEntity(nullptr, "e", "hull.mesh"));
    EXPECT_EQ(nullptr, TLUnit::createEntity(node, "", "hull.mesh"));
    EXPECT_EQ(nullptr, TLUnit::createEntity(node, "e", ""));
    EXPECT_EQ(nullptr, TLUnit::createEntity(node, "e", "nothing.mesh"));
    EXPECT_EQ(1, world.log.countContaining("Cannot load mesh nothing.mesh"));
    // The silent mode is shared by the program and must be off again even after a load that
    // failed.
    EXPECT_FALSE(OgreExt::Exception::isSilentMode());
    // The name "e" can be used now only because the refused calls left no entity behind under it.
    Ogre::Entity* entity = TLUnit::createEntity(node, "e", "hull.mesh");
    ASSERT_NE(nullptr, entity);
    // The entity comes back loose although a node was passed in. Attaching it is left to the
    // caller, and so is destroying it, as the last line does.
    EXPECT_FALSE(entity->isAttached());
    world.scene->destroyEntity(entity);
}

TEST_F(TLUnitTest, tacticalObjectOperationsActOnTheUnitsNode)
{
    TLUnit unit("Mover", makeTemplate("Mover"), world.root());
    unit.translate(Ogre::Vector3(1, 0, 2));
    // Moves add up: (1, 0, 2) and (0, 3, 0) give (1, 3, 2).
    unit.translate(Ogre::Vector3(0, 3, 0));
    EXPECT_EQ(Ogre::Vector3(1, 3, 2), unit.getPosition());
    // The angle is in radians and turns about the vertical axis.
    unit.yaw(Ogre::Math::HALF_PI);
    EXPECT_TRUE(unit.getOrientation().equals(Ogre::Quaternion(Ogre::Radian(Ogre::Math::HALF_PI),
                                                              Ogre::Vector3::UNIT_Y),
                                             Ogre::Degree(0.01f)));
    EXPECT_EQ(unit.mRootUnitNode, unit.getSceneNode());
    EXPECT_EQ("TLUnit", unit.getTypeName());
    EXPECT_EQ("Mover", unit.getPrototypeName());
}

TEST_F(TLUnitTest, healthShareAndWeightedHealth)
{
    TLUnit unit("Hp", makeTemplate("Hp"), world.root());
    // Without a maximum the share is 0 and not the result of a division by zero.
    EXPECT_EQ(0.0f, unit.getHealthFraction());
    // The maximum has to be set before the share, because the share is turned into points at once:
    // 0.25 * 200 = 50.
    unit.setMaxHealth(200.0f);
    unit.setHealthFraction(0.25f);
    EXPECT_EQ(50.0f, unit.getHealth());
    EXPECT_EQ(0.25f, unit.getHealthFraction());
    // With no template record the weight is 1. With a DefenceKoef of 4 the same share becomes 0.25
    // * 4 = 1, so the result is not limited to a share of the maximum in general.
    EXPECT_EQ(0.25f, unit.getWeightedHealth());
    TLUnitTemplateInfo info;
    info.DefenceKoef = 4.0f;
    unit.setTemplateParams(&info);
    EXPECT_EQ(&info, unit.getTemplateInfo());
    EXPECT_EQ(1.0f, unit.getWeightedHealth());
}

TEST_F(TLUnitTest, movePositionFollowsTheTarget)
{
    TLUnit unit("Hunter", makeTemplate("Hunter"), world.root());
    const ObjectAttributeRef preyTemplate = makeTemplate("Prey");
    preyTemplate->addChild(writeVector3("Position", Ogre::Vector3(9, 0, 9)));
    TLUnit prey("Prey1", preyTemplate, world.root());
    unit.MovePoint = Ogre::Vector3(1, 0, 1);
    EXPECT_EQ(Ogre::Vector3(1, 0, 1), unit.getMovePosition());
    // A target takes precedence over the stored point. MovePoint stays as it was but is not used
    // while the target is set.
    unit.Target = &prey;
    EXPECT_EQ(Ogre::Vector3(9, 0, 9), unit.getMovePosition());

    // The odd starting value shows that a failed call also writes: the point comes back as zero,
    // so a caller cannot keep a default in it. Having a target does not count as having a point to
    // attack.
    Ogre::Vector3 point(7, 7, 7);
    EXPECT_FALSE(unit.getAttackPoint(point));
    EXPECT_EQ(Ogre::Vector3::ZERO, point);
    unit.PointAttack = Ogre::Vector3(4, 0, 4);
    EXPECT_TRUE(unit.getAttackPoint(point));
    EXPECT_EQ(Ogre::Vector3(4, 0, 4), point);
}

TEST_F(TLUnitTest, subUnitsFollowTheirTopParentsPriorities)
{
    TLUnit ship("Ship", makeTemplate("Prio"), world.root());
    TLUnit turret("Turret", makeTemplate("Prio"), world.root());
    turret.Parent = &ship;
    // Only the ship's priorities are changed. The turret's answer changes with them, so it must
    // come from the parent.
    ship.setPriorityTarget(2, 9);
    EXPECT_FALSE(turret.isPriorityTargetsUniform());
    // A unit of the same template without a parent is uniform, which shows that the difference
    // above comes from the ship and not from the template.
    EXPECT_TRUE(TLUnit("Alone", makeTemplate("Prio"), world.root()).isPriorityTargetsUniform());
}

TEST_F(TLUnitTest, inactiveShipsDoNotMakeAShipGroup)
{
    TLUnit ship("Ship", makeTemplate("GroupShip"), world.root());
    ship.IsShip = true;
    ship.Flags |= TLUnit::UF_INACTIVE;
    TLGroup group(1);
    group.addUnit(&ship);
    EXPECT_FALSE(group.hasShip());
    ship.Flags &= ~TLUnit::UF_INACTIVE;
    // The unit is taken out and added again after its flag has changed. The test therefore does
    // not promise that a group notices the change while the unit is in it.
    group.removeUnit(&ship);
    group.addUnit(&ship);
    EXPECT_TRUE(group.hasShip());
}

TEST_F(TLUnitTest, scriptObjectsOfAUnitEndWithIt)
{
    auto unit = std::make_unique<TLUnit>("Scripted", makeTemplate("Scripted"), world.root());
    // The weak pointer does not keep the unit alive; it expires once the unit gives up its token.
    // Script objects can thus find out that their unit is gone without touching it.
    const std::weak_ptr<const void> life = ScriptObjectLife<TLUnit>::of(unit.get());
    EXPECT_FALSE(life.expired());
    unit.reset();
    EXPECT_TRUE(life.expired());
}

TEST_F(TLUnitTest, aUnitPlacedByItsAINodeKeepsThePoint)
{
    const ObjectAttributeRef templateNode = makeTemplate("NodePlaced");
    TLUnit unit("Placed", templateNode, world.root());
    AINodeList roots;
    // The node does not own the unit, which lives in this test's body, so the link must be undone
    // before either of them goes.
    appendNewAINode(roots)->addChild(&unit);
    roots.front()->assignPosition(10.0, 0.0, -4.0);
    EXPECT_EQ(Ogre::Vector3(10, 0, -4), unit.getPosition());
    // The position is held twice, in the scene node and in Pos, and placing the unit must keep the
    // two equal.
    EXPECT_EQ(Ogre::Vector3(10, 0, -4), unit.Pos);
    // Letting the unit go clears its link to the node.
    roots.front()->removeUnit(&unit);
    EXPECT_EQ(nullptr, unit.getAINode());
}

TEST_F(TLUnitTest, templatePlacesThatTheEngineCannotTakeAreRefusedByName)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Ogre::Quaternion turned(Ogre::Degree(30), Ogre::Vector3::UNIT_Y);
    struct Case
    {
        const char* field;
        Ogre::Vector3 position;
        Ogre::Quaternion orientation;
    };
    // Each case spoils one field and leaves the other usable. 3e38 and -2e6 are finite floats but
    // lie beyond what a position may be, and they are refused with the same message as NaN and
    // infinity.
    const Case cases[] = {
        {"Position", {nan, 0, 0}, turned},
        {"Position", {0, -inf, 0}, turned},
        {"Position", {3e38f, 0, 0}, turned},
        {"Position", {0, 0, -2e6f}, turned},
        {"Orientation", {1, 2, 3}, {nan, 0, 0, 0}},
        {"Orientation", {1, 2, 3}, {1, 0, inf, 0}},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        // The log is kept over the rounds of the loop, so each template needs its own name for the
        // count of one message to hold.
        const std::string name = "Askew" + std::to_string(index++);
        SCOPED_TRACE(name);
        const ObjectAttributeRef templateNode = makeTemplate(name);
        templateNode->addChild(writeVector3("Position", c.position));
        templateNode->addChild(writeQuaternion("Orientation", c.orientation));
        TLUnit unit(name + "_unit", templateNode, world.root());
        const bool badPlace = std::string(c.field) == "Position";
        // The fields are judged separately: a bad position becomes the origin while the turn is
        // still taken, and a bad orientation becomes no turn while the position (1, 2, 3) is kept.
        EXPECT_EQ(badPlace ? Ogre::Vector3::ZERO : c.position, unit.mRootUnitNode->getPosition());
        const Ogre::Quaternion turn = badPlace ? turned : Ogre::Quaternion::IDENTITY;
        EXPECT_TRUE(turn.equals(unit.mRootUnitNode->getOrientation(), Ogre::Degree(0.01f)));
        EXPECT_EQ(1, world.log.countContaining("template '" + name + "': " + c.field + " is no finite number"));
    }
}

TEST_F(TLUnitTest, templateBoundsPastTheBattlesLimitsAreRefusedByName)
{
    int index = 0;
    // A negative radius as large as -2e6 is refused just like a huge positive one, NaN and
    // infinity.
    for (const double radius : {3e38, -2e6, std::numeric_limits<double>::quiet_NaN(),
                                std::numeric_limits<double>::infinity()})
    {
        const std::string name = "Bloated" + std::to_string(index++);
        SCOPED_TRACE(name);
        const ObjectAttributeRef templateNode = makeTemplate(name);
        setNumber(templateNode, "BoundingRadius", radius);
        TLUnit unit(name + "_unit", templateNode, world.root());
        // The unit falls back to the same values as a template without a radius: 10 for the radius
        // and 25 for the box.
        EXPECT_EQ(10.0f, unit.BoundingRadius);
        EXPECT_EQ(Ogre::Vector3(25, 25, 25), unit.BoundingBox.getMaximum());
        EXPECT_EQ(1, world.log.countContaining("template '" + name + "': BoundingRadius is no finite number"));
    }
}

TEST_F(TLUnitTest, longFiniteOrientationsTurnTheUnitAsTheirDirectionSays)
{
    // Normalising squares the parts: these would overflow to a zero turn.
    const ObjectAttributeRef templateNode = makeTemplate("Tilted");
    const Ogre::Quaternion turned(Ogre::Degree(30), Ogre::Vector3::UNIT_Y);
    // The square of 1e30 is 1e60, far beyond the 3.4e38 or so a float can hold. Unlike a position,
    // an orientation is not refused for its size, since only its direction counts.
    templateNode->addChild(writeQuaternion("Orientation", turned * 1e30f));
    TLUnit unit("Tilted1", templateNode, world.root());
    // Scaling rounds the parts: a tenth of a degree is what a float keeps.
    EXPECT_TRUE(turned.equals(unit.mRootUnitNode->getOrientation(), Ogre::Degree(0.1f)));
}

TEST_F(TLUnitTest, experienceBelowOneBecomesASeasonedCrewAndIsKept)
{
    struct Case
    {
        float stored;
        float answered;
    };
    // The limit itself is kept: 1.0 stays 1.0, and only values below it become 2.5.
    const Case cases[] = {{0.5f, 2.5f}, {0.0f, 2.5f}, {1.0f, 1.0f}, {3.2f, 3.2f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        // The stored value is built into the name, as in "Crew5" for 0.5, so that the units' names
        // differ.
        const std::unique_ptr<TLUnit> unit = build("Crew" + std::to_string(static_cast<int>(c.stored * 10.0f)),
                                                   makeTemplate("CrewTemplate"));
        unit->Experience = c.stored;
        EXPECT_EQ(c.answered, unit->getExperience());
        // Asking changes the unit: the getter writes its answer back, so later readers of the
        // field see 2.5 as well.
        EXPECT_EQ(c.answered, unit->Experience);
    }
}

TEST_F(TLUnitTest, visibleNameIsTheNameLastSet)
{
    const std::unique_ptr<TLUnit> unit = build("Named", makeTemplate("NamedTemplate"));
    unit->setVisibleName(L"Northern Star");
    // The old text shows that the call replaces the string and does not append to it. Once a name
    // has been set, both values of the second argument give the same answer.
    std::wstring name = L"stale";
    unit->getVisibleName(name, true);
    EXPECT_EQ(L"Northern Star", name);
    unit->getVisibleName(name, false);
    EXPECT_EQ(L"Northern Star", name);
}

namespace
{
// Notes each unit it is told of; one of them lets go of another listener
// while it is told, as a camera changing units does.
class NotedListener : public TLUnitListener
{
public:
    // The journal is held by reference and shared by the listeners of a test, so it shows the
    // order between them as well. It must outlive them.
    explicit NotedListener(std::vector<std::string>& journal, const std::string& name)
        : mJournal(journal), mName(name)
    {
    }
    void onUnitRemoved(TLUnit* unit) override
    {
        // The unit's name and node are used during the call, so both must still be there. A node
        // destroyed too early would add " without node" and fail the comparison.
        mJournal.push_back(mName + ":" + unit->getName() + (unit->getSceneNode() != nullptr ? "" : " without node"));
        // The list of listeners changes while the unit is going through it, and the unit has to
        // cope with that.
        if (alsoRemove != nullptr)
            unit->removeListener(alsoRemove);
    }
    TLUnitListener* alsoRemove = nullptr;

private:
    std::vector<std::string>& mJournal;
    std::string mName;
};
}

TEST_F(TLUnitTest, aDestroyedUnitTellsEachListenerOnceWhileItIsWhole)
{
    std::vector<std::string> journal;
    NotedListener first(journal, "first"), second(journal, "second"), gone(journal, "gone");
    std::unique_ptr<TLUnit> unit = build("Listened", makeTemplate("ListenedTemplate"));
    unit->addListener(&first);
    // Adding a listener twice must count once, or "first" would appear twice in the journal.
    unit->addListener(&first);
    unit->addListener(&gone);
    unit->removeListener(&gone);
    unit->addListener(&second);
    // The second listener is still registered when destruction begins and is let go during the
    // first one's call, before its own turn.
    first.alsoRemove = &second;
    unit.reset();
    // The second, let go by the first, is not told of a unit it left.
    EXPECT_EQ((std::vector<std::string>{"first:Listened"}), journal);
}

TEST_F(TLUnitTest, aWatchLetsGoOfADestroyedUnitAndOfOneItNoLongerWatches)
{
    std::unique_ptr<TLUnit> first = build("First", makeTemplate("WatchedTemplate"));
    std::unique_ptr<TLUnit> second = build("Second", makeTemplate("WatchedTemplate"));
    TLUnitWatch watch = first.get();
    // A copy must watch the unit on its own account; if it merely copied the pointer, it would be
    // left dangling once the first unit is gone.
    TLUnitWatch copy = watch;
    TLUnitWatch moved = first.get();
    // Reassigning has to leave the first unit as well as join the second. Otherwise the end of the
    // first would clear a watch that no longer concerns it.
    moved = second.get();
    // Held behind a pointer so that it can be destroyed before its unit. Unless it signs off, the
    // unit would later notify an object that no longer exists.
    auto early = std::make_unique<TLUnitWatch>(first.get());
    // A watch that goes before its unit is not told of it afterwards.
    early.reset();
    first.reset();
    EXPECT_EQ(nullptr, watch.get());
    EXPECT_EQ(nullptr, copy.get());
    EXPECT_FALSE(watch);
    // Moved to the second unit before the first went.
    EXPECT_EQ(second.get(), moved.get());
    // The copy was emptied by the end of the first unit and is now used again. It must register
    // with the second one, so that it is cleared once more by the reset below.
    copy = moved;
    second.reset();
    EXPECT_EQ(nullptr, moved.get());
    EXPECT_EQ(nullptr, copy.get());
}
