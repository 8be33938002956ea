// The application's script functions called from an initialisation script of
// the test-module program (see TestInstallation.h); each result is checked
// where it shows: the log, a written file, the screenshot's pixels.

#include "TestInstallation.h"

#include <OgreDataStream.h>
#include <OgreImage.h>
#include <OgreLogManager.h>
#include <OgreRoot.h>

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Frame n of the test module runs the Lua code of `frames`[n]; the last frame
// shuts the game down.
std::string scriptByFrame(const std::string& setUp, const std::vector<std::string>& frames)
{
    // Two entries give branches for n == 1 and n == 2 and a shutdown from n >= 3 on. An empty
    // entry is a frame in which the script does nothing. The set-up text runs before the module is
    // activated.
    std::string lua = setUp + "\nactivate_game_module ('TestModule')\nfunction on_test_frame (n)\n";
    for (std::size_t i = 0; i < frames.size(); ++i)
        lua += "  if n == " + std::to_string(i + 1) + " then " + frames[i] + " end\n";
    lua += "  if n >= " + std::to_string(frames.size() + 1) + " then shutdown () end\nend\n";
    return lua;
}

// A plain substring search over the whole text: a match may start in the middle of a line, so a
// test that needs a whole line puts line breaks into `line`.
bool logHas(const std::string& log, const std::string& line)
{
    return log.find(line) != std::string::npos;
}

// Decodes a PNG through the engine's image codec.
class ImageReader
{
public:
    ImageReader()
    {
        // The log manager has to exist before the root, which otherwise makes its own; this log
        // stays in memory, as its last argument suppresses the file.
        mLogs = std::make_unique<Ogre::LogManager>();
        mLogs->createLog("script-globals-test.log", true, false, true);
        mRoot = std::make_unique<Ogre::Root>("", "", "");
        mRoot->loadPlugin("/usr/lib/x86_64-linux-gnu/OGRE/Codec_STBI");
    }
    // Takes the position as fractions of the image size: x = 0.3 in an image 1024 wide reads
    // column 307. Both must stay below 1, since 1.0 would name a column or row past the last.
    Ogre::ColourValue pixel(const fs::path& file, float x, float y)
    {
        load(file);
        return mImage.getColourAt(static_cast<std::size_t>(x * mImage.getWidth()),
                                  static_cast<std::size_t>(y * mImage.getHeight()), 0);
    }
    void load(const fs::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        // The stream works on the local file object and, with false, does not delete it on
        // closing; the image is decoded before both go out of scope.
        Ogre::DataStreamPtr stream(new Ogre::FileStreamDataStream(&in, false));
        mImage.load(stream, "png");
    }
    // A pixel of the image loaded last, by its column and row.
    Ogre::ColourValue at(int x, int y) const
    {
        return mImage.getColourAt(static_cast<std::size_t>(x), static_cast<std::size_t>(y), 0);
    }

private:
    // Members are destroyed from the last to the first, so the image and the root are gone before
    // the log manager.
    std::unique_ptr<Ogre::LogManager> mLogs;
    std::unique_ptr<Ogre::Root> mRoot;
    Ogre::Image mImage;
};
}

// The calls stand in the set-up text, so they run before the module's first frame. The number keys
// of the statistics are sorted because `pairs` gives no fixed order. The names are saved first to
// a folder that does not exist, so the second file also shows that the failed call did not stop
// the script.
TEST(ApplicationScriptGlobals, functionsWithoutWindowEffectsShowInTheLog)
{
    SKIP_WITHOUT_DISPLAY();
    TestInstallation installation;
    installation.setInitScript(scriptByFrame(
        "switch_module ('Nowhere')\n"
        "local a, b = get_unique_string (), get_unique_string ()\n"
        "log_message ('unique names: ' .. type (a) .. ' ' .. tostring (a ~= b))\n"
        "local stats = get_stats ()\n"
        "local keys = {}\n"
        "for k, v in pairs (stats) do if type (v) == 'number' then table.insert (keys, k) end end\n"
        "table.sort (keys)\n"
        "log_message ('stats: ' .. table.concat (keys, ','))\n"
        "save_scripts_to_file ('/nonexistent-qm-folder/names.txt')\n"
        "save_scripts_to_file ('../names.txt')\n"
        "mis_log_message ('mission line')\n",
        {"log_message ('frame one')"}));
    const auto outcome = installation.run({});
    ASSERT_EQ(0, outcome.exitCode) << outcome.errors;
    const std::string log = installation.log();
    // switch_module before any module ran requested nothing.
    EXPECT_FALSE(logHas(log, "'Nowhere'"));
    EXPECT_TRUE(logHas(log, "unique names: string true"));
    EXPECT_TRUE(logHas(log, "stats: average_fps,best_fps,current_fps,free_memory,ib_count,num_graph_updates,"
                            "render_count,triangle_count,vb_count,worst_fps"));
    EXPECT_TRUE(logHas(log, "ERROR: In function QuillmarApplication::saveScriptNamesListToFile: "
                            "Cannot open file /nonexistent-qm-folder/names.txt"));
    // The line break put in front lets the first name of the file match the same whole-line
    // pattern as the others.
    const std::string names = "\n" + TestInstallation::read(installation.path("names.txt"));
    EXPECT_TRUE(logHas(names, "\nactivate_game_module\n"));
    EXPECT_TRUE(logHas(names, "\nsave_scripts_to_file\n"));
    EXPECT_TRUE(logHas(TestInstallation::read(installation.path("MissionLog.log")), "mission line"));
}

// The brackets make an empty keeper visible as "[]". The fourth frame sends nil and an unknown
// name through show and hide before hiding the real overlay, so an empty keeper in the fifth frame
// shows that none of those calls left a keeper behind.
TEST(ApplicationScriptGlobals, showOverlayModalMakesItTheKeeper)
{
    SKIP_WITHOUT_DISPLAY();
    TestInstallation installation;
    installation.setInitScript(scriptByFrame(
        "", {"log_message ('keeper before: [' .. test_current_keeper () .. ']')",
             "show_overlay ('Sample/Overlay', true)",
             "log_message ('keeper shown: [' .. test_current_keeper () .. ']')",
             "show_overlay (nil, true) hide_overlay (nil) show_overlay ('No/Such', true) hide_overlay ('Sample/Overlay')",
             "log_message ('keeper hidden: [' .. test_current_keeper () .. ']')"}));
    const auto outcome = installation.run({});
    ASSERT_EQ(0, outcome.exitCode) << outcome.errors;
    const std::string log = installation.log();
    EXPECT_TRUE(logHas(log, "keeper before: []"));
    EXPECT_TRUE(logHas(log, "keeper shown: [Sample/Overlay]"));
    EXPECT_TRUE(logHas(log, "keeper hidden: []"));
}

TEST(ApplicationScriptGlobals, screenshotShowsTheOverlayAndRefusesUnsafeMasks)
{
    SKIP_WITHOUT_DISPLAY();
    TestInstallation installation;
    // The overlay is shown at set-up and frames 1 and 2 are empty, which gives it time to be drawn
    // before the capture in frame 3. Frame 4 passes a mask with two foreign conversions, and frame
    // 5 repeats the first mask to show that the refusal did not end the captures.
    installation.setInitScript(scriptByFrame(
        "show_overlay ('Sample/Overlay', false)\n",
        {"", "", "take_screenshot ('../screenshots/shot%04d.png')", "take_screenshot ('../screenshots/bad%s%n.png')",
         "take_screenshot ('../screenshots/shot%04d.png')"}));
    const auto outcome = installation.run({"-w"});
    ASSERT_EQ(0, outcome.exitCode) << outcome.errors;
    const std::string log = installation.log();
    EXPECT_TRUE(logHas(log, "the file mask '../screenshots/bad%s%n.png' needs exactly one integer conversion"));
    const fs::path first = installation.path("screenshots/shot0000.png");
    ASSERT_TRUE(fs::exists(first)) << log;
    // The counter moves on past the file it wrote.
    EXPECT_TRUE(fs::exists(installation.path("screenshots/shot0001.png")));
    EXPECT_EQ(2, std::distance(fs::directory_iterator(installation.path("screenshots")), fs::directory_iterator()));

    ImageReader reader;
    // The red panel covers 0.1 .. 0.4 of the window; the viewport is black.
    const Ogre::ColourValue inside = reader.pixel(first, 0.3f, 0.3f);
    EXPECT_GT(inside.r, 0.9f);
    EXPECT_LT(inside.g, 0.1f);
    EXPECT_LT(inside.b, 0.1f);
    const Ogre::ColourValue outside = reader.pixel(first, 0.8f, 0.8f);
    EXPECT_LT(outside.r, 0.1f);
}

TEST(ApplicationScriptGlobals, switchModuleEndsTheFrameLoopAndStartsTheNamedModule)
{
    SKIP_WITHOUT_DISPLAY();
    TestInstallation installation;
    // The script counts on frame numbers starting at 1 again after the switch. `runs` is 1 in the
    // first run, whose frame 2 asks for the switch, and 2 in the second, whose frame 2 shuts down.
    installation.setInitScript("activate_game_module ('TestModule')\n"
                               "local runs = 0\n"
                               "function on_test_frame (n)\n"
                               "  if n == 1 then runs = runs + 1 end\n"
                               "  if n == 2 and runs == 1 then switch_module ('TestModule') end\n"
                               "  if n == 2 and runs == 2 then shutdown () end\n"
                               "end\n");
    const auto outcome = installation.run({});
    ASSERT_EQ(0, outcome.exitCode) << outcome.errors;
    const std::string log = installation.log();
    EXPECT_TRUE(logHas(log, "Game module 'TestModule' is already active."));
    EXPECT_FALSE(logHas(log, "no shutdown after"));
    std::size_t activations = 0;
    for (std::size_t at = log.find("Game module 'TestModule' activated"); at != std::string::npos;
         at = log.find("Game module 'TestModule' activated", at + 1))
        ++activations;
    // Two are due: the activation by the script and the one by the switch.
    EXPECT_EQ(2u, activations);
}

// Frame 2 asks for the default module with an empty name and frame 3 for an unknown one. Frame 5
// leaves time for a wrongly accepted request to end the module first, in which case its message
// would be missing from the log.
TEST(ApplicationScriptGlobals, switchToAModuleThatIsNotRegisteredIsRefusedAndTheModuleGoesOn)
{
    SKIP_WITHOUT_DISPLAY();
    TestInstallation installation;
    // No main menu is registered here: the default module names nothing.
    installation.setInitScript("activate_game_module ('TestModule')\n"
                               "function on_test_frame (n)\n"
                               "  if n == 2 then switch_module ('') end\n"
                               "  if n == 3 then switch_module ('Nowhere') end\n"
                               "  if n == 5 then log_message ('still in the module') shutdown () end\n"
                               "end\n");
    const auto outcome = installation.run({});
    ASSERT_EQ(0, outcome.exitCode) << outcome.errors;
    const std::string log = installation.log();
    EXPECT_TRUE(logHas(log, "still in the module"));
    EXPECT_TRUE(
        logHas(log, "ERROR: In function switch_module: no game module 'MainMenu' is registered as the default"));
    EXPECT_TRUE(logHas(log, "ERROR: In function switch_module: no game module 'Nowhere' is registered"));
    EXPECT_FALSE(logHas(log, "is not found!"));
}

TEST(ApplicationScriptGlobals, guiTimersFireInTheRunningShell)
{
    SKIP_WITHOUT_DISPLAY();
    TestInstallation installation;
    installation.setInitScript("activate_game_module ('TestModule')\n"
                               "add_timer (\"log_message ('timer fired at frame ' .. test_frame_count ())\", 0, false)\n"
                               "add_timer (\"log_message ('looping timer')\", 0, true)\n"
                               "function on_test_frame (n) if n == 3 then shutdown () end end\n");
    const auto outcome = installation.run({});
    ASSERT_EQ(0, outcome.exitCode) << outcome.errors;
    const std::string log = installation.log();
    // Counted down before the module's own frame; once for a single timer,
    // every frame for a looping one.
    EXPECT_TRUE(logHas(log, "timer fired at frame 0")) << log;
    std::size_t loops = 0;
    for (std::size_t at = log.find("looping timer"); at != std::string::npos; at = log.find("looping timer", at + 1))
        ++loops;
    // The module runs frames 1, 2 and 3, the last of which shuts down, and the looping timer fires
    // ahead of each.
    EXPECT_EQ(3u, loops);
}

namespace
{
// The largest difference of one colour channel, in steps of 1/255.
int channelDistance(const Ogre::ColourValue& a, const Ogre::ColourValue& b)
{
    const float most = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
    // The cast cuts off the fraction, so adding 0.5 rounds: 0.35 against 0.3 is 12.75 steps and
    // gives 13.
    return static_cast<int>(most * 255.0f + 0.5f);
}

// Pixels of the rectangle [left, right) x [top, bottom) that show the
// material's colour, and those at least 100 steps from it (caption glyphs).
struct AreaCount
{
    int background = 0;
    int glyphs = 0;
};
AreaCount countArea(const ImageReader& image, const Ogre::ColourValue& material, int left, int top, int right,
                    int bottom)
{
    AreaCount count;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
        {
            const int distance = channelDistance(image.at(x, y), material);
            // Distances of 4 to 99 count for neither side, which leaves out blended edges of
            // glyphs; the two counts therefore need not add up to the area.
            count.background += distance <= 3 ? 1 : 0;
            count.glyphs += distance >= 100 ? 1 : 0;
        }
    return count;
}
}

TEST(ApplicationScriptGlobals, messageBoxAndTimerPanelShowTheirMaterialColoursAndReadableCaptions)
{
    SKIP_WITHOUT_DISPLAY();
    TestInstallation installation;
    // The box opens in frame 1 and the capture waits until frame 4, so two empty frames lie
    // between for the box and the timer panel to be drawn.
    installation.setInitScript(scriptByFrame(
        "add_timer (\"log_message ('late')\", 100, false)\n"
        "show_timer (\"log_message ('late')\", 0.45, 0.02)\n",
        {"test_message_box ('Harbour under attack')", "", "", "take_screenshot ('../screenshots/dialogs%04d.png')"}));
    const auto outcome = installation.run({"-w"});
    ASSERT_EQ(0, outcome.exitCode) << outcome.errors;
    const fs::path shot = installation.path("screenshots/dialogs0000.png");
    ASSERT_TRUE(fs::exists(shot)) << installation.log();

    ImageReader image;
    image.load(shot);
    // The colours of GUI/DlgPanel and GUI/ButtonUp.
    const Ogre::ColourValue panel(0.1f, 0.15f, 0.3f);
    const Ogre::ColourValue button(0.3f, 0.35f, 0.5f);
    // In the 1024 x 768 window: the box (480 x 200) is centred, its OK button
    // 100 x 32 at (190, 152) inside it, the text from (96, 16); the timer
    // panel covers 0.45 .. 0.55 x 0.02 .. 0.06 of the window.
    struct Area { const char* name; Ogre::ColourValue colour; int left, top, right, bottom; };
    // The box starts at ((1024 - 480) / 2, (768 - 200) / 2) = (272, 284), and the offsets inside
    // it are added to that. The timer panel spans columns 460.8 to 563.2 and rows 15.36 to 46.08;
    // its area stays just inside these, so the surroundings are not counted.
    const Area areas[] = {{"box text", panel, 272 + 96, 284 + 16, 272 + 464, 284 + 40},
                          {"OK button", button, 272 + 190, 284 + 152, 272 + 290, 284 + 184},
                          {"timer panel", panel, 462, 16, 562, 46}};
    for (const Area& area : areas)
    {
        SCOPED_TRACE(area.name);
        const AreaCount count = countArea(image, area.colour, area.left, area.top, area.right, area.bottom);
        const int pixels = (area.right - area.left) * (area.bottom - area.top);
        // Mostly the material's colour, with a caption drawn in a readable contrast.
        EXPECT_GT(count.background, pixels / 2);
        EXPECT_GT(count.glyphs, 10);
    }
    // The box frame's corner and the space beside it.
    EXPECT_LE(channelDistance(panel, image.at(272 + 4, 284 + 100)), 3);
    // Column 200 lies left of the box, which begins at 272, so black here shows that the box does
    // not spread over the window.
    EXPECT_LE(channelDistance(Ogre::ColourValue::Black, image.at(200, 384)), 3);
}

// Runs one table row after another, each in an installation of its own, so edits and log lines of
// one function cannot reach the next.
TEST(ApplicationScriptGlobals, eachFunctionLeavesItsMarkInTheLog)
{
    SKIP_WITHOUT_DISPLAY();
    struct Edit { std::string file, from, to; };
    struct Case
    {
        const char* function;
        std::vector<Edit> edits;
        std::string setUp;
        std::vector<std::string> frames;
        std::vector<std::string> logLines;
    };
    // The replacement ends with the text it replaced, so the new entry is inserted in front of
    // "Fonts" and that entry stays intact.
    const Edit particleFolder{"gamecfg.xml", "<object name=\"Fonts\">",
                              "<object name=\"TestParticles\"><string name=\"Path\" value=\"../config/particles\" />"
                              "<string name=\"Type\" value=\"FileSystem\" /></object><object name=\"Fonts\">"};
    // Gives the empty list one video that has an order but no path, so that reading the list
    // leaves a line in the log.
    const Edit introWithoutPath{"gamecfg.xml", "<object name=\"StartUpVideo\" />",
                                "<object name=\"StartUpVideo\"><object name=\"Intro\">"
                                "<integer name=\"Order\" value=\"1\" /></object></object>"};
    // Each row is built so that its log line points to the function under test. The binding sits
    // on KC_F6 while only KC_F5 is pressed, so it fires through the substitution alone; the
    // console and the templates are looked up both before and after the call.
    const Case cases[] = {
        // The physical F5 reaches the key binder as F6.
        {"subst_key", {}, "bind_key (KC_F6, \"log_message ('F6 binding fired')\", 0)\nsubst_key (KC_F5, KC_F6)\n",
         {"test_key (KC_F5, true)", "", "", "", "test_key (KC_F5, false)", ""}, {"F6 binding fired"}},
        // Loading the material loads its texture, which nothing else shows;
        // a missing one is named.
        {"load_material", {}, "",
         {"load_material ('GUI/MessagePictures/Warning') load_material ('No/Such')"},
         {"Texture 'MessageWarning.tga': Loading", "load_material: no material 'No/Such'"}},
        // Shown overlays go to the console, hidden ones do not.
        {"list_visible_overlays", {},
         "function console_has (text)\n"
         "  return tostring (string.find (ge_get ('SS/GameConsole/Message'):get_caption (), text, 1, true) ~= nil)\n"
         "end\n",
         {"show_overlay ('Sample/Overlay', false)",
          "log_message ('listed before: ' .. console_has ('Sample/Overlay')) list_visible_overlays () "
          "log_message ('listed: ' .. console_has ('Sample/Overlay') .. ' ' .. console_has ('MsgBox'))"},
         {"listed before: false", "listed: true false"}},
        // The bar of the loading screen moves.
        {"update_progress", {}, "",
         {"test_splash (true) update_progress (0.25) log_message ('splash at ' .. test_splash_progress ()) "
          "test_splash (false)"},
         {"splash at 0.25"}},
        // The templates made since are gone; the scripts' templates are read again.
        // The game's own data defines templates too: look for these two only.
        {"reparse_particle_manager", {particleFolder},
         "function templates ()\n"
         "  local names = ' ' .. test_particle_templates () .. ' '\n"
         "  local function has (name) return tostring (string.find (names, ' ' .. name .. ' ', 1, true) ~= nil) end\n"
         "  return 'made ' .. has ('Test/Made') .. ' smoke ' .. has ('Test/Smoke')\n"
         "end\n",
         {"test_add_particle_template ('Test/Made') log_message ('before: ' .. templates ())",
          "reparse_particle_manager () log_message ('after: ' .. templates ())"},
         {"before: made true smoke true", "after: made false smoke true"}},
        // The start-up video list is read.
        {"play_startup_video", {introWithoutPath}, "", {"play_startup_video ()"}, {"video 'Intro' has no Path"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.function);
        TestInstallation installation;
        for (const Edit& edit : c.edits)
            installation.editConfig(edit.file, edit.from, edit.to);
        fs::create_directories(installation.path("config/particles"));
        // Every row gets the file, but only the row that applies `particleFolder` makes its folder
        // a resource location. It supplies the Test/Smoke template that has to be there again
        // after the reparse.
        TestInstallation::write(installation.path("config/particles/test.particle"),
                                "particle_system Test/Smoke\n{\n    quota 10\n    material BaseWhite\n}\n");
        installation.setInitScript(scriptByFrame(c.setUp, c.frames));
        const auto outcome = installation.run({"-w"});
        ASSERT_EQ(0, outcome.exitCode) << outcome.errors;
        const std::string log = installation.log();
        for (const std::string& line : c.logLines)
            EXPECT_TRUE(logHas(log, line)) << line;
    }
}

TEST(ApplicationScriptGlobals, setButtonPressStateDrawsTheButtonPressedOrReleased)
{
    SKIP_WITHOUT_DISPLAY();
    // Frame 1 presses the button and frame 3 captures it; frame 4 releases it and frame 6 captures
    // again, with an empty frame before each capture for the new state to be drawn.
    TestInstallation installation;
    // The short box's overlay at the window's corner: its OK button covers
    // (190, 152) .. (290, 184); Yes and No overlap it left and right of 230 .. 250.
    installation.setInitScript(scriptByFrame(
        "show_overlay ('MsgBox', false)\n",
        {"set_button_press_state ('MsgBox/OK', true) set_button_press_state ('MsgBox/Frame', true)", "",
         "take_screenshot ('../screenshots/pressed%04d.png')", "set_button_press_state ('MsgBox/OK', false)", "",
         "take_screenshot ('../screenshots/released%04d.png')"}));
    const auto outcome = installation.run({"-w"});
    ASSERT_EQ(0, outcome.exitCode) << outcome.errors;
    EXPECT_TRUE(logHas(installation.log(), "set_button_press_state: 'MsgBox/Frame' is no button"));
    struct Case { const char* file; Ogre::ColourValue material; };
    // Pressed and released differ by 0.1 in each channel, about 25 steps of 255, so the tolerance
    // of 3 cannot take one for the other.
    const Case cases[] = {{"screenshots/pressed0000.png", Ogre::ColourValue(0.2f, 0.25f, 0.4f)},    // GUI/ButtonDown
                          {"screenshots/released0000.png", Ogre::ColourValue(0.3f, 0.35f, 0.5f)}};  // GUI/ButtonUp
    ImageReader image;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(fs::exists(installation.path(c.file)));
        image.load(installation.path(c.file));
        // Column 240 lies in the gap between Yes and No and row 181 within the OK button's rows
        // 152 to 183, so neither of those buttons covers the sample.
        EXPECT_LE(channelDistance(c.material, image.at(240, 181)), 3);
    }
}
