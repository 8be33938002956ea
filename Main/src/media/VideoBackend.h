#pragma once

#include <memory>
#include <string>

// One video being shown.  While it exists the picture covers the game
// window; destroying it takes the picture away and stops its sound, waiting
// a bounded time for its threads.  Main thread only.
class VideoPlayback
{
public:
    virtual ~VideoPlayback() = default;
    // Once per frame: brings the picture up to the time that has passed.
    virtual void update() = 0;
    // Seconds; false when they cannot be told.  The video has reached its end
    // when both are equal.
    virtual bool readTimes(double& duration, double& position) const = 0;
};

// Makes playbacks of video files.
class VideoBackend
{
public:
    virtual ~VideoBackend() = default;
    // Starts playing at once; null when the file cannot be played.
    virtual std::unique_ptr<VideoPlayback> open(const std::string& path) = 0;
};
