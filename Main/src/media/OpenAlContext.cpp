/*
 * Opens and closes the OpenAL device and its context as a pair: open() leaves either both set or
 * both null, so a failed attempt can be repeated.
 */
#include "OpenAlContext.h"

#include <AL/al.h>
#include <AL/alc.h>

OpenAlContext::~OpenAlContext()
{
    if (mContext)
    {
        // A context must not be current when destroyed, and the device closes only once its
        // context is gone.
        if (alcGetCurrentContext() == mContext)
            alcMakeContextCurrent(nullptr);
        alcDestroyContext(mContext);
    }
    if (mDevice)
        alcCloseDevice(mDevice);
}

bool OpenAlContext::open(const std::string& deviceName)
{
    // A second call keeps the device already open, whatever name it is given.
    if (mContext)
        return true;
    mDevice = alcOpenDevice(deviceName.empty() ? nullptr : deviceName.c_str());
    if (!mDevice)
        return false;
    mContext = alcCreateContext(mDevice, nullptr);
    if (!mContext || !alcMakeContextCurrent(mContext))
    {
        if (mContext)
            alcDestroyContext(mContext);
        mContext = nullptr;
        alcCloseDevice(mDevice);
        mDevice = nullptr;
        return false;
    }
    return true;
}

int OpenAlContext::getMonoSources() const
{
    if (!mDevice)
        return 0;
    ALCint count = 0;
    alcGetIntegerv(mDevice, ALC_MONO_SOURCES, 1, &count);
    return count;
}
