/*
 * Builds the sound, music and video players, passes calls on to them and settles how they affect
 * each other. The constructor takes the supplied backends or makes OpenAL ones, and leaves
 * mSoundWrapper null when effects cannot work, which the effect methods test first. Music and
 * video players exist in either case, so their methods need no such test. Settings come from the
 * profile or the configuration through the same setters that scripts can use. Each frame update()
 * runs the video first, pauses or resumes the music by its answer, then updates music and effects.
 */
#include "MediaCenter.h"

#include "Log.h"
#include "OpenAlContext.h"
#include "OpenAlMusicBackend.h"
#include "OpenAlSoundDevice.h"

#include <OgreExt/Clock.h>

#include <filesystem>
#include <map>

namespace
{
// Used when the configuration lacks the key or holds another type there.
const int DEFAULT_MAX_BUFFERS = 50;
const float DEFAULT_CRITICAL_DISTANCE = 2000.0f;
const float CONFIG_MUSIC_VOLUME = 10.0f;
const float CONFIG_SOUND_VOLUME = 50.0f;

// Configuration values are read as the type they are stored as; a key of
// another type is a data fault: logged once per read, and the default.
template <class A>
SharedRef<A> configValue(const ObjectAttributeRef& config, const char* path)
{
    return getAttributeByPath<A>(config, AttributePath(path), false);
}

int configInt(const ObjectAttributeRef& config, const char* path, int fallback)
{
    const auto value = configValue<IntegerAttribute>(config, path);
    return value ? value->readValue() : fallback;
}

float configFloat(const ObjectAttributeRef& config, const char* path, float fallback)
{
    const auto value = configValue<FloatAttribute>(config, path);
    return value ? static_cast<float>(value->readValue()) : fallback;
}

bool configBool(const ObjectAttributeRef& config, const char* path, bool fallback)
{
    const auto value = configValue<BooleanAttribute>(config, path);
    return value ? value->readValue() : fallback;
}
}

// The order matters: the video player comes before the music player, which asks it whether a video
// is running, and the music backend before the music player, which takes a reference to it.
MediaCenter::MediaCenter(MediaServices services)
{
    // Copied, not moved, into the music player and the sound wrapper, so both run on the same
    // clock.
    std::function<std::uint32_t()> ticks = services.ticks ? services.ticks : [] { return OgreExt::Clock::getTickCount(); };

    mVideoPlayer = std::make_unique<AVI_media>(std::move(services.video));

    std::unique_ptr<SoundDevice> device = std::move(services.soundDevice);
    mMusicBackend = std::move(services.music);
    // The OpenAL context is made only if at least one of the two was not supplied; with both
    // given, mContext stays null.
    if (!device || !mMusicBackend)
    {
        mContext = std::make_unique<OpenAlContext>();
        if (mContext->open(services.soundDeviceName))
        {
            if (!device)
                device = std::make_unique<OpenAlSoundDevice>(*mContext);
        }
        else
            logWarning("MediaCenter::MediaCenter",
                       "Cannot open the sound device '" + services.soundDeviceName + "': the game runs silent");
        // Made even when the context failed to open, because the music player needs a backend to
        // refer to.
        if (!mMusicBackend)
            mMusicBackend = std::make_unique<OpenAlMusicBackend>(*mContext);
    }

    // The lambda keeps a bare pointer; it stays good because mVideoPlayer is not replaced after
    // this constructor.
    AVI_media* video = mVideoPlayer.get();
    mMusicPlayer = std::make_unique<MusicPlayer>(*mMusicBackend, std::move(services.windowActive),
                                                 [video] { return !video->isIdle(); }, ticks);

    if (device)
    {
        const int slots = configInt(services.config, "Loader.Media.SoundFX.MaxCountBuffers", DEFAULT_MAX_BUFFERS);
        const float critical =
            configFloat(services.config, "Loader.Media.SoundFX.CriticalDistance", DEFAULT_CRITICAL_DISTANCE);
        mSoundWrapper = std::make_unique<DSoundWrapper>(slots, critical, services.soundFolder, ticks);
        // A failed init leaves the same state as no device at all: effects are silent and plays
        // answer -1.
        if (!mSoundWrapper->init(std::move(device)))
            mSoundWrapper.reset();
    }
}

// Users go before what they use: the sound wrapper and the music player first, then the music
// backend, and last the context on which the OpenAL device and backend were built.
MediaCenter::~MediaCenter()
{
    mSoundWrapper.reset();
    mVideoPlayer.reset();
    mMusicPlayer.reset();
    mMusicBackend.reset();
    mContext.reset();
}

// A flat sound: the zero position is only a filler, since the positioned flag passed after the
// priority is false.
int MediaCenter::playSound(const std::string& name, bool looping, std::uint16_t priority, float share)
{
    if (!mSoundWrapper)
        return -1;
    return mSoundWrapper->playSound(name, Ogre::Vector3::ZERO, looping, priority, false, share);
}

int MediaCenter::playSound3D(const std::string& name, const Ogre::Vector3& position, bool looping,
                             std::uint16_t priority, float share)
{
    // Unlike playSound(), an empty name is turned away here and does not reach the wrapper.
    if (!mSoundWrapper || name.empty())
        return -1;
    return mSoundWrapper->playSound(name, position, looping, priority, true, share);
}

void MediaCenter::stopSound(int index)
{
    if (!mSoundWrapper || index == -1)
        return;
    SoundEntry* entry = mSoundWrapper->getEntry(index);
    if (!entry)
        return;
    // Only a loop that is still running has a pass to finish. A loop already stopped takes the
    // other branch and is released at once.
    if (entry->isLooping() && !entry->isStopped())
        entry->setLooping(false);   // the current pass ends, then the update releases it
    else
        mSoundWrapper->stopSound(index, true, 0);
}

// The index goes on unchecked, even -1, which stopSound() and setBufferPos() filter out
// themselves.
void MediaCenter::stopAndReleaseSound(int index, bool release, int delay)
{
    if (mSoundWrapper)
        mSoundWrapper->stopSound(index, release, delay);
}

bool MediaCenter::setBufferPos(int index, const Ogre::Vector3& position)
{
    if (!mSoundWrapper || index == -1)
        return false;
    return mSoundWrapper->setBufferPos(index, position);
}

void MediaCenter::setRelativeVolumeForBuf(int index, float share)
{
    if (mSoundWrapper)
        mSoundWrapper->setRelativeVolumeForBuf(index, share);
}

SoundEntry* MediaCenter::getSoundBuffer(int index) const
{
    return mSoundWrapper ? mSoundWrapper->getEntry(index) : nullptr;
}

SoundEntry* MediaCenter::findSound(const std::string& name) const
{
    return mSoundWrapper ? mSoundWrapper->findSound(name) : nullptr;
}

void MediaCenter::stopAllSounds(bool release)
{
    if (mSoundWrapper)
        mSoundWrapper->stopAll(release);
}

void MediaCenter::setListenerPosition(const Ogre::Vector3& position)
{
    if (mSoundWrapper)
        mSoundWrapper->setListenerPosition(position);
}

void MediaCenter::setListenerOrientation(const Ogre::Vector3& front, const Ogre::Vector3& up)
{
    if (mSoundWrapper)
        mSoundWrapper->setListenerOrientation(front, up);
}

void MediaCenter::setSoundVolume(float volume)
{
    if (!mSoundWrapper)
        return;
    // A NaN or huge value from a script must not reach the integer cast.
    if (!(volume >= -1.0f))
        volume = -1.0f;
    // NaN fails the comparison above and has become -1 by now; 5000 is cut to 1000. The cast drops
    // the fraction, so 49.9 is stored as 49 and getSoundVolume() does not return the exact value
    // that was set.
    mSoundWrapper->setVolume(static_cast<int>(std::min(volume, 1000.0f)));
}

float MediaCenter::getSoundVolume() const
{
    return mSoundWrapper ? static_cast<float>(mSoundWrapper->getVolume()) : -1.0f;
}

bool MediaCenter::isSoundEnabled() const
{
    return mSoundWrapper && mSoundWrapper->isEnabled();
}

void MediaCenter::setSoundEnabled(bool enabled)
{
    if (!mSoundWrapper)
        return;
    if (enabled)
        mSoundWrapper->enable();
    else
        mSoundWrapper->disable();
}

// A null attribute or one that is not an object gives no tracks, and that empty list still
// replaces the present one. The result is the number of tracks handed over.
int MediaCenter::setPlaylist(const AttributeRef& list)
{
    std::vector<std::string> tracks;
    const ObjectAttributeRef object = list && list->typeCode() == ATTR_OBJECT ? ObjectAttributeRef(list)
                                                                             : ObjectAttributeRef();
    if (object)
        for (auto it = object->childrenBegin(); it != object->childrenEnd(); ++it)
            tracks.push_back(it->second->toString());
    mMusicPlayer->setTracks(tracks);
    return static_cast<int>(tracks.size());
}

int MediaCenter::getTrackCount() const
{
    return static_cast<int>(mMusicPlayer->getTracks().size());
}

void MediaCenter::setMusicVolume(float volume)
{
    mMusicPlayer->setVolume(volume);
}

float MediaCenter::getMusicVolume() const
{
    return mMusicPlayer->getVolume();
}

bool MediaCenter::isMusicEnabled() const
{
    return mMusicPlayer->isEnabled();
}

// Enabling also resumes, so that a player left paused is heard again. If a video is running, the
// next update() pauses it once more.
void MediaCenter::setMusicEnabled(bool enabled)
{
    if (enabled)
    {
        mMusicPlayer->enable();
        mMusicPlayer->resume();
    }
    else
        mMusicPlayer->disable();
}

// Leaves out the video step of update(), so it neither pauses nor resumes the music for a video.
void MediaCenter::updateMusic()
{
    mMusicPlayer->update();
}

// Entries are filtered and sorted by "Order" in the multimap, then handed to the video player as
// plain file names. An empty result is handed over too, and the player's answer is returned.
bool MediaCenter::playVideoList(const AttributeRef& list)
{
    // Equal orders keep the order in which the entries were read.
    std::multimap<std::int32_t, std::string> ordered;
    const ObjectAttributeRef object = list && list->typeCode() == ATTR_OBJECT ? ObjectAttributeRef(list)
                                                                             : ObjectAttributeRef();
    if (object)
        for (auto it = object->childrenBegin(); it != object->childrenEnd(); ++it)
        {
            const ObjectAttributeRef video =
                it->second->typeCode() == ATTR_OBJECT ? ObjectAttributeRef(it->second) : ObjectAttributeRef();
            const AttributeRef path = video ? video->getChild("Path") : AttributeRef();
            if (!path)
            {
                logWarning("MediaCenter::playVideoList", "video '" + it->first + "' has no Path");
                continue;
            }
            const std::string file = path->toString();
            // With an error code the check does not throw; a path that cannot be examined is
            // skipped like a missing file.
            std::error_code error;
            if (!std::filesystem::exists(file, error))
                continue;
            // An entry without "Order" counts as 0: orders 2, none and 1 play as none, 1, 2.
            const auto order = getChildAttribute<IntegerAttribute>(video, "Order", false);
            ordered.emplace(order ? order->readValue() : 0, file);
        }
    std::vector<std::string> files;
    for (const auto& entry : ordered)
        files.push_back(entry.second);
    return mVideoPlayer->setPlaylist(files);
}

bool MediaCenter::skipVideo()
{
    return mVideoPlayer->skip();
}

// The answer is true whether or not a video was running.
bool MediaCenter::stopVideo()
{
    mVideoPlayer->stop();
    return true;
}

bool MediaCenter::isVideoPlaying() const
{
    return !mVideoPlayer->isIdle();
}

void MediaCenter::playStartupVideo(const ObjectAttributeRef& config)
{
    // Read first as a plain Attribute, just to see whether the key exists. configBool() below
    // reads it again as a boolean, so a value of another type counts as off.
    const auto enable = configValue<Attribute>(config, "Loader.Media.StartUpVideoEnable");
    if (!enable)
        return;
    const auto list = configValue<Attribute>(config, "Loader.Media.StartUpVideo");
    if (list && configBool(config, "Loader.Media.StartUpVideoEnable", false))
        playVideoList(list);
}

// Without a sound device this reports effects off and a volume of -1.0, not the defaults of
// MediaUserOptions.
MediaUserOptions MediaCenter::currentOptions() const
{
    MediaUserOptions options;
    options.musicEnabled = isMusicEnabled();
    options.musicVolume = getMusicVolume();
    options.soundEnabled = isSoundEnabled();
    options.soundVolume = getSoundVolume();
    return options;
}

void MediaCenter::applyUserOptions(const MediaUserOptions& options, const AttributeRef& playlistIfEmpty)
{
    setMusicEnabled(options.musicEnabled);
    setMusicVolume(options.musicVolume);
    setSoundEnabled(options.soundEnabled);
    setSoundVolume(options.soundVolume);
    // A playlist already loaded is kept, so applying options again does not replace the tracks.
    if (getTrackCount() == 0)
        setPlaylist(playlistIfEmpty);
}

// A missing switch means off, whatever was set before. The volumes are fixed constants here and
// are not read from the configuration.
void MediaCenter::applyConfigOptions(const ObjectAttributeRef& config)
{
    const auto music = configValue<BooleanAttribute>(config, "Loader.Media.BackgroundMusic.Enabled");
    if (!music)
        logWarning("MediaCenter::applyConfigOptions", "'Loader.Media.BackgroundMusic.Enabled' is missing: music off");
    setMusicEnabled(music && music->readValue());
    // Replaces any loaded playlist, unlike applyUserOptions(); a missing key gives a null
    // attribute and so empties the list.
    setPlaylist(configValue<Attribute>(config, "Loader.Media.BackgroundMusic.Japan"));
    setMusicVolume(CONFIG_MUSIC_VOLUME);
    setSoundVolume(CONFIG_SOUND_VOLUME);
    const auto sound = configValue<BooleanAttribute>(config, "Loader.Media.SoundFX.SFXEnabled");
    if (!sound)
        logWarning("MediaCenter::applyConfigOptions", "'Loader.Media.SoundFX.SFXEnabled' is missing: effects off");
    setSoundEnabled(sound && sound->readValue());
}

void MediaCenter::update()
{
    // True means that no video needs the music silenced. This runs before the music update, so the
    // music player sees this frame's video state.
    if (mVideoPlayer->update())
    {
        // The flag limits the resume to the first frame after a video. Resuming on every frame
        // would undo a pause made through getMusicPlayer().
        if (mMusicPausedForVideo)
            mMusicPlayer->resume();
        mMusicPausedForVideo = false;
    }
    else
    {
        // Repeated on each frame of the video, which also silences music that setMusicEnabled()
        // resumed in the meantime.
        mMusicPlayer->pause();
        mMusicPausedForVideo = true;
    }
    mMusicPlayer->update();
    if (mSoundWrapper)
        mSoundWrapper->update();
}
