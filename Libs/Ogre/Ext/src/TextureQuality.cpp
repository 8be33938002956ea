/*
 * Shrinks textures while they load, by acting as Ogre's resource loading listener. The constructor
 * registers the object, and resourceStreamOpened() then picks out texture streams and has
 * scaleImageStream() replace them with a smaller encoded image. A global counter can suspend this,
 * and an image that cannot be scaled is loaded at full size.
 */
#include "OgreExt/TextureQuality.h"

#include "OgreExt/LayerLog.h"

#include <OgreDataStream.h>
#include <OgrePixelFormat.h>
#include <OgreResource.h>
#include <OgreResourceManager.h>
#include <OgreStringConverter.h>

#include <algorithm>

namespace OgreExt
{
namespace
{
TextureQuality* gTextureQuality = nullptr;
int gScalingDisabled = 0;

int halvings(int factor)
{
    int count = 0;
    // Rounds down to a power of two: 4 and 5 both give 2 halvings, 1 gives 0.
    while (factor >= 2)
    {
        factor /= 2;
        ++count;
    }
    return count;
}
}

TextureQuality::TextureQuality()
{
    gTextureQuality = this;
    Ogre::ResourceGroupManager::getSingleton().setLoadingListener(this);
}

TextureQuality::~TextureQuality()
{
    // The resource manager may already be gone at shutdown, and another listener may have taken
    // over; that one is left in place.
    if (Ogre::ResourceGroupManager* groups = Ogre::ResourceGroupManager::getSingletonPtr())
        if (groups->getLoadingListener() == this)
            groups->setLoadingListener(nullptr);
    gTextureQuality = nullptr;
}

TextureQuality* TextureQuality::getSingletonPtr()
{
    return gTextureQuality;
}

void TextureQuality::setQualityCoef(int factor)
{
    mFactor = std::max(1, factor);
}

void TextureQuality::setDoTextureScalingDisabledAll(bool disabled)
{
    // Counted so that nested requests work: scaling resumes only after as many enabling calls as
    // disabling ones, and surplus enabling calls are ignored.
    if (disabled)
        ++gScalingDisabled;
    else if (gScalingDisabled > 0)
        --gScalingDisabled;
}

bool TextureQuality::isTextureScalingDisabled()
{
    return gScalingDisabled > 0;
}

bool TextureQuality::scaleImageStream(Ogre::DataStreamPtr& stream, const Ogre::String& extension, int factor)
{
    const int shift = halvings(factor);
    if (shift == 0 || !stream)
        return false;
    // Read it all once: the engine still needs the original if nothing changes.
    Ogre::DataStreamPtr original(new Ogre::MemoryDataStream(stream->getName(), stream));
    stream = original;
    try
    {
        Ogre::Image image;
        image.load(original, extension);
        // Decoding moved the read position, so it goes back to the start before any return that
        // leaves this stream to the engine.
        original->seek(0);
        if (Ogre::PixelUtil::isCompressed(image.getFormat()) || image.getDepth() > 1 || image.getNumFaces() > 1)
            return false;
        // With factor 4, a width of 256 becomes 64, while a width of 2 would shift to 0 and is
        // held at 1.
        const auto width = static_cast<Ogre::ushort>(std::max<Ogre::uint32>(1, image.getWidth() >> shift));
        const auto height = static_cast<Ogre::ushort>(std::max<Ogre::uint32>(1, image.getHeight() >> shift));
        image.resize(width, height);
        stream = image.encode(extension);
        return true;
    }
    catch (const Ogre::Exception& e)
    {
        original->seek(0);
        LayerLog::warning("TextureQuality::scaleImageStream",
                          "'" + original->getName() + "' kept at full size: " + e.getDescription());
        return false;
    }
}

void TextureQuality::resourceStreamOpened(const Ogre::String& name, const Ogre::String&, Ogre::Resource* resource,
                                          Ogre::DataStreamPtr& dataStream)
{
    if (mFactor <= 1 || gScalingDisabled > 0 || resource == nullptr || resource->getCreator() == nullptr
        || resource->getCreator()->getResourceType() != "Texture")
        return;
    const Ogre::String::size_type dot = name.find_last_of('.');
    if (dot == Ogre::String::npos)
        return;
    Ogre::String extension = name.substr(dot + 1);
    Ogre::StringUtil::toLowerCase(extension);
    scaleImageStream(dataStream, extension, mFactor);
}
}
