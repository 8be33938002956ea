#pragma once

#include "MusicStream.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The background-music playlist.  Each track plays three times in a row:
// rising from silence the first time, at the level reached the second, fading
// out over its last tenth the third; then the next track starts from silence.
// Music stops while the game's window is inactive or a video plays.  Owned by
// MediaCenter; main thread only (the stream decodes on its own thread).
class MusicPlayer
{
public:
    enum State
    {
        STATE_NOT_STARTED = 0,
        STATE_PLAYING = 1,
        STATE_STOPPED = 2
    };

    // The backend is not owned and must outlive the player.  `windowActive`
    // and `videoPlaying` are asked at every update (an empty `windowActive`
    // counts as active); `ticks` gives milliseconds.
    MusicPlayer(MusicBackend& backend, std::function<bool()> windowActive, std::function<bool()> videoPlaying,
                std::function<std::uint32_t()> ticks);

    // 0..100.
    void setVolume(float volume);
    float getVolume() const { return mVolume; }
    void enable();
    void disable();
    bool isEnabled() const { return mEnabled; }
    void resume();
    void pause();
    // A list equal to the present one leaves the music alone.
    void setTracks(const std::vector<std::string>& tracks);
    const std::vector<std::string>& getTracks() const { return mTracks; }
    // False when disabled, out of range, without a device (which it then
    // opens: the caller tries again) or when the file cannot be streamed.
    bool openTrack(std::size_t index);
    // Once per frame, and during long loads.
    void update();

    State getState() const { return mState; }
    bool isPausedWhileInactive() const { return mPausedWhileInactive; }
    std::size_t getCurrent() const { return mCurrent; }
    int getTries() const { return mTries; }
    float getFade() const { return mFade; }
    const MusicStream* getStream() const { return mStream.get(); }

private:
    void applyVolume();
    void startFresh();
    bool openNextTrack();

    MusicBackend& mBackend;
    std::function<bool()> mWindowActive;
    std::function<bool()> mVideoPlaying;
    std::function<std::uint32_t()> mTicks;
    std::vector<std::string> mTracks;
    float mVolume = 50.0f;
    bool mEnabled = true;
    std::unique_ptr<MusicStream> mStream;
    State mState = STATE_NOT_STARTED;
    bool mPausedWhileInactive = false;
    std::size_t mCurrent = 0;
    int mTries = 0;
    float mFade = 1.0f;
    std::uint32_t mLastFadeTick = 0;
};
