/*
 * Saves a staged campaign, loads it back in the same process and checks what survives: the clock,
 * camera, formations, random numbers, script tasks and the pause. Most tests take a tree from
 * saveAll, disturb the running game so that a load which did nothing would be noticed, and then
 * call loadAll and compare. Others go through files, the quick save, a reactivation of the module
 * and the loading screen. A load leaves the game paused, so whole trees are compared only where
 * the game was paused before saving. The tests share the global managers, which exist while the
 * staged game is active.
 */
#include "StrategStagedGame.h"

#include "LoadingScreen.h"
#include "AttributePath.h"
#include "MessageBox.h"
#include "QMCC.h"
#include "SLDateTime.h"
#include "SLFormation.h"
#include "SLFormationFish.h"
#include "SLFormationManager.h"
#include "SLMainAI.h"
#include "SLMinuteLoop.h"
#include "SLRandom.h"
#include "SLRandomTaskManager.h"
#include "ScriptContext.h"
#include "ScriptManager.h"
#include "TreeValues.h"

#include "OgreExt/Math.h"

#include <OgreCamera.h>
#include <OgreRenderTarget.h>
#include <OgreRenderTargetListener.h>
#include <OgreSceneNode.h>
#include <OgreStringConverter.h>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <utility>
#include <string>
#include <vector>

// Expands to several statements and declares the game in the caller's scope, so it has to stand in
// a braced block of a void function. The extra arguments go to the constructor, which lets a test
// change the installation before the game is activated. The last call has no semicolon because the
// caller writes it.
#define SAVED_CAMPAIGN(name, ...)           \
    SKIP_WITHOUT_DISPLAY();                 \
    StrategStagedGame name{__VA_ARGS__};    \
    ASSERT_TRUE(name.ready());              \
    name.activate()

namespace
{
// A calendar that grants one game minute each step.
struct SaveTestMinuteClock : SLGameClock
{
    std::int32_t getScale() const override { return 1; }
    double getGameDuration() const override { return 1.0; }
};

// Hands its own clock to the main AI, so a test can pass game time without waiting for frames. The
// loop ends early if the main AI is gone. The speed is read once before the loop, so
// readPausingNews gets the starting speed even after an update has changed it.
void stepMinutes(int minutes)
{
    SaveTestMinuteClock clock;
    const std::int32_t speed = theSLDateTime != nullptr ? theSLDateTime->getScale() : 0;
    for (int i = 0; i < minutes && theSLMainAI != nullptr; ++i)
    {
        theSLMainAI->update(clock);
        readPausingNews(speed);
    }
}

// What must go on alike in a saved and a loaded game.
struct RandomStreams
{
    std::vector<std::int32_t> strategic;
    std::uint16_t tablePosition = 0;
    std::vector<float> table;
};

// Drawing uses up 100 numbers of both streams, so two calls in a row give different results unless
// a load in between puts the streams back. The table position is read before the first draw, so it
// tells where the table stood on entry.
RandomStreams drawStreams()
{
    RandomStreams streams;
    streams.tablePosition = OgreExt::Math::GetRandomPos();
    for (int i = 0; i < 100; ++i)
    {
        streams.strategic.push_back(slRandom());
        streams.table.push_back(OgreExt::Math::UnitRandom());
    }
    return streams;
}

// Replaces the whole CompressSave element, so the value must be a complete element and may be of
// another type, such as an integer. The assertion stops only this function when the expected
// element is missing from the config.
void withCompression(TestInstallation& installation, const char* value)
{
    const fs::path config = installation.path("config/gamecfg.xml");
    std::string text = TestInstallation::read(config);
    const std::string from = "<boolean name=\"CompressSave\" value=\"true\" />";
    const std::size_t at = text.find(from);
    ASSERT_NE(std::string::npos, at);
    text.replace(at, from.size(), value);
    // The unnamed stream closes at the end of this statement, so the config is complete on disk
    // before the game reads it.
    std::ofstream(config) << text;
}

// Gives back fewer bytes than asked for when the file is shorter, and an empty string when it
// cannot be opened, because the string is cut to what was really read.
std::string firstBytes(const fs::path& path, std::size_t count)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes(count, '\0');
    in.read(&bytes[0], static_cast<std::streamsize>(count));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

// The loading screen as each of its renders shows it: caption and progress.
struct SplashRecorder : Ogre::RenderTargetListener
{
    // Listens for as long as the object lives, so the render target must outlive the recorder.
    explicit SplashRecorder(Ogre::RenderTarget& target) : window(target) { window.addListener(this); }
    ~SplashRecorder() override { window.removeListener(this); }
    void preRenderTargetUpdate(const Ogre::RenderTargetEvent&) override
    {
        if (isSplashScreenVisible())
            shown.emplace_back(getSplashCaption(), getSplashProgress());
    }

    Ogre::RenderTarget& window;
    // One entry per render with the screen visible, so the same caption and progress may stand
    // here several times in a row.
    std::vector<std::pair<StringW, float>> shown;
};
}

TEST(StrategLevelModuleSave, aCampaignSavedAndLoadedGivesAnEqualTreeItsCameraAndAPausedGame)
{
    SAVED_CAMPAIGN(game);
    StrategLevelModule& campaign = *game.campaign;
    stepMinutes(90);
    // Paused before saving, so the tree saved again after the load can equal the first one.
    theSLDateTime->setTimeScale(0);
    campaign.centerCameraOn(Ogre::Vector3(1800, 0, 1200));
    const Ogre::Vector3 position = campaign.getCamera()->getDerivedPosition();
    const Ogre::Quaternion orientation = campaign.getCamera()->getDerivedOrientation();
    const ObjectAttributeRef saved = campaign.saveAll();
    EXPECT_EQ("StrategLevelModule", saved->getName());

    // Moves the camera away from the saved place; otherwise the checks below would pass even if
    // the load left the camera alone.
    campaign.resetCamera();
    campaign.loadAll(saved);
    EXPECT_EQ(treeText(saved), treeText(campaign.saveAll()));
    EXPECT_TRUE(campaign.getCamera()->getDerivedPosition().positionEquals(position, 1e-2f));
    EXPECT_TRUE(campaign.getCamera()->getDerivedOrientation().equals(orientation, Ogre::Radian(1e-4f)));
    EXPECT_TRUE(campaign.paused());
    EXPECT_TRUE(campaign.isLoadedFromSave());
    // The mark of a loaded game lasts until one frame has run.
    game.frame();
    EXPECT_FALSE(campaign.isLoadedFromSave());
    game.deactivate();
}

TEST(StrategLevelModuleSave, aCampaignSavedRunningLoadsPausedAtItsSavedMinute)
{
    SAVED_CAMPAIGN(game);
    StrategLevelModule& campaign = *game.campaign;
    // Saved at speed 4, the game must come back paused with 4 kept as the old scale, so that it
    // can be resumed at the speed it had.
    theSLDateTime->setTimeScale(4);
    theSLDateTime->tick();
    const std::string time = utf16ToUtf8(theSLDateTime->getDateText() + u" " + theSLDateTime->getTimeText());
    const ObjectAttributeRef saved = campaign.saveAll();

    campaign.loadAll(saved);
    EXPECT_TRUE(campaign.paused());
    EXPECT_EQ(4, theSLDateTime->getOldScale());
    EXPECT_EQ(time, utf16ToUtf8(theSLDateTime->getDateText() + u" " + theSLDateTime->getTimeText()));
    const ObjectAttributeRef again = campaign.saveAll();
    // The whole trees differ here, since one was saved running and the other paused, so just these
    // clock values are compared.
    for (const char* key : {"CurrentGameMin", "CurrentSec", "GameDuration", "GameZeroTime"})
    {
        const AttributePath path(std::string("DataTime.") + key);
        EXPECT_EQ(QMCC::saveTreeToText(saved->findByPath(path)), QMCC::saveTreeToText(again->findByPath(path))) << key;
    }
    game.deactivate();
}

TEST(StrategLevelModuleSave, aFormationInItsBaseLoadsBackWithItsMarkerIdAndCourse)
{
    SAVED_CAMPAIGN(game);
    StrategLevelModule& campaign = *game.campaign;
    ScriptContext& context = *ScriptManager::getSingleton().getCurrentContext();
    ASSERT_EQ(0, context.doString("resting = sl_create_formation (\"USA\", \"Division_usa\", 2048, 1280) "
                                  "resting:go_to_base (0) restingId = resting:get_id ()"));
    SLFormation* resting = theSLFormationManager->getFormation(int(context.getGlobal("restingId").getNumber()));
    ASSERT_NE(nullptr, resting);
    // Waits at most 4320 minutes and stops at the first minute in which the formation has a base;
    // the assertions below catch a formation that never arrived.
    for (int minute = 0; minute < 3 * 24 * 60 && resting->getBaseId() == -1; ++minute)
        stepMinutes(1);
    stepMinutes(10);
    // The fixture's premise: it lies in its base, come in on a heading of its
    // own, with no route left to give it one.
    ASSERT_NE(-1, resting->getBaseId());
    ASSERT_TRUE(resting->getRoute().getPoints().empty());
    ASSERT_NE(0.0f, resting->getCourse());
    const std::int32_t fishId = resting->getFishId();
    ASSERT_NE(nullptr, resting->getFish());
    const Ogre::Quaternion heading = resting->getFish()->getNode()->getOrientation();
    // A loaded game waits paused; saved paused, it saves again as it was.
    theSLDateTime->setTimeScale(0);
    const ObjectAttributeRef saved = campaign.saveAll();

    // The board goes on counting its marker ids over the load.
    campaign.loadAll(saved);
    EXPECT_EQ(treeText(saved), treeText(campaign.saveAll()));
    // Looked up again by its id, because the pointer taken before the load may no longer be valid.
    resting = theSLFormationManager->getFormation(int(context.getGlobal("restingId").getNumber()));
    ASSERT_NE(nullptr, resting);
    // The marker must get its saved id back and not the next one of the running count.
    EXPECT_EQ(fishId, resting->getFishId());
    ASSERT_NE(nullptr, resting->getFish());
    EXPECT_EQ(resting->getId(), resting->getFish()->getFormationId());
    EXPECT_TRUE(resting->getFish()->getNode()->getOrientation().equals(heading, Ogre::Radian(1e-4f)));
    game.deactivate();
}

TEST(StrategLevelModuleSave, aLoadedCampaignDrawsTheNumbersTheSavedOneWouldHaveDrawn)
{
    SAVED_CAMPAIGN(game);
    StrategLevelModule& campaign = *game.campaign;
    stepMinutes(30);
    const ObjectAttributeRef saved = campaign.saveAll();
    // These draws come right after the save, so they are the numbers the loaded game has to
    // repeat.
    const RandomStreams unsaved = drawStreams();

    // Draws made in between, and those the load itself makes, must not
    // reach the loaded game.
    drawStreams();
    campaign.loadAll(saved);
    const RandomStreams loaded = drawStreams();
    EXPECT_EQ(unsaved.strategic, loaded.strategic);
    EXPECT_EQ(unsaved.tablePosition, loaded.tablePosition);
    EXPECT_EQ(unsaved.table, loaded.table);
    game.deactivate();
}

TEST(StrategLevelModuleSave, aLoadedCampaignDrawsTheSameNumbersAsTheSavedOneAfterADay)
{
    const int day = 24 * 60;
    SAVED_CAMPAIGN(game);
    StrategLevelModule& campaign = *game.campaign;
    stepMinutes(30);
    const std::int32_t speed = theSLDateTime->getScale();
    // A speed of 0 would leave nothing to go on with after the load, so the test insists on a
    // running game.
    ASSERT_NE(0, speed);
    const ObjectAttributeRef saved = campaign.saveAll();
    // Both games play 1440 minutes from the same save. One draw more or less on either side shifts
    // the streams, and the lists drawn afterwards no longer match.
    stepMinutes(day);
    const RandomStreams unsaved = drawStreams();

    // A loaded game waits paused; the player lets it go on at the old speed.
    campaign.loadAll(saved);
    theSLDateTime->setTimeScale(speed);
    stepMinutes(day);
    const RandomStreams loaded = drawStreams();
    EXPECT_EQ(unsaved.strategic, loaded.strategic);
    EXPECT_EQ(unsaved.tablePosition, loaded.tablePosition);
    EXPECT_EQ(unsaved.table, loaded.table);
    game.deactivate();
}

TEST(StrategLevelModuleSave, theGovernmentTasksAreCountedDownDailySavedAndLoaded)
{
    SAVED_CAMPAIGN(game);
    StrategLevelModule& campaign = *game.campaign;
    ScriptContext& context = *ScriptManager::getSingleton().getCurrentContext();
    // The script function adds one piece of text per call, so the calls can be counted from the
    // string: one call gives \" -1\", two would give \" -1 -1\".
    ASSERT_EQ(0, context.doString("task_days = '' function daily_task (t) "
                                  "task_days = task_days .. ' ' .. sl_rt_get_task_last_time (t) end "
                                  "task_name = sl_rt_registry_task ('daily_task', '', '')"));
    const std::string name = context.getGlobal("task_name").getString();
    stepMinutes(24 * 60);
    EXPECT_EQ(" -1", context.getGlobal("task_days").getString());

    const ObjectAttributeRef saved = campaign.saveAll();
    EXPECT_EQ(name, readChildValue<StringAttribute>(
                        ObjectAttributeRef(saved->findByPath(AttributePath("RandomTaskManager.Tasks.Task0"))),
                        "TaskName", std::string(), false, "test"));
    // Removed before the load, so the task found afterwards can only have come from the saved
    // tree.
    ASSERT_EQ(0, context.doString("sl_rt_remove_task (task_name)"));
    campaign.loadAll(saved);
    ASSERT_NE(nullptr, theSLRandomTaskManager);
    const SLRandomTask* task = theSLRandomTaskManager->findTask(name);
    ASSERT_NE(nullptr, task);
    EXPECT_EQ(-1, task->TaskLen);
    const AttributePath section("RandomTaskManager");
    EXPECT_EQ(QMCC::saveTreeToText(saved->findByPath(section)),
              QMCC::saveTreeToText(campaign.saveAll()->findByPath(section)));
    game.deactivate();
}

TEST(StrategLevelModuleSave, aMissingSectionIsLoggedAndTheOthersStillLoad)
{
    // The two lists go together by index: the section taken out in round i must give the message
    // at errors[i].
    const char* const sections[] = {"DataTime", "SLMainAI", "PersonManager", "UnitManager",
                                    "FormationManager", "ZoneManager", "BaseManager", "MessageManager"};
    const char* const errors[] = {"Can't load SLDateTime", "Can't load SLMainAI", "Can't load SLPersonManager",
                                  "Can't load SLUnitManager", "Can't load SLFormationManager",
                                  "Can't load SLZoneManager", "Can't load SLBaseManager", "Can't load SLMessageManager"};
    SAVED_CAMPAIGN(game);
    StrategLevelModule& campaign = *game.campaign;
    // A month that can be recognised later: as long as the clock's own section is present, June
    // must still be there when another section is missing.
    ASSERT_TRUE(theSLDateTime->setDate(1941, 6, 15));
    const ObjectAttributeRef saved = campaign.saveAll();
    for (std::size_t i = 0; i < std::size(sections); ++i)
    {
        SCOPED_TRACE(sections[i]);
        // A fresh copy through text, so that removing a child leaves the saved tree whole and each
        // round lacks a single section.
        const ObjectAttributeRef damaged(QMCC::parseText(treeText(saved)));
        ASSERT_TRUE(damaged);
        damaged->removeChild(sections[i]);
        // The log keeps growing over the rounds, so the search starts at its old end and cannot
        // find a message from an earlier load.
        const std::size_t before = game.log().size();
        campaign.loadAll(damaged);
        EXPECT_NE(std::string::npos, game.log().find(errors[i], before));
        if (std::string(sections[i]) != "DataTime")
        {
            EXPECT_EQ(6, theSLDateTime->getMonth());
        }
    }
    game.deactivate();
}

TEST(StrategLevelModuleSave, aDamagedCameraLeavesTheCameraWhereTheNewGamePutIt)
{
    SAVED_CAMPAIGN(game);
    StrategLevelModule& campaign = *game.campaign;
    const ObjectAttributeRef saved = campaign.saveAll();
    // One value has three parts but no usable number in the first, the other is no number at all.
    writeChildValue<StringAttribute>(saved, "CameraPos", "nan 1 2");
    writeChildValue<StringAttribute>(saved, "CameraOrient", "not a quaternion");
    campaign.centerCameraOn(Ogre::Vector3(900, 0, 900));
    // The expected place is where the camera stood just before the load, not the place in which
    // the campaign was saved.
    const Ogre::Vector3 before = campaign.getCamera()->getDerivedPosition();
    campaign.loadAll(saved);
    EXPECT_TRUE(campaign.getCamera()->getDerivedPosition().positionEquals(before, 1e-3f));
    EXPECT_NE(std::string::npos, game.log().find("the saved camera is no valid position"));
    game.deactivate();
}

TEST(StrategLevelModuleSave, filesAreWrittenPlainOrCompressedAndFailuresAreReported)
{
    struct Case { const char* setting; bool compressed; };
    const Case cases[] = {
        {"<boolean name=\"CompressSave\" value=\"true\" />", true},
        {"<integer name=\"CompressSave\" value=\"0\" />", false},
        {"<boolean name=\"CompressSave\" value=\"false\" />", false},
    };
    // The macro stands inside the loop, so each setting gets its own installation and game, with
    // the config changed before activation.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.setting);
        SAVED_CAMPAIGN(game, [&](TestInstallation& installation) { withCompression(installation, c.setting); });
        StrategLevelModule& campaign = *game.campaign;
        const std::string path = game.installation.path("campaign.xml").string();
        ASSERT_TRUE(campaign.saveToFile(path));
        const std::string head = firstBytes(path, 2);
        // A gzip file begins with the bytes 1f 8b, so two bytes are enough to tell a compressed
        // save from plain text.
        EXPECT_EQ(c.compressed, head == "\x1f\x8b") << head;
        EXPECT_TRUE(campaign.loadFromFile(path));

        // The folder does not exist, so writing and reading both fail, and both must return false
        // and name the path in the log.
        const std::string nowhere = game.installation.path("no/such/folder/campaign.xml").string();
        EXPECT_FALSE(campaign.saveToFile(nowhere));
        EXPECT_NE(std::string::npos, game.log().find("Can't save " + nowhere));
        EXPECT_FALSE(campaign.loadFromFile(nowhere));
        EXPECT_NE(std::string::npos, game.log().find("Can't load " + nowhere));
        game.deactivate();
    }
}

TEST(StrategLevelModuleSave, aDamagedOrForeignFileLoadsNothingAndIsReported)
{
    SAVED_CAMPAIGN(game);
    StrategLevelModule& campaign = *game.campaign;
    const std::string good = game.installation.path("good.xml").string();
    ASSERT_TRUE(campaign.saveToFile(good));
    const std::string whole = TestInstallation::read(good);
    struct Case { const char* name; std::string content; };
    // The cases fail at different depths: a file cut in half, a gzip start with no valid data
    // behind it, well-formed XML whose entry is a string and not an object, and a file with no
    // content.
    const Case cases[] = {
        {"truncated.xml", whole.substr(0, whole.size() / 2)},
        {"garbage.xml", std::string("\x1f\x8b\x08 not really compressed")},
        {"lone.xml", "<?xml version=\"1.0\" ?><root><string name=\"StrategLevelModule\" value=\"x\" /></root>"},
        {"empty.xml", ""},
    };
    // February marks the running campaign: if it is still the month after a refused file, the load
    // has not replaced the clock's date.
    ASSERT_TRUE(theSLDateTime->setDate(1941, 2, 3));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = game.installation.path(c.name).string();
        // The temporary stream is closed when the statement ends, so the content is on disk before
        // loadFromFile opens it.
        std::ofstream(path, std::ios::binary) << c.content;
        const std::size_t before = game.log().size();
        EXPECT_FALSE(campaign.loadFromFile(path));
        EXPECT_NE(std::string::npos, game.log().find("Can't load " + path, before));
        EXPECT_EQ(2, theSLDateTime->getMonth());
    }
    // Sections of the wrong type are refused one by one.
    const ObjectAttributeRef wrong = makeObjectAttribute("StrategLevelModule");
    for (const char* section : {"DataTime", "SLMainAI", "UnitManager", "FormationManager", "ZoneManager", "BaseManager"})
        writeChildValue<StringAttribute>(wrong, section, "damaged");
    writeChildValue<IntegerAttribute>(wrong, "CameraPos", 5);
    campaign.loadAll(wrong);
    // Even with every listed section refused, the campaign must still have a main AI to go on
    // with.
    ASSERT_NE(nullptr, campaign.getMainAI());
    game.deactivate();
}

TEST(StrategLevelModuleSave, withoutAProfileTheQuickSaveGoesToTheDefaultFileAndTheQuickLoadAsksFirst)
{
    SAVED_CAMPAIGN(game);
    StrategLevelModule& campaign = *game.campaign;
    const fs::path file = game.installation.path("data/modules/sl/save.xml");
    // With no file there, the direct quickLoad below must fail and log the path it tried.
    fs::remove(file);
    // Asking only opens the message box; the load itself is the separate quickLoad call, which
    // does not ask.
    ASSERT_TRUE(campaign.askQuickLoad());
    EXPECT_TRUE(msgBoxShown());
    hideMessageBox();
    campaign.quickLoad();
    EXPECT_NE(std::string::npos, game.log().find("Can't load ../data/modules/sl/save.xml"));

    ASSERT_TRUE(campaign.quickSave());
    EXPECT_TRUE(fs::exists(file));
    campaign.setMissionMode(true);
    EXPECT_FALSE(campaign.quickSave());
    EXPECT_FALSE(campaign.askQuickLoad());
    // Mission mode is switched off again first, so the next refusal can come only from the screen.
    campaign.setMissionMode(false);
    campaign.setScreen(1);
    EXPECT_FALSE(campaign.askQuickLoad());
    campaign.setScreen(0);
    game.deactivate();
}

TEST(StrategLevelModuleSave, aLoadTreeIsLoadedByTheNextActivationInPlaceOfANewCampaign)
{
    SAVED_CAMPAIGN(game);
    StrategLevelModule& campaign = *game.campaign;
    ASSERT_TRUE(theSLDateTime->setDate(1942, 3, 9));
    campaign.setLoadTree(AttributeRef(campaign.saveAll()));
    // The module names itself as the one to follow, so the coming frame ends this activation and
    // the next one finds the load tree.
    campaign.deactivateOnNextFrame(StrategLevelModule::MODULE_NAME);
    EXPECT_FALSE(game.frame());
    expectReactivationLoadsTheSavedMonth(game, 1942, 3);
}

TEST(StrategLevelModuleSave, theLoadingScreenShowsEveryStepsCaptionAndProgressInOrder)
{
    SAVED_CAMPAIGN(game);
    StrategLevelModule& campaign = *game.campaign;
    const fs::path file = game.installation.path("data/modules/sl/save.xml");
    ASSERT_TRUE(campaign.saveToFile(file.string()));
    ASSERT_NE(nullptr, campaign.getRenderWindow());
    // The recorder notes only renders with a visible screen, so the screen has to be up before the
    // load starts.
    showSplashScreen("Mission/Japanese", "");
    ASSERT_TRUE(isSplashScreenVisible());
    std::vector<std::pair<StringW, float>> shown;
    {
        // The inner block ends the recording with the load, and the copy in shown outlives the
        // recorder.
        SplashRecorder recorder(*campaign.getRenderWindow());
        ASSERT_TRUE(campaign.loadFromFile(file.string()));
        shown = recorder.shown;
    }
    EXPECT_TRUE(isSplashScreenVisible()) << "the load keeps the screen up until the next frame";
    EXPECT_NEAR(0.8f, getSplashProgress(), 1e-4f);
    hideSplashScreen();

    struct Step
    {
        const char* key;
        float progress;
    };
    const Step steps[] = {
        {"IDS_FileParsing", 0.0f},      {"IDS_OldGameDestroing", 0.3f}, {"IDS_NewGameCreating", 0.4f},
        {"IDS_PersonsLoading", 0.45f},  {"IDS_UnitsLoading", 0.46f},    {"IDS_ZonesLoading", 0.55f},
        {"IDS_BasesLoading", 0.57f},    {"IDS_AILoading", 0.70f},       {"IDS_MessagesLoading", 0.71f},
        {"IDS_AIInit", 0.72f},
    };
    // Other renders may come between the steps, but the steps come in order.
    // Each new caption is drawn at once; a step that only moves the bar on
    // (the AI's 0.79 and 0.8) waits while a frame was drawn moments before.
    std::size_t at = 0;
    // The position only moves forward, so order is checked as well as presence. If the units'
    // caption came before the persons', the search for it would start behind it, run to the end
    // and fail.
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.key);
        const StringW caption = campaign.getText(step.key);
        // A missing text would make the step meaningless, as an empty caption names nothing on the
        // screen.
        ASSERT_FALSE(caption.empty());
        while (at < shown.size() && !(shown[at].first == caption && std::fabs(shown[at].second - step.progress) < 1e-4f))
            ++at;
        ASSERT_LT(at, shown.size()) << "progress " << step.progress;
        // Steps past the matched render, so one render cannot serve two steps.
        ++at;
    }
    game.deactivate();
}
