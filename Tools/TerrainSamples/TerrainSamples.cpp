// terrainsamples <folder>: writes the sample island heightmaps and their colour
// map as PNG files, so that the sample battle has ground without committing
// binary images.  The island is defined over the unit square: the 256 and 512
// maps are the same island at two resolutions.  It also writes the round dot
// that dotted area borders are drawn with, the eight frames of the waves
// that roll onto the beach, the sun's disc and the lens flares' ring of
// the battle's sky, the four cloud puffs, the rivers' water and the
// minimap's transparent unit layer, which the game overwrites while a battle
// runs, the advanced sea's Fresnel ramp, the particle effects' soft
// pictures (EffectImages.h) and the battle screen's button pictures
// (ButtonPictures.h).
//
// terrainsamples --coast <file>: writes the island's hand-drawn coast (a text
// file, kept in data/), traced from the same definition so that the coast
// and the heightmaps agree.

#include "ButtonPictures.h"
#include "EffectImages.h"
#include "SampleImages.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// A fully transparent 32-bit TGA, uncompressed, its first row at the top.
bool writeTransparentTga(const std::string& path, int size)
{
    std::vector<unsigned char> file = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 2; ++i)
    {
        file.push_back(static_cast<unsigned char>(size & 0xFF));
        file.push_back(static_cast<unsigned char>(size >> 8));
    }
    file.push_back(32);
    // Eight bits of alpha, origin at the top left.
    file.push_back(0x28);
    file.resize(file.size() + std::size_t(size) * std::size_t(size) * 4, 0);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    return bool(out);
}

// A repeatable roughness in -1..1 per 1/64 of the map, so that both
// resolutions show the same ridge.
float noise(float u, float v)
{
    const std::uint32_t x = std::uint32_t(u * 64.0f);
    const std::uint32_t z = std::uint32_t(v * 64.0f);
    std::uint32_t h = x * 374761393u + z * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return float(h & 0xffff) / 32767.5f - 1.0f;
}

enum Ground { SEA, BEACH, SLOPE, PLATEAU, RIDGE };

// The island: sea floor at 0 beyond radius 0.36, a low beach, a slope up to
// a flat plateau at 100 in the west, and a rough ridge running north-south
// in the east.
float islandHeight(float u, float v, Ground& ground)
{
    const float r = std::hypot(u - 0.5f, v - 0.5f);
    if (r > 0.36f)
    {
        ground = SEA;
        return 0.0f;
    }
    if (r > 0.32f)
    {
        ground = BEACH;
        return 4.0f + (0.36f - r) / 0.04f * 8.0f;
    }
    if (r > 0.26f)
    {
        ground = SLOPE;
        return 12.0f + (0.32f - r) / 0.06f * 88.0f;
    }
    const float ridge = std::max(0.0f, 1.0f - std::abs(u - 0.62f) / 0.08f);
    if (ridge <= 0.0f)
    {
        ground = PLATEAU;
        return 100.0f;
    }
    ground = RIDGE;
    return 100.0f + ridge * (90.0f + 30.0f * noise(u, v));
}

void heightMap(int size, std::vector<unsigned char>& gray, std::vector<unsigned char>& colour)
{
    gray.assign(std::size_t(size) * std::size_t(size), 0);
    colour.assign(std::size_t(size) * std::size_t(size) * 3, 0);
    static const unsigned char palette[][3] = {
        {40, 90, 160}, {210, 195, 130}, {110, 150, 70}, {70, 140, 60}, {130, 110, 90}};
    for (int z = 0; z < size; ++z)
        for (int x = 0; x < size; ++x)
        {
            Ground ground = SEA;
            const float h = islandHeight((float(x) + 0.5f) / float(size), (float(z) + 0.5f) / float(size), ground);
            const std::size_t i = std::size_t(z) * std::size_t(size) + std::size_t(x);
            gray[i] = static_cast<unsigned char>(std::clamp(std::lround(h), 0L, 255L));
            std::copy(palette[ground], palette[ground] + 3, colour.begin() + std::ptrdiff_t(i * 3));
        }
}
}

// White, opaque inside a circle and fading over its last texel, so that the
// squares of a dotted border show as round dots.
std::vector<unsigned char> roundDot(int size)
{
    std::vector<unsigned char> pixels;
    const float centre = float(size) / 2.0f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const float distance = std::hypot(float(x) + 0.5f - centre, float(y) + 0.5f - centre);
            const float alpha = std::clamp(centre - distance, 0.0f, 1.0f);
            pixels.push_back(255);
            pixels.push_back(static_cast<unsigned char>(std::lround(alpha * 255.0f)));
        }
    return pixels;
}

// The craters' blot: dark scorched earth, opaque in the middle and fading
// softly to nothing at the rim, so that the decal's square never shows.
std::vector<unsigned char> craterBlot(int size)
{
    std::vector<unsigned char> pixels;
    const float centre = float(size) / 2.0f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const float distance = std::hypot(float(x) + 0.5f - centre, float(y) + 0.5f - centre) / centre;
            const float alpha = std::clamp((1.0f - distance) / 0.45f, 0.0f, 1.0f);
            pixels.push_back(28);
            pixels.push_back(22);
            pixels.push_back(16);
            pixels.push_back(static_cast<unsigned char>(std::lround(alpha * 255.0f)));
        }
    return pixels;
}

// The unit icons' edge arrow: a white triangle pointing right (the angle 0
// of the arrow's rotation), clear around it; the material colours it.
std::vector<unsigned char> iconArrow(int size)
{
    std::vector<unsigned char> pixels;
    const float middle = float(size) / 2.0f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const float reach = (float(size) - (float(x) + 0.5f)) * 0.5f;
            const bool inside = x >= 1 && std::fabs(float(y) + 0.5f - middle) <= reach;
            pixels.push_back(255);
            pixels.push_back(inside ? 255 : 0);
        }
    return pixels;
}

// A dialog's check box: a light frame round a dark field, and, when ticked,
// a bright tick across it, so that an option's state reads at a glance.
std::vector<unsigned char> checkBox(int size, bool ticked)
{
    std::vector<unsigned char> pixels;
    const float s = float(size);
    // The tick's two strokes, from the left down to the foot and up to the right.
    const float foot[2] = {0.4f * s, 0.72f * s};
    const auto nearStroke = [&](float x, float y, float ax, float ay) {
        const float dx = foot[0] - ax;
        const float dy = foot[1] - ay;
        const float t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
        return std::hypot(x - (ax + t * dx), y - (ay + t * dy)) <= 0.09f * s;
    };
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const float px = float(x) + 0.5f;
            const float py = float(y) + 0.5f;
            const bool frame = std::min({x, y, size - 1 - x, size - 1 - y}) < 1;
            const bool tick =
                ticked && (nearStroke(px, py, 0.2f * s, 0.48f * s) || nearStroke(px, py, 0.8f * s, 0.22f * s));
            const unsigned char frameColour[3] = {200, 205, 215};
            const unsigned char fieldColour[3] = {35, 42, 70};
            const unsigned char tickColour[3] = {250, 250, 250};
            const unsigned char* colour = frame ? frameColour : tick ? tickColour : fieldColour;
            pixels.insert(pixels.end(), colour, colour + 3);
        }
    return pixels;
}

// Whether (u, v), from -1 to 1 across the texture with v up, lies inside far
// marker shape k: triangle up, diamond standing, diamond lying, triangle
// down, lying oval, lying rectangle, square, circle, standing rectangle,
// upper half disc.
bool insideMarkerShape(int k, float u, float v)
{
    const float au = std::fabs(u);
    const float av = std::fabs(v);
    switch (k)
    {
    case 0: return av <= 0.8f && au <= (0.8f - v) * 0.5f;
    case 1: return au / 0.55f + av / 0.9f <= 1.0f;
    case 2: return au / 0.9f + av / 0.55f <= 1.0f;
    case 3: return av <= 0.8f && au <= (0.8f + v) * 0.5f;
    case 4: return (u / 0.9f) * (u / 0.9f) + (v / 0.5f) * (v / 0.5f) <= 1.0f;
    case 5: return au <= 0.9f && av <= 0.45f;
    case 6: return au <= 0.7f && av <= 0.7f;
    case 7: return u * u + v * v <= 0.64f;
    case 8: return au <= 0.45f && av <= 0.9f;
    default: return v >= -0.35f && u * u + (v + 0.35f) * (v + 0.35f) <= 0.72f;
    }
}

// White (luminance and alpha) where `inside` holds, clear elsewhere; the
// materials colour it.
template <class Inside>
std::vector<unsigned char> whiteShape(int size, Inside inside)
{
    std::vector<unsigned char> pixels;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const float u = (float(x) + 0.5f) / float(size) * 2.0f - 1.0f;
            const float v = 1.0f - (float(y) + 0.5f) / float(size) * 2.0f;
            pixels.push_back(255);
            pixels.push_back(inside(u, v) ? 255 : 0);
        }
    return pixels;
}

// Frame k of the minimap's blinking marker: a bright square with a darker
// rim two texels wide, then nothing, so that the marker blinks.
std::vector<unsigned char> markerFrame(int size, int k)
{
    std::vector<unsigned char> pixels;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const bool rim = std::min({x, y, size - 1 - x, size - 1 - y}) < 2;
            const std::array<unsigned char, 4> lit =
                rim ? std::array<unsigned char, 4>{150, 110, 0, 255} : std::array<unsigned char, 4>{255, 240, 80, 255};
            for (unsigned char value : lit)
                pixels.push_back(k == 0 ? value : 0);
        }
    return pixels;
}

// Frame k of the wave that rolls from the sea (v = 0) to the shore (v = 1):
// foam that brightens as the wave breaks, opaque over the middle of the quad
// and fading towards its edges.
std::vector<unsigned char> waveFrame(int size, int k)
{
    std::vector<unsigned char> pixels;
    const auto ramp = [](float t) { return std::clamp(std::min(t, 1.0f - t) / 0.2f, 0.0f, 1.0f); };
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const float u = (float(x) + 0.5f) / float(size);
            const float v = (float(y) + 0.5f) / float(size);
            pixels.push_back(static_cast<unsigned char>(std::min(255, 170 + 10 * k)));
            pixels.push_back(static_cast<unsigned char>(std::min(255, 205 + 6 * k)));
            pixels.push_back(static_cast<unsigned char>(std::min(255, 230 + 3 * k)));
            pixels.push_back(static_cast<unsigned char>(std::lround(ramp(u) * ramp(v) * 255.0f)));
        }
    return pixels;
}

// The sea's colour, with a ripple too faint to change it by more than a few
// levels.
std::vector<unsigned char> waterTexture(int size)
{
    std::vector<unsigned char> pixels;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const int ripple = (x * 7 + y * 3) % 5 - 2;
            pixels.push_back(static_cast<unsigned char>(31 + ripple));
            pixels.push_back(static_cast<unsigned char>(77 + ripple));
            pixels.push_back(static_cast<unsigned char>(128 + ripple));
        }
    return pixels;
}

// The rivers' water: a clear blue, brighter than the sea's so a river shows
// where it meets it, slightly see-through, with ripples running across the
// stream (v runs along the river).
std::vector<unsigned char> riverTexture(int size)
{
    std::vector<unsigned char> pixels;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const int ripple = (y * 5 + x) % 7 - 3;
            pixels.push_back(static_cast<unsigned char>(40 + ripple));
            pixels.push_back(static_cast<unsigned char>(120 + ripple));
            pixels.push_back(static_cast<unsigned char>(220 + ripple));
            pixels.push_back(230);
        }
    return pixels;
}

// An RGBA square whose texels `pixel` colours by their distance from its
// middle, 1 at the middle of an edge.
template <class Pixel>
std::vector<unsigned char> radialImage(int size, Pixel pixel)
{
    std::vector<unsigned char> pixels;
    const float centre = float(size) / 2.0f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const std::array<unsigned char, 4> rgba =
                pixel(std::hypot(float(x) + 0.5f - centre, float(y) + 0.5f - centre) / centre);
            pixels.insert(pixels.end(), rgba.begin(), rgba.end());
        }
    return pixels;
}

// The sample battle sinks the map by 20 units and makes sample 255 400 units
// high: the sea meets the island where a sample is 20 × 255 / 400 high, on
// the slope below 0.32 of the map's width from its centre.
float shoreRadius()
{
    const float seaLevel = 20.0f * 255.0f / 400.0f;
    return 0.32f - (seaLevel - 12.0f) / 88.0f * 0.06f;
}

// Two polylines, the northern and the southern half of the shore, meeting at
// their ends; points about 40 units apart on the sample battle's 8000-unit map.
bool writeCoast(const std::string& path)
{
    const int size = 256;
    const float scale = 1000.0f;
    const float radius = shoreRadius();
    const int points = int(std::lround(3.14159265f * radius * 8000.0f / 40.0f));
    std::ofstream out(path);
    out << "1\n2 " << scale << "\n";
    const char* const names[] = {"north", "south"};
    for (int half = 0; half < 2; ++half)
    {
        out << names[half] << ' ' << points + 1 << "\n";
        for (int i = 0; i <= points; ++i)
        {
            const float angle = 3.14159265f * (float(half) + float(i) / float(points));
            // Sample i is the island at u = (i + 0.5) / size, and lies at map position i.
            const float u = 0.5f + radius * std::cos(angle);
            const float v = 0.5f - radius * std::sin(angle);
            out << (u * float(size) - 0.5f) * scale / float(size) << ' ' << (v * float(size) - 0.5f) * scale / float(size)
                << " 0\n";
        }
    }
    return bool(out);
}

// The sun as the battle shows it: an opaque warm-white disc over the middle
// half, fading out to the edge of the square.
std::vector<unsigned char> sunDisc(int size)
{
    return radialImage(size, [](float r) -> std::array<unsigned char, 4> {
        return {255, 244, 214, toChannel((1.0f - r) * 2.0f)};
    });
}

// A lens flare: a faint ring with a fainter band inside it, added to the
// picture.  Its middle stays empty: the flare that stands at the sun leaves
// the sun's own colour.
std::vector<unsigned char> flareRing(int size)
{
    return radialImage(size, [](float r) -> std::array<unsigned char, 4> {
        const float ring = std::clamp(1.0f - std::abs(r - 0.8f) * 8.0f, 0.0f, 1.0f);
        const float inside = r > 0.4f && r < 0.8f ? 0.15f : 0.0f;
        const unsigned char shade = toChannel(std::max(ring * 0.5f, inside));
        return {shade, shade, shade, 255};
    });
}

// Four cloud puffs in the quarters of one square, white with a soft alpha:
// each is a few overlapping round lumps placed a little differently, so
// neighbouring puffs of a cloud do not repeat one outline.
std::vector<unsigned char> cloudPuffs(int size)
{
    struct Lump
    {
        float u, v, radius;
    };
    const std::array<std::array<Lump, 3>, 4> shapes{{
        {{{0.5f, 0.55f, 0.42f}, {0.35f, 0.45f, 0.3f}, {0.65f, 0.45f, 0.3f}}},
        {{{0.5f, 0.5f, 0.45f}, {0.3f, 0.6f, 0.25f}, {0.7f, 0.4f, 0.28f}}},
        {{{0.45f, 0.55f, 0.38f}, {0.62f, 0.5f, 0.34f}, {0.5f, 0.35f, 0.26f}}},
        {{{0.55f, 0.5f, 0.4f}, {0.38f, 0.38f, 0.28f}, {0.6f, 0.66f, 0.26f}}},
    }};
    const int half = size / 2;
    std::vector<unsigned char> pixels(std::size_t(size) * std::size_t(size) * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const std::array<Lump, 3>& lumps = shapes[std::size_t((y / half) * 2 + x / half)];
            const float u = (float(x % half) + 0.5f) / float(half);
            const float v = (float(y % half) + 0.5f) / float(half);
            float cover = 0.0f;
            for (const Lump& lump : lumps)
            {
                const float r = std::hypot(u - lump.u, v - lump.v) / lump.radius;
                cover = std::max(cover, 1.0f - r * r);
            }
            unsigned char* pixel = &pixels[(std::size_t(y) * std::size_t(size) + std::size_t(x)) * 4];
            pixel[0] = pixel[1] = pixel[2] = 255;
            pixel[3] = toChannel(cover * (0.85f + 0.15f * noise(u * 4.0f, v * 4.0f)));
        }
    return pixels;
}

// The sea's Fresnel ramp: one row of 256 texels, the share of light the
// water mirrors when the eye looks at it with the cosine u/255 to its normal
// (Schlick's approximation, 2 per cent head on).  A 24-bit BMP, rows from
// the bottom, as the format has them.
bool writeFresnelRamp(const std::string& folder)
{
    const int width = 256;
    std::error_code code;
    std::filesystem::create_directories(folder + "/textures", code);
    std::vector<unsigned char> file = {'B', 'M'};
    const auto put32 = [&file](std::uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8)
            file.push_back(static_cast<unsigned char>(value >> shift));
    };
    const auto put16 = [&file](std::uint32_t value) {
        file.push_back(static_cast<unsigned char>(value & 0xFF));
        file.push_back(static_cast<unsigned char>(value >> 8));
    };
    const std::uint32_t pixelBytes = width * 3;
    put32(14 + 40 + pixelBytes);
    put32(0);
    put32(14 + 40);
    put32(40);
    put32(width);
    put32(1);
    put16(1);
    put16(24);
    for (int k = 0; k < 6; ++k)
        put32(0);
    for (int u = 0; u < width; ++u)
    {
        const float facing = float(u) / float(width - 1);
        const float mirrored = 0.02f + 0.98f * std::pow(1.0f - facing, 5.0f);
        const auto level = static_cast<unsigned char>(std::lround(255.0f * mirrored));
        file.insert(file.end(), {level, level, level});
    }
    std::ofstream out(folder + "/textures/fresnel_water_linear.bmp", std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    return bool(out);
}

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--coast")
    {
        if (writeCoast(argv[2]))
            return 0;
        std::fprintf(stderr, "terrainsamples: cannot write '%s'\n", argv[2]);
        return 1;
    }
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: terrainsamples <output folder>\n       terrainsamples --coast <file>\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::vector<unsigned char> gray, colour;
    heightMap(256, gray, colour);
    bool ok = writePng(folder + "/sample_isle.png", 256, 1, gray);
    ok = ok && writePng(folder + "/sample_isle_colour.png", 256, 3, colour);
    heightMap(512, gray, colour);
    ok = ok && writePng(folder + "/sample_isle512.png", 512, 1, gray);
    ok = ok && writePng(folder + "/AreaDot.png", 16, 2, roundDot(16));
    ok = ok && writePng(folder + "/CraterBlot.png", 64, 4, craterBlot(64));
    ok = ok && writePng(folder + "/IconArrow.png", 16, 2, iconArrow(16));
    ok = ok && writePng(folder + "/CheckOn.png", 16, 3, checkBox(16, true));
    ok = ok && writePng(folder + "/CheckOff.png", 16, 3, checkBox(16, false));
    ok = ok && writePng(folder + "/IconPanel.png", 8, 2, std::vector<unsigned char>(8 * 8 * 2, 255));
    for (int k = 0; k < 10; ++k)
        ok = ok && writePng(folder + "/FarMarker_" + std::to_string(k) + ".png", 32, 2,
                            whiteShape(32, [k](float u, float v) { return insideMarkerShape(k, u, v); }));
    ok = ok && writePng(folder + "/IconTargetObject.png", 32, 2, whiteShape(32, [](float u, float v) {
                            const float r = std::hypot(u, v);
                            return r >= 0.65f && r <= 0.9f;
                        }));
    for (int k = 0; k < 2; ++k)
        ok = ok && writePng(folder + "/MinimapMarker_" + std::to_string(k) + ".png", 16, 4, markerFrame(16, k));
    ok = ok && writePng(folder + "/Water.png", 64, 3, waterTexture(64));
    ok = ok && writePng(folder + "/River.png", 64, 4, riverTexture(64));
    for (int k = 0; k < 8; ++k)
        ok = ok && writePng(folder + "/wave_" + std::to_string(k) + ".png", 64, 4, waveFrame(64, k));
    ok = ok && writePng(folder + "/SunDisc.png", 64, 4, sunDisc(64));
    ok = ok && writePng(folder + "/FlareRing.png", 64, 4, flareRing(64));
    ok = ok && writePng(folder + "/CloudPuffs.png", 128, 4, cloudPuffs(128));
    ok = ok && writeTransparentTga(folder + "/tl_minimap_unitlayer.tga", 256);
    ok = ok && writeFresnelRamp(folder);
    ok = ok && writeEffectImages(folder);
    ok = ok && writeButtonPictures(folder);
    if (!ok)
    {
        std::fprintf(stderr, "terrainsamples: cannot write into '%s'\n", folder.c_str());
        return 1;
    }
    return 0;
}
