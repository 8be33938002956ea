#pragma once

#include "FfmpegDecoder.h"
#include "OpenAlVideoSound.h"
#include "VideoBackend.h"

#include <OgreTexture.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Ogre
{
class Overlay;
class OverlayContainer;
}

// A video shown over the whole game window: its pictures go into a texture
// on the topmost overlay, each at its time, and its sound (when it has one
// and there is a sound device) follows the same clock.  The engine's overlay
// system must exist.  Main thread only.
class OverlayVideoPlayback : public VideoPlayback
{
public:
    OverlayVideoPlayback(std::unique_ptr<FfmpegDecoder> decoder, std::unique_ptr<OpenAlVideoSound> sound,
                         std::function<std::uint32_t()> ticks, int serial);
    ~OverlayVideoPlayback() override;

    void update() override;
    bool readTimes(double& duration, double& position) const override;

    const std::string& getTextureName() const { return mTextureName; }
    // Pictures put into the texture so far.
    int getShownFrames() const { return mShownFrames; }
    // Null for a silent video.
    const OpenAlVideoSound* getSound() const { return mSound.get(); }

private:
    void upload(const std::vector<std::uint8_t>& bgra);
    double elapsed() const;

    std::unique_ptr<FfmpegDecoder> mDecoder;
    std::unique_ptr<OpenAlVideoSound> mSound;
    std::function<std::uint32_t()> mTicks;
    std::uint32_t mStartTick;
    std::string mTextureName;
    std::string mMaterialName;
    Ogre::TexturePtr mTexture;
    Ogre::Overlay* mOverlay = nullptr;
    Ogre::OverlayContainer* mPanel = nullptr;
    std::vector<std::uint8_t> mPending;    // the next picture, not yet due
    double mPendingTime = 0.0;
    bool mHavePending = false;
    bool mAtEnd = false;
    int mShownFrames = 0;
};

// Makes overlay playbacks; `ticks` gives milliseconds (the layer's clock when
// empty).
class OverlayVideoBackend : public VideoBackend
{
public:
    explicit OverlayVideoBackend(std::function<std::uint32_t()> ticks = nullptr);
    std::unique_ptr<VideoPlayback> open(const std::string& path) override;

private:
    std::unique_ptr<OpenAlVideoSound> openSound(const std::string& path);

    std::function<std::uint32_t()> mTicks;
    int mSerial = 0;
    bool mSilenceReported = false;
};
