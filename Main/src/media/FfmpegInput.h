#pragma once

#include <string>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;

// Which of a file's streams an FfmpegInput decodes.
enum FfmpegStreamKind { FSK_AUDIO, FSK_VIDEO };

// One media file opened through its own demuxer, with the decoder of its best
// stream of one kind; the packets of other streams are passed over.  Owns
// every FFmpeg object it opens and frees them on close or destruction.  Used
// by the picture and sound decoders of a video, one thread at a time.
class FfmpegInput
{
public:
    FfmpegInput() = default;
    ~FfmpegInput();
    FfmpegInput(const FfmpegInput&) = delete;
    FfmpegInput& operator=(const FfmpegInput&) = delete;

    // False, with nothing held, when the file cannot be read or has no
    // decodable stream of `kind`; `error` then says why ("no audio stream",
    // "no video stream" for a file that lacks it).
    bool open(const std::string& path, FfmpegStreamKind kind, std::string& error);
    void close();
    bool isOpen() const { return mCodec != nullptr; }

    // Null while closed.
    AVFormatContext* getFormat() const { return mFormat; }
    AVCodecContext* getCodec() const { return mCodec; }
    AVStream* getStream() const;

    // The next decoded frame, valid until the next call; null at the end of
    // the stream, on a damaged one, or while closed.
    AVFrame* nextFrame();

    // FFmpeg's text for an error code.
    static std::string errorText(int code);

private:
    bool openDecoder(const std::string& path, FfmpegStreamKind kind, std::string& error);
    // Sends the decoder the next packet of the stream, or at the end of the
    // file tells it to give out what it still holds.  False once that has
    // been done: nothing more will come.
    bool feed();

    AVFormatContext* mFormat = nullptr;
    AVCodecContext* mCodec = nullptr;
    AVFrame* mFrame = nullptr;
    AVPacket* mPacket = nullptr;
    int mStreamIndex = -1;
    bool mDraining = false;
};
