#pragma once

#include <OgreImage.h>
#include <OgreResourceGroupManager.h>

namespace OgreExt
{
// The player's texture quality: every texture is loaded at its full size
// divided by the quality factor (1 full, 2 half, 4 a quarter, 8, 16), halving
// each side as often as the factor holds a 2 and never below one pixel.  It
// rescales the texture files as the engine opens them, so it works for every
// texture whoever loads it; compressed images keep their size (rescaling them
// would mean decompressing).  Install it before resources load; it replaces
// any other resource-loading listener of the engine.  Main thread only.
class TextureQuality : public Ogre::ResourceLoadingListener
{
public:
    TextureQuality();
    ~TextureQuality() override;
    static TextureQuality* getSingletonPtr();

    // Factors below 1 count as 1.
    void setQualityCoef(int factor);
    int getQualityCoef() const { return mFactor; }

    // Some materials must keep their textures' full size whatever the quality
    // (thin line patterns would blur away).  Switched on around their loading:
    // on, load, off.  The switches nest, each "on" undone by one "off"; an
    // "off" without an "on" is ignored.  Valid with or without the listener.
    static void setDoTextureScalingDisabledAll(bool disabled);
    static bool isTextureScalingDisabled();
    // Switches scaling off for its own lifetime, also when the loading throws.
    class ScalingOff
    {
    public:
        ScalingOff() { setDoTextureScalingDisabledAll(true); }
        ~ScalingOff() { setDoTextureScalingDisabledAll(false); }
        ScalingOff(const ScalingOff&) = delete;
        ScalingOff& operator=(const ScalingOff&) = delete;
    };

    // Replaces the stream of an image file by the rescaled image; leaves it
    // alone (readable from the start) when the factor is 1, the image is
    // compressed or cannot be decoded.  `extension` names the file format
    // ("png", "tga", …).  True when it rescaled.
    static bool scaleImageStream(Ogre::DataStreamPtr& stream, const Ogre::String& extension, int factor);

    void resourceStreamOpened(const Ogre::String& name, const Ogre::String& group, Ogre::Resource* resource,
                              Ogre::DataStreamPtr& dataStream) override;

private:
    int mFactor = 1;
};
}
