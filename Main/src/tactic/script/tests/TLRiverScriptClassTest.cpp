// Rivers driven from Lua as the mission editor's scripts drive them: laid,
// widened and selected through their script objects, refused with a script
// error for wrong arguments and once the river is gone.

#include "TLRiverScriptClass.h"
#include "TLScriptFunctions.h"

#include "SelectionRectangle.h"
#include "TLRiverManager.h"
#include "TLScriptTestSupport.h"
#include "TerrainTestEngine.h"
#include "TLTerrainHost.h"

#include <OgreCamera.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace
{
// The editor's camera, which frames are seen with.
class CameraHost : public TLTerrainHost
{
public:
    Ogre::Camera* getMainCamera() const override { return camera; }
    AttributeRef getConfigValue(const std::string&) const override { return AttributeRef(); }
    // Null until a test sets it; only the test that selects by a frame needs one.
    Ogre::Camera* camera = nullptr;
};

class TLRiverScriptClassTest : public testing::Test
{
protected:
    // The material exists before the first river is made, and the river is handed over last
    // because that takes both the manager and the facade.
    TLRiverScriptClassTest()
    {
        Ogre::MaterialManager::getSingleton().create(TLRiver::MATERIAL, "General");
        rivers = std::make_unique<TLRiverManager>(engine.scene->getRootSceneNode()->createChildSceneNode(), &host);
        facade = std::make_unique<TLScriptFunctions>(nullptr);
        hand("river", "Nile");
    }
    // The facade is released before the rivers its script objects refer to, and both before the
    // engine and the script level.
    ~TLRiverScriptClassTest() override
    {
        facade.reset();
        rivers.reset();
    }

    // The script object of a (new) river as the global `global`.
    void hand(const std::string& global, const std::string& name)
    {
        // Under a name whose river was removed, this makes a fresh river and points the global at
        // its new object.
        level.context->setGlobal(global, facade->getRiverScriptClass()->makeScriptObject(rivers->createRiver(name)));
    }
    TLRiver& nile() { return *rivers->getRiver("Nile"); }

    int run(const std::string& code) { return level.context->doString(code); }
    // The text of the error a chunk ends with; empty when it ran.
    std::string failure(const std::string& code)
    {
        // The code runs inside pcall, so a refused call does not end the chunk: its message is
        // stored in the global and the test carries on. Only code that does not compile takes the
        // early return.
        if (run("local ok, e = pcall (function () " + code + " end) failure = not ok and tostring (e) or ''") != 0)
            return "chunk failed: " + level.alerts();
        return globalText(*level.context, "failure");
    }
    double number(const std::string& expression)
    {
        EXPECT_EQ(0, run("result = " + expression)) << level.alerts();
        return level.number("result");
    }

    TerrainTestEngine engine;
    ScriptLevelEnvironment level;
    // The manager is given this host's address, so the host is declared before it and destroyed
    // after it.
    CameraHost host;
    std::unique_ptr<TLRiverManager> rivers;
    std::unique_ptr<TLScriptFunctions> facade;
};

// Each call has arguments its method accepts, so that a failure can only be blamed on the missing
// river.
const char* const EVERY_METHOD[] = {
    "get_name ()", "get_num_points ()", "add_point ({x = 1})", "remove_last_point ()", "get_default_width ()",
    "set_default_width (10)", "get_width (0)", "set_width (0, 5)", "change_width (0, 5)", "get_segment_length ()",
    "set_segment_length (5)", "select ()", "unselect ()", "select_by_rect (false)",
    "move_selection_by ({x = 1})", "align_to_terrain (-1, 5)",
};
}

TEST_F(TLRiverScriptClassTest, aRiverIsLaidAndShapedThroughItsObject)
{
    // Three points are laid and the last, (600, 0, -40), is taken away again, which leaves two.
    // Point 1 is set to 30 and then changed by 2.5, giving 32.5, while the default of 80 goes to
    // points without a width of their own.
    ASSERT_EQ(0, run("river:add_point ({})\n"
                     "river:add_point ({x = 300, y = 2})\n"
                     "river:add_point ({x = 600, z = -40})\n"
                     "river:set_default_width (80)\n"
                     "river:set_width (1, 30)\n"
                     "river:change_width (1, 2.5)\n"
                     "river:set_segment_length (40)\n"
                     "river:remove_last_point ()"))
        << level.alerts();
    ASSERT_EQ(2u, nile().getNumPoints());
    EXPECT_EQ(Ogre::Vector3::ZERO, nile().getPoint(0)) << "an empty table is the origin";
    EXPECT_EQ(Ogre::Vector3(300, 2, 0), nile().getPoint(1));
    EXPECT_EQ(80.0f, nile().getDefaultWidth());
    EXPECT_EQ(32.5f, nile().getWidth(1));
    EXPECT_EQ(40.0f, nile().getSegmentLength());

    EXPECT_EQ("Nile", [&] { run("result = river:get_name ()"); return globalText(*level.context, "result"); }());
    EXPECT_EQ(2.0, number("river:get_num_points ()"));
    EXPECT_EQ(32.5, number("river:get_width (1)"));
    EXPECT_EQ(80.0, number("river:get_width (2)")) << "past the last point: the default";
    EXPECT_EQ(80.0, number("river:get_width (-1)"));
    EXPECT_EQ(80.0, number("river:get_default_width ()"));
    EXPECT_EQ(40.0, number("river:get_segment_length ()"));
    // Two points are left, so the third call meets an empty river and must still not raise an
    // error.
    ASSERT_EQ(0, run("river:remove_last_point () river:remove_last_point () river:remove_last_point ()"))
        << "an empty river has nothing to remove: " << level.alerts();
    EXPECT_EQ(0u, nile().getNumPoints());
}

TEST_F(TLRiverScriptClassTest, theFacadesFrameSelectsThePointsAndSelectionMovesThem)
{
    Ogre::Camera* camera = engine.scene->createCamera("Editor");
    // The eye is 1000 above the origin and looks straight down. Ogre's default view of 45 degrees
    // then shows about 414 to each side, so a point at x = 100 lands near 0.24 of the half screen
    // and one at x = 300 near 0.72.
    Ogre::SceneNode* eye = engine.scene->getRootSceneNode()->createChildSceneNode(Ogre::Vector3(0, 1000, 0));
    eye->attachObject(camera);
    eye->lookAt(Ogre::Vector3::ZERO, Ogre::Node::TS_WORLD, Ogre::Vector3::NEGATIVE_UNIT_Z);
    camera->setAspectRatio(1.0f);
    host.camera = camera;
    hand("other", "Volga");
    // The loop lays points at x = -300, -100, 100 and 300. Selecting the second river must take
    // the selection away from the first.
    ASSERT_EQ(0, run("other:select ()\n"
                     "for i = -3, 3, 2 do river:add_point ({x = i * 100}) end\n"
                     "river:select ()"))
        << level.alerts();
    EXPECT_FALSE(rivers->getRiver("Volga")->isSelected());
    EXPECT_TRUE(nile().isSelected());

    // Around the two middle points only: x from -0.4 to 0.4 of the screen.
    facade->getSelectionRect().setCorners(0.4f, -0.2f, -0.4f, 0.2f);
    // The index -1 stands for the selected points, so the frame has to be applied before the width
    // is set.
    ASSERT_EQ(0, run("river:select_by_rect (false)\n"
                     "river:move_selection_by ({y = 7})\n"
                     "river:set_width (-1, 12)"))
        << level.alerts();
    EXPECT_EQ((std::set<std::uint16_t>{1, 2}), nile().getSelectedPoints());
    for (std::size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        const bool chosen = i == 1 || i == 2;
        EXPECT_EQ(chosen ? 7.0f : 0.0f, nile().getPoint(i).y);
        // Points outside the frame keep 250, the width of a river whose default was not changed.
        EXPECT_EQ(chosen ? 12.0f : 250.0f, nile().getWidth(int(i)));
    }
    // The height replaces the old one: the points go from 7 to 3, not to 10. The river is
    // unselected last because the index -1 needs the selection.
    ASSERT_EQ(0, run("river:align_to_terrain (-1, 3) river:unselect ()")) << level.alerts();
    EXPECT_EQ(3.0f, nile().getPoint(1).y) << "no terrain: the height alone";
    EXPECT_EQ(0.0f, nile().getPoint(0).y);
    EXPECT_FALSE(nile().isSelected());
}

TEST_F(TLRiverScriptClassTest, wrongArgumentsAreScriptErrorsNamingTheMethodAndTheValue)
{
    // One point and a length of 30 are set up first, so that the end of the test can show that no
    // refused call changed them.
    ASSERT_EQ(0, run("river:add_point ({}) river:set_segment_length (30)")) << level.alerts();
    struct Case { const char* call; const char* error; };
    // Infinity and not-a-number are refused as well as 0 and negative lengths, and 1e30 fits a
    // float but lies too far out. In the last call the dot makes the first table the object, so
    // the complaint is about the object and not the point.
    const Case cases[] = {
        {"river:set_segment_length (0)", "set_segment_length: the length 0 is not above 0"},
        {"river:set_segment_length (-2.5)", "the length -2.5 is not above 0"},
        {"river:set_segment_length (1/0)", "set_segment_length: the length inf"},
        {"river:set_width (1)", "set_width: argument 2 missing"},
        {"river:add_point (5)", "add_point: argument 1: table expected, got number"},
        {"river:add_point ({x = 1e30})", "add_point: the point lies outside"},
        {"river:select_by_rect ()", "select_by_rect: argument 1 missing"},
        {"river:get_width ('wide')", "get_width: argument 1: number expected"},
        {"river:get_name (1)", "get_name: 1 arguments, at most 0 taken"},
        {"river:set_default_width (0/0)", "set_default_width: the width"},
        {"river:move_selection_by ({y = 1/0})", "move_selection_by: the offset"},
        {"river.add_point ({}, {})", "add_point: the object is no river"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        const std::string error = failure(c.call);
        // Only a part of the message is compared, so text that Lua puts in front of it does not
        // matter. An empty text, from a call that went through, fails.
        EXPECT_NE(std::string::npos, error.find(c.error)) << error;
    }
    EXPECT_EQ(30.0f, nile().getSegmentLength()) << "a refused length leaves the river's";
    EXPECT_EQ(1u, nile().getNumPoints());
}

TEST_F(TLRiverScriptClassTest, everyMethodOfARemovedRiverIsAScriptErrorAndTheScriptGoesOn)
{
    // The global still holds its script object; only the river behind it is gone.
    rivers->removeRiver("Nile");
    for (const char* call : EVERY_METHOD)
    {
        SCOPED_TRACE(call);
        EXPECT_FALSE(failure(std::string("river:") + call).empty());
    }
    // The global gets a new object here, so this shows that the name can be used again, not that
    // the old object comes back to life.
    hand("river", "Nile");
    EXPECT_EQ("", failure("river:add_point ({x = 1})")) << "a new river of the name answers";
    // Exactly one point: the new river starts empty and takes nothing over from the removed one.
    EXPECT_EQ(1u, nile().getNumPoints());
}
