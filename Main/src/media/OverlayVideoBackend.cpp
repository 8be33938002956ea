#include "OverlayVideoBackend.h"

#include "Log.h"

#include <OgreExt/Clock.h>

#include <OgreHardwarePixelBuffer.h>
#include <OgreMaterialManager.h>
#include <OgreOverlay.h>
#include <OgreOverlayContainer.h>
#include <OgreOverlayManager.h>
#include <OgrePass.h>
#include <OgreTechnique.h>
#include <OgreTextureManager.h>

#include <algorithm>
#include <cmath>

namespace
{
// Above every overlay of the game, the cursor's included.
const Ogre::ushort VIDEO_Z_ORDER = 650;
const Ogre::String& videoGroup()
{
    return Ogre::ResourceGroupManager::INTERNAL_RESOURCE_GROUP_NAME;
}
}

OverlayVideoPlayback::OverlayVideoPlayback(std::unique_ptr<FfmpegDecoder> decoder,
                                           std::unique_ptr<OpenAlVideoSound> sound,
                                           std::function<std::uint32_t()> ticks, int serial)
    : mDecoder(std::move(decoder)), mSound(std::move(sound)), mTicks(std::move(ticks)), mStartTick(mTicks())
{
    const std::string id = std::to_string(serial);
    mTextureName = "QM/Video/Texture" + id;
    mMaterialName = "QM/Video/Material" + id;
    mTexture = Ogre::TextureManager::getSingleton().createManual(
        mTextureName, videoGroup(), Ogre::TEX_TYPE_2D, static_cast<Ogre::uint>(mDecoder->getWidth()),
        static_cast<Ogre::uint>(mDecoder->getHeight()), 0, Ogre::PF_BYTE_BGRA, Ogre::TU_DYNAMIC_WRITE_ONLY);

    Ogre::MaterialPtr material = Ogre::MaterialManager::getSingleton().create(mMaterialName, videoGroup());
    Ogre::Pass* pass = material->getTechnique(0)->getPass(0);
    pass->setLightingEnabled(false);
    pass->setDepthCheckEnabled(false);
    pass->setDepthWriteEnabled(false);
    pass->createTextureUnitState(mTextureName);

    Ogre::OverlayManager& overlays = Ogre::OverlayManager::getSingleton();
    mPanel = static_cast<Ogre::OverlayContainer*>(overlays.createOverlayElement("Panel", "QM/Video/Panel" + id));
    mPanel->setMetricsMode(Ogre::GMM_RELATIVE);
    mPanel->setPosition(0.0f, 0.0f);
    mPanel->setDimensions(1.0f, 1.0f);
    mPanel->setMaterialName(mMaterialName);
    mOverlay = overlays.create("QM/Video/Overlay" + id);
    mOverlay->setZOrder(VIDEO_Z_ORDER);
    mOverlay->add2D(mPanel);
    mOverlay->show();
    update();   // the first picture is there from the first frame
}

OverlayVideoPlayback::~OverlayVideoPlayback()
{
    mSound.reset();
    Ogre::OverlayManager& overlays = Ogre::OverlayManager::getSingleton();
    mOverlay->hide();
    mOverlay->remove2D(mPanel);
    overlays.destroy(mOverlay);
    overlays.destroyOverlayElement(mPanel);
    Ogre::MaterialManager::getSingleton().remove(mMaterialName, videoGroup());
    mTexture.reset();
    Ogre::TextureManager::getSingleton().remove(mTextureName, videoGroup());
}

double OverlayVideoPlayback::elapsed() const
{
    return static_cast<double>(mTicks() - mStartTick) / 1000.0;
}

void OverlayVideoPlayback::update()
{
    const double now = elapsed();
    bool due = false;
    std::vector<std::uint8_t> shown;
    for (;;)
    {
        if (!mHavePending && !mAtEnd)
        {
            mHavePending = mDecoder->nextFrame(mPending, mPendingTime);
            mAtEnd = !mHavePending;
        }
        if (!mHavePending || mPendingTime > now)
            break;
        // Only the latest due picture is worth a texture upload.
        shown.swap(mPending);
        mHavePending = false;
        due = true;
    }
    if (due)
        upload(shown);
    if (mSound)
        mSound->update(now);
}

void OverlayVideoPlayback::upload(const std::vector<std::uint8_t>& bgra)
{
    const Ogre::PixelBox box(static_cast<Ogre::uint32>(mDecoder->getWidth()),
                             static_cast<Ogre::uint32>(mDecoder->getHeight()), 1, Ogre::PF_BYTE_BGRA,
                             const_cast<std::uint8_t*>(bgra.data()));
    mTexture->getBuffer()->blitFromMemory(box);
    ++mShownFrames;
}

bool OverlayVideoPlayback::readTimes(double& duration, double& position) const
{
    duration = mDecoder->getDuration();
    const double now = elapsed();
    // The end is the moment both figures are equal: only once the last
    // picture has been read and its time has passed.  Until then a duration
    // that the container misjudged is stretched to stay ahead.
    if (mAtEnd && !mHavePending && now >= duration)
    {
        position = duration;
        return true;
    }
    position = now;
    if (duration <= position)
        duration = std::nextafter(position, position + 1.0);
    return true;
}

OverlayVideoBackend::OverlayVideoBackend(std::function<std::uint32_t()> ticks)
    : mTicks(ticks ? std::move(ticks) : [] { return OgreExt::Clock::getTickCount(); })
{
}

std::unique_ptr<VideoPlayback> OverlayVideoBackend::open(const std::string& path)
{
    if (!Ogre::OverlayManager::getSingletonPtr() || !Ogre::TextureManager::getSingletonPtr())
        return nullptr;
    auto decoder = std::make_unique<FfmpegDecoder>();
    std::string error;
    if (!decoder->open(path, error))
    {
        logWarning("OverlayVideoBackend::open", "'" + path + "': " + error);
        return nullptr;
    }
    return std::make_unique<OverlayVideoPlayback>(std::move(decoder), openSound(path), mTicks, ++mSerial);
}

std::unique_ptr<OpenAlVideoSound> OverlayVideoBackend::openSound(const std::string& path)
{
    auto decoder = std::make_unique<FfmpegAudioDecoder>();
    std::string error;
    if (!decoder->open(path, error))
    {
        // A video without sound is normal; a damaged sound track is not, but
        // the pictures may still be fine.
        if (error != "no audio stream")
            logWarning("OverlayVideoBackend::openSound", "'" + path + "': " + error + "; the video plays silent");
        return nullptr;
    }
    std::unique_ptr<OpenAlVideoSound> sound = OpenAlVideoSound::open(std::move(decoder));
    if (!sound && !mSilenceReported)
    {
        mSilenceReported = true;
        logWarning("OverlayVideoBackend::openSound", "no sound device: videos play silent");
    }
    return sound;
}
