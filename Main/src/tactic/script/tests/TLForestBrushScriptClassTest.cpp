// Forests driven from Lua as the mission editor's brush drives them: trees
// planted one by one or by the brush and removed around a point, a script
// error for wrong arguments and once the forest is gone.

#include "TLForestBrushScriptClass.h"
#include "TLScriptFunctions.h"

#include "ForestTestSupport.h"
#include "TLScriptTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
// Brush radius 8, four trees a stroke, minimum distance 5, on the island.
class TLForestBrushScriptClassTest : public IslandForestFixture
{
protected:
    // The order matters: the kind's text is edited and written before the trees are made, and the
    // forest "Pine" has to exist before a script object can be made for it.
    TLForestBrushScriptClassTest()
    {
        // The island moved so that its hills stand around the origin.
        terrain.reset();
        // The base fixture's terrain is reset first because a plain assignment would build the new
        // manager while the old one still exists.
        terrain = std::make_unique<TLTerrainManager>(world.root(), nullptr);
        terrain->createTerrainFromHeightMap("isle", "sample_isle.png", "Test/Terrain", 64, Ogre::Vector3(-90, 0, -90),
                                            Ogre::Vector3::UNIT_SCALE, false);
        // The script environment brought a provider of its own.
        setResourceProvider(&provider);
        TreeMeshes::make("pine", TreeLayout::SEPARATE, false);
        std::string pine = kind("Pine", "pine", "pine_unit", 5.0f, 100.0f);
        const std::string radius = "name=\"BrushRadius\" value=\"";
        // Swaps exactly two characters after the attribute's opening quote, so it relies on a
        // two-digit radius in the text; a one-digit value would lose its closing quote.
        pine.replace(pine.find(radius) + radius.size(), 2, "8");
        writeKinds(pine);
        makeTrees();
        facade = std::make_unique<TLScriptFunctions>(nullptr);
        level.context->setGlobal(
            "brush", facade->getForestBrushScriptClass()->makeScriptObject(trees->getForest("Pine").get()));
    }
    // Runs before any member or base part is destroyed, so the facade goes while the script
    // context is still there.
    ~TLForestBrushScriptClassTest() override { facade.reset(); }

    TLForest& pine() { return *trees->getForest("Pine"); }
    int run(const std::string& code) { return level.context->doString(code); }
    // The text of the error a chunk ends with; empty when it ran.
    std::string failure(const std::string& code)
    {
        // pcall catches an error raised by the code, so the chunk itself still ends with 0 and
        // leaves the message in the global. The "chunk failed" text therefore means that the chunk
        // did not even compile, which lets a test tell a typing mistake from a refused call.
        if (run("local ok, e = pcall (function () " + code + " end) failure = not ok and tostring (e) or ''") != 0)
            return "chunk failed: " + level.alerts();
        return globalText(*level.context, "failure");
    }
    std::string result(const std::string& expression)
    {
        // An EXPECT, since gtest's ASSERT macros return without a value and do not compile in a
        // function that returns a string.
        EXPECT_EQ(0, run("result = tostring (" + expression + ")")) << level.alerts();
        return globalText(*level.context, "result");
    }

    ScriptLevelEnvironment level;
    std::unique_ptr<TLScriptFunctions> facade;
};

// The arguments are well formed, so an error from one of these calls can only come from the state
// of the brush.
const char* const BRUSH_METHODS[] = {
    "get_name ()",           "get_brush_size ()",           "get_num_trees ()",        "get_min_dist ()",
    "get_tree_count ()",     "create_tree ({x = 1, y = 5})", "create_trees ({x = 1})", "remove_trees ({x = 1})",
};
}

TEST_F(TLForestBrushScriptClassTest, theBrushTellsItsKindsValues)
{
    EXPECT_EQ("Pine", result("brush:get_name ()"));
    EXPECT_EQ("8", result("brush:get_brush_size ()"));
    EXPECT_EQ("4", result("brush:get_num_trees ()"));
    EXPECT_EQ("5", result("brush:get_min_dist ()"));
    EXPECT_EQ("0", result("brush:get_tree_count ()"));
}

// The trees are 1 apart, under the minimum distance of 5. The counter goes to 2 but only the later
// position is left, so the tree count is not the number of standing trees.
TEST_F(TLForestBrushScriptClassTest, twoTreesAtOnePointCountTwiceWhileOneStands)
{
    ASSERT_EQ(0, run("brush:create_tree ({x = 100, y = 5, z = 100}) brush:create_tree ({x = 101, y = 5, z = 100})"))
        << level.alerts();
    EXPECT_EQ("2", result("brush:get_tree_count ()"));
    EXPECT_EQ(pine().getTreePositions(), std::vector<Ogre::Vector3>{Ogre::Vector3(101, 5, 100)});
    EXPECT_TRUE(pine().isDirty()) << "drawn at the next render";
}

TEST_F(TLForestBrushScriptClassTest, aTreeWithoutHeightStandsOnlyWhereTheEditorDropsIt)
{
    const float ground = terrain->getHeight(10, 10);
    // Needed for the check at the end: with ground at 1 or lower, a tree left at height 0 would
    // also pass the tolerance of 1.
    ASSERT_GT(ground, 1.0f);
    ASSERT_EQ(0, run("brush:create_tree ({x = 10, z = 10})")) << level.alerts();
    EXPECT_TRUE(pine().getTreePositions().empty()) << "at sea level outside the editor";
    // The same call as before; only this flag differs, so the height must come from the editor's
    // drop onto the ground.
    host.editor = true;
    ASSERT_EQ(0, run("brush:create_tree ({x = 10, z = 10})")) << level.alerts();
    host.editor = false;
    const std::vector<Ogre::Vector3> standing = pine().getTreePositions();
    ASSERT_EQ(standing.size(), 1u);
    EXPECT_EQ(standing[0].x, 10.0f);
    EXPECT_EQ(standing[0].z, 10.0f);
    EXPECT_NEAR(standing[0].y, ground, 1.0f);
}

TEST_F(TLForestBrushScriptClassTest, removalReachesTheBrushRadiusInAllThreeDimensions)
{
    struct Case
    {
        Ogre::Vector3 tree;
        bool stays;
    };
    // Distances from the point (100, 20, 100) are 0, 7, 10, 9, 8 and 9. With radius 8 the tree at
    // exactly 8 is removed too, and a difference in height counts like one along the ground.
    const Case cases[] = {
        {{100, 20, 100}, false}, {{107, 20, 100}, false}, {{100, 30, 100}, true},
        {{100, 20, 109}, true},  {{100, 12, 100}, false}, {{100, 11, 100}, true},
    };
    for (const Case& c : cases)
        pine().addTree(c.tree);
    ASSERT_EQ(0, run("brush:remove_trees ({x = 100, y = 20, z = 100})")) << level.alerts();
    std::vector<Ogre::Vector3> staying;
    for (const Case& c : cases)
        if (c.stays)
            staying.push_back(c.tree);
    std::vector<Ogre::Vector3> standing = pine().getTreePositions();
    // The size is compared as well as the members, so a tree that should have gone is noticed; the
    // order of the positions is left open.
    EXPECT_EQ(standing.size(), staying.size());
    for (const Ogre::Vector3& p : staying)
        EXPECT_NE(std::find(standing.begin(), standing.end(), p), standing.end()) << p;
}

TEST_F(TLForestBrushScriptClassTest, theBrushStrokePlantsItsTreesAndRebuildsAtOnce)
{
    const float ground = terrain->getHeight(10, 10);
    ASSERT_GT(ground, 1.0f);
    const std::size_t rebuilds = pine().getRebuildCount();
    ASSERT_EQ(0, run("brush:create_trees ({x = 10, y = " + std::to_string(ground) + ", z = 10})")) << level.alerts();
    EXPECT_EQ(pine().getTreeCounter(), 4);
    // One rebuild for the whole stroke, not one for each of its four trees. A single create_tree
    // leaves the forest dirty instead.
    EXPECT_EQ(pine().getRebuildCount(), rebuilds + 1);
    // Looks at the trees that stand, which can be fewer than the counter says when two fall too
    // close together.
    for (const Ogre::Vector3& p : pine().getTreePositions())
        EXPECT_LT(p.distance(Ogre::Vector3(10, ground, 10)), 8.0f) << p;
}

TEST_F(TLForestBrushScriptClassTest, wrongArgumentsAreAScriptErrorNamingTheMethodAndChangeNoForest)
{
    // About 5.05 from the origin, so within the brush's 8: a remove_trees that took its missing
    // point for the origin would remove this tree and fail the test.
    pine().addTree(Ogre::Vector3(0.5f, 5, 0.5f));
    struct Case
    {
        const char* call;
        const char* method;
    };
    // The last one calls with a dot: the point is taken for the brush.
    const Case cases[] = {
        {"brush:create_tree (5)", "create_tree"},        {"brush:remove_trees ()", "remove_trees"},
        {"brush:create_trees ('here')", "create_trees"}, {"brush:get_name (1)", "get_name"},
        {"brush.create_tree ({x = 1, y = 5})", "create_tree"},
    };
    for (const Case& c : cases)
    {
        const std::string error = failure(c.call);
        // An empty text fails here as well, so a call that is wrongly accepted does not slip
        // through.
        EXPECT_NE(error.find(c.method), std::string::npos) << c.call << ": " << error;
    }
    EXPECT_EQ(pine().getTreeCounter(), 1);
    EXPECT_EQ(pine().getTreePositions(), std::vector<Ogre::Vector3>{Ogre::Vector3(0.5f, 5, 0.5f)});
}

TEST_F(TLForestBrushScriptClassTest, everyMethodOfABrushWhoseForestIsGoneIsAScriptError)
{
    // The Lua global keeps its script object while the forest behind it is destroyed. From here on
    // pine() must not be used, as it goes through trees.
    trees.reset();
    for (const char* call : BRUSH_METHODS)
    {
        const std::string error = failure(std::string("brush:") + call);
        EXPECT_FALSE(error.empty()) << call;
        // The error has to come from the method at run time, not from a chunk that could not be
        // compiled.
        EXPECT_EQ(error.find("chunk failed"), std::string::npos) << call << ": " << error;
    }
}

TEST_F(TLForestBrushScriptClassTest, pointsOffTheMapOrNoNumbersPlantAndRemoveNothing)
{
    pine().addTree(Ogre::Vector3(100, 5, 100));
    struct Case
    {
        const char* point;
        bool editor;
    };
    // The editor reads only x and z: it drops the tree onto the ground.
    const Case cases[] = {
        {"{x = 0/0, y = 5, z = 100}", false},  {"{x = 0/0, y = 5, z = 100}", true},
        {"{x = 100, y = 5, z = 1e39}", false}, {"{x = 100, y = 5, z = 1e39}", true},
        {"{x = -1e39, y = 1e39}", true},       {"{x = 100, y = 0/0, z = 100}", false},
        {"{x = 1e6, y = 5, z = 100}", false},  {"{x = 1e6, y = 5, z = 100}", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.point) + (c.editor ? " in the editor" : ""));
        host.editor = c.editor;
        // All three calls share one chunk that must end with 0: such points are ignored quietly,
        // unlike arguments of the wrong type.
        ASSERT_EQ(0, run(std::string("brush:create_tree (") + c.point + ") brush:create_trees (" + c.point +
                         ") brush:remove_trees (" + c.point + ")"))
            << level.alerts();
        EXPECT_EQ(pine().getTreePositions(), std::vector<Ogre::Vector3>{Ogre::Vector3(100, 5, 100)});
    }
    host.editor = false;
}
