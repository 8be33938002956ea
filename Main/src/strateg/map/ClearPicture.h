#pragma once

#include <string>
#include <vector>

namespace Ogre
{
class Image;
}

// Where a picture is transparent: blended over the board such parts change
// no pixel, so what carries them need not be drawn there.  A software
// renderer pays for every blended pixel, shown or not.
namespace ClearPicture
{
// True only when every pixel's alpha is zero; a picture without alpha, a
// compressed one (its pixels are not read here) or an empty one is not clear.
bool isClear(const Ogre::Image& picture);
// The picture cut into cells × cells equal cells, row after row from its
// first row: true for a cell the picture can change when it is drawn
// filtered, that is when a pixel with alpha lies in the cell or within a
// cell's width and one pixel of it (the filter reads the neighbours, the
// smaller mipmaps of a board seen at a slant further).
// Every cell is true for a picture isClear cannot read.
std::vector<bool> coveredCells(const Ogre::Image& picture, int cells);
// The picture of that name in the group, read as the engine reads it; false
// (and `picture` untouched) when it cannot be read.
bool load(const std::string& name, const std::string& group, Ogre::Image& picture);
}
