#pragma once

#include <cstdint>
#include <memory>
#include <string>

// One streamed music track.  stop() keeps the place: play() goes on from
// there.  Called from the main thread; a real stream decodes on a thread of
// its own.
class MusicStream
{
public:
    virtual ~MusicStream() = default;
    virtual void play() = 0;
    virtual void stop() = 0;
    // False once stopped or when the track has played to its end.
    virtual bool isPlaying() const = 0;
    // 0.0 to 1.0.
    virtual void setVolume(float volume) = 0;
    // Length and position in sample frames.
    virtual std::int64_t getLength() const = 0;
    virtual std::int64_t getPosition() const = 0;
};

// Where music streams come from: the output device and the track files.
class MusicBackend
{
public:
    virtual ~MusicBackend() = default;
    virtual bool isDeviceOpen() const = 0;
    virtual void openDevice() = 0;
    // Null when the file is missing or cannot be decoded.
    virtual std::unique_ptr<MusicStream> openStream(const std::string& path) = 0;
};
