/*
 * Follows trees from the kinds file to their felling: kinds are read on first need and become
 * forests, which are filled from saved sections, map entries or single calls and thinned by
 * blasts. The fixture builds and takes apart the attribute sections, so that the saved form can be
 * checked float by float. Tests that need forests write the kinds file before asking for one.
 * Remaking the manager leaves its forests empty, and the round trips rely on this: trees found
 * afterwards can only come from the restored data.
 */
#include "ForestTestSupport.h"

#include "OgreExt/Math.h"
#include "QMCC.h"
#include "TLStaticObjectManager.h"
#include "TreeValues.h"
#include "ValueReaders.h"

#include <OgreMatrix3.h>
#include <OgreSceneManager.h>

#include <cmath>
#include <cstring>

namespace
{
class TLTreeManagerTest : public ForestFixture
{
protected:
    // Both kinds of the fixture use this mesh, and a kind whose mesh cannot be read makes no
    // forest, so it has to exist before the kinds are read.
    TLTreeManagerTest() { TreeMeshes::make("pine", TreeLayout::SEPARATE, false); }

    // Two kinds, "Oak" and "Pine", each with a substitution of its own.
    TLTreeManager& twoKinds(const std::string& oakSubst = "oak_unit")
    {
        // Called again within a test, this starts over with a new manager and empty forests.
        writeKinds(kind("Pine", "pine", "pine_unit") + kind("Oak", "pine", oakSubst));
        return makeTrees();
    }
    static ByteBufferRef block(const ObjectAttributeRef& section, const std::string& kindName)
    {
        const ObjectAttributeRef entry = objectChild(section, kindName, false, "test");
        EXPECT_TRUE(entry) << kindName;
        // A missing kind fails the test, while a kind without "Trees" just gives a null reference.
        // Callers take null and an empty block as the same thing, no trees.
        return entry ? readChildValue<BinaryAttribute>(entry, "Trees", ByteBufferRef(), false, "test") : ByteBufferRef();
    }
    static std::vector<float> floats(const ByteBufferRef& bytes)
    {
        // Null gives no floats, and bytes beyond the last whole float are cut off. The copy is
        // skipped when there is nothing to copy, as the source may then be null.
        std::vector<float> values(bytes ? bytes->size() / 4 : 0);
        if (!values.empty())
            std::memcpy(values.data(), bytes->data(), values.size() * 4);
        return values;
    }
    // A version-2 section with one kind's block of these floats.
    static ObjectAttributeRef section(const std::string& kindName, const std::vector<float>& values, int version = 2)
    {
        const ObjectAttributeRef made = makeObjectAttribute(TLTreeManager::SECTION);
        writeChildValue<IntegerAttribute>(made, "Version", version);
        const ObjectAttributeRef entry = objectChild(made, kindName, true, "test");
        // The block is raw floats, x, y and z in turn, so one tree takes 12 bytes and two take 24.
        writeChildValue<BinaryAttribute>(
            entry, "Trees",
            ByteBufferRef(new ByteBuffer(values.data(), static_cast<std::uint32_t>(values.size() * 4))));
        return made;
    }
    static ObjectAttributeRef mapEntry(const std::string& prototype, const Ogre::Vector3& position)
    {
        const ObjectAttributeRef entry = makeObjectAttribute("entry");
        // This name is compared with the substitutions of the kinds and decides whether the entry
        // becomes a tree or is left to the units.
        writeChildValue<StringAttribute>(entry, "OriginalPrototype", prototype);
        entry->addChild(writeVector3("Position", position));
        return entry;
    }
};
}

TEST_F(TLTreeManagerTest, theSharedTransformsTiltALittleTurnFreelyAndScaleWithinAQuarter)
{
    const std::uint16_t synchronised = OgreExt::Math::GetRandomPos();
    const std::uint16_t scenery = OgreExt::Math::getRandPosNoNet();
    makeTrees();
    // The synchronised numbers must not move when the transforms are made. Drawing from them for
    // mere scenery would put this machine out of step with others that share the sequence.
    EXPECT_EQ(OgreExt::Math::GetRandomPos(), synchronised);
    // 100 transforms with four draws each make 400. The cast lets the 16-bit position wrap: from
    // 65,400 to 264 the difference is still 400.
    EXPECT_EQ(static_cast<std::uint16_t>(OgreExt::Math::getRandPosNoNet() - scenery), 400);
    const std::vector<Ogre::Matrix4>& table = trees->getTransforms();
    ASSERT_EQ(table.size(), 100u);
    // Both start outside the range of atan2, which is -π to π, so the first transform sets them
    // both.
    float lowestTurn = 10.0f, highestTurn = -10.0f;
    for (const Ogre::Matrix4& m : table)
    {
        const float det = m.determinant();
        // A uniform scale s gives the determinant s cubed. 0.75 cubed is about 0.4219 and 1.25
        // cubed about 1.9531, so the bounds lie just outside these.
        EXPECT_GE(det, 0.42f);
        EXPECT_LE(det, 1.96f);
        // The cube root is the scale only if it is the same on all axes. An uneven one would show
        // below, where the columns must come out with unit length.
        const float scale = std::cbrt(det);
        Ogre::Matrix3 rotation = m.linear();
        rotation = rotation * (1.0f / scale);
        // A rotation: its columns stay unit length and square.
        const Ogre::Matrix3 square = rotation.Transpose() * rotation;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(square[i][j], i == j ? 1.0f : 0.0f, 1e-4f);
        // Upright within the two tilts of at most 0.05π each.
        const Ogre::Vector3 up = rotation * Ogre::Vector3::UNIT_Y;
        // Two tilts of 0.05π add up to 0.1π, or 18 degrees, at the most. The min keeps a rounding
        // error above 1 from turning acos into NaN.
        EXPECT_LE(std::acos(std::min(1.0f, up.y)), 0.1f * Ogre::Math::PI + 1e-4f);
        // The table is shared by the trees, so its entries carry turn and scale but no position.
        EXPECT_EQ(m.getTrans(), Ogre::Vector3::ZERO);
        EXPECT_EQ(m[3][3], 1.0f);
        const Ogre::Vector3 ahead = rotation * Ogre::Vector3::UNIT_Z;
        const float turn = std::atan2(ahead.x, ahead.z);
        lowestTurn = std::min(lowestTurn, turn);
        highestTurn = std::max(highestTurn, turn);
    }
    // Turns all round span nearly 2π, so among 100 of them a spread of more than π leaves ample
    // room for chance.
    EXPECT_GT(highestTurn - lowestTurn, Ogre::Math::PI) << "the turns should spread all round";
}

TEST_F(TLTreeManagerTest, theManagerHangsItsRootInTheSceneAndJoinsTheObjectSourcesWhileItLives)
{
    makeTrees();
    EXPECT_EQ(theTLTreeManager, trees.get());
    EXPECT_TRUE(world.scene->hasSceneNode(TLTreeManager::ROOT_NODE));
    const auto& sources = manager->getObjectSources();
    EXPECT_NE(std::find(sources.begin(), sources.end(), trees.get()), sources.end());
    // Destruction has to undo all three entries. A source left in the list would point to a
    // manager that no longer exists.
    trees.reset();
    EXPECT_EQ(theTLTreeManager, nullptr);
    EXPECT_FALSE(world.scene->hasSceneNode(TLTreeManager::ROOT_NODE));
    EXPECT_TRUE(manager->getObjectSources().empty());
}

TEST_F(TLTreeManagerTest, kindsAreReadOnFirstNeedWithTheirValues)
{
    twoKinds();
    EXPECT_TRUE(trees->getForests().empty());
    const TLTreeManager::ForestRef pine = trees->getForest("Pine");
    ASSERT_TRUE(pine);
    // Asking for one kind reads the whole file: "Oak" is there as well, though nobody asked for
    // it.
    EXPECT_EQ(trees->getForests().size(), 2u);
    const TLForestKind& values = pine->getKind();
    EXPECT_EQ(values.treeSize, 12.0f) << "BoundingRadius 12.9 is cut to 12";
    EXPECT_EQ(values.meshName, "pine");
    EXPECT_EQ(values.materialName, TreeMeshes::GREEN);
    EXPECT_EQ(values.brushRadius, 50.0f);
    EXPECT_EQ(values.brushTreeCount, 4);
    EXPECT_EQ(values.minDistance, 5.0f);
    EXPECT_EQ(values.visibilityRange, 100.0f);
    EXPECT_EQ(pine->getParentSceneNode(), trees->getRootNode());
    EXPECT_FALSE(trees->getForest("Birch"));
}

TEST_F(TLTreeManagerTest, aKindLackingAKeyOrAReadableMeshMakesNoForestAndTheOthersStay)
{
    // Each round leaves one of these keys out of the "Broken" kind, whose other values are good,
    // so the missing key alone is the cause.
    for (const char* key : {"Material", "BoundingRadius", "Mesh", "Subst", "BrushRadius", "NumTrees", "MinDist",
                            "VisibilityRange"})
    {
        // Emptied in each round, since the counts of 1 below are meant for one key at a time.
        world.log.lines.clear();
        writeKinds(kind("Pine", "pine", "pine_unit") + kind("Broken", "pine", "broken_unit", 5.0f, 100.0f, key));
        makeTrees();
        EXPECT_TRUE(trees->getForest("Pine")) << key;
        EXPECT_FALSE(trees->getForest("Broken")) << key;
        EXPECT_EQ(world.log.countContaining(std::string("'Broken' has no")), 1) << key;
        EXPECT_EQ(world.log.countContaining(std::string("'") + key + "'"), 1) << key;
        // True leaves the entry to the units: a kind without a forest does not claim its
        // substitution. The height of 10 rules out a refusal because of the position.
        EXPECT_TRUE(trees->takeMapObject(mapEntry("broken_unit", Ogre::Vector3(0, 10, 0)))) << key;
    }
    world.log.lines.clear();
    // All the keys are present this time. The mesh fails only when the forest is made, which gives
    // a different message.
    writeKinds(kind("Pine", "pine", "pine_unit") + kind("Lost", "no_such_mesh", "lost_unit"));
    makeTrees();
    EXPECT_TRUE(trees->getForest("Pine"));
    EXPECT_FALSE(trees->getForest("Lost"));
    EXPECT_EQ(world.log.countContaining("'Lost' makes no forest"), 1);
}

TEST_F(TLTreeManagerTest, withoutTheKindsFileThereAreNoForestsAndItIsAskedForAgain)
{
    makeTrees();
    EXPECT_FALSE(trees->getForest("Pine"));
    EXPECT_FALSE(trees->getForest("Pine"));
    // A failed read is not taken as done, so each of the two calls asks for the file. The log gets
    // the message just once, so repeated need does not flood it.
    EXPECT_EQ(provider.timesAsked("trees.xml"), 2);
    EXPECT_EQ(world.log.countContaining("cannot read the tree kinds"), 1);
    writeKinds(kind("Pine", "pine", "pine_unit"));
    // The same manager picks up a file that appears later, without being made anew.
    EXPECT_TRUE(trees->getForest("Pine"));
}

TEST_F(TLTreeManagerTest, aSaveRightAfterActivationListsEveryKindWithoutTrees)
{
    twoKinds();
    // No forest was asked for before, so the save itself has to bring about the reading of the
    // kinds.
    const ObjectAttributeRef saved = trees->save();
    EXPECT_EQ(saved->getName(), "Forests");
    EXPECT_EQ(readChildValue<IntegerAttribute>(saved, "Version", 0, false, "test"), 2);
    // The version and one entry for each of the two kinds.
    EXPECT_EQ(saved->childCount(), 3u);
    for (const char* name : {"Oak", "Pine"})
    {
        const ByteBufferRef trees_ = block(saved, name);
        EXPECT_TRUE(!trees_ || trees_->size() == 0) << name;
        const ObjectAttributeRef entry = objectChild(saved, name, false, "test");
        EXPECT_EQ(readChildValue<StringAttribute>(entry, "MeshName", "", false, "test"), "pine");
        EXPECT_EQ(readChildValue<FloatAttribute>(entry, "TreeSize", 0, false, "test"), 12.0);
        EXPECT_EQ(readChildValue<FloatAttribute>(entry, "BrushRadius", 0, false, "test"), 50.0);
        EXPECT_EQ(readChildValue<IntegerAttribute>(entry, "NumTrees", 0, false, "test"), 4);
        EXPECT_EQ(readChildValue<FloatAttribute>(entry, "MinDist", 0, false, "test"), 5.0);
    }
}

TEST_F(TLTreeManagerTest, theSavedBlockKeepsTheStandingTreesFirstAndRestoresOnlyThem)
{
    twoKinds();
    TLForest& pine = *trees->getForest("Pine");
    // The trees stand 1,500 apart in x, from -7,000 to 6,500. No two are close enough to refuse
    // each other, and a sphere of radius 1 takes exactly one.
    for (int i = 0; i < 10; ++i)
        pine.addTree(Ogre::Vector3(i * 1500.0f - 7000.0f, 5.0f + i, 300.0f * i));
    for (int i : {1, 4, 5, 8})
        pine.removeTreesInSphere(Ogre::Sphere(Ogre::Vector3(i * 1500.0f - 7000.0f, 5.0f + i, 300.0f * i), 1.0f));
    const std::vector<Ogre::Vector3> standing = pine.getTreePositions();
    ASSERT_EQ(standing.size(), 6u);
    const ObjectAttributeRef saved = trees->save();
    const std::vector<float> values = floats(block(saved, "Pine"));
    // The block keeps room for all ten trees ever added: 10 times 3 floats times 4 bytes is 120,
    // although the six standing ones need only 72.
    ASSERT_EQ(values.size() * 4, 120u);
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(Ogre::Vector3(values[3 * i], values[3 * i + 1], values[3 * i + 2]), standing[i]) << i;
    // Float 18 is the first after the six standing trees. The rest must be zero, because a restore
    // skips zero positions and would otherwise bring back felled trees.
    for (std::size_t i = 18; i < values.size(); ++i)
        EXPECT_EQ(values[i], 0.0f) << i;

    // Through the file's text, as a layout keeps it.
    const AttributeRef reread = QMCC::parseText(QMCC::saveTreeToText(saved));
    ASSERT_TRUE(reread && reread->typeCode() == ATTR_OBJECT);
    twoKinds();
    trees->restoreFromObject(ObjectAttributeRef(reread));
    TLForest& restored = *trees->getForest("Pine");
    EXPECT_EQ(restored.getTreeCounter(), 6);
    std::vector<Ogre::Vector3> again = restored.getTreePositions();
    ASSERT_EQ(again.size(), 6u);
    // The order may change in a restore, so each position is searched for. With equal counts and
    // six different positions this still shows that nothing was lost or added.
    for (const Ogre::Vector3& p : standing)
        EXPECT_NE(std::find(again.begin(), again.end(), p), again.end()) << p;
    EXPECT_EQ(trees->getForest("Oak")->getTreeCounter(), 0);
    EXPECT_FALSE(restored.isDirty()) << "a restore rebuilds at once";
}

TEST_F(TLTreeManagerTest, restoringSkipsZeroPositionsRefusesOtherVersionsAndReadsTheOldForm)
{
    struct Case
    {
        const char* label;
        ObjectAttributeRef section;
        std::int32_t trees;
        int errors;
    };
    // The old form has no "Version", and its "Trees" is an object with one named vector for each
    // tree instead of a block of floats.
    const ObjectAttributeRef oldForm = makeObjectAttribute("Forests");
    const ObjectAttributeRef oldTrees = objectChild(objectChild(oldForm, "Pine", true, "test"), "Trees", true, "test");
    oldTrees->addChild(writeVector3("t0", Ogre::Vector3(10, 5, 10)));
    oldTrees->addChild(writeVector3("t1", Ogre::Vector3(-900, 7, 40)));
    // "Birch" is no kind, so this tree has to be dropped without disturbing the two of "Pine".
    objectChild(objectChild(oldForm, "Birch", true, "test"), "Trees", true, "test")
        ->addChild(writeVector3("t0", Ogre::Vector3(10, 5, 10)));
    // In the first case six floats make two positions, of which 0, 0, 0 is skipped and one tree is
    // left. A wrong version is the only case that logs an error; an unknown name is passed over in
    // silence.
    const Case cases[] = {
        {"a position of exactly zero", section("Pine", {0, 0, 0, 10, 5, 10}), 1, 0},
        {"zero height just off the origin", section("Pine", {0, 0, 0.001f}), 0, 0},
        {"a block of 13 bytes", section("Pine", {10, 5, 10, 1.5f}), 1, 0},
        {"version 3", section("Pine", {10, 5, 10}, 3), 0, 1},
        {"a name that is no kind", section("Birch", {10, 5, 10}), 0, 0},
        {"the old form", oldForm, 2, 0},
    };
    for (const Case& c : cases)
    {
        world.log.lines.clear();
        twoKinds();
        trees->restoreFromObject(c.section);
        EXPECT_EQ(trees->getForest("Pine")->getTreeCounter(), c.trees) << c.label;
        EXPECT_EQ(world.log.countContaining("Invalid version of tree manager data!"), c.errors) << c.label;
    }
}

TEST_F(TLTreeManagerTest, mapEntriesOfASubstitutionBecomeTreesEvenWhenTheTreeIsRefused)
{
    // Both kinds name "shared_unit": "Pine" comes later by name and takes it.
    writeKinds(kind("Pine", "pine", "shared_unit") + kind("Oak", "pine", "shared_unit"));
    // "Pine" stands first in the file, so if the last one read won, "Oak" would get the trees.
    makeTrees();
    struct Case
    {
        const char* prototype;
        Ogre::Vector3 position;
        bool leftToUnits;
        std::int32_t pines;
    };
    // The second entry has height zero, so no tree grows and the count stays at 1. It is taken all
    // the same, as it would otherwise turn up as a unit.
    const Case cases[] = {
        {"shared_unit", {100, 20, 100}, false, 1},
        {"shared_unit", {300, 0, 100}, false, 1},
        {"cruiser", {500, 20, 100}, true, 1},
        {"", {700, 20, 100}, true, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(trees->takeMapObject(mapEntry(c.prototype, c.position)), c.leftToUnits) << c.prototype;
    // One of the four entries became a tree: one was refused, and two were left to the units.
    EXPECT_EQ(trees->getForest("Pine")->getTreeCounter(), 1);
    EXPECT_EQ(trees->getForest("Oak")->getTreeCounter(), 0);
    // Offered through the unit manager, as a map's layout is read.
    EXPECT_FALSE(manager->offerMapObject(mapEntry("shared_unit", Ogre::Vector3(900, 20, 100))));
    EXPECT_EQ(trees->getForest("Pine")->getTreeCounter(), 2);
}

TEST_F(TLTreeManagerTest, aBlastReachesAThirdOfItsPowerWithinThirtyToSixty)
{
    struct Case
    {
        float power;
        float radius;
    };
    // A third of the power, held between 30 and 60: 120 gives 40, 150 gives 50, and 600 would give
    // 200 but is cut to 60. NaN needs a case of its own, since comparisons with it are false and
    // it could slip through a clamp.
    for (const Case& c : {Case{30, 30}, Case{0, 30}, Case{-50, 30}, Case{120, 40}, Case{150, 50}, Case{600, 60},
                          Case{std::nanf(""), 30}})
        EXPECT_FLOAT_EQ(TLTreeManager::blastRadius(c.power), c.radius) << c.power;

    twoKinds();
    for (const char* name : {"Oak", "Pine"})
    {
        TLForest& forest = *trees->getForest(name);
        // A power of 120 reaches 40, so this tree at 39 falls and the next one at 41 stays. Each
        // kind gets the same pair, to show that the blast goes through all the forests.
        forest.addTree(Ogre::Vector3(39, 5, 0));
        forest.addTree(Ogre::Vector3(0, 5, 41));
    }
    // The blast's own radius (5) is not used; its height is not either.
    trees->applyBlast(Ogre::Sphere(Ogre::Vector3(0, 80, 0), 5.0f), 120.0f);
    for (const char* name : {"Oak", "Pine"})
        EXPECT_EQ(trees->getForest(name)->getTreePositions(), std::vector<Ogre::Vector3>{Ogre::Vector3(0, 5, 41)})
            << name;
}

TEST_F(TLTreeManagerTest, aLayoutCarriesTheForestsThroughItsFile)
{
    twoKinds();
    TLForest& pine = *trees->getForest("Pine");
    for (const Ogre::Vector3& p : {Ogre::Vector3(10, 5, 10), Ogre::Vector3(-2000, 9, 40), Ogre::Vector3(30, 6, 9000)})
        pine.addTree(p);
    const std::string file = (folder() / "forest_layout.svg").string();
    ASSERT_TRUE(manager->saveUnits(file));
    const ObjectAttributeRef written(loadTree(file));
    ASSERT_TRUE(written);
    // The whole written tree is the failure message, so that a missing section can be looked up in
    // what was saved instead.
    EXPECT_TRUE(objectChild(written, "Forests", false, "test")) << QMCC::saveTreeToText(written);

    twoKinds();
    manager->restore(file);
    EXPECT_EQ(trees->getForest("Pine")->getTreeCounter(), 3);
    // The section lies among the units' entries in the layout and must not be restored as a unit
    // of that name.
    EXPECT_FALSE(manager->getUnit("Forests"));
}

TEST_F(TLTreeManagerTest, aBlastAmongTheBuildingsReachesTheTreesToo)
{
    twoKinds();
    TLForest& pine = *trees->getForest("Pine");
    pine.addTree(Ogre::Vector3(1039, 5, 1000));
    pine.addTree(Ogre::Vector3(1000, 5, 1041));
    // No building is placed: the blast has to reach the trees even when it finds no static object
    // to harm.
    TLStaticObjectManager statics;
    // Power 120 again reaches 40 around (1000, 1000), so the tree 39 away falls and the one 41
    // away stands. The sphere's own radius of 10 would have spared both.
    statics.explodeInSphere(Ogre::Sphere(Ogre::Vector3(1000, 30, 1000), 10.0f), 120.0f);
    EXPECT_EQ(pine.getTreePositions(), std::vector<Ogre::Vector3>{Ogre::Vector3(1000, 5, 1041)});
}
