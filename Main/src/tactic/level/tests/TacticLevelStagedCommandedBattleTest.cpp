// The commanded sample battle in the staged game program: handed over by
// the environment as the battle planner hands one over, with the local
// player deploying, it loads, runs until the test's script ends it, and
// leaves a log that names nothing the sample data lacks.

#include "TestInstallation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// How long the staged battle may take to load and end on a busy machine.
const auto COMMANDED_PROGRAM_TIME = std::chrono::seconds(180);
// What the test's script writes once the battle has run a while: whether
// the player's transport and the enemy's cruiser are in it.
const char* const COMMANDED_REPORT = "staged commanded battle: transport true, enemy cruiser true";

// Log lines (warnings and errors) that tell of a missing overlay element,
// material, texture, mesh, text key or sound.  None is excused.  (The
// placer's search for a formation's template by its full name before its
// family's is no such line.)
std::vector<std::string> commandedMissingLines(const std::string& log)
{
    static const char* const missing[] = {"missing",     "not found",   "can't find",  "cannot find",
                                          "cannot load", "can't load",  "no such",     "does not exist",
                                          "nonexistant", "nonexistent", "there is no", "no material",
                                          "unknown",     "not exist",   "cannot locate"};
    static const char* const kinds[] = {"element", "overlay", "material", "texture", "mesh", "key",  "text",
                                        "sound",   ".wav",    ".ogg",     ".png",    ".dds", ".tga", ".jpg"};
    const auto tells = [](const std::string& line, const auto& words) {
        return std::any_of(std::begin(words), std::end(words),
                           [&](const char* word) { return line.find(word) != std::string::npos; });
    };
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
    {
        // The engine's own lines say "Warning:" and "Error:".
        std::string lower = line;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (lower.find("warning") == std::string::npos && lower.find("error") == std::string::npos)
            continue;
        if (tells(lower, missing) && tells(lower, kinds))
            lines.push_back(line);
    }
    return lines;
}
}

TEST(TacticLevelStagedCommandedBattle, theHandedOverBattleRunsUntilTheTestScriptEndsItAndItsLogMissesNothing)
{
    SKIP_WITHOUT_DISPLAY();
    TestInstallation installation;
    // The sample map's own script and, after it, the test's: some seconds
    // into the battle (the deployment's pause included) it notes which
    // forces came and ends the game.
    const std::filesystem::path mods = installation.path("data/mods");
    std::filesystem::remove(mods);   // the link to the stage's folder
    std::filesystem::create_directories(mods / "SampleMod");
    TestInstallation::write(
        mods / "SampleMod" / "sample_isle.lua",
        TestInstallation::read(QM_DATA_DIR "/arch0000/maps/sample_isle.lua")
            + "\nadd_timer_pause (\"log_message ('staged commanded battle: transport ' .. "
              "tostring (tl_get_unit ('Transport1') ~= nil) .. ', enemy cruiser ' .. "
              "tostring (tl_get_unit ('EnemyCruiser1') ~= nil)) instant_shutdown ()\", 6, false)\n");
    const std::string battle = installation.path("data/modules/tl/sampleCommandedBattle.xml").string();
    const pid_t game = installation.start({"-w", "-a", "TacticLevel"}, "qm",
                                          {"QM_HANDED_OVER=" + battle, "QM_DEPLOYING_PLAYER=0"});
    ASSERT_GT(game, 0);
    const TestInstallation::Outcome outcome = installation.finishWithin(game, COMMANDED_PROGRAM_TIME);
    const std::string log = installation.log();
    EXPECT_EQ(0, outcome.exitCode) << outcome.errors << log;
    EXPECT_NE(std::string::npos, log.find("the battle of '" + battle + "' is handed over")) << log;
    EXPECT_NE(std::string::npos, log.find("Game module 'TacticLevel' activated")) << log;
    EXPECT_NE(std::string::npos, log.find(COMMANDED_REPORT)) << log;
    EXPECT_EQ(std::string::npos, log.find("ERROR")) << log;
    const std::vector<std::string> missing = commandedMissingLines(log);
    std::string listed;
    for (const std::string& line : missing)
        listed += "\n  " + line;
    EXPECT_TRUE(missing.empty()) << listed;
}
