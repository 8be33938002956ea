// Areas and their looks driven from Lua, as mission and map scripts drive
// them: made by tl_create_area, moved, sized and recoloured through their
// script objects, and refused with a script error once they are gone.

#include "TLAreaAppearanceScriptClass.h"
#include "TLAreaScriptClass.h"
#include "TLScriptFunctions.h"

#include "HeadlessEngine.h"
#include "TLAreaAppearance.h"
#include "TLAreaManager.h"
#include "TLCircularArea.h"
#include "TLScriptTestSupport.h"

#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Gives each test an engine, a Lua level, an area manager with the standard types and the script
// functions that reach it. The members are declared in the order they depend on each other, so the
// engine outlives everything made from it.
class TLAreaScriptClassTest : public testing::Test
{
protected:
    TLAreaScriptClassTest()
    {
        scene = engine.root()->createSceneManager();
        areas = std::make_unique<TLAreaManager>(scene);
        // Without the factories the manager would know no type or look by name, and 'Circular' or
        // 'Solid' could not be made.
        areas->registerStandardFactories();
        facade = std::make_unique<TLScriptFunctions>(nullptr);
    }
    ~TLAreaScriptClassTest() override
    {
        // Torn down in reverse: the script functions go first, then the areas, while the scene
        // manager and the engine still exist.
        facade.reset();
        areas.reset();
    }

    int run(const std::string& code) { return level.context->doString(code); }
    // The text of the error a chunk ends with; empty when it ran.
    std::string failure(const std::string& code)
    {
        // The code runs inside pcall, so an error it raises ends up as text in the global
        // `failure` and the chunk itself still returns 0. A result other than 0 means the wrapper
        // did not run, for instance because the code does not parse; that is returned as a text of
        // its own, so it cannot pass for success.
        if (run("local ok, e = pcall (function () " + code + " end) failure = not ok and tostring (e) or ''") != 0)
            return "chunk failed: " + level.alerts();
        return globalText(*level.context, "failure");
    }

    HeadlessEngine engine;
    ScriptLevelEnvironment level;
    Ogre::SceneManager* scene = nullptr;
    std::unique_ptr<TLAreaManager> areas;
    std::unique_ptr<TLScriptFunctions> facade;
};
}

TEST_F(TLAreaScriptClassTest, movesSizesAndRecoloursTheAreaBehindTheObject)
{
    ASSERT_EQ(0, run("zone = tl_create_area ('Mark', 'Circular', 'Solid')\n"
                     "zone:set_position (100, -40)\n"
                     "zone:set_dimensions (600, 12.7)\n"
                     "look = zone:get_appearance ()\n"
                     "look:set_colour (1, 0, 1, 0.6)"))
        << level.alerts();
    // Looked up in the manager by name and not through the script object, so the checks see what
    // the calls did to the real area.
    TLArea* area = areas->getArea("Mark");
    ASSERT_NE(nullptr, area);
    // The script gives x and z only; the height stays 0.
    EXPECT_EQ(Ogre::Vector3(100.0f, 0.0f, -40.0f), area->getSceneNode()->getPosition());
    float d1 = 0.0f;
    float d2 = 0.0f;
    area->getDimensions(d1, d2);
    EXPECT_EQ(600.0f, d1);
    // The second dimension loses its fraction: 12.7 is kept as 12.
    EXPECT_EQ(12.0f, d2);
    EXPECT_EQ(Ogre::ColourValue(1.0f, 0.0f, 1.0f, 0.6f), area->getAppearance()->getColour());
}

TEST_F(TLAreaScriptClassTest, aNameTakenOrATypeUnknownGivesNilAndALogLine)
{
    ASSERT_EQ(0, run("first = tl_create_area ('Zone', 'Rectangular', 'Invisible')")) << level.alerts();
    struct Case
    {
        const char* call;
        const char* logged;
    };
    const Case cases[] = {
        {"tl_create_area ('Zone', 'Circular', 'Solid')", "Area with name Zone already exists."},
        {"tl_create_area ('Other', 'Blob', 'Solid')", "There is no such area type - 'Blob'"},
        {"tl_create_area ('Other', 'Circular', 'Blob')", "There is no such area appearance type - 'Blob'"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        // Emptied for each case, so a line logged by an earlier one cannot satisfy the check
        // below.
        level.env.log.lines.clear();
        // The refusal is no script error: the chunk runs to its end and only the result is nil.
        ASSERT_EQ(0, run(std::string("made = ") + c.call)) << level.alerts();
        EXPECT_TRUE(level.isNil("made"));
        EXPECT_TRUE(level.env.log.contains(c.logged));
    }
    // Arguments of the wrong kind or missing never reach the manager.
    EXPECT_NE(std::string::npos, failure("made = tl_create_area ({}, {x = {y = {}}}, 5)")
                                     .find("tl_create_area: argument 1: text expected, got table"));
    EXPECT_NE(std::string::npos, failure("made = tl_create_area ()").find("tl_create_area: argument 1 missing"));
    // The refused calls left the first area as it was and made none under the other name.
    EXPECT_EQ("Rectangular", areas->getArea("Zone")->getType());
    EXPECT_EQ(nullptr, areas->getArea("Other"));
}

// Holds two script objects, the area's and its look's, past the life of the area. Each call on
// either must end in a script error, and the scripts must still work afterwards.
TEST_F(TLAreaScriptClassTest, theObjectOfAnAreaThatIsGoneIsAScriptError)
{
    ASSERT_EQ(0, run("zone = tl_create_area ('Gone', 'Circular', 'Outlined') look = zone:get_appearance ()"))
        << level.alerts();
    // Destroyed from the C++ side, so Lua is not told and keeps both objects in its globals.
    areas->destroyArea("Gone");
    for (const char* call : {"zone:set_position (1, 2)", "zone:set_dimensions (10, 6)", "zone:get_appearance ()",
                             "look:set_colour (1, 1, 1, 1)"})
    {
        SCOPED_TRACE(call);
        EXPECT_FALSE(failure(call).empty());
    }
    // The script goes on: a new area under the same name works.
    ASSERT_EQ(0, run("again = tl_create_area ('Gone', 'Circular', 'Solid') again:set_position (5, 6)"))
        << level.alerts();
    EXPECT_EQ(Ogre::Vector3(5.0f, 0.0f, 6.0f), areas->getArea("Gone")->getSceneNode()->getPosition());
}

TEST_F(TLAreaScriptClassTest, hostileArgumentsAreRefusedOrHarmless)
{
    // Known values are set first, so that the checks after the refused calls can show that nothing
    // was changed.
    ASSERT_EQ(0, run("zone = tl_create_area ('Z', 'Circular', 'Outlined') look = zone:get_appearance ()"
                     " zone:set_position (7, 8) zone:set_dimensions (300, 6)"))
        << level.alerts();
    struct Case
    {
        const char* call;
        const char* error;   // a part of the script error's text; empty: any error
    };
    // In Lua 0/0 is a NaN and math.huge is infinite. 1e300 is finite as a Lua number but far
    // beyond the largest float, about 3.4e38, so it counts as not finite too. The calls written
    // with a dot pass the object by hand, which lets a table or an object of the wrong class stand
    // in for it.
    const Case cases[] = {
        {"zone:set_position (0/0, 1)", "set_position: x and z must be finite numbers"},
        {"zone:set_position (1, math.huge)", "set_position: x and z must be finite numbers"},
        {"zone:set_dimensions (0/0, 6)", "set_dimensions: both dimensions must be finite numbers"},
        {"zone:set_dimensions (1e300, 6)", "set_dimensions: both dimensions must be finite numbers"},
        {"look:set_colour (1, 0/0, 1, 1)", "set_colour: every component must be a finite number"},
        {"zone.set_position ({}, 1, 2)", "set_position: the object is no area"},
        // A forged handle, and the object of another class.
        {"zone.set_position ({_ptr = {}}, 1, 2)", ""},
        {"look.set_colour (zone, 1, 1, 1, 1)", ""},
        {"zone.get_appearance (look)", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        const std::string error = failure(c.call);
        // An empty text marks the cases where any error will do, since the wording is not fixed
        // for them.
        if (*c.error != '\0')
            EXPECT_NE(std::string::npos, error.find(c.error)) << error;
        else
            EXPECT_FALSE(error.empty());
    }
    const TLArea* area = areas->getArea("Z");
    EXPECT_EQ(Ogre::Vector3(7.0f, 0.0f, 8.0f), area->getSceneNode()->getPosition());
    float d1 = 0.0f;
    float d2 = 0.0f;
    area->getDimensions(d1, d2);
    EXPECT_EQ(300.0f, d1);

    // Sizes that are numbers, however odd, are taken and drawn within bounds.
    ASSERT_EQ(0, run("zone:set_dimensions (1e30, 1e9) zone:set_dimensions (-500, -3)")) << level.alerts();
    // Both calls were accepted, so the second one's sizes are found. 1e30 still fits a float, and
    // negative sizes are stored as given.
    area->getDimensions(d1, d2);
    EXPECT_EQ(-500.0f, d1);
    EXPECT_EQ(-3.0f, d2);
    // Values that are no numbers are refused by name and change nothing.
    EXPECT_NE(std::string::npos, failure("zone:set_position ('12', {})").find("set_position: argument 2"));
    EXPECT_NE(std::string::npos, failure("zone:set_dimensions ({{{}}}, 'x')").find("set_dimensions: argument 1"));
    area->getDimensions(d1, d2);
    EXPECT_EQ(-500.0f, d1);
    EXPECT_EQ(-3.0f, d2);
    // Still the position set at the start: a call with one bad argument does not apply the good
    // one.
    EXPECT_EQ(Ogre::Vector3(7.0f, 0.0f, 8.0f), area->getSceneNode()->getPosition());
}
