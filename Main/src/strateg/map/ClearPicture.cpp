#include "ClearPicture.h"

#include <OgreException.h>
#include <OgreImage.h>
#include <OgrePixelFormat.h>

bool ClearPicture::isClear(const Ogre::Image& picture)
{
    const Ogre::PixelFormat format = picture.getFormat();
    if (picture.getSize() == 0 || !Ogre::PixelUtil::hasAlpha(format) || Ogre::PixelUtil::isCompressed(format))
        return false;
    for (std::uint32_t z = 0; z < picture.getDepth(); ++z)
        for (std::uint32_t y = 0; y < picture.getHeight(); ++y)
            for (std::uint32_t x = 0; x < picture.getWidth(); ++x)
                if (picture.getColourAt(x, y, z).a > 0.0f)
                    return false;
    return true;
}

bool ClearPicture::isClear(const std::string& name, const std::string& group)
{
    Ogre::Image picture;
    try
    {
        picture.load(name, group);
    }
    catch (const Ogre::Exception&)
    {
        // The material's own loading reports the missing picture.
        return false;
    }
    return isClear(picture);
}
