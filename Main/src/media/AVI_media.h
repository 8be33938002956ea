#pragma once

#include "VideoBackend.h"

#include <memory>
#include <string>
#include <vector>

// The video player: plays a list of files one after the other over the game
// window (the start-up videos, and videos that scripts ask for).  Owned by
// MediaCenter, driven once per frame; main thread only.
class AVI_media
{
public:
    // Without a backend no file plays (each is logged as unplayable).
    explicit AVI_media(std::unique_ptr<VideoBackend> backend);
    ~AVI_media();
    AVI_media(const AVI_media&) = delete;
    AVI_media& operator=(const AVI_media&) = delete;

    // Replaces any running list; an empty list leaves the player idle.
    bool setPlaylist(const std::vector<std::string>& files);
    // True when no video runs, and on the frame that started a new video;
    // false while a video runs.
    bool update();
    // To the next video at the next update; false (and idle) past the end.
    bool skip();
    void stop();
    bool isIdle() const { return mIdle; }
    void release();
    bool playFile(const std::string& path);

    int getCurrent() const { return mCurrent; }
    const std::vector<std::string>& getPlaylist() const { return mPlaylist; }

private:
    std::unique_ptr<VideoBackend> mBackend;
    std::unique_ptr<VideoPlayback> mPlayback;
    std::vector<std::string> mPlaylist;
    bool mIdle = true;
    bool mNeedNext = true;
    int mCurrent = -1;
};
