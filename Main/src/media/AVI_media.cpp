/*
 * Walks through a list of video files with one playback open at a time. setPlaylist() only stores
 * the list; the next update() opens the file, and later ones poll the running video and move on at
 * its end. mCurrent is the place in the list, mNeedNext asks update() for a file, and mIdle makes
 * it return at once.
 */
#include "AVI_media.h"

#include "Log.h"

#include <filesystem>

AVI_media::AVI_media(std::unique_ptr<VideoBackend> backend) : mBackend(std::move(backend))
{
}

AVI_media::~AVI_media()
{
    release();
}

bool AVI_media::setPlaylist(const std::vector<std::string>& files)
{
    release();
    mCurrent = 0;
    // Set after release(), which always makes the player idle; the other order would leave a new
    // list unplayed.
    mIdle = files.empty();
    mNeedNext = true;
    mPlaylist = files;
    return true;
}

bool AVI_media::update()
{
    if (mIdle)
        return true;
    double duration = 0.0;
    double position = 0.0;
    if (!mPlayback)
        mNeedNext = true;
    else
    {
        mPlayback->update();
        if (mPlayback->readTimes(duration, position))
        {
            if (duration == position)
            {
                ++mCurrent;
                mNeedNext = true;
            }
            else
                mNeedNext = false;
        }
    }
    if (!mNeedNext)
        return false;

    bool started = false;
    // Files that are missing or do not open are passed over in the same call. If none is left,
    // release() below leaves the player idle.
    while (mCurrent >= 0 && mCurrent < static_cast<int>(mPlaylist.size()))
    {
        release();
        std::error_code error;
        const std::string& file = mPlaylist[static_cast<std::size_t>(mCurrent)];
        if (std::filesystem::exists(file, error) && playFile(file))
        {
            mNeedNext = false;
            mIdle = false;
            started = true;
            break;
        }
        ++mCurrent;
    }
    if (!started)
        release();
    return started;
}

bool AVI_media::skip()
{
    release();
    ++mCurrent;
    if (mCurrent >= static_cast<int>(mPlaylist.size()))
    {
        mIdle = true;
        return false;
    }
    mNeedNext = true;
    mIdle = false;
    return true;
}

void AVI_media::stop()
{
    release();
    mIdle = true;
}

void AVI_media::release()
{
    mPlayback.reset();
    mIdle = true;
}

bool AVI_media::playFile(const std::string& path)
{
    mPlayback = mBackend ? mBackend->open(path) : nullptr;
    if (!mPlayback)
    {
        logError("AVI_media::Get_AVI_Interfaces", "FAILED(pGraph->RenderFile (file_name, NULL)). file_name = " + path);
        return false;
    }
    return true;
}
