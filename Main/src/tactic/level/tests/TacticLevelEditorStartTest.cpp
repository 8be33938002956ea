// The staged battle started as the map editor starts it, with the editor
// flag on before the level is made: the level binds the editor's functions
// itself.

#include "StagedGame.h"
#include "StagedScript.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
class TacticLevelEditorStartTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        ASSERT_TRUE(game.ready()) << game.installation.log();
        game.level->setMapToLoad("sample_isle");
        game.activate();
        ASSERT_TRUE(game.frame());
        script = std::make_unique<StagedScript>();
    }
    void TearDown() override
    {
        script.reset();
        if (game.ready())
            game.application->setEditorMode(false);
    }
    std::string typeOf(const std::string& name)
    {
        script->run("staged_value = type (" + name + ")");
        return script->global("staged_value").getString();
    }

    StagedGame game{true};
    std::unique_ptr<StagedScript> script;
};
}

TEST_F(TacticLevelEditorStartTest, theLevelBindsTheEditorsFunctionsItself)
{
    for (const char* name : {"tl_selection_drag_move", "tl_selection_drag_yaw", "tl_editor_group_yaw",
                             "tl_clone_selection", "tl_create_static_object", "tl_get_forests", "tl_test"})
        EXPECT_EQ("function", typeOf(name)) << name;
}
