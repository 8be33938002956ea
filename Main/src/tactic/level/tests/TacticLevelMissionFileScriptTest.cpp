// The sample battle written into a mission file by the editor's functions,
// through the sample editor overlays and mission texts, and loaded back from
// the file's name typed into the prompt; the mission-information window over
// the running battle.

#include "TLSampleFightSupport.h"
#include "TLDialogHands.h"
#include "TLSceneChecks.h"

#include "OverlayAccess.h"
#include "ScriptManager.h"
#include "TLModuleServices.h"
#include "TLPlayerInterface.h"
#include "TLScriptFunctions.h"
#include "TextConvert.h"

#include <OgreExt/WideText.h>
#include <OgreOverlay.h>
#include <OgreOverlayElement.h>
#include <QMGuiCtrls/CComboBoxGuiElement.h>

#include <filesystem>
#include <map>
#include <string>

// Named apart: the test programs compile their sources in batches.
namespace mission_file_script
{
using namespace sample_fight;

constexpr std::uint32_t SEED = 2105;

struct WrittenUnit
{
    std::int32_t player;
    Ogre::Vector3 position;
    Ogre::Quaternion orientation;
};

class TacticLevelMissionFileScriptTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        ASSERT_TRUE(battle.started());
        ASSERT_TRUE(game().frame());
    }

    StagedGame& game() { return battle.game; }
    TLUnitManager& units() { return *game().level->getUnitManager(); }
    static QM::CComboBoxGuiElement& combo(const char* name)
    {
        auto* found = dynamic_cast<QM::CComboBoxGuiElement*>(findOverlayElement(name));
        EXPECT_NE(nullptr, found) << name;
        return *found;
    }
    static int rowOf(const QM::CComboBoxGuiElement& box, const std::string& caption)
    {
        for (int i = 0; i < box.getItemCount(); ++i)
            if (utf16ToUtf8(box.getItem(i)) == caption)
                return i;
        return -1;
    }
    std::map<std::string, WrittenUnit> shipsAndPlanes()
    {
        std::map<std::string, WrittenUnit> found;
        for (const TLUnit* unit : units().getUnitsInNameOrder())
            if ((unit->isShip() && !unit->isGround()) || (unit->Flags & TLUnit::UF_IS_PLANE) != 0)
                found[unit->Name] = {unit->getPlayerId(), unit->getPosition(), unit->getOrientation()};
        return found;
    }
    bool scriptTrue(const std::string& expression)
    {
        player_hands::runScript("r = (" + expression + ") == true");
        return ScriptManager::getSingleton().getCurrentContext()->getGlobal("r").getBoolean();
    }

    // Near-white pixels in the band of the window (pixel bounds).
    int whitePixels(float left, float top, float right, float bottom)
    {
        const Frame frame(game().window());
        const float width = float(game().window().getWidth());
        const float height = float(game().window().getHeight());
        int white = 0;
        for (float y = top; y < bottom; y += 1)
            for (float x = left; x < right; x += 1)
            {
                const Ogre::ColourValue colour = frame.atScreen(x / width, y / height);
                white += colour.r > 0.9f && colour.g > 0.9f && colour.b > 0.9f ? 1 : 0;
            }
        return white;
    }

    SampleBattleRun battle{SEED};
};

TEST_F(TacticLevelMissionFileScriptTest, aWrittenMissionLoadsBackWithTheSameUnits)
{
    // The mission-text dialog filled from the sample texts and the editor
    // sample's script, the editor's choices clicked in its drop-down lists.
    player_hands::runScript("tl_create_mission_info (0) tl_create_mission_info (1, '_beginsample_editor')");
    ASSERT_TRUE(showOverlayByName("TL/Editor/MissionTextDialog"));
    ASSERT_TRUE(game().frame());
    QM::CComboBoxGuiElement& begin = combo("TL/Editor/BeginMission");
    QM::CComboBoxGuiElement& functions = combo("TL/Editor/FuncList");
    QM::CComboBoxGuiElement& win = combo("TL/Editor/WinMission");
    ASSERT_EQ(2, functions.getItemCount());
    EXPECT_TRUE(functions.isVisible());
    const struct
    {
        QM::CComboBoxGuiElement* box;
        const char* caption;
    } choices[] = {{&begin, "Editor sample"}, {&functions, "sample_editor_checkUSA"}, {&win, "_winsample_editor"}};
    for (const auto& choice : choices)
    {
        SCOPED_TRACE(choice.caption);
        const int row = rowOf(*choice.box, choice.caption);
        ASSERT_GE(row, 0);
        ASSERT_TRUE(dialog_hands::chooseInCombo(game(), *choice.box, row));
        EXPECT_EQ(row, choice.box->getSelectIndex());
    }
    // The preview shows the chosen briefing and victory text.
    EXPECT_EQ(0, whitePixels(208, 80, 816, 200)) << "text before any preview";
    player_hands::runScript("tl_create_mission_info (5)");
    ASSERT_TRUE(game().frame());
    game().window().writeContentsToFile(picturePath(game(), "mission_text_dialog.png"));
    EXPECT_GT(whitePixels(208, 80, 816, 200), 200) << "no preview in the dialog";
    // The battle as the file takes it.
    const std::map<std::string, WrittenUnit> before = shipsAndPlanes();
    ASSERT_FALSE(before.empty());
    player_hands::runScript("tl_save_mission_info_ok ('roundtrip')");
    ASSERT_TRUE(std::filesystem::exists("../data/templates/roundtrip.mis"));

    // A battle without them, then the file's name typed into the prompt.
    for (const auto& [name, unit] : before)
        units().remove(name);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(game().step());
    ASSERT_TRUE(shipsAndPlanes().empty());
    ASSERT_TRUE(showOverlayByName("TL/Prompt"));
    ASSERT_TRUE(game().frame());
    ASSERT_TRUE(dialog_hands::typeText(game(), findOverlayElement("tl_gui_prompt_text"), "roundtrip"));
    EXPECT_TRUE(scriptTrue("tl_load_mission_from_file ()"));
    EXPECT_FALSE(isOverlayShown("TL/Prompt"));
    EXPECT_EQ("sample_editor", game().level->getMissionRecord().missionName);

    const std::map<std::string, WrittenUnit> after = shipsAndPlanes();
    ASSERT_EQ(before.size(), after.size());
    for (const auto& [name, unit] : before)
    {
        SCOPED_TRACE(name);
        ASSERT_EQ(1u, after.count(name));
        const WrittenUnit& loaded = after.at(name);
        EXPECT_EQ(unit.player, loaded.player);
        // A ship too stands at the height the file holds, where the waves had it.
        for (int axis : {0, 1, 2})
            EXPECT_NEAR(unit.position[axis], loaded.position[axis], 1e-6) << axis;
        for (int part = 0; part < 4; ++part)
            EXPECT_NEAR(unit.orientation[part], loaded.orientation[part], 1e-6) << part;
    }
    expectCleanEnd(battle.end());
}

TEST_F(TacticLevelMissionFileScriptTest, theMissionInformationWindowPausesTheBattleWithItsText)
{
    ASSERT_FALSE(game().level->paused());
    // A text the game's own table translated goes in as it stands.
    player_hands::runScript("tl_add_to_mission_info ('IDS_SAMPLE_MISSION_TASK', 2)"
                            " tl_add_to_mission_info (tl_i18n ('IDS_GAME_SPEED'), 0) tl_show_mission_info ()");
    EXPECT_TRUE(game().level->paused());
    EXPECT_FALSE(isOverlayShown(TLScriptFunctions::PAUSE_OVERLAY));
    EXPECT_TRUE(scriptTrue("tl_is_modal_dialog_visible ()"));
    EXPECT_TRUE(scriptTrue("tl_is_was_paused () == false"));
    ASSERT_TRUE(isOverlayShown("TL/MissionInfo"));
    const std::string text = OgreExt::WideText::toNarrow(
        OgreExt::WideText::fromDisplay(findOverlayElement("TL/MissionInfo/TextMission")->getCaption()));
    EXPECT_NE(std::string::npos,
              text.find("\t\tEscort the cruiser squadron past the island and keep the enemy fighter off it.\n"))
        << text;
    const std::string speed = utf16ToUtf8(getTacticLevelText("IDS_GAME_SPEED"));
    ASSERT_FALSE(speed.empty());
    ASSERT_NE("IDS_GAME_SPEED", speed);
    const std::string info = utf16ToUtf8(game().level->getMissionDescription());
    ASSERT_GE(info.size(), speed.size() + 1);
    EXPECT_EQ(speed + "\n", info.substr(info.size() - speed.size() - 1)) << "the last line";
    EXPECT_EQ(utf16ToUtf8(game().level->getMissionDescription() + game().level->getWeatherInfluence().infoWeather),
              text);

    // Drawn: the briefing's white letters on the window's panel, which the
    // battle behind shows nowhere in that band.
    ASSERT_TRUE(game().frame());
    game().window().writeContentsToFile(picturePath(game(), "mission_info.png"));
    EXPECT_GT(whitePixels(112, 80, 912, 240), 200) << "no text in the window";
    expectCleanEnd(battle.end());
}
} // namespace mission_file_script
