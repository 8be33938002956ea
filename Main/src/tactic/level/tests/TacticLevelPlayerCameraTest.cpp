// The overview camera turned as a player turns it: the middle mouse button
// held through the X server while the mouse draws a closed square, and the
// horizon read back from the screen.

#include "StagedPlayerGame.h"

#include <OgreMath.h>
#include <OgreVector.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace player_camera
{
using namespace staged_player;

const unsigned MIDDLE_BUTTON = 2;

bool sea(int red, int green, int blue)
{
    return blue > red + 50 && blue > green + 20;
}

// The horizon in one column: the first row from the top that begins a run
// of sea; negative when the column shows none.  Fog thickens with distance,
// so the row is where the sea's far end has the same look everywhere, a
// line as level as the horizon itself.
float horizonRow(const ScreenPicture& picture, float x)
{
    const int rows = picture.height;
    const int run = 12;
    int seen = 0;
    for (int row = 0; row < rows; ++row)
    {
        int red = 0;
        int green = 0;
        int blue = 0;
        picture.colourAt(x, (float(row) + 0.5f) / float(rows), red, green, blue);
        seen = sea(red, green, blue) ? seen + 1 : 0;
        if (seen == run)
            return float(row - run + 1);
    }
    return -1.0f;
}

struct Horizon
{
    bool found = false;
    float degrees = 0.0f;   // the horizon's slope, positive when its right end stands higher
    float row = 0.0f;       // where it crosses the middle of the window
    std::string points;     // what was read, for the failure message
};

// The straight line that most columns' edges lie on (panels at the top,
// land standing above the sea's horizon, the minimap leave theirs off it),
// fitted through those edges.
Horizon readHorizon(const ScreenPicture& picture)
{
    std::vector<Ogre::Vector2> points;
    std::ostringstream seen;
    // Between the message lines and the minimap, which stand at the top.
    for (float x = 0.36f; x < 0.70f; x += 0.01f)
    {
        const float row = horizonRow(picture, x);
        seen << int(std::lround(x * 100.0f)) << ":" << row << " ";
        if (row > 0.0f)
            points.emplace_back(x * float(picture.width), row);
    }
    Horizon horizon;
    horizon.points = seen.str();
    const float near = 2.0f;
    std::vector<Ogre::Vector2> best;
    for (std::size_t a = 0; a < points.size(); ++a)
        for (std::size_t b = a + 1; b < points.size(); ++b)
        {
            const float slope = (points[b].y - points[a].y) / (points[b].x - points[a].x);
            std::vector<Ogre::Vector2> on;
            for (const Ogre::Vector2& p : points)
                if (std::abs(p.y - points[a].y - slope * (p.x - points[a].x)) <= near)
                    on.push_back(p);
            if (on.size() > best.size())
                best = on;
        }
    // Most of the columns, so that a short run of one edge is no horizon.
    if (best.size() < 20)
        return horizon;
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const Ogre::Vector2& p : best)
    {
        n += 1;
        sx += p.x;
        sy += p.y;
        sxx += double(p.x) * p.x;
        sxy += double(p.x) * p.y;
    }
    const float slope = float((n * sxy - sx * sy) / (n * sxx - sx * sx));
    const float offset = float((sy - slope * sx) / n);
    horizon.found = true;
    horizon.degrees = -Ogre::Math::ATan(slope).valueDegrees();
    horizon.row = slope * float(picture.width) / 2.0f + offset;
    return horizon;
}

class TacticLevelPlayerCamera : public StagedPlayerFixture
{
protected:
    // The middle button held along the corners, as a hand drags: a moment
    // at each corner, in pixel steps between them.
    void drag(const std::vector<Ogre::Vector2>& corners)
    {
        // The way to the first corner must not reach the game in the frame
        // that sees the button down, or it would turn the view too.
        std::this_thread::sleep_for(1s);
        hands.pressButton(MIDDLE_BUTTON);
        std::this_thread::sleep_for(300ms);
        for (const Ogre::Vector2& corner : corners)
        {
            const float dx = (corner.x - hands.cursorX()) * float(WIDTH);
            const float dy = (corner.y - hands.cursorY()) * float(HEIGHT);
            hands.moveCursorTo(corner.x, corner.y, int(std::max(std::abs(dx), std::abs(dy)) / 10.0f) + 1);
            std::this_thread::sleep_for(300ms);
        }
        hands.releaseButton(MIDDLE_BUTTON);
        // The release reaches the view within a few frames.
        std::this_thread::sleep_for(1s);
    }
};
} // namespace player_camera

using player_camera::TacticLevelPlayerCamera;

TEST_F(TacticLevelPlayerCamera, aClosedSquareDraggedWithTheMiddleButtonLeavesTheHorizonLevel)
{
    using namespace player_camera;
    GameProcess game(installation, {"-w", "-a", "TacticLevel"});
    keep(startBattle(game), "camera_start");
    ASSERT_FALSE(HasFailure());
    // From the middle of the window, so that no edge scrolls the view; first
    // a quarter turn to the right, off the island to the open sea.
    hands.moveCursorTo(0.5f, 0.5f);
    drag({{0.5f + 90.0f / float(WIDTH), 0.5f}});
    hands.moveCursorTo(0.5f, 0.5f);
    std::this_thread::sleep_for(1s);
    const ScreenPicture before = hands.grab();
    keep(before, "camera_before_square");
    const Horizon start = readHorizon(before);
    ASSERT_TRUE(start.found) << start.points;
    EXPECT_NEAR(0.0f, start.degrees, 1.0f) << start.points;

    const float right = 150.0f / float(WIDTH);
    const float up = 100.0f / float(HEIGHT);
    drag({{0.5f + right, 0.5f}, {0.5f + right, 0.5f - up}, {0.5f, 0.5f - up}, {0.5f, 0.5f}});
    const ScreenPicture after = hands.grab();
    keep(after, "camera_after_square");
    const Horizon level = readHorizon(after);
    ASSERT_TRUE(level.found) << "no horizon after the drag: " << level.points;
    EXPECT_NEAR(0.0f, level.degrees, 1.0f) << level.points;
    // The way up ended at the steepest view, so the way down ends lower than
    // the start: the horizon stands higher, and still in the window.
    EXPECT_LT(level.row, start.row);
    EXPECT_TRUE(game.running());
}
