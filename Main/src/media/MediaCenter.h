#pragma once

#include "AVI_media.h"
#include "DSoundWrapper.h"
#include "MusicPlayer.h"
#include "ObjectAttribute.h"

#include <OgreVector.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class OpenAlContext;

// What the media layer needs of the program.  Empty members get the real
// thing: the OpenAL device, OpenAL music, the system clock.
struct MediaServices
{
    ObjectAttributeRef config;                    // the game configuration ("Loader.Media…")
    std::function<bool()> windowActive;           // the game window is shown and has the focus
    std::unique_ptr<VideoBackend> video;          // null: no video plays
    std::string soundDeviceName;                  // OpenAL output; empty for the system's default
    std::string soundFolder = "../data/sndfx/";
    std::unique_ptr<SoundDevice> soundDevice;     // replaces the OpenAL effects device
    std::unique_ptr<MusicBackend> music;          // replaces OpenAL music
    std::function<std::uint32_t()> ticks;         // milliseconds
};

// The player's media options as the profile holds them.
struct MediaUserOptions
{
    bool musicEnabled = true;
    float musicVolume = 10.0f;
    bool soundEnabled = false;
    float soundVolume = 50.0f;
};

// The one media object of the program: sound effects (flat and positioned),
// the background-music playlist and the videos, each with its own switch and
// volume.  Made by the application during set-up after the script globals,
// updated once per frame by the module manager, released with the
// application.  Without a sound device the game runs silent: every effect
// operation is then a no-op or answers -1, null, false or -1.0.
// Main thread only; the music decodes on a thread of its own.
class MediaCenter
{
public:
    explicit MediaCenter(MediaServices services);
    ~MediaCenter();
    MediaCenter(const MediaCenter&) = delete;
    MediaCenter& operator=(const MediaCenter&) = delete;

    // Effects.  Slot indexes are valid until the sound ends.
    int playSound(const std::string& name, bool looping, std::uint16_t priority, float share);
    int playSound3D(const std::string& name, const Ogre::Vector3& position, bool looping, std::uint16_t priority,
                    float share);
    // A looping sound finishes its pass; any other stops and goes at once.
    void stopSound(int index);
    // Throws "Bad index." for an index outside the pool (callers pass only
    // what a play returned).
    void stopAndReleaseSound(int index, bool release, int delay);
    bool setBufferPos(int index, const Ogre::Vector3& position);
    void setRelativeVolumeForBuf(int index, float share);
    SoundEntry* getSoundBuffer(int index) const;
    SoundEntry* findSound(const std::string& name) const;
    void stopAllSounds(bool release);
    void setListenerPosition(const Ogre::Vector3& position);
    void setListenerOrientation(const Ogre::Vector3& front, const Ogre::Vector3& up);
    void setSoundVolume(float volume);
    // -1.0 without a sound device.
    float getSoundVolume() const;
    bool isSoundEnabled() const;
    void setSoundEnabled(bool enabled);

    // Music.  The playlist is an object attribute whose children's texts, in
    // name order, are the files; a null attribute gives the empty list.
    int setPlaylist(const AttributeRef& list);
    int getTrackCount() const;
    void setMusicVolume(float volume);
    float getMusicVolume() const;
    bool isMusicEnabled() const;
    void setMusicEnabled(bool enabled);
    // The music alone, for long loads.
    void updateMusic();

    // Video.  The list is an object attribute with one object per video
    // holding "Path" and "Order"; missing files are left out.
    bool playVideoList(const AttributeRef& list);
    bool skipVideo();
    bool stopVideo();
    bool isVideoPlaying() const;
    // The start-up videos of the configuration, when it enables them.
    void playStartupVideo(const ObjectAttributeRef& config);

    // The user options: from the profile (with the present values as its
    // defaults, see currentOptions) and, when no playlist is loaded yet,
    // `playlistIfEmpty`.
    void applyUserOptions(const MediaUserOptions& options, const AttributeRef& playlistIfEmpty);
    MediaUserOptions currentOptions() const;
    // Without a profile: the configuration's switches and playlist, music at
    // 10 and effects at 50.
    void applyConfigOptions(const ObjectAttributeRef& config);

    // Once per frame.
    void update();

    DSoundWrapper* getSoundWrapper() const { return mSoundWrapper.get(); }
    MusicPlayer& getMusicPlayer() { return *mMusicPlayer; }
    AVI_media& getVideoPlayer() { return *mVideoPlayer; }

private:
    std::unique_ptr<OpenAlContext> mContext;
    std::unique_ptr<MusicBackend> mMusicBackend;
    std::unique_ptr<AVI_media> mVideoPlayer;
    std::unique_ptr<MusicPlayer> mMusicPlayer;
    std::unique_ptr<DSoundWrapper> mSoundWrapper;
    bool mMusicPausedForVideo = false;
};
