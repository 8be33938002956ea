#pragma once

// The sample board's scene files, drawn from the same description as its
// grids: the floor, shadow, table and frame meshes, the zone mesh (one part
// per zone in the outline file's order, in hundredths as the map scales its
// node by 100), the decorations the sample script places, the forty chart
// segments' pictures and the noise over them, and the zone outline file.

#include <functional>
#include <string>
#include <vector>

struct BoardPoint
{
    float x;
    float y;
};

struct BoardDescription
{
    int width;
    int height;
    std::vector<std::vector<BoardPoint>> zones;
    std::function<bool(BoardPoint)> isLand;
};

bool writeBoardMeshes(const std::string& folder, const BoardDescription& board);
bool writeBoardPictures(const std::string& folder, const BoardDescription& board);
// Text, in hundredths: "default" before each zone, "g Z1", then "g x Z2" ….
bool writeBoardOutlines(const std::string& path, const std::vector<std::vector<BoardPoint>>& zones);
