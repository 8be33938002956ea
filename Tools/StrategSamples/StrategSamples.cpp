// strategsamples <maps folder>: writes the sample campaign's grids, the pass
// grid "StrategPassMap.map" (0 sea, 255 land) and the zone grid "ZonesMap.map"
// (the zone id, 255 where a border or the open sea outside every zone crosses
// the cell), from one description of the board: three zones and the land, in
// map units of the 4096 × 2560 board and its 64 × 40 cells.  Whatever else is
// drawn from the board later (the zone outlines) reads the same description,
// so the grids and the outlines agree.  With a scene folder and an outline
// path it also writes the board's meshes and pictures (BoardMeshes.h).

#include "BoardMeshes.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace
{
struct Point
{
    float x;
    float y;
};
using Polygon = std::vector<Point>;

const int BOARD_WIDTH = 4096;
const int BOARD_HEIGHT = 2560;
const int CELLS_X = 64;
const int CELLS_Y = 40;
const std::uint8_t SEA = 0;
const std::uint8_t LAND = 255;
const std::uint8_t BORDER = 255;

// Zone i is ZONES[i] (configuration name "Zone<i + 1>"); neighbours share
// their edges exactly and together they cover the whole board, so every sea
// point has a zone.  The board spans 100 E to 120 W: the USA's home zone
// holds Pearl Harbor in the east, Japan's holds Yokosuka in the west, and the
// neutral zone between them holds Midway and the island.
const std::vector<Polygon> ZONES = {
    {{2700, 0}, {4096, 0}, {4096, 2560}, {2600, 2560}, {2650, 1250}},
    {{0, 0}, {1500, 0}, {1600, 1300}, {1450, 2560}, {0, 2560}},
    {{1500, 0}, {2700, 0}, {2650, 1250}, {2600, 2560}, {1450, 2560}, {1600, 1300}},
};

// An island in the middle zone and the southern coast.
const std::vector<Polygon> LANDS = {
    {{1950, 650}, {2350, 700}, {2400, 1000}, {2000, 1050}},
    {{0, 2420}, {4096, 2380}, {4096, 2560}, {0, 2560}},
};

bool inside(const Polygon& polygon, Point p)
{
    bool in = false;
    for (std::size_t k = 0, previous = polygon.size() - 1; k < polygon.size(); previous = k++)
    {
        const Point a = polygon[previous];
        const Point b = polygon[k];
        if ((a.y > p.y) != (b.y > p.y) && (p.y - a.y) * (b.x - a.x) / (b.y - a.y) > p.x - a.x)
            in = !in;
    }
    return in;
}

int zoneAt(Point p)
{
    for (std::size_t zone = 0; zone < ZONES.size(); ++zone)
        if (inside(ZONES[zone], p))
            return int(zone);
    return -1;
}

bool landAt(Point p)
{
    for (const Polygon& land : LANDS)
        if (inside(land, p))
            return true;
    return false;
}

// A cell belongs to a zone only when its centre and all four corners do.
std::uint8_t zoneCell(int column, int row, float cellWidth, float cellHeight)
{
    const float left = float(column) * cellWidth;
    const float top = float(row) * cellHeight;
    const Point probes[] = {{left + cellWidth / 2, top + cellHeight / 2}, {left, top}, {left + cellWidth, top},
                            {left, top + cellHeight}, {left + cellWidth, top + cellHeight}};
    const int zone = zoneAt(probes[0]);
    for (const Point& probe : probes)
        if (zone < 0 || zoneAt(probe) != zone)
            return BORDER;
    return std::uint8_t(zone);
}

void putLittleEndian32(std::ofstream& out, std::int32_t value)
{
    const auto bits = std::uint32_t(value);
    for (int shift = 0; shift < 32; shift += 8)
        out.put(char((bits >> shift) & 0xFF));
}

bool writeGrid(const std::string& path, const std::vector<std::uint8_t>& cells)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    putLittleEndian32(out, CELLS_X);
    putLittleEndian32(out, CELLS_Y);
    out.write(reinterpret_cast<const char*>(cells.data()), std::streamsize(cells.size()));
    return bool(out);
}

bool writeScene(const std::string& sceneFolder, const std::string& outlinePath)
{
    BoardDescription board{BOARD_WIDTH, BOARD_HEIGHT, {}, [](BoardPoint p) { return landAt(Point{p.x, p.y}); }};
    for (const Polygon& zone : ZONES)
    {
        board.zones.emplace_back();
        for (const Point& point : zone)
            board.zones.back().push_back(BoardPoint{point.x, point.y});
    }
    return writeBoardMeshes(sceneFolder, board) && writeBoardPictures(sceneFolder, board)
           && writeBoardOutlines(outlinePath, board.zones);
}
}

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 4)
    {
        std::fprintf(stderr, "usage: strategsamples <maps folder> [<scene folder> <outline file>]\n");
        return 2;
    }
    if (argc == 4 && !writeScene(argv[2], argv[3]))
    {
        std::fprintf(stderr, "strategsamples: cannot write the board's scene into %s\n", argv[2]);
        return 1;
    }
    const std::string folder = argv[1];
    const float cellWidth = float(BOARD_WIDTH) / CELLS_X;
    const float cellHeight = float(BOARD_HEIGHT) / CELLS_Y;
    std::vector<std::uint8_t> pass;
    std::vector<std::uint8_t> zones;
    for (int row = 0; row < CELLS_Y; ++row)
        for (int column = 0; column < CELLS_X; ++column)
        {
            const Point centre{(float(column) + 0.5f) * cellWidth, (float(row) + 0.5f) * cellHeight};
            pass.push_back(landAt(centre) ? LAND : SEA);
            zones.push_back(zoneCell(column, row, cellWidth, cellHeight));
        }
    if (!writeGrid(folder + "/StrategPassMap.map", pass) || !writeGrid(folder + "/ZonesMap.map", zones))
    {
        std::fprintf(stderr, "strategsamples: cannot write into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
