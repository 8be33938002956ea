#pragma once

#include <string>

namespace Ogre
{
class Image;
}

// Whether a picture is transparent all over: blended over the board it
// changes no pixel, so what carries it need not be drawn.  A software
// renderer pays for every blended pixel, shown or not.
namespace ClearPicture
{
// True only when every pixel's alpha is zero; a picture without alpha, a
// compressed one (its pixels are not read here) or an empty one is not clear.
bool isClear(const Ogre::Image& picture);
// The picture of that name in the group, read as the engine reads it; one
// that cannot be read counts as not clear, so it is drawn as before.
bool isClear(const std::string& name, const std::string& group);
}
