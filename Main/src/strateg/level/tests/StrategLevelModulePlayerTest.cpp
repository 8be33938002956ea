#include "StrategMapProbes.h"
#include "StrategStagedGame.h"

#include "MessageBox.h"
#include "OverlayAccess.h"
#include "PlayerInput.h"
#include "QMCC.h"
#include "ShownTexts.h"
#include "SLBaseFlag.h"
#include "SLBaseManager.h"
#include "SLDateTime.h"
#include "SLFishIcons.h"
#include "SLFishInfo.h"
#include "SLFishInfoManager.h"
#include "SLFishManager.h"
#include "SLFormationFish.h"
#include "SLFormationManager.h"
#include "SLGameHint.h"
#include "SLMainScreen.h"
#include "SLMessageManager.h"
#include "SLOptionsGUI.h"
#include "SLRandomTaskManager.h"

#include "OgreExt/CursorOverlay.h"
#include "OgreExt/GuiElement.h"

#include <QMGuiCtrls/CCheckBoxGuiElement.h>
#include <QMGuiCtrls/CListBoxGuiElementNew.h>

#include <OgreOverlayContainer.h>
#include <OgreRenderWindow.h>
#include <OgreRoot.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

// The sample campaign played through the keyboard and the mouse: every key
// and motion goes through SDL's event queue into the game's own input, and
// the engine renders each frame as the game's loop does.

namespace
{
// The quick save the game writes without a profile.
const char* const QUICK_SAVE = "data/modules/sl/save.xml";
// The message log's window and its panel colour (the dialog panels' own).
constexpr int LOG_LEFT = 664;
constexpr int LOG_TOP = 32;
constexpr int LOG_WIDTH = 360;
constexpr int LOG_HEIGHT = 160;
const Ogre::ColourValue PANEL_COLOUR(0.1f, 0.15f, 0.3f);
// The hint's text colour.
const Ogre::ColourValue HINT_TEXT(1.0f, 1.0f, 1.0f);
// More frames than the quick keys' lock lasts.
constexpr int KEY_LOCK_FRAMES = 12;
// The hint waits half a second of the machine's time before it shows.
constexpr std::chrono::milliseconds HINT_WAIT(1500);

class CampaignPlayer : public ::testing::Test
{
protected:
    CampaignPlayer() = default;
    // `prepare` changes the installation before the game reads it.
    explicit CampaignPlayer(const std::function<void(TestInstallation&)>& prepare) : game(prepare) {}

    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        ASSERT_TRUE(game.ready());
        game.activate();
        Ogre::RenderWindow& window = *game.application->getWindow();
        player = std::make_unique<PlayerInput>(int(window.getWidth()), int(window.getHeight()));
        frames(3);
    }
    void TearDown() override
    {
        while (msgBoxShown())
            hideMessageBox();
        if (game.ready())
            game.deactivate();
    }

    // Frames as the game's loop renders them; false when one asked the loop to end.
    bool frames(int count)
    {
        bool goesOn = true;
        for (int i = 0; i < count; ++i)
            goesOn = Ogre::Root::getSingleton().renderOneFrame() && goesOn;
        return goesOn;
    }
    // A key held for a frame, as a polled key needs.
    bool press(SDL_Scancode key)
    {
        player->key(true, key);
        const bool goesOn = frames(1);
        player->key(false, key);
        return frames(1) && goesOn;
    }
    // The quick keys wait out their lock after each use.
    void pressQuickKey(SDL_Scancode key)
    {
        frames(KEY_LOCK_FRAMES);
        press(key);
    }
    static double minutes() { return theSLDateTime != nullptr ? theSLDateTime->getGameMinutes() : -1.0; }

    // Frames until the hint shows, the cursor at rest, or till it would have.
    bool waitForHint()
    {
        const auto end = std::chrono::steady_clock::now() + HINT_WAIT;
        while (std::chrono::steady_clock::now() < end)
        {
            frames(1);
            if (theSLGameHint != nullptr && theSLGameHint->getState() == SLGameHint::SHOWN)
                return true;
        }
        return false;
    }
    // The hint's place on the screen in pixels: left, top, right, bottom.
    static std::array<int, 4> hintBox()
    {
        const Ogre::OverlayContainer& panel = *theSLGameHint->getPanel();
        const int left = int(panel.getLeft());
        const int top = int(panel.getTop());
        return {left, top, left + int(panel.getWidth()), top + int(panel.getHeight())};
    }

    // The screen pixel of a formation's marker.
    Ogre::Vector3 markerOnScreen(std::int32_t formation) const
    {
        const SLFormation* found = theSLFormationManager->getFormation(formation);
        const auto* marker = dynamic_cast<SLFormationFish*>(theSLFishManager->getFish(found->getFishId()));
        return game.campaign->projectToScreen(marker->getNode()->_getDerivedPosition());
    }
    void cursorTo(const Ogre::Vector3& screen) const { player->moveTo(int(screen.x), int(screen.y)); }

    ObjectAttributeRef quickSave() const
    {
        const AttributeRef tree = loadTree(game.installation.path(QUICK_SAVE).string());
        return tree && tree->typeCode() == ATTR_OBJECT ? ObjectAttributeRef(tree) : ObjectAttributeRef();
    }

    static int pixelsNear(const Ogre::Image& picture, const Ogre::ColourValue& colour, int left, int top, int right,
                          int bottom)
    {
        int count = 0;
        for (int y = std::max(top, 0); y < std::min(bottom, int(picture.getHeight())); ++y)
            for (int x = std::max(left, 0); x < std::min(right, int(picture.getWidth())); ++x)
            {
                const Ogre::ColourValue seen = picture.getColourAt(std::size_t(x), std::size_t(y), 0);
                if (std::abs(seen.r - colour.r) < 0.04f && std::abs(seen.g - colour.g) < 0.04f
                    && std::abs(seen.b - colour.b) < 0.04f)
                    ++count;
            }
        return count;
    }

    static int pixelsChanged(const Ogre::Image& before, const Ogre::Image& after, int left, int top, int right,
                             int bottom)
    {
        int count = 0;
        for (int y = std::max(top, 0); y < std::min(bottom, int(before.getHeight())); ++y)
            for (int x = std::max(left, 0); x < std::min(right, int(before.getWidth())); ++x)
                if (before.getColourAt(std::size_t(x), std::size_t(y), 0)
                    != after.getColourAt(std::size_t(x), std::size_t(y), 0))
                    ++count;
        return count;
    }

    StrategStagedGame game;
    std::unique_ptr<PlayerInput> player;
};

// The calendar's real seconds go on in a pause, tick by tick, as they should:
// the one value of a save that time passing in a pause may change.
void dropPauseSeconds(const ObjectAttributeRef& tree)
{
    if (!tree)
        return;
    if (tree->getName() == "DataTime")
        tree->removeChild("CurrentSec");
    for (auto child = tree->childrenBegin(); child != tree->childrenEnd(); ++child)
        if (child->second && child->second->typeCode() == ATTR_OBJECT)
            dropPauseSeconds(ObjectAttributeRef(child->second));
}

std::string withoutPauseSeconds(const ObjectAttributeRef& tree)
{
    dropPauseSeconds(tree);
    return QMCC::saveTreeToText(AttributeRef(tree));
}
}

TEST_F(CampaignPlayer, aQuestionHoldsTheCampaignsTimeTillReturnOrEscapeAnswersIt)
{
    for (int i = 0; i < 3; ++i)
        press(SDL_SCANCODE_RIGHTBRACKET);
    ASSERT_EQ(4, theSLDateTime->getScale());
    fs::remove(game.installation.path(QUICK_SAVE));
    const double beforeSave = minutes();
    pressQuickKey(SDL_SCANCODE_F5);
    const double afterSave = minutes();
    ASSERT_TRUE(quickSave());
    frames(KEY_LOCK_FRAMES);

    // Escape answers No: the question goes and the time goes on from where it waited.
    pressQuickKey(SDL_SCANCODE_F9);
    ASSERT_TRUE(msgBoxShown());
    const double asked = minutes();
    const StringW clock = theSLDateTime->getTimeText();
    frames(30);
    EXPECT_EQ(asked, minutes());
    EXPECT_EQ(clock, theSLDateTime->getTimeText());
    EXPECT_EQ(4, theSLDateTime->getScale());
    // The dialog is drawn over the board: its panel in the middle of the screen.
    const Ogre::Image question = game.savePicture("campaign-question.png");
    EXPECT_EQ(asked, minutes());
    EXPECT_GT(pixelsNear(question, PANEL_COLOUR, 462, 334, 562, 434), 9000);
    press(SDL_SCANCODE_ESCAPE);
    EXPECT_FALSE(msgBoxShown());
    frames(5);
    EXPECT_GT(minutes(), asked);

    // Return answers Yes: the quick save is loaded.
    pressQuickKey(SDL_SCANCODE_F9);
    ASSERT_TRUE(msgBoxShown());
    const double askedAgain = minutes();
    frames(10);
    EXPECT_EQ(askedAgain, minutes());
    player->tap(SDL_SCANCODE_RETURN);
    frames(3);
    EXPECT_FALSE(msgBoxShown());
    EXPECT_GE(minutes(), beforeSave);
    EXPECT_LE(minutes(), afterSave);
}

TEST_F(CampaignPlayer, aQuestionHidesTheHintOfTheFormationUnderTheCursorAndTheHintHoldsItsText)
{
    // Nothing moves between the pictures but what the keys change.
    const MapProbes::ClearSky clearSky;
    press(SDL_SCANCODE_SPACE);
    ASSERT_EQ(0, theSLDateTime->getScale());
    cursorTo(markerOnScreen(0));
    ASSERT_TRUE(waitForHint());
    const Ogre::OverlayContainer& panel = *theSLGameHint->getPanel();
    const auto [left, top, right, bottom] = hintBox();
    const Ogre::Image hinted = game.savePicture("campaign-hint.png");
    EXPECT_GT(pixelsNear(hinted, PANEL_COLOUR, left, top, right, bottom), (right - left) * (bottom - top) / 4);

    pressQuickKey(SDL_SCANCODE_F9);
    ASSERT_TRUE(msgBoxShown());
    // The cursor rests on the marker, beside the dialog, long enough for a hint.
    cursorTo(markerOnScreen(0));
    waitForHint();
    EXPECT_NE(SLGameHint::SHOWN, theSLGameHint->getState());
    EXPECT_FALSE(panel.isVisible());
    const Ogre::Image asked = game.savePicture("campaign-question-hint.png");
    EXPECT_LT(pixelsNear(asked, HINT_TEXT, left, top, right, bottom), 3);
    // The hint's text stays inside its box: beside and below the box the
    // two pictures agree.
    EXPECT_EQ(0, pixelsChanged(hinted, asked, right, top, right + 120, bottom));
    EXPECT_EQ(0, pixelsChanged(hinted, asked, left, bottom, right, bottom + 30));
    press(SDL_SCANCODE_ESCAPE);
    EXPECT_FALSE(msgBoxShown());
}

TEST_F(CampaignPlayer, theMessageLogShowsOnlyWhileItHoldsAMessage)
{
    const int logArea = LOG_WIDTH * LOG_HEIGHT;
    const Ogre::Image start = game.savePicture("campaign-start.png");
    EXPECT_LT(pixelsNear(start, PANEL_COLOUR, LOG_LEFT, LOG_TOP, LOG_LEFT + LOG_WIDTH, LOG_TOP + LOG_HEIGHT),
              logArea / 10);
    // The board lies there: the cursor at rest on it gets the board's hint.
    player->moveTo(LOG_LEFT + LOG_WIDTH / 2, LOG_TOP + LOG_HEIGHT / 2);
    EXPECT_TRUE(waitForHint());
    EXPECT_FALSE(game.campaign->isCursorOverInterface());

    theSLMessageManager->postMessage("IDS_MSG_OnZoneCapture", u"Midway", u"Japan");
    frames(1);
    const Ogre::Image told = game.savePicture("campaign-message.png");
    EXPECT_GT(pixelsNear(told, PANEL_COLOUR, LOG_LEFT, LOG_TOP, LOG_LEFT + LOG_WIDTH, LOG_TOP + LOG_HEIGHT),
              logArea / 2);
    EXPECT_TRUE(game.campaign->isCursorOverInterface());
}

TEST_F(CampaignPlayer, aSaveRightAfterALoadEqualsTheLoadedOneWhateverTimePassedInThePause)
{
    frames(20);
    press(SDL_SCANCODE_SPACE);
    ASSERT_EQ(0, theSLDateTime->getScale());
    fs::remove(game.installation.path(QUICK_SAVE));
    pressQuickKey(SDL_SCANCODE_F5);
    const ObjectAttributeRef saved = quickSave();
    ASSERT_TRUE(saved);
    frames(40);

    pressQuickKey(SDL_SCANCODE_F9);
    ASSERT_TRUE(msgBoxShown());
    frames(20);
    player->tap(SDL_SCANCODE_RETURN);
    frames(60);
    ASSERT_FALSE(msgBoxShown());
    fs::remove(game.installation.path(QUICK_SAVE));
    pressQuickKey(SDL_SCANCODE_F5);
    const ObjectAttributeRef again = quickSave();
    ASSERT_TRUE(again);
    EXPECT_EQ(withoutPauseSeconds(saved), withoutPauseSeconds(again));
}

TEST_F(CampaignPlayer, onlyPointsOnTheBoardNameZones)
{
    // Zoomed out, the table shows around the board.
    for (int i = 0; i < 20; ++i)
    {
        player->wheel(-1);
        frames(1);
    }
    struct Case
    {
        int x;
        int y;
        bool named;
    };
    const Ogre::RenderTarget& window = *game.campaign->getRenderWindow();
    const int width = int(window.getWidth());
    const int height = int(window.getHeight());
    // The middle of the screen lies on the board, its bottom edge on the table.
    const Case cases[] = {{width / 2, height / 2, true}, {width / 2, height - 20, false}, {40, height - 10, false}};
    const Ogre::Image zoomed = game.savePicture("campaign-table.png");
    const Ogre::ColourValue table = zoomed.getColourAt(std::size_t(width / 2), std::size_t(height - 20), 0);
    EXPECT_GT(table.r, table.b);   // the brown table, not the blue sea
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        player->moveTo(c.x, c.y);
        const Ogre::Vector3 ground = game.campaign->screenToGround(float(c.x), float(c.y));
        EXPECT_EQ(c.named, theSLStrategMap->getZoneIdAt(ground) != -1);
        EXPECT_EQ(c.named, waitForHint());
    }
}

namespace
{
// The pixels of an overlay element's rectangle on the screen: left, top,
// right, bottom.
std::array<int, 4> screenBoxOf(Ogre::OverlayElement& element, const Ogre::RenderTarget& window)
{
    const float width = float(window.getWidth());
    const float height = float(window.getHeight());
    const int left = int(element._getDerivedLeft() * width);
    const int top = int(element._getDerivedTop() * height);
    return {left, top, left + int(element._getWidth() * width), top + int(element._getHeight() * height)};
}

std::array<int, 4> screenBox(const char* name, const Ogre::RenderTarget& window)
{
    return screenBoxOf(*findOverlayElement(name), window);
}

int areaOf(const std::array<int, 4>& box)
{
    return (box[2] - box[0]) * (box[3] - box[1]);
}

StringW listItem(const char* list, int index)
{
    const QM::CListBoxGuiElementNew* found = findTaskList(list);
    return found != nullptr && index < found->getItemCount() ? found->getItem(index) : StringW(u"(none)");
}
}

// The government sets its sample task on the campaign's second day: the box
// tells it, the message log keeps it and the task button lights up; the
// button opens the task panel, which lists the task with its days left and
// shows its reward and penalty for the chosen line.
TEST_F(CampaignPlayer, theGovernmentsTaskOfTheSecondDayIsAnnouncedAndListedInTheTaskPanel)
{
    const Ogre::RenderTarget& window = *game.campaign->getRenderWindow();
    const Ogre::Image before = game.savePicture("campaign-before-task.png");
    // The player lets the calendar run at its highest speed till the task
    // comes, which pauses it.
    for (int i = 0; i < 3; ++i)
        pressQuickKey(SDL_SCANCODE_RIGHTBRACKET);
    ASSERT_EQ(4, theSLDateTime->getScale());
    for (int i = 0; i < 300 && theSLRandomTaskManager->getTaskCount() == 0; ++i)
        frames(1);
    ASSERT_EQ(1u, theSLRandomTaskManager->getTaskCount());
    EXPECT_EQ(2, theSLDateTime->getDay());
    const SLRandomTask task = *theSLRandomTaskManager->findTask(theSLRandomTaskManager->getTaskNames().front());
    // The technology's description stands in the text.
    EXPECT_EQ(u"Build a Search radar at Pearl Harbor.", task.TaskDesc);
    frames(2);

    const Ogre::Image told = game.savePicture("campaign-government-task.png");
    ASSERT_TRUE(msgBoxShown());
    EXPECT_EQ(task.TaskDesc, OgreExt::GuiElement::from(findOverlayElement("MsgBox/MultiString"))->getCaptionW());
    const std::array<int, 4> box = screenBox("MsgBox/Frame", window);
    EXPECT_GT(pixelsChanged(before, told, box[0], box[1], box[2], box[3]), areaOf(box) / 2);
    const auto* log = dynamic_cast<QM::CListBoxGuiElementNew*>(findOverlayElement(SLMessageManager::LOG_LIST));
    ASSERT_NE(nullptr, log);
    ASSERT_GT(log->getItemCount(), 0);
    EXPECT_EQ(task.TaskDesc, log->getItem(log->getItemCount() - 1));
    EXPECT_GT(pixelsNear(told, PANEL_COLOUR, LOG_LEFT, LOG_TOP, LOG_LEFT + LOG_WIDTH, LOG_TOP + LOG_HEIGHT),
              LOG_WIDTH * LOG_HEIGHT / 2);
    const OgreExt::GuiElement* button = OgreExt::GuiElement::from(findOverlayElement("sl_main_task_btn"));
    ASSERT_NE(nullptr, button);
    EXPECT_TRUE(button->isLighting());
    EXPECT_EQ(0, theSLDateTime->getScale());

    player->tap(SDL_SCANCODE_RETURN);
    frames(5);
    ASSERT_FALSE(msgBoxShown());
    const Ogre::Image closed = game.savePicture("campaign-task-box-closed.png");
    const std::array<int, 4> taskButton = screenBox("sl_main_task_btn", window);
    player->moveTo((taskButton[0] + taskButton[2]) / 2, (taskButton[1] + taskButton[3]) / 2);
    frames(1);
    player->button(true);
    frames(1);
    player->button(false);
    frames(2);
    EXPECT_FALSE(button->isLighting());
    EXPECT_EQ(u"1. Radar on Pearl Harbor", listItem(TASK_INFO_TASKS, 0));
    EXPECT_EQ(utf8ToUtf16(std::to_string(task.TaskLen) + " ") + game.campaign->getText("IDS_STRATEG_TASK_INFO_DAYS"),
              listItem(TASK_INFO_TIMES, 0));
    const std::array<int, 4> line = screenBox(TASK_INFO_TASKS, window);
    player->moveTo(line[0] + 40, line[1] + 8);
    frames(1);
    player->button(true);
    frames(1);
    player->button(false);
    frames(2);
    const Ogre::Image listed = game.savePicture("campaign-task-panel.png");
    const StringW detailed = OgreExt::GuiElement::from(findOverlayElement("TaskInfo_Detailed"))->getCaptionW();
    EXPECT_EQ(0u, detailed.rfind(task.TaskDesc, 0)) << utf16ToUtf8(detailed);
    EXPECT_NE(StringW::npos, detailed.find(u"Reward:\nMoney +1000;")) << utf16ToUtf8(detailed);
    EXPECT_NE(StringW::npos, detailed.find(u"Penalty:\nMoney -500;")) << utf16ToUtf8(detailed);
    const std::array<int, 4> panel = screenBox("SL/TaskInfo/Panel", window);
    EXPECT_GT(pixelsChanged(closed, listed, panel[0], panel[1], panel[2], panel[3]), areaOf(panel) / 2);
    hideOverlayByName("SL/TaskInfo");
}

// The look of a speed button in a picture: a pixel inside its frame, away
// from its caption.
Ogre::ColourValue speedButtonLook(const Ogre::Image& picture, const char* button, const Ogre::RenderTarget& window)
{
    const std::array<int, 4> box = screenBox(button, window);
    return picture.getColourAt(std::size_t(box[0] + 3), std::size_t(box[1] + 3), 0);
}

// The options window pauses the campaign while it is open; closed by its
// button or by Escape it leaves the clock running at the speed it had, and
// the time on the screen moves on.  The speed buttons show which speed runs.
TEST_F(CampaignPlayer, theClockRunsAgainAtItsSpeedOnceTheOptionsWindowIsClosed)
{
    const Ogre::RenderTarget& window = *game.application->getWindow();
    const auto look = [&](const Ogre::Image& picture, const char* button) {
        return speedButtonLook(picture, button, window);
    };
    const auto clickOn = [&](const char* element) {
        const std::array<int, 4> box = screenBox(element, window);
        player->moveTo((box[0] + box[2]) / 2, (box[1] + box[3]) / 2);
        frames(2);
        player->button(true);
        frames(1);
        player->button(false);
        frames(2);
    };
    struct Way
    {
        const char* name;
        bool escape;
    };
    for (const Way& way : {Way{"the close button", false}, Way{"Escape", true}})
    {
        SCOPED_TRACE(way.name);
        // The fastest speed: the clock on the screen moves within a second.
        for (int i = 0; i < 4 && theSLDateTime->getScale() < 4; ++i)
            press(SDL_SCANCODE_RIGHTBRACKET);
        const int speed = theSLDateTime->getScale();
        ASSERT_EQ(4, speed);
        clickOn("sl_main_options_btn");
        ASSERT_TRUE(theSLOptionsGUI != nullptr && theSLOptionsGUI->isVisible());
        EXPECT_EQ(0, theSLDateTime->getScale()) << "the window holds the game";
        const Ogre::Image paused = game.savePicture("campaign-options-open.png");
        if (way.escape)
            press(SDL_SCANCODE_ESCAPE);
        else
            clickOn("sl_options_close_btn");
        EXPECT_FALSE(theSLOptionsGUI->isVisible());
        EXPECT_EQ(speed, theSLDateTime->getScale());
        const std::array<int, 4> clock = screenBox("SL/Main/TimeText", window);
        const Ogre::Image closed = game.savePicture(std::string("campaign-options-closed-") + (way.escape ? "escape" : "button") + ".png");
        const double before = minutes();
        frames(30);
        EXPECT_LT(before, minutes()) << "the calendar moves";
        const Ogre::Image later = game.savePicture("campaign-options-later.png");
        EXPECT_GT(pixelsChanged(closed, later, clock[0], clock[1], clock[2] + 40, clock[3]), 0) << "and so does the clock on the screen";

        const Ogre::ColourValue up = look(closed, "sl_main_timescalebtn1");
        const Ogre::ColourValue down = look(closed, "sl_main_timescalebtn4");
        EXPECT_NE(up, down) << "the running speed's button shows pressed";
        for (const char* other : {"sl_main_pausebtn", "sl_main_timescalebtn2", "sl_main_timescalebtn3"})
            EXPECT_EQ(up, look(closed, other)) << other;
        EXPECT_EQ(down, look(paused, "sl_main_pausebtn")) << "while the window holds the game, the pause button";
        EXPECT_EQ(up, look(paused, "sl_main_timescalebtn4"));
    }
}

namespace
{
// The options window's check boxes, as the overlay names them.
const char* const OPTION_BOXES[] = {"SL/Options/WeatherOpt",       "SL/Options/VRangeOpt",
                                    "SL/Options/BaseFlagsOpt",     "SL/Options/BaseIconsOpt",
                                    "SL/Options/FishFlagsOpt",     "SL/Options/FishIconsOpt",
                                    "SL/Options/ZoneNamesOpt",     "SL/Options/ZBordersOpt",
                                    "SL/Options/ZonesOpt",         "SL/Options/FindEnemyMsgOpt",
                                    "SL/Options/BigBattleOpt",     "SL/Options/AutoSaveOpt",
                                    "SL/Options/HistoryMessagesOpt", "SL/Options/GovTasksOpt"};
// The tick's colour in the check box's picture.
const Ogre::ColourValue TICK(0.98f, 0.98f, 0.98f);
// The base flags' name colour.
const Ogre::ColourValue BASE_NAME(1.0f, 1.0f, 0.8f);
// The universal message picture's disc.
const Ogre::ColourValue MESSAGE_DISC(30.0f / 255.0f, 90.0f / 255.0f, 200.0f / 255.0f);

// The campaign at 800 x 600, where the same windows must still read.
const auto SMALL_WINDOW = [](TestInstallation& installation) {
    installation.editConfig("gamecfg.xml", "1024 x 768 @ 32-bit colour", "800 x 600 @ 32-bit colour");
};
}

class CampaignPlayerLooks : public CampaignPlayer
{
protected:
    CampaignPlayerLooks() = default;
    explicit CampaignPlayerLooks(const std::function<void(TestInstallation&)>& prepare) : CampaignPlayer(prepare) {}

    const Ogre::RenderTarget& window() const { return *game.application->getWindow(); }
    std::string shot(const std::string& name) const
    {
        return name + "-" + std::to_string(window().getWidth()) + ".png";
    }
    void clickAt(int x, int y)
    {
        player->moveTo(x, y);
        frames(2);
        player->button(true);
        frames(1);
        player->button(false);
        frames(2);
    }
    void clickOn(const char* element)
    {
        const std::array<int, 4> box = screenBox(element, window());
        clickAt((box[0] + box[2]) / 2, (box[1] + box[3]) / 2);
    }
    // The tick pixels in a check box's picture.
    int tickPixels(const Ogre::Image& picture, const char* name) const
    {
        const auto* box = dynamic_cast<QM::CCheckBoxGuiElement*>(findOverlayElement(name));
        if (box == nullptr || box->getPictureElement() == nullptr)
            return -1;
        const auto [left, top, right, bottom] = screenBoxOf(*box->getPictureElement(), window());
        return pixelsNear(picture, TICK, left, top, right, bottom);
    }
    static bool isOn(const char* name)
    {
        const auto* box = dynamic_cast<QM::CCheckBoxGuiElement*>(findOverlayElement(name));
        return box != nullptr && box->getState();
    }

    // Every option shows a tick exactly when it is on, and a click on an
    // option's box puts its tick on or takes it off.
    void ticksFollowTheOptions()
    {
        clickOn("sl_main_options_btn");
        ASSERT_TRUE(theSLOptionsGUI != nullptr && theSLOptionsGUI->isVisible());
        const Ogre::Image opened = game.savePicture(shot("campaign-options-ticks"));
        int on = 0;
        for (const char* name : OPTION_BOXES)
        {
            SCOPED_TRACE(name);
            const int ticks = tickPixels(opened, name);
            if (isOn(name))
            {
                ++on;
                EXPECT_GE(ticks, 12);
            }
            else
                EXPECT_EQ(0, ticks);
        }
        EXPECT_GT(on, 0);
        EXPECT_LT(on, int(std::size(OPTION_BOXES)));

        const char* const clicked = "SL/Options/VRangeOpt";
        const bool was = isOn(clicked);
        for (const bool expected : {!was, was})
        {
            clickOn(clicked);
            ASSERT_EQ(expected, isOn(clicked));
            const Ogre::Image after = game.savePicture(shot("campaign-options-clicked"));
            if (expected)
                EXPECT_GE(tickPixels(after, clicked), 12);
            else
                EXPECT_EQ(0, tickPixels(after, clicked));
        }
        press(SDL_SCANCODE_ESCAPE);
        EXPECT_FALSE(theSLOptionsGUI->isVisible());
    }

    // The message box's picture holds the universal disc over most of it.
    void expectMessagePicture(const std::string& name)
    {
        ASSERT_TRUE(msgBoxShown());
        const Ogre::Image picture = game.savePicture(shot(name));
        const std::array<int, 4> box = screenBox("MsgBox/Picture", window());
        EXPECT_GT(pixelsNear(picture, MESSAGE_DISC, box[0], box[1], box[2], box[3]), areaOf(box) / 3) << name;
    }

    // The government's task box and the load question show their pictures.
    void messageBoxesShowTheirPictures()
    {
        for (int i = 0; i < 3; ++i)
            pressQuickKey(SDL_SCANCODE_RIGHTBRACKET);
        for (int i = 0; i < 300 && theSLRandomTaskManager->getTaskCount() == 0; ++i)
            frames(1);
        ASSERT_EQ(1u, theSLRandomTaskManager->getTaskCount());
        frames(2);
        expectMessagePicture("campaign-task-picture");
        player->tap(SDL_SCANCODE_RETURN);
        frames(5);
        ASSERT_FALSE(msgBoxShown());
        pressQuickKey(SDL_SCANCODE_F5);
        frames(KEY_LOCK_FRAMES);
        pressQuickKey(SDL_SCANCODE_F9);
        expectMessagePicture("campaign-load-question-picture");
        EXPECT_EQ(std::string::npos, game.log().find("no picture material"));
        press(SDL_SCANCODE_ESCAPE);
    }

    // Every base's name reads on its flag, also where the formations lying in
    // its harbour show their own panels just there.
    void baseNamesRead()
    {
        press(SDL_SCANCODE_SPACE);
        frames(5);
        const Ogre::Image start = game.savePicture(shot("campaign-base-names"));
        // Flags the main panel covers, or the window's edge cuts, are not asked about.
        const int mapTop = screenBox("SL/Main/Panel", window())[3];
        int named = 0;
        for (const auto& [id, base] : theSLBaseManager->getBases())
        {
            const std::string flag = "BaseFlag_" + std::to_string(id);
            Ogre::OverlayElement* name = findOverlayElement(flag + SLBaseFlag::NAME_PATH);
            if (name == nullptr || !findOverlayElement(flag)->isVisible() || name->getCaption().empty())
                continue;
            const auto [left, top, right, bottom] = screenBoxOf(*name, window());
            if (top < mapTop || left < 0 || right > int(window().getWidth()))
                continue;
            ++named;
            SCOPED_TRACE(name->getCaption().asUTF8());
            // Two core pixels of each letter at least.
            EXPECT_GE(pixelsNear(start, BASE_NAME, left, top, right, bottom), 2 * int(name->getCaption().length()));
        }
        EXPECT_GT(named, 0);
    }

    // No text on the screen is a string table's id.
    void expectNoTextIds(const char* when)
    {
        EXPECT_EQ(std::vector<std::string>(), shown_texts::holding("IDS_")) << when;
    }
};

class SmallCampaignPlayerLooks : public CampaignPlayerLooks
{
protected:
    SmallCampaignPlayerLooks() : CampaignPlayerLooks(SMALL_WINDOW) {}
};

TEST_F(CampaignPlayerLooks, theOptionsWindowTicksTheOptionsThatAreOn)
{
    ticksFollowTheOptions();
}

TEST_F(SmallCampaignPlayerLooks, theOptionsWindowTicksTheOptionsThatAreOn)
{
    ASSERT_EQ(800u, window().getWidth());
    ticksFollowTheOptions();
}

TEST_F(CampaignPlayerLooks, theTaskBoxAndTheLoadQuestionShowTheirPictures)
{
    messageBoxesShowTheirPictures();
}

TEST_F(SmallCampaignPlayerLooks, theTaskBoxAndTheLoadQuestionShowTheirPictures)
{
    ASSERT_EQ(800u, window().getWidth());
    messageBoxesShowTheirPictures();
}

// The campaign's windows as a player opens them show texts, never the ids
// the string tables hold them under.
TEST_F(CampaignPlayerLooks, everyShownTextComesFromTheStringTables)
{
    expectNoTextIds("at the start");
    clickOn("sl_main_options_btn");
    expectNoTextIds("in the options window");
    press(SDL_SCANCODE_ESCAPE);
    for (int i = 0; i < 3; ++i)
        pressQuickKey(SDL_SCANCODE_RIGHTBRACKET);
    for (int i = 0; i < 300 && theSLRandomTaskManager->getTaskCount() == 0; ++i)
        frames(1);
    frames(2);
    expectNoTextIds("in the task's box");
    player->tap(SDL_SCANCODE_RETURN);
    frames(5);
    clickOn("sl_main_task_btn");
    expectNoTextIds("in the task panel");
    hideOverlayByName("SL/TaskInfo");
    cursorTo(markerOnScreen(0));
    waitForHint();
    expectNoTextIds("in a formation's hint");
    pressQuickKey(SDL_SCANCODE_F9);
    expectNoTextIds("in the load question");
    press(SDL_SCANCODE_ESCAPE);
}

namespace
{
// The screen boxes of the shown panels over formation 0's marker.
std::vector<std::array<int, 4>> shownPanelBoxes(const Ogre::RenderTarget& window)
{
    std::vector<std::array<int, 4>> boxes;
    const SLFormation* formation = theSLFormationManager->getFormation(0);
    if (formation == nullptr || theSLFishInfoManager == nullptr)
        return boxes;
    const std::int32_t marker = formation->getFishId();
    for (SLFishPanel* panel : {static_cast<SLFishPanel*>(theSLFishInfoManager->getInfo(marker)),
                               static_cast<SLFishPanel*>(theSLFishInfoManager->getIcons(marker))})
        if (panel->getElement() != nullptr && panel->isShown() && panel->getElement()->isVisible())
            boxes.push_back(screenBoxOf(*panel->getElement(), window));
    return boxes;
}
}

// A quick save loaded back puts the formation's flags over its marker at
// once, where they stood when it was saved.
TEST_F(CampaignPlayerLooks, aFormationsFlagsStandOverItRightAfterAQuickLoad)
{
    press(SDL_SCANCODE_SPACE);
    ASSERT_EQ(0, theSLDateTime->getScale());
    // The weather's clouds drift on in a pause, behind the flags too: the
    // player's W takes them off the map, so the pictures differ by the flags
    // alone however long the machine takes between them.
    pressQuickKey(SDL_SCANCODE_W);
    frames(5);
    const std::vector<std::array<int, 4>> before = shownPanelBoxes(window());
    ASSERT_FALSE(before.empty()) << "the formation shows its flags";
    const Ogre::Image saved = game.savePicture(shot("campaign-flags-saved"));
    fs::remove(game.installation.path(QUICK_SAVE));
    pressQuickKey(SDL_SCANCODE_F5);
    ASSERT_TRUE(quickSave());
    pressQuickKey(SDL_SCANCODE_F9);
    ASSERT_TRUE(msgBoxShown());
    player->tap(SDL_SCANCODE_RETURN);
    frames(5);
    ASSERT_FALSE(msgBoxShown());
    const Ogre::Image loaded = game.savePicture(shot("campaign-flags-loaded"));
    EXPECT_EQ(before, shownPanelBoxes(window()));
    for (const std::array<int, 4>& box : before)
        EXPECT_LT(pixelsChanged(saved, loaded, box[0], box[1], box[2], box[3]), areaOf(box) / 10)
            << box[0] << ", " << box[1];
}

TEST_F(CampaignPlayerLooks, theBasesNamesReadOverTheFormationsInTheirHarbours)
{
    baseNamesRead();
}

TEST_F(SmallCampaignPlayerLooks, theBasesNamesReadOverTheFormationsInTheirHarbours)
{
    ASSERT_EQ(800u, window().getWidth());
    baseNamesRead();
}
