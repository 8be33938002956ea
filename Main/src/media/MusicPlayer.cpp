/*
 * Plays a list of tracks in the background, driven by repeated calls to update(). That call first
 * settles whether music may sound at all (window, state, video), then moves the fade, and once the
 * stream has stopped chooses between the same track, the following one and a fresh start. These
 * paths go through openTrack(), which replaces the stream and marks the player as playing. mTries
 * counts the finished plays of the present track, and mFade scales the volume set from outside.
 */
#include "MusicPlayer.h"

#include <algorithm>
#include <cmath>

namespace
{
// At one step per quarter second, a rise from 0 to 1 takes about 50 steps, or 12.5 seconds.
const float FADE_STEP = 0.02f;
const std::uint32_t FADE_STEP_MS = 250;
// Each track plays this many times before the next one.
const int PLAYS_PER_TRACK = 3;
const float FADE_TOLERANCE = 1.0f / 8388608.0f;   // 2^-23
}

MusicPlayer::MusicPlayer(MusicBackend& backend, std::function<bool()> windowActive,
                         std::function<bool()> videoPlaying, std::function<std::uint32_t()> ticks)
    : mBackend(backend), mWindowActive(std::move(windowActive)), mVideoPlaying(std::move(videoPlaying)),
      mTicks(std::move(ticks))
{
}

void MusicPlayer::applyVolume()
{
    // Volume 50 at fade 0.5 gives 25, so the stream gets 0.25.
    if (mStream)
        mStream->setVolume(std::clamp(mVolume * mFade, 0.0f, 100.0f) / 100.0f);
}

void MusicPlayer::setVolume(float volume)
{
    mVolume = volume;
    applyVolume();
}

void MusicPlayer::enable()
{
    mEnabled = true;
    applyVolume();
    if (mStream)
        mStream->play();
    // Set even without a stream: in any other state update() returns before it could start the
    // list.
    mState = STATE_PLAYING;
}

void MusicPlayer::disable()
{
    if (mStream)
    {
        mStream->stop();
        mState = STATE_STOPPED;
        mPausedWhileInactive = false;
    }
    mEnabled = false;
}

void MusicPlayer::resume()
{
    if (!mEnabled)
        return;
    applyVolume();
    if (mStream)
        mStream->play();
    mState = STATE_PLAYING;
}

void MusicPlayer::pause()
{
    if (!mStream)
        return;
    mStream->stop();
    mState = STATE_STOPPED;
    // With the flag cleared the pause lasts: update() resumes only what an inactive window
    // stopped.
    mPausedWhileInactive = false;
}

void MusicPlayer::setTracks(const std::vector<std::string>& tracks)
{
    if (tracks == mTracks)
        return;
    // State, plays and fade stay: the next update treats the old track as
    // ended and goes on with the new list.
    if (mStream)
        mStream->stop();
    mTracks = tracks;
    mCurrent = 0;
}

bool MusicPlayer::openTrack(std::size_t index)
{
    if (!mEnabled || index >= mTracks.size())
        return false;
    if (!mBackend.isDeviceOpen())
    {
        mBackend.openDevice();
        return false;
    }
    mCurrent = index;
    // The old stream is destroyed before the new one opens, so the two never hold resources
    // together.
    mStream.reset();
    mStream = mBackend.openStream(mTracks[index]);
    if (!mStream)
        return false;
    applyVolume();
    mStream->play();
    mState = STATE_PLAYING;
    return true;
}

void MusicPlayer::update()
{
    const bool active = !mWindowActive || mWindowActive();
    if (mState != STATE_STOPPED && !active)
    {
        if (mStream)
        {
            mStream->stop();
            mState = STATE_STOPPED;
        }
        mPausedWhileInactive = true;
        return;
    }
    if (mState == STATE_STOPPED && active && mPausedWhileInactive)
    {
        resume();
        mPausedWhileInactive = false;
    }
    if (mState != STATE_PLAYING)
        return;
    if (mVideoPlaying && mVideoPlaying())
    {
        if (mStream)
            pause();
        return;
    }

    const std::int64_t length = mStream ? mStream->getLength() : 0;
    const std::int64_t position = mStream ? mStream->getPosition() : 0;
    const std::int64_t fadeOutStart = length * 9 / 10;
    const std::int64_t lastTenth = length / 10;
    const bool nearEnd = mStream && length != 0 && position >= fadeOutStart;
    const bool playing = mStream && mStream->isPlaying();

    if (playing && mTries == 0 && !nearEnd && std::fabs(mFade - 1.0f) > FADE_TOLERANCE)
    {
        const std::uint32_t now = mTicks();
        // Unsigned subtraction survives a wrap of the tick counter: from 4294967280 to 256 it
        // gives 272, still over 250.
        if (now - mLastFadeTick > FADE_STEP_MS)
        {
            mLastFadeTick = now;
            mFade += FADE_STEP;
            if (mFade > 1.0f)
                mFade = 1.0f;
            else
                applyVolume();
        }
    }
    // With 1000 frames the fade starts at 900, and position 950 gives level 0.5. Below 0.02 the
    // stream is stopped, so the check further down handles the ended track in this same update.
    if (playing && mTries == PLAYS_PER_TRACK - 1 && nearEnd)
    {
        // A track shorter than ten frames has no last tenth to fade over.
        const float level = lastTenth > 0
            ? 1.0f - static_cast<float>(position - fadeOutStart) / static_cast<float>(lastTenth) : 0.0f;
        if (level < FADE_STEP)
            mStream->stop();
        else
        {
            mFade = level;
            applyVolume();
        }
    }
    if (mStream && mStream->isPlaying())
        return;

    if (!mStream)
    {
        // Nothing has played yet, or no file of the list would open: a fresh
        // start, from silence, with the first track of the list that opens.
        startFresh();
        return;
    }
    // The track has ended: again, or the next one from silence.
    const bool again = mTries < PLAYS_PER_TRACK - 1;
    // A track ending with mTries at 0 or 1 is played again; at 2 the list moves on.
    ++mTries;
    if (again && openTrack(mCurrent))
        return;
    if (openNextTrack())
        return;
    mFade = 0.0f;
    mTries = 0;
    applyVolume();
}

void MusicPlayer::startFresh()
{
    // Set before opening, because openTrack() applies the volume at once.
    mFade = 0.0f;
    mTries = 0;
    const std::size_t count = mTracks.size();
    for (std::size_t step = 0; step < count; ++step)
        if (openTrack((mCurrent + step) % count))
            return;
}

bool MusicPlayer::openNextTrack()
{
    if (mTracks.empty())
        return false;
    const std::size_t start = mCurrent;
    // Steps before trying, so the present track comes last: from index 1 of three the order is 2,
    // 0, 1.
    do
    {
        mCurrent = (mCurrent + 1) % mTracks.size();
        mTries = 0;
        if (openTrack(mCurrent))
            return true;
    } while (mCurrent != start);
    return false;
}
