/*
 * Hands out streams that make no sound and write each call into a shared FakeTrack. The backend
 * keeps these records in the order of opening, so a test can steer a track through its record and
 * still read it after the stream is gone. Opening works only for paths the test has put in files,
 * but failed attempts are counted too.
 */
#pragma once

// A music backend whose streams move only when the test says.

#include "MusicStream.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

struct FakeTrack
{
    std::string path;
    bool alive = true;
    bool playing = false;
    bool ended = false;        // played to the end: isPlaying stays false
    // -1 shows that no volume has been set yet.
    float volume = -1.0f;
    std::int64_t length = 1000;
    std::int64_t position = 0;
    int playCalls = 0;
    int stopCalls = 0;
};

class FakeMusicStream : public MusicStream
{
public:
    explicit FakeMusicStream(std::shared_ptr<FakeTrack> track) : mTrack(std::move(track)) {}
    ~FakeMusicStream() override { mTrack->alive = false; }
    void play() override
    {
        ++mTrack->playCalls;
        // A play after the end is counted but does not start the track again.
        if (!mTrack->ended)
            mTrack->playing = true;
    }
    void stop() override
    {
        ++mTrack->stopCalls;
        mTrack->playing = false;
    }
    bool isPlaying() const override { return mTrack->playing; }
    void setVolume(float volume) override { mTrack->volume = volume; }
    std::int64_t getLength() const override { return mTrack->length; }
    std::int64_t getPosition() const override { return mTrack->position; }

private:
    std::shared_ptr<FakeTrack> mTrack;
};

class FakeMusicBackend : public MusicBackend
{
public:
    bool isDeviceOpen() const override { return deviceOpen; }
    void openDevice() override
    {
        ++deviceOpens;
        // The device takes on the availability the test chose, so with deviceAvailable false the
        // attempt counts and the device stays closed.
        deviceOpen = deviceAvailable;
    }
    std::unique_ptr<MusicStream> openStream(const std::string& path) override
    {
        ++opens[path];
        if (!files.count(path))
            return nullptr;
        auto track = std::make_shared<FakeTrack>();
        track->path = path;
        tracks.push_back(track);
        return std::make_unique<FakeMusicStream>(track);
    }
    // The stream that plays now (the newest).
    FakeTrack& current() { return *tracks.back(); }
    // Ends the current track: its position at its length, not playing.
    void finish()
    {
        // Needs at least one opened track, since current takes the last record.
        current().position = current().length;
        current().playing = false;
        current().ended = true;
    }

    bool deviceOpen = true;
    bool deviceAvailable = true;
    int deviceOpens = 0;
    std::set<std::string> files;
    std::map<std::string, int> opens;
    std::vector<std::shared_ptr<FakeTrack>> tracks;
};
