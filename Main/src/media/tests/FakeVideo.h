/*
 * Opens pretend videos that share one state record with the test. Duration and position are read
 * from that record, while opened paths, live playbacks and updates are noted in it. All playbacks
 * read the same position, so open sets it back to 0 for each new video.
 */
#pragma once

// A video backend whose videos run only when the test moves them.

#include "VideoBackend.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

struct FakeVideoState
{
    std::set<std::string> unplayable;           // open() refuses these
    std::vector<std::string> opened;            // in order
    double duration = 10.0;
    double position = 0.0;                      // of the video that plays now
    bool timesReadable = true;
    int live = 0;                               // playbacks alive
    int updates = 0;
};

class FakeVideoPlayback : public VideoPlayback
{
public:
    explicit FakeVideoPlayback(std::shared_ptr<FakeVideoState> state) : mState(std::move(state)) { ++mState->live; }
    ~FakeVideoPlayback() override { --mState->live; }
    void update() override { ++mState->updates; }
    bool readTimes(double& duration, double& position) const override
    {
        // Both values are filled in even when the answer is false, so a caller has to go by the
        // return value.
        duration = mState->duration;
        position = mState->position;
        return mState->timesReadable;
    }

private:
    std::shared_ptr<FakeVideoState> mState;
};

class FakeVideoBackend : public VideoBackend
{
public:
    explicit FakeVideoBackend(std::shared_ptr<FakeVideoState> state) : mState(std::move(state)) {}
    std::unique_ptr<VideoPlayback> open(const std::string& path) override
    {
        // A refused path is not listed in opened and leaves the position as it was.
        if (mState->unplayable.count(path))
            return nullptr;
        mState->opened.push_back(path);
        mState->position = 0.0;
        return std::make_unique<FakeVideoPlayback>(mState);
    }

private:
    std::shared_ptr<FakeVideoState> mState;
};
