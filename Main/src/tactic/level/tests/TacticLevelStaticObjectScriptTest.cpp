// A mission or editor script reads and changes the staged island's houses
// through their script objects.  Lua runs between frames as a mission script
// runs.

#include "StagedScriptFixture.h"

#include "TLStaticObject.h"
#include "TLStaticObjectManager.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// The Lua globals h1, h2 and h3 hold the script objects of the three houses for the whole test, so
// the tests can change a house from one side and read it back from the other, C++ or Lua.
class TacticLevelStaticObjectScriptTest : public StagedScriptFixture
{
protected:
    // A skip or fatal failure in the base SetUp returns here, not out of the test, so it is
    // checked before the script is used.
    void SetUp() override
    {
        StagedScriptFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // No "local" here: the names must outlive this chunk, because the tests use them in later
        // runs.
        script->run("h1 = tl_get_object ('sample_isle_house_1') h2 = tl_get_object ('sample_isle_house_2') "
                    "h3 = tl_get_object ('sample_isle_house_3') check (h1 and h2 and h3, 'a house is missing')");
        ASSERT_TRUE(script->passed()) << script->failures();
    }
    // gtest calls this after a skipped or failed SetUp too, hence the check for a ready game. It
    // also ends the editor mode of a test that stopped halfway.
    void TearDown() override
    {
        if (game.ready())
            game.application->setEditorMode(false);
    }

    // Evaluates a Lua expression by storing it in a global and reading that global as a string.
    // Callers wrap booleans in tostring. If the expression raises an error, the assignment is not
    // reached and the global keeps its former value.
    std::string text(const std::string& expression)
    {
        script->run("staged_value = " + expression);
        return script->global("staged_value").getString();
    }
};
}

TEST_F(TacticLevelStaticObjectScriptTest, aHousesScriptObjectReadsItsPlaceNamesPrototypeAndType)
{
    const TLStaticObject& first = house("sample_isle_house_1");
    script->run("check (h1:get_type () == 'StaticObject', 'type ' .. tostring (h1:get_type ())) "
                "check (h1:get_name () == 'sample_isle_house_1', 'name') "
                "local p = h1:get_position () "
                "check (type (p.x) == 'number' and type (p.y) == 'number' and type (p.z) == 'number', 'x, y, z') "
                "check (tl_get_object ('no such building') == nil, 'an unknown name') "
                "check (tl_get_object ('Cruiser1') == nil, 'a unit is no static object') "
                "check (tl_get_object (h2:get_save_name ()):get_name () == 'sample_isle_house_2', 'by save name')");
    EXPECT_TRUE(script->passed()) << script->failures();
    EXPECT_EQ(first.getPrototypeName(), text("h1:get_proto_name ()"));
    EXPECT_EQ(first.getName(), text("h1:get_save_name ()"));
    const Ogre::Vector3 at = first.getPosition();
    // std::to_string writes a float as %f does, with six decimals, so the texts can be compared:
    // 1.5 gives "1.500000" on both sides.
    EXPECT_EQ(std::to_string(at.x) + " " + std::to_string(at.y) + " " + std::to_string(at.z),
              text("string.format ('%f %f %f', h1:get_position ().x, h1:get_position ().y, h1:get_position ().z)"));
}

TEST_F(TacticLevelStaticObjectScriptTest, saveNamesStayUniqueAndOnlyStringsChangeThem)
{
    const std::string taken = text("h2:get_save_name ()");
    struct Case
    {
        const char* call;
        // House 1's save name after the call, also in the row that renames house 3.
        std::string h1Name;
    };
    const std::string own = text("h1:get_save_name ()");
    // The rows build on each other. House 1 asks for a taken name and gets "_0"; house 3 asks for
    // the same and gets "_1", since "_0" is in use by then. Arguments that are no strings change
    // nothing and raise no error.
    const Case cases[] = {
        {"h1:set_save_name (h1:get_save_name ())", own},
        {"h1:set_save_name (5)", own},
        {"h1:set_save_name ({})", own},
        {"h1:set_save_name (nil)", own},
        {"h1:set_save_name (h2:get_save_name ())", taken + "_0"},
        {"h3:set_save_name (h2:get_save_name ())", taken + "_0"},
        {"h1:set_save_name ('harbour office')", "harbour office"},
    };
    for (const Case& c : cases)
    {
        script->run(c.call);
        EXPECT_TRUE(script->passed()) << c.call << ": " << script->failures();
        // house () still finds the object after its save name changed, so it looks up the name
        // that get_name returns.
        EXPECT_EQ(c.h1Name, house("sample_isle_house_1").getName()) << c.call;
    }
    EXPECT_EQ(taken + "_1", house("sample_isle_house_3").getName()) << "the next free number";
    EXPECT_EQ(taken, house("sample_isle_house_2").getName());
}

TEST_F(TacticLevelStaticObjectScriptTest, theBuildingFlagAndDeathReadAsTheObjectHasThem)
{
    TLStaticObject& first = house("sample_isle_house_1");
    script->run("h1:set_building (true)");
    EXPECT_TRUE(first.isBuilding());
    EXPECT_EQ("true", text("tostring (h1:is_building ())"));
    script->run("h1:set_building (false)");
    EXPECT_FALSE(first.isBuilding());
    EXPECT_EQ("false", text("tostring (h1:is_building ())"));

    struct Case
    {
        float health;
        const char* dead;
    };
    // Death is read from the present health and is not remembered: after -3 the house is dead,
    // after 100 it is alive again.
    for (const Case& c : {Case{0.001f, "false"}, Case{0.0f, "true"}, Case{-3.0f, "true"}, Case{100.0f, "false"}})
    {
        first.setHealthFraction(c.health);
        EXPECT_EQ(c.dead, text("tostring (h1:is_dead ())")) << "health " << c.health;
    }
    EXPECT_TRUE(script->passed()) << script->failures();
}

TEST_F(TacticLevelStaticObjectScriptTest, onlyTheEditorMovesAHouseAndAScriptThatTriesElsewhereFails)
{
    TLStaticObject& first = house("sample_isle_house_1");
    const Ogre::Vector3 before = first.getPosition();
    // The method and its object are passed separately, so that expect_error makes the call itself
    // and can catch the error.
    const std::string error = text("expect_error (h1.set_position, h1, {x = 5, z = 7})");
    EXPECT_NE(std::string::npos, error.find("editor mode only")) << error;
    EXPECT_EQ(before, first.getPosition());
    script->run("check (expect_error (h1.set_position, h1, {x = 0 / 0}) ~= nil, 'not a number')");
    EXPECT_TRUE(script->passed()) << script->failures();
    EXPECT_TRUE(frames(3)) << "the battle goes on";

    game.application->setEditorMode(true);
    script->run("h1:set_position ({x = 5, z = 7})");
    EXPECT_TRUE(script->passed()) << script->failures();
    // The script gave no y, and the house is expected at height 0.
    EXPECT_EQ(Ogre::Vector3(5, 0, 7), first.getPosition());
    script->run("local p = h1:get_position () check (p.x == 5 and p.y == 0 and p.z == 7, 'read back')");
    EXPECT_TRUE(script->passed()) << script->failures();
    game.application->setEditorMode(false);
    EXPECT_TRUE(frames(3));
}

TEST_F(TacticLevelStaticObjectScriptTest, theObjectOfARemovedHouseIsAScriptError)
{
    house("sample_isle_house_3").remove();
    // Fatal if the house is still there, because the calls below mean something only once it is
    // gone. The Lua variable h3 outlives it.
    ASSERT_EQ(nullptr, game.level->getStaticObjectManager()->getObject("sample_isle_house_3"));
    for (const char* method : {"get_name", "get_type", "get_position", "is_dead", "get_save_name"})
    {
        const std::string error = text(std::string("expect_error (h3.") + method + ", h3)");
        EXPECT_FALSE(error.empty()) << method;
    }
    // A plain table in place of the object must raise a script error as well.
    script->run("check (expect_error (h1.get_name, {}) ~= nil, 'a table that is no object')");
    EXPECT_TRUE(script->passed()) << script->failures();
    EXPECT_EQ("sample_isle_house_1", text("h1:get_name ()"));
    EXPECT_TRUE(frames(3));
}
