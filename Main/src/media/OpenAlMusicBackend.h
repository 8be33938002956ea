#pragma once

#include "MusicStream.h"

class OpenAlContext;

// Music streams over the process's OpenAL context.  The context is opened
// once at start-up for effects and music together; without it the music stays
// silent.  The context must outlive the backend and its streams.
class OpenAlMusicBackend : public MusicBackend
{
public:
    explicit OpenAlMusicBackend(OpenAlContext& context) : mContext(context) {}

    bool isDeviceOpen() const override;
    // The device was sought at start-up; asking the system again every frame
    // would cost more than it could bring.
    void openDevice() override {}
    std::unique_ptr<MusicStream> openStream(const std::string& path) override;

private:
    OpenAlContext& mContext;
};
