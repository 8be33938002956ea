// A new player's first minute with the battle: the staged game started as a
// player starts it, in its own process, and commanded only through the mouse
// and keyboard of the X server.  What the player sees is read back from the
// screen; the game's log says when a state has been reached, so the test
// waits for states, not for time.

#include "StagedPlayerGame.h"

#include "QMCC.h"
#include "ValueReaders.h"

#include <X11/keysym.h>

#include <OgreVector.h>

#include <gtest/gtest.h>

#include <tinyxml.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <utility>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>


namespace
{
using namespace staged_player;

// The start view of the default battle, from its battle-info file: the
// level's camera, 45 degrees high at 4:3, upright.
struct StartView
{
    Ogre::Vector3 eye;
    Ogre::Vector3 ahead;

    // Where a world point shows, in window fractions from the top left.
    Ogre::Vector2 place(const Ogre::Vector3& point) const
    {
        const Ogre::Vector3 forward = ahead.normalisedCopy();
        const Ogre::Vector3 right = forward.crossProduct(Ogre::Vector3::UNIT_Y).normalisedCopy();
        const Ogre::Vector3 up = right.crossProduct(forward);
        const Ogre::Vector3 v = point - eye;
        const float depth = v.dotProduct(forward);
        const float halfHeight = std::tan(Ogre::Math::PI / 8.0f) * depth;
        const float halfWidth = halfHeight * float(WIDTH) / float(HEIGHT);
        return Ogre::Vector2(0.5f + 0.5f * v.dotProduct(right) / halfWidth, 0.5f - 0.5f * v.dotProduct(up) / halfHeight);
    }
};

StartView readStartView(const std::string& battleInfo)
{
    // The tree is the file's first object, "BattleInfo".
    const ObjectAttributeRef tree = loadTree(battleInfo);
    const ObjectAttributeRef common = getChildObject(tree, "CommonInfo", false);
    return {readVector3(getChildObject(common, "CameraPosition", false), Ogre::Vector3::ZERO),
            readVector3(getChildObject(common, "CameraDirection", false), Ogre::Vector3::ZERO)};
}

// Where the mission places the unit; NaN when it has none of that name.
Ogre::Vector3 missionPosition(const std::string& mission, const std::string& unit)
{
    TiXmlDocument document(mission.c_str());
    if (!document.LoadFile())
        return Ogre::Vector3(NAN, NAN, NAN);
    TiXmlElement* units = document.RootElement() != nullptr ? document.RootElement()->FirstChildElement("Units") : nullptr;
    for (TiXmlElement* element = units != nullptr ? units->FirstChildElement("Unit") : nullptr; element != nullptr;
         element = element->NextSiblingElement("Unit"))
    {
        const TiXmlElement* name = element->FirstChildElement("Name");
        const TiXmlElement* position = element->FirstChildElement("Position");
        const char* value = name != nullptr ? name->Attribute("value") : nullptr;
        if (value == nullptr || unit != value || position == nullptr)
            continue;
        double x = 0.0;
        double y = 0.0;
        double z = 0.0;
        position->QueryDoubleAttribute("x", &x);
        position->QueryDoubleAttribute("y", &y);
        position->QueryDoubleAttribute("z", &z);
        return Ogre::Vector3(float(x), float(y), float(z));
    }
    return Ogre::Vector3(NAN, NAN, NAN);
}

// Where the ship near `guess` shows now: the middle of whatever differs from
// the open sea in a box around the guess (hull, superstructure and wake).
// The ships sail by themselves, so the mission's places are only a start.
// The ship is the lowest band of rows that differ from the sea around the
// guess: a coast behind it in the same search box would pull a plain
// average of all that differs up onto the land.
Ogre::Vector2 shipOnScreen(const ScreenPicture& picture, const Ogre::Vector2& guess)
{
    const float reachX = 0.06f;
    const float reachY = 0.03f;
    int seaRed = 0;
    int seaGreen = 0;
    int seaBlue = 0;
    picture.colourAt(guess.x, std::min(guess.y + 0.15f, 0.98f), seaRed, seaGreen, seaBlue);
    float sumX = 0.0f;
    float sumY = 0.0f;
    int count = 0;
    const int steps = 120;
    bool inBand = false;
    for (int j = steps / 2; j >= 0; --j)
    {
        const float y = guess.y - reachY + 2.0f * reachY * float(j) / float(steps / 2);
        int rowCount = 0;
        for (int i = 0; i <= steps; ++i)
        {
            const float x = guess.x - reachX + 2.0f * reachX * float(i) / float(steps);
            int red = 0;
            int green = 0;
            int blue = 0;
            picture.colourAt(x, y, red, green, blue);
            if (std::abs(red - seaRed) + std::abs(green - seaGreen) + std::abs(blue - seaBlue) > 60)
            {
                sumX += x;
                sumY += y;
                ++rowCount;
            }
        }
        count += rowCount;
        if (inBand && rowCount == 0)
            break;
        inBand = inBand || rowCount > 0;
    }
    return count > 0 ? Ogre::Vector2(sumX / float(count), sumY / float(count)) : guess;
}

// The selection marks: the local side's are a half-transparent green over
// the scene.
bool markGreen(int red, int green, int blue)
{
    return green > 110 && green > red + 50 && green > blue + 35;
}
// Mark pixels around a ship's place on the screen: the mark floats over it.
int markPixels(const ScreenPicture& picture, const Ogre::Vector2& ship)
{
    return picture.countPixels(ship.x - 0.05f, ship.y - 0.06f, ship.x + 0.05f, ship.y + 0.04f, markGreen);
}
// The dragged rectangle's outline is plain green.
bool outlineGreen(int red, int green, int blue)
{
    return green > 200 && red < 60 && blue < 60;
}

// The action panel's Stop button (its grid's top left) and the unit bar's
// first button (the cruiser's, first by template name), in window
// fractions, as the battle's overlays place them at 1024 x 768.
const Ogre::Vector2 STOP_BUTTON(0.7885f, 0.7925f);
const float STOP_HALF_WIDTH = 0.0385f;
const Ogre::Vector2 FIRST_UNIT_BUTTON((4.0f + 32.0f) / float(WIDTH), (700.0f + 32.0f) / float(HEIGHT));

// A button picture's sign is drawn near-white over the button's tile.
bool signLight(int red, int green, int blue)
{
    return red > 200 && green > 200 && blue > 200;
}
// The dialogs' and the tooltip's dark blue panel (GUI/DlgPanel).
bool dialogPanel(int red, int green, int blue)
{
    return std::abs(red - 26) < 14 && std::abs(green - 38) < 14 && std::abs(blue - 77) < 16;
}
bool textWhite(int red, int green, int blue)
{
    return red > 170 && green > 170 && blue > 170;
}
// The rows of a box in which white text shows: the first and the last, in
// window fractions; both negative when none does.
std::pair<float, float> textRows(const ScreenPicture& picture, float left, float top, float right, float bottom)
{
    std::pair<float, float> rows(-1.0f, -1.0f);
    for (int y = int(top * float(picture.height)); y <= int(bottom * float(picture.height)); ++y)
    {
        const float row = (float(y) + 0.5f) / float(picture.height);
        if (picture.countPixels(left, row, right, row, textWhite) == 0)
            continue;
        rows.first = rows.first < 0.0f ? row : rows.first;
        rows.second = row;
    }
    return rows;
}

class TacticLevelPlayerDevices : public StagedPlayerFixture
{
protected:
    // Waits until the screen shows a selection mark at the ship; `seen` is
    // the picture that showed it.
    bool waitForMark(const Ogre::Vector2& ship, ScreenPicture& seen)
    {
        return waitUntil([&] { seen = hands.grab(); return markPixels(seen, ship) > 20; }, STATE_TIME);
    }
};
}

TEST_F(TacticLevelPlayerDevices, aNewPlayerSelectsSendsStopsPausesAndChangesTheSpeedWithMouseAndKeys)
{
    const StartView view = readStartView(installation.path("data/modules/tl/battleInfo.xml").string());
    const std::string mission = QM_DATA_DIR "/arch0000/missions/sample_battle.mis";
    Ogre::Vector2 cruiser = view.place(missionPosition(mission, "Cruiser1"));
    Ogre::Vector2 destroyer = view.place(missionPosition(mission, "Destroyer1"));
    ASSERT_TRUE(std::isfinite(cruiser.x) && std::isfinite(destroyer.x)) << "the sample battle lacks its ships";

    GameProcess game(installation, {"-w", "-a", "TacticLevel"});
    // A cursor left on the battle's edge would scroll the ships away from
    // where the start view shows them: the start rests it over the sky.
    const ScreenPicture first = startBattle(game);
    ASSERT_FALSE(HasFailure());
    keep(first, "first");
    cruiser = shipOnScreen(first, cruiser);
    destroyer = shipOnScreen(first, destroyer);

    // One ship by a click just left of and below its waterline, where the
    // click's small box still holds it.
    std::size_t from = logSize();
    click(1, cruiser + Ogre::Vector2(-0.004f, 0.004f));
    ASSERT_TRUE(waitForLog("tl_interface: selected Cruiser1\n", from)) << installation.log().substr(from);
    hands.moveCursorTo(0.9f, 0.3f);
    ScreenPicture one;
    ASSERT_TRUE(waitForMark(cruiser, one)) << "no mark at the cruiser";
    keep(one, "one_selected");
    EXPECT_LT(markPixels(one, destroyer), markPixels(first, destroyer) + 20)
        << "the destroyer is marked though only the cruiser was clicked";

    // Both ships by a rectangle dragged over them; the outline shows while
    // the button is held.
    const Ogre::Vector2 low(std::min(cruiser.x, destroyer.x) - 0.06f, std::max(cruiser.y, destroyer.y) + 0.05f);
    const Ogre::Vector2 high(std::max(cruiser.x, destroyer.x) + 0.06f, std::min(cruiser.y, destroyer.y) - 0.06f);
    from = logSize();
    hands.moveCursorTo(low.x, low.y);
    hands.pressButton(1);
    hands.moveCursorTo(high.x, high.y, 12);
    ScreenPicture dragging;
    const bool outlined = waitUntil([&] { dragging = hands.grab(); return dragging.countPixels(low.x - 0.01f,
        high.y - 0.01f, high.x + 0.01f, high.y + 0.01f, outlineGreen) > 50; }, STATE_TIME);
    keep(dragging, "rectangle");
    hands.releaseButton(1);
    EXPECT_TRUE(outlined) << "no rectangle along the drag's top edge";
    ASSERT_TRUE(waitForLog("tl_interface: selected Cruiser1,Destroyer1\n", from)) << installation.log().substr(from);
    hands.moveCursorTo(0.9f, 0.3f);
    ScreenPicture two;
    ASSERT_TRUE(waitForMark(destroyer, two)) << "no mark at the destroyer";
    EXPECT_GT(markPixels(two, cruiser), 20) << "the cruiser lost its mark";
    keep(two, "two_selected");
    // Along the drag's top edge: inside the box the selected ships now draw
    // their courses, in green too.
    EXPECT_EQ(0, two.countPixels(low.x - 0.01f, high.y - 0.01f, high.x + 0.01f, high.y + 0.01f, outlineGreen))
        << "the rectangle stayed";

    // Off to the open sea nearer by, left of the action panel that now
    // shows, and then Stop on that panel, whose message shows on the
    // message lines.
    from = logSize();
    click(3, Ogre::Vector2(std::min(cruiser.x, destroyer.x) - 0.1f, std::max(cruiser.y, destroyer.y) + 0.06f));
    ASSERT_TRUE(waitForLog("tl_interface: sent to", from)) << installation.log().substr(from);
    hands.moveCursorTo(0.9f, 0.3f);
    const ScreenPicture sent = hands.grab();
    keep(sent, "sent");

    // The buttons show their pictures: the Stop sign's light middle on its
    // red tile, and the cruiser's light hull on its tile in the unit bar.
    int red = 0;
    int green = 0;
    int blue = 0;
    sent.colourAt(STOP_BUTTON.x, STOP_BUTTON.y, red, green, blue);
    EXPECT_TRUE(signLight(red, green, blue)) << "no sign on Stop: " << red << " " << green << " " << blue;
    sent.colourAt(STOP_BUTTON.x - 0.8f * STOP_HALF_WIDTH, STOP_BUTTON.y, red, green, blue);
    EXPECT_TRUE(red > green + 60 && red > blue + 60) << "no red tile round Stop: " << red << " " << green << " " << blue;
    sent.colourAt(FIRST_UNIT_BUTTON.x, FIRST_UNIT_BUTTON.y + 8.0f / float(HEIGHT), red, green, blue);
    EXPECT_TRUE(signLight(red, green, blue)) << "no hull on the cruiser's button: " << red << " " << green << " " << blue;
    sent.colourAt(FIRST_UNIT_BUTTON.x, FIRST_UNIT_BUTTON.y - 20.0f / float(HEIGHT), red, green, blue);
    EXPECT_FALSE(signLight(red, green, blue)) << "the cruiser's button is all light";

    // The panel's first action button.
    click(1, STOP_BUTTON);
    hands.moveCursorTo(0.9f, 0.3f);
    ScreenPicture stopped;
    EXPECT_TRUE(waitUntil([&] { stopped = hands.grab(); return stopped.differingPixels(sent, 0.0f, 0.0f, 0.6f,
        0.2f) > 100; }, STATE_TIME)) << "the stop message did not show";
    keep(stopped, "stopped");

    // Pause: the pause panel shows in the middle; the same key resumes.
    ASSERT_TRUE(press(XK_Pause, "tl_interface: paused true")) << installation.log();
    ScreenPicture paused;
    EXPECT_TRUE(waitUntil([&] { paused = hands.grab(); return paused.differingPixels(stopped, 0.41f, 0.455f, 0.59f,
        0.495f) > 500; }, STATE_TIME)) << "no pause panel";
    keep(paused, "paused");
    ASSERT_TRUE(press(XK_Pause, "tl_interface: paused false")) << installation.log();
    ScreenPicture resumed;
    EXPECT_TRUE(waitUntil([&] { resumed = hands.grab(); return resumed.differingPixels(paused, 0.41f, 0.455f,
        0.59f, 0.495f) > 500; }, STATE_TIME)) << "the pause panel stayed";
    keep(resumed, "resumed");

    // Faster, slower and back to 1.
    EXPECT_TRUE(press(XK_equal, "tl_interface: game speed 2\n"));
    EXPECT_TRUE(press(XK_equal, "tl_interface: game speed 4\n"));
    EXPECT_TRUE(press(XK_minus, "tl_interface: game speed 2\n"));
    // The apostrophe is the battle's own key, not the script's: the speed's
    // message line reads 1 again.  The lines stand right of the sides' count
    // boxes in the upper left; the boxes change only when a unit dies, which
    // at speed 4 happened in time on a quick machine and not on a slow one.
    const ScreenPicture atTwo = hands.grab();
    keep(atTwo, "speed_two");
    const std::size_t beforeApostrophe = logSize();
    hands.pressKey(XK_apostrophe);
    EXPECT_TRUE(waitForLog("Game speed has changed to 1", beforeApostrophe)) << installation.log();
    ScreenPicture atOne;
    EXPECT_TRUE(waitUntil([&] { atOne = hands.grab(); return atOne.differingPixels(atTwo, 0.2f, 0.0f, 0.6f,
        0.2f) > 20; }, STATE_TIME)) << "the speed line did not change";
    hands.releaseKey(XK_apostrophe);
    keep(atOne, "speed_one");

    // F1: the hot-key box, the long texts' box in the middle (720 x 520),
    // its sixteen lines from the selection keys to pause, speed and the
    // camera's keys laid out inside its text area without running over.
    hands.pressKey(XK_F1);
    ScreenPicture help;
    const float boxLeft = (float(WIDTH) - 720.0f) / 2.0f / float(WIDTH);
    const float boxTop = (float(HEIGHT) - 520.0f) / 2.0f / float(HEIGHT);
    EXPECT_TRUE(waitUntil([&] { help = hands.grab(); return help.countPixels(boxLeft + 0.01f, boxTop + 0.01f,
        1.0f - boxLeft - 0.01f, 1.0f - boxTop - 0.01f, dialogPanel) > 100000; }, STATE_TIME)) << "no hot-key box";
    hands.releaseKey(XK_F1);
    keep(help, "hot_keys");
    const float textLeft = boxLeft + 96.0f / float(WIDTH);
    const float textRight = textLeft + 608.0f / float(WIDTH);
    const std::pair<float, float> rows = textRows(help, textLeft, boxTop + 16.0f / float(HEIGHT), textRight,
                                                  1.0f - boxTop - 60.0f / float(HEIGHT));
    const float lines = (rows.second - rows.first) * float(HEIGHT) / 16.0f;
    EXPECT_GT(lines, 14.5f) << "the box shows fewer than its sixteen lines";
    EXPECT_LT(lines, 16.5f) << "the lines wrap or run over";
    EXPECT_TRUE(game.running()) << installation.log();
}

namespace player_minimap
{
using namespace staged_player;

// The minimap's colour of the local player's units.
bool ownUnit(int red, int green, int blue)
{
    return green > 200 && red < 80 && blue < 80;
}

// A pixel, counted from the window's top left, in window fractions.
Ogre::Vector2 atPixel(const ScreenPicture& picture, int x, int y)
{
    return Ogre::Vector2((float(x) + 0.5f) / float(picture.width), (float(y) + 0.5f) / float(picture.height));
}

bool pixelIs(const ScreenPicture& picture, int x, int y, const std::function<bool(int, int, int)>& wanted)
{
    int red = 0;
    int green = 0;
    int blue = 0;
    const Ogre::Vector2 at = atPixel(picture, x, y);
    picture.colourAt(at.x, at.y, red, green, blue);
    return wanted(red, green, blue);
}

// Whether the minimap (256 pixels square, 8 from the window's top right)
// shows one of the player's units as a dot of at least three by three
// pixels.
bool minimapShowsOwnDot(const ScreenPicture& picture)
{
    const int left = picture.width - 264;
    for (int y = 9; y < 263; ++y)
        for (int x = left + 1; x < left + 255; ++x)
        {
            bool all = true;
            for (int dy = -1; dy <= 1 && all; ++dy)
                for (int dx = -1; dx <= 1 && all; ++dx)
                    all = pixelIs(picture, x + dx, y + dy, ownUnit);
            if (all)
                return true;
        }
    return false;
}
} // namespace player_minimap

using player_minimap::minimapShowsOwnDot;

// A unit is one texel of the minimap's unit layer; on the panel it must
// still read as a dot, not a speck.
TEST_F(TacticLevelPlayerDevices, theMinimapShowsThePlayersUnitsAsDots)
{
    GameProcess game(installation, {"-w", "-a", "TacticLevel"});
    const ScreenPicture first = startBattle(game);
    ASSERT_FALSE(HasFailure());
    keep(first, "minimap_dots");
    EXPECT_TRUE(minimapShowsOwnDot(first)) << "no unit of the player's reads on the minimap";
}
