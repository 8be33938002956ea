/*
 * Draws each button picture from a small geometric description and writes it as a square PNG. A
 * sign is a yes-or-no test on a point, and the small builders return such tests as closures that
 * nest freely, so a complex sign is a tree of calls asked once per sample. The two tables pair a
 * file name with a tile colour and a sign. Rendering samples the sign over each texel, turns the
 * share of hits into a blend between tile and sign colour, and hands the bytes to writePng.
 * Nothing is kept between pictures, so their order is free.
 */
#include "ButtonPictures.h"

#include "SampleImages.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <utility>

namespace
{
// Sets the texel count in render as well as the size given to writePng, so the two agree; signs
// work in 0..1 and need no change when it changes.
constexpr int BUTTON_SIZE = 64;
// Each texel is sampled this many times a side, so edges come out smooth.
constexpr int SUBSAMPLES = 4;

struct Point
{
    float x, y;
};

// A sign as a test of whether a point (0..1 across the tile, y down) is on it.
using Sign = std::function<bool(Point)>;

// Projects p onto the line through a and b and clamps the position t to the segment, so beyond an
// end the distance is to that end point. With a = (0.15, 0.85), b = (0.85, 0.85) and p = (0.95,
// 0.85), t is 1.14, clamped to 1, and the distance is 0.1. The points a and b must differ, as
// their squared distance is the divisor.
float lineDistance(Point p, Point a, Point b)
{
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

// The ends come out round and reach half the width past a and b: a line from 0.15 to 0.85 of width
// 0.06 covers 0.12 to 0.88.
Sign line(Point a, Point b, float width)
{
    return [=](Point p) { return lineDistance(p, a, b) <= width * 0.5f; };
}
Sign disc(Point centre, float radius)
{
    return [=](Point p) { return std::hypot(p.x - centre.x, p.y - centre.y) <= radius; };
}
// The width straddles the radius: radius 0.26 with width 0.07 covers distances from 0.225 to
// 0.295.
Sign ring(Point centre, float radius, float width)
{
    return [=](Point p) { return std::abs(std::hypot(p.x - centre.x, p.y - centre.y) - radius) <= width * 0.5f; };
}
// Each coordinate of low must not exceed that of high, or no point passes.
Sign box(Point low, Point high)
{
    return [=](Point p) { return p.x >= low.x && p.x <= high.x && p.y >= low.y && p.y <= high.y; };
}
// A convex polygon, its corners in either turning order.
Sign polygon(std::vector<Point> corners)
{
    return [corners](Point p) {
        int sign = 0;
        for (std::size_t i = 0; i < corners.size(); ++i)
        {
            const Point a = corners[i];
            const Point b = corners[(i + 1) % corners.size()];
            // The sign of the cross product tells on which side of the edge a to b the point lies.
            // A point inside a convex shape is on the same side of every edge, so the first
            // disagreement rejects it; a concave corner would break this rule.
            const float cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
            // Zero means the point is on the edge's line. It decides nothing and keeps the side
            // found so far, so the outline itself counts as covered.
            const int side = cross > 0.0f ? 1 : (cross < 0.0f ? -1 : 0);
            if (side != 0 && sign != 0 && side != sign)
                return false;
            sign = side != 0 ? side : sign;
        }
        return true;
    };
}
// A union: a point is on the result when at least one part has it, so parts may overlap in any
// order, and an empty list covers nothing.
Sign both(std::vector<Sign> parts)
{
    return [parts](Point p) { return std::any_of(parts.begin(), parts.end(), [p](const Sign& s) { return s(p); }); };
}
// Used to cut arcs out of rings: taking the box above and right of the centre from a ring leaves
// three quarters of it.
Sign without(Sign sign, Sign hole)
{
    return [=](Point p) { return sign(p) && !hole(p); };
}
// The sign is scaled about the tile's centre and then shifted. Since a sign can only be asked
// about points, the point is taken back the opposite way: with dy = -0.2 and scale 0.5, a point at
// y = 0.15 asks the sign at 0.5 + (0.15 + 0.2 - 0.5) / 0.5 = 0.2. The scale must not be zero.
Sign moved(Sign sign, float dx, float dy, float scale = 1.0f)
{
    return [=](Point p) { return sign({0.5f + (p.x - dx - 0.5f) / scale, 0.5f + (p.y - dy - 0.5f) / scale}); };
}
// Turns the sign clockwise as seen, about the tile's centre, by turning the asked point the other
// way. At 90 degrees a nose that pointed up points right. The sine and cosine are worked out once
// here, not for each sample.
Sign turned(Sign sign, float degrees)
{
    const float c = std::cos(degrees * 3.14159265f / 180.0f);
    const float s = std::sin(degrees * 3.14159265f / 180.0f);
    return [=](Point p) {
        const float x = p.x - 0.5f;
        const float y = p.y - 0.5f;
        return sign({0.5f + c * x + s * y, 0.5f - s * x + c * y});
    };
}

// Arrows and the shapes the units are drawn with, seen from above or the side.
Sign arrow(Point from, Point to)
{
    const float dx = to.x - from.x;
    const float dy = to.y - from.y;
    const float length = std::hypot(dx, dy);
    const Point along{dx / length, dy / length};
    const Point across{-along.y, along.x};
    const float head = 0.16f;
    const Point base{to.x - along.x * head, to.y - along.y * head};
    return both({line(from, base, 0.08f),
                 polygon({to, {base.x + across.x * head * 0.7f, base.y + across.y * head * 0.7f},
                          {base.x - across.x * head * 0.7f, base.y - across.y * head * 0.7f}})});
}
// The nose points up, which the turned signs build on. The span is measured between the wing
// line's end points, and its round ends add 0.05 on each side.
Sign plane(float span = 0.7f)
{
    return both({line({0.5f, 0.2f}, {0.5f, 0.8f}, 0.09f), line({0.5f - span / 2, 0.45f}, {0.5f + span / 2, 0.45f}, 0.1f),
                 line({0.38f, 0.76f}, {0.62f, 0.76f}, 0.07f)});
}
Sign bomber()
{
    return both({plane(0.8f), disc({0.33f, 0.45f}, 0.05f), disc({0.67f, 0.45f}, 0.05f)});
}
// The deck is at y = 0.55 and the height runs downwards from it. The corners go round in order and
// the keel is 0.13 shorter than the deck, so the length must stay above that for a convex shape.
Sign hull(float length, float height)
{
    const float left = 0.5f - length / 2;
    const float right = 0.5f + length / 2;
    return polygon({{left, 0.55f}, {right, 0.55f}, {right - 0.08f, 0.55f + height}, {left + 0.05f, 0.55f + height}});
}
Sign ship(float length, float tower)
{
    // The tower's box ends 0.01 below the deck line, so it overlaps the hull and leaves no gap.
    return both({hull(length, 0.14f), box({0.44f, 0.55f - tower}, {0.56f, 0.56f})});
}
Sign submarine()
{
    return both({line({0.22f, 0.55f}, {0.78f, 0.55f}, 0.14f), box({0.45f, 0.4f}, {0.55f, 0.5f})});
}
Sign carrier()
{
    return both({hull(0.8f, 0.12f), box({0.1f, 0.5f}, {0.9f, 0.55f}), box({0.62f, 0.4f}, {0.7f, 0.5f})});
}
Sign waterline(float y)
{
    return line({0.08f, y}, {0.92f, y}, 0.04f);
}

struct Picture
{
    // Becomes the middle of the file name, so it must differ from the others in its table.
    const char* name;
    std::array<int, 3> colour;   // the tile's, 0 to 100
    Sign sign;
};

std::vector<Picture> pictures()
{
    const Sign crosshair = both({ring({0.5f, 0.5f}, 0.26f, 0.07f), line({0.5f, 0.12f}, {0.5f, 0.36f}, 0.06f),
                                 line({0.5f, 0.64f}, {0.5f, 0.88f}, 0.06f), line({0.12f, 0.5f}, {0.36f, 0.5f}, 0.06f),
                                 line({0.64f, 0.5f}, {0.88f, 0.5f}, 0.06f)});
    const Sign shell = both({box({0.42f, 0.35f}, {0.58f, 0.8f}), disc({0.5f, 0.35f}, 0.08f)});
    const Sign shield = polygon({{0.25f, 0.2f}, {0.75f, 0.2f}, {0.75f, 0.5f}, {0.5f, 0.85f}, {0.25f, 0.5f}});
    const Sign torpedo = both({line({0.2f, 0.5f}, {0.75f, 0.5f}, 0.12f), disc({0.75f, 0.5f}, 0.06f),
                               line({0.15f, 0.4f}, {0.15f, 0.6f}, 0.05f)});
    const Sign strip = line({0.15f, 0.85f}, {0.85f, 0.85f}, 0.06f);
    // The reach is the distance from the disc to the ring's centre: 0.64 puts the ring at 0.82 and
    // ends the line at 0.72. It must stay above 0.22, where the line's two ends would meet.
    const auto target = [](float reach) {
        return both({disc({0.18f, 0.5f}, 0.09f), ring({0.18f + reach, 0.5f}, 0.08f, 0.05f),
                     line({0.3f, 0.5f}, {0.18f + reach - 0.1f, 0.5f}, 0.03f)});
    };
    // Protect and ActivityPassive share the shield, so only the tile's colour tells them apart.
    return {
        {"Stop", {70, 20, 20}, polygon({{0.38f, 0.22f}, {0.62f, 0.22f}, {0.78f, 0.38f}, {0.78f, 0.62f}, {0.62f, 0.78f},
                                        {0.38f, 0.78f}, {0.22f, 0.62f}, {0.22f, 0.38f}})},
        {"Dontfire", {55, 45, 15}, both({shell, ring({0.5f, 0.55f}, 0.3f, 0.07f),
                                         line({0.3f, 0.78f}, {0.7f, 0.32f}, 0.07f)})},
        {"Canfire", {20, 55, 20}, both({moved(shell, 0.0f, 0.05f), line({0.5f, 0.08f}, {0.5f, 0.2f}, 0.05f),
                                        line({0.3f, 0.14f}, {0.38f, 0.24f}, 0.05f), line({0.7f, 0.14f}, {0.62f, 0.24f}, 0.05f)})},
        {"AttackPoint", {65, 30, 10}, crosshair},
        {"Autolanding", {20, 40, 60}, both({moved(plane(), 0.0f, -0.2f, 0.5f), arrow({0.5f, 0.45f}, {0.5f, 0.78f}), strip})},
        {"Landing", {15, 35, 55}, both({arrow({0.5f, 0.15f}, {0.5f, 0.75f}), strip})},
        {"Kamikadze", {60, 15, 40}, both({turned(moved(plane(), 0.0f, -0.1f, 0.7f), 135.0f), disc({0.72f, 0.72f}, 0.13f)})},
        {"Protect", {25, 45, 45}, shield},
        {"RotateToPoint", {35, 35, 60}, both({without(ring({0.5f, 0.5f}, 0.28f, 0.08f), box({0.5f, 0.0f}, {1.0f, 0.5f})),
                                              polygon({{0.62f, 0.12f}, {0.62f, 0.34f}, {0.8f, 0.22f}}), disc({0.5f, 0.5f}, 0.06f)})},
        {"SubSurface", {15, 45, 55}, both({moved(submarine(), 0.0f, -0.08f), waterline(0.56f)})},
        {"SubPeriscope", {15, 40, 50}, both({moved(submarine(), 0.0f, 0.12f), line({0.5f, 0.2f}, {0.5f, 0.5f}, 0.04f),
                                             waterline(0.3f)})},
        {"SubMaxDepth", {10, 25, 45}, both({moved(submarine(), 0.0f, 0.25f), waterline(0.18f),
                                            arrow({0.5f, 0.25f}, {0.5f, 0.62f})})},
        {"Throwtorpedo", {50, 40, 20}, torpedo},
        {"Back", {40, 40, 40}, arrow({0.8f, 0.5f}, {0.2f, 0.5f})},
        {"Autotakeoff", {20, 50, 40}, both({moved(plane(), 0.0f, 0.15f, 0.5f), arrow({0.5f, 0.5f}, {0.5f, 0.12f}), strip})},
        {"Takeoffhangar", {30, 45, 25}, both({without(ring({0.5f, 0.75f}, 0.35f, 0.08f), box({0.0f, 0.75f}, {1.0f, 1.0f})),
                                              moved(plane(), 0.0f, 0.12f, 0.45f), strip})},
        {"ActivityPassive", {30, 30, 50}, shield},
        {"ActivityStop", {40, 30, 50}, both({box({0.3f, 0.25f}, {0.43f, 0.75f}), box({0.57f, 0.25f}, {0.7f, 0.75f})})},
        {"ActivityActive", {50, 30, 50}, both({line({0.2f, 0.2f}, {0.8f, 0.8f}, 0.09f), line({0.8f, 0.2f}, {0.2f, 0.8f}, 0.09f)})},
        {"DistanceFar", {30, 50, 30}, target(0.64f)},
        {"DistanceMiddle", {35, 50, 35}, target(0.44f)},
        {"DistanceNear", {40, 50, 40}, target(0.26f)},
        {"Priorities", {50, 50, 25}, both({box({0.2f, 0.22f}, {0.8f, 0.32f}), box({0.2f, 0.45f}, {0.65f, 0.55f}),
                                           box({0.2f, 0.68f}, {0.5f, 0.78f})})},
    };
}

std::vector<Picture> unitPictures()
{
    const Sign fighter = plane(0.7f);
    const Sign scout = both({plane(0.9f), ring({0.5f, 0.5f}, 0.42f, 0.04f)});
    const Sign seaplane = both({plane(0.8f), line({0.38f, 0.3f}, {0.38f, 0.7f}, 0.05f), line({0.62f, 0.3f}, {0.62f, 0.7f}, 0.05f)});
    // Turned by 150 degrees, the nose points down and to the right.
    const Sign divebomber = turned(bomber(), 150.0f);
    const Sign torpedoBomber = both({moved(bomber(), 0.0f, -0.1f, 0.85f), line({0.35f, 0.85f}, {0.65f, 0.85f}, 0.07f)});
    const Sign glider = both({line({0.5f, 0.3f}, {0.5f, 0.75f}, 0.06f), line({0.06f, 0.45f}, {0.94f, 0.45f}, 0.06f)});
    const Sign battleship = both({ship(0.8f, 0.18f), box({0.25f, 0.47f}, {0.35f, 0.56f}), box({0.65f, 0.47f}, {0.75f, 0.56f})});
    const Sign destroyer = ship(0.66f, 0.12f);
    const Sign transport = both({hull(0.7f, 0.16f), box({0.3f, 0.4f}, {0.62f, 0.56f})});
    const Sign bunker = both({polygon({{0.15f, 0.75f}, {0.85f, 0.75f}, {0.72f, 0.35f}, {0.28f, 0.35f}}),
                              line({0.5f, 0.48f}, {0.85f, 0.4f}, 0.05f)});
    // Several entries share a sign, such as the destroyer's three, and differ only in colour.
    return {
        {"ClassFighter", {45, 45, 60}, fighter}, {"ClassBomber", {50, 40, 55}, bomber()},
        {"ClassScout", {40, 50, 55}, scout}, {"ClassAvianosec", {35, 35, 45}, carrier()},
        {"ClassLinkor", {30, 30, 40}, battleship}, {"ClassEsminec", {40, 40, 50}, destroyer},
        {"ClassSubmarine", {25, 35, 45}, submarine()}, {"ClassTransport", {45, 45, 35}, transport},
        {"SampleCarrier", {30, 35, 55}, carrier()}, {"SampleBomber", {55, 40, 30}, bomber()},
        {"SampleBunker", {45, 40, 30}, bunker}, {"SampleTorpedoBomber", {50, 35, 45}, torpedoBomber},
        {"SampleGlider", {50, 50, 40}, glider}, {"tanker_small", {35, 45, 35}, transport},
        {"SampleFighter", {40, 45, 70}, fighter}, {"SampleDestroyer", {30, 45, 60}, destroyer},
        {"SampleDivebomber", {60, 35, 35}, divebomber}, {"SampleCruiser", {25, 40, 55}, battleship},
        {"Sample_sub", {20, 35, 45}, submarine()}, {"SampleEnemyDestroyer", {60, 30, 30}, destroyer},
        {"SampleSeaplane", {35, 55, 60}, seaplane},
    };
}

// The tile: the colour, lighter along the top and left edges and darker
// along the bottom and right, with the sign in near-white over it.
std::vector<unsigned char> render(const Picture& picture)
{
    std::vector<unsigned char> pixels;
    pixels.reserve(std::size_t(BUTTON_SIZE) * BUTTON_SIZE * 4);
    const float bevel = 3.0f;
    for (int y = 0; y < BUTTON_SIZE; ++y)
        for (int x = 0; x < BUTTON_SIZE; ++x)
        {
            int covered = 0;
            for (int sy = 0; sy < SUBSAMPLES; ++sy)
                for (int sx = 0; sx < SUBSAMPLES; ++sx)
                {
                    // Samples sit at the middles of a 4 by 4 grid inside the texel; the first in
                    // the picture is at 0.125 / 64.
                    const Point p{(float(x) + (float(sx) + 0.5f) / SUBSAMPLES) / BUTTON_SIZE,
                                  (float(y) + (float(sy) + 0.5f) / SUBSAMPLES) / BUTTON_SIZE};
                    covered += picture.sign(p) ? 1 : 0;
                }
            const float cover = float(covered) / float(SUBSAMPLES * SUBSAMPLES);
            float shade = 1.0f;
            // The light edge is tested first, so it wins in the top right and bottom left corners.
            // The bevel takes texels 0 to 2 and 61 to 63.
            if (float(x) < bevel || float(y) < bevel)
                shade = 1.45f;
            else if (float(BUTTON_SIZE - 1 - x) < bevel || float(BUTTON_SIZE - 1 - y) < bevel)
                shade = 0.55f;
            for (int c = 0; c < 3; ++c)
            {
                // On the light edge a colour of 70 gives 0.7 * 1.45 = 1.015, so toChannel can get
                // values slightly above 1.
                const float tile = float(picture.colour[std::size_t(c)]) / 100.0f * shade;
                // With 8 of 16 samples hit, the result is halfway between the tile and 0.95; at
                // full cover the bevel no longer shows through the sign.
                pixels.push_back(toChannel(tile * (1.0f - cover) + 0.95f * cover));
            }
            // The tile is opaque throughout, as smooth edges are already blended into its colour.
            pixels.push_back(255);
        }
    return pixels;
}
}

bool writeButtonPictures(const std::string& folder)
{
    // After the first failure `ok` stays false and short-circuits the rest, so no further picture
    // is rendered or written, while files written before it remain.
    bool ok = true;
    for (const Picture& picture : pictures())
        ok = ok && writePng(folder + "/Button" + picture.name + ".png", BUTTON_SIZE, 4, render(picture));
    for (const Picture& picture : unitPictures())
        ok = ok && writePng(folder + "/Unit" + picture.name + ".png", BUTTON_SIZE, 4, render(picture));
    return ok;
}
