#pragma once

#include <string>

typedef struct ALCdevice_struct ALCdevice;
typedef struct ALCcontext_struct ALCcontext;

// The process's one OpenAL output device and context, shared by the effects,
// the music and the video sound.  OpenAL itself serialises calls, so the music
// thread may use the context while the main thread does.
class OpenAlContext
{
public:
    OpenAlContext() = default;
    ~OpenAlContext();
    OpenAlContext(const OpenAlContext&) = delete;
    OpenAlContext& operator=(const OpenAlContext&) = delete;

    // Opens the named output device, or the system's default for the empty
    // name, and makes its context current.  False, without a log line (the
    // caller decides how loud that is), when no device opens.
    bool open(const std::string& deviceName = std::string());
    bool isOpen() const { return mContext != nullptr; }
    ALCdevice* getDevice() const { return mDevice; }
    // Voices the device mixes at once, 0 when it does not say.
    int getMonoSources() const;

private:
    ALCdevice* mDevice = nullptr;
    ALCcontext* mContext = nullptr;
};
