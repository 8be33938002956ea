#pragma once

#include "FfmpegInput.h"

#include <cstdint>
#include <string>
#include <vector>

struct AVFrame;
struct SwsContext;

// Reads the pictures of a video file one after the other, as 32-bit BGRA
// rows, with their times.  Used by the video overlay; main thread only.
class FfmpegDecoder
{
public:
    FfmpegDecoder() = default;
    ~FfmpegDecoder();
    FfmpegDecoder(const FfmpegDecoder&) = delete;
    FfmpegDecoder& operator=(const FfmpegDecoder&) = delete;

    // False when the file cannot be read or has no decodable video stream;
    // `error` then says why.
    bool open(const std::string& path, std::string& error);
    int getWidth() const { return mWidth; }
    int getHeight() const { return mHeight; }
    // Seconds; the container's figure, else the end of the last picture once
    // it has been read, else 0.
    double getDuration() const { return mDuration; }
    // The next picture: width × height × 4 bytes and its time in seconds.
    // False at the end of the file (or on a damaged stream).
    bool nextFrame(std::vector<std::uint8_t>& bgra, double& seconds);

private:
    bool readTimes(std::string& error);
    // Converts `frame` into `bgra`; false when it cannot be scaled.
    bool convert(const AVFrame& frame, std::vector<std::uint8_t>& bgra, double& seconds);
    void close();

    FfmpegInput mInput;
    SwsContext* mScaler = nullptr;
    int mWidth = 0;
    int mHeight = 0;
    double mDuration = 0.0;
    double mTimeBase = 0.0;
    double mFrameTime = 0.0;     // one picture's length, for the fallback duration
    double mLastTime = -1.0;
    bool mDurationKnown = false;
};
