/*
 * Plays sound effects through OpenAL. createBuffer() checks a wave's format, uploads its samples
 * and wraps the resulting source and buffer in a voice, which enters itself in the device's set
 * and leaves it on destruction. Positions and distances wait in the voices, and the listener's
 * placement in the device, until commitDeferredSettings() sends them; volume, pitch and playback
 * calls act at once. OpenAL keeps an error until it is read, so calls that report success clear it
 * first.
 */
#include "OpenAlSoundDevice.h"

#include "CWave.h"
#include "OpenAlContext.h"

#include <AL/al.h>

#include <cmath>

// One voice: a source playing one buffer.  A paused source keeps its place,
// which is what a stopped voice must do.
class OpenAlSoundBuffer : public SoundBuffer
{
public:
    OpenAlSoundBuffer(OpenAlSoundDevice& device, ALuint source, ALuint buffer, bool positioned, int frequency)
        : mDevice(device), mSource(source), mBuffer(buffer), mPositioned(positioned), mBaseFrequency(frequency),
          mFrequency(frequency)
    {
        mDevice.addVoice(this);
    }
    // Leaves the device's set first, so no commit reaches a dying voice; the device must therefore
    // still exist. The buffer is detached before deletion because OpenAL refuses to delete one
    // that a source still uses.
    ~OpenAlSoundBuffer() override
    {
        mDevice.removeVoice(this);
        alSourceStop(mSource);
        alSourcei(mSource, AL_BUFFER, 0);
        alDeleteSources(1, &mSource);
        alDeleteBuffers(1, &mBuffer);
    }

    bool play(bool looping) override
    {
        alGetError();
        alSourcei(mSource, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
        ALint state = AL_STOPPED;
        alGetSourcei(mSource, AL_SOURCE_STATE, &state);
        // Playing a source that is already playing would restart it from the beginning; a paused
        // one goes on from its place.
        if (state != AL_PLAYING)
            alSourcePlay(mSource);
        return alGetError() == AL_NO_ERROR;
    }
    bool setPlayPosition(std::uint32_t byteOffset) override
    {
        alGetError();
        // OpenAL raises an error for an offset outside the buffer, which comes back as false.
        alSourcei(mSource, AL_BYTE_OFFSET, static_cast<ALint>(byteOffset));
        return alGetError() == AL_NO_ERROR;
    }
    bool stop() override
    {
        alGetError();
        alSourcePause(mSource);
        return alGetError() == AL_NO_ERROR;
    }
    bool isPlaying() const override
    {
        ALint state = AL_STOPPED;
        alGetSourcei(mSource, AL_SOURCE_STATE, &state);
        return state == AL_PLAYING;
    }
    bool setVolume(int attenuation) override
    {
        alGetError();
        alSourcef(mSource, AL_GAIN, OpenAlSoundDevice::gainFor(attenuation));
        return alGetError() == AL_NO_ERROR;
    }
    // Pitch is the ratio to the wave's own rate: 44100 asked of a 22050 wave gives 2.0, twice as
    // fast and an octave higher. The stored frequency changes only once OpenAL has accepted the
    // pitch.
    bool setFrequency(int hertz) override
    {
        if (mBaseFrequency <= 0 || hertz <= 0)
            return false;
        alGetError();
        alSourcef(mSource, AL_PITCH, static_cast<float>(hertz) / static_cast<float>(mBaseFrequency));
        if (alGetError() != AL_NO_ERROR)
            return false;
        mFrequency = hertz;
        return true;
    }
    int getFrequency() const override { return mFrequency; }
    bool getPlayCursor(std::uint32_t& byteOffset) const override
    {
        alGetError();
        ALint offset = 0;
        alGetSourcei(mSource, AL_BYTE_OFFSET, &offset);
        // On failure the caller's byteOffset is left untouched.
        if (alGetError() != AL_NO_ERROR || offset < 0)
            return false;
        byteOffset = static_cast<std::uint32_t>(offset);
        return true;
    }
    bool is3D() const override { return mPositioned; }
    void setPosition(const Ogre::Vector3& position) override
    {
        mPendingPosition = position;
        mDirty = true;
    }
    void setDistances(float minDistance, float maxDistance) override
    {
        mPendingMin = minDistance;
        mPendingMax = maxDistance;
        mDirty = true;
    }

    void commit()
    {
        // Flat voices are skipped: their source is relative to the listener, so a position would
        // shift them away from it.
        if (!mDirty || !mPositioned)
            return;
        alSource3f(mSource, AL_POSITION, mPendingPosition.x, mPendingPosition.y, mPendingPosition.z);
        alSourcef(mSource, AL_REFERENCE_DISTANCE, mPendingMin);
        alSourcef(mSource, AL_MAX_DISTANCE, mPendingMax);
        mDirty = false;
    }

private:
    OpenAlSoundDevice& mDevice;
    ALuint mSource;
    ALuint mBuffer;
    bool mPositioned;
    int mBaseFrequency;
    int mFrequency;
    Ogre::Vector3 mPendingPosition = Ogre::Vector3::ZERO;
    float mPendingMin = 1.0f;
    float mPendingMax = 1.0f;
    bool mDirty = false;
};

// The distance model is a setting of the current context, so the context has to be open before the
// device is constructed.
OpenAlSoundDevice::OpenAlSoundDevice(OpenAlContext& context) : mContext(context)
{
    // The effects were tuned for a level falling with the inverse distance
    // from the minimum distance on and staying put beyond the maximum.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
}

// The set holds plain pointers and owns no voice; whoever received a voice from createBuffer()
// destroys it, and must do so before the device goes.
OpenAlSoundDevice::~OpenAlSoundDevice() = default;

float OpenAlSoundDevice::gainFor(int attenuation)
{
    if (attenuation <= -10000)
        return 0.0f;
    if (attenuation >= 0)
        return 1.0f;
    // Hundredths of a decibel over 2000 give the power of ten for an amplitude: -2000 gives 0.1
    // and -600 about 0.5.
    return static_cast<float>(std::pow(10.0, attenuation / 2000.0));
}

std::unique_ptr<SoundBuffer> OpenAlSoundDevice::createBuffer(const CWave& wave, bool is3D)
{
    const WaveFormat& format = wave.getFormat();
    ALenum alFormat = 0;
    if (format.formatTag == 1 && format.channels == 1)
        alFormat = format.bitsPerSample == 8 ? AL_FORMAT_MONO8 : format.bitsPerSample == 16 ? AL_FORMAT_MONO16 : 0;
    else if (format.formatTag == 1 && format.channels == 2)
        alFormat = format.bitsPerSample == 8 ? AL_FORMAT_STEREO8 : format.bitsPerSample == 16 ? AL_FORMAT_STEREO16 : 0;
    // Accepts only uncompressed PCM in 8 or 16 bits, mono or stereo; anything else has left
    // alFormat at 0.
    if (alFormat == 0 || format.samplesPerSec == 0 || wave.getSize() == 0 || !mContext.isOpen())
        return nullptr;

    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR)
        return nullptr;
    // OpenAL rejects a partial last frame.
    const std::uint32_t frameBytes = std::max<std::uint32_t>(1u, format.blockAlign);
    // With 4-byte frames, 1003 bytes are cut to 1000. The minimum of 1 keeps a zero blockAlign
    // from dividing by zero.
    const std::uint32_t usable = wave.getSize() - wave.getSize() % frameBytes;
    alBufferData(buffer, alFormat, wave.getData(), static_cast<ALsizei>(usable),
                 static_cast<ALsizei>(format.samplesPerSec));
    ALuint source = 0;
    if (alGetError() == AL_NO_ERROR)
        alGenSources(1, &source);
    // The check above has read and so cleared an upload error; after a failed upload it is the
    // source still being 0 that leads to the cleanup.
    if (alGetError() != AL_NO_ERROR || source == 0)
    {
        alDeleteBuffers(1, &buffer);
        return nullptr;
    }
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
    // A flat sound stays with the listener whatever the listener does.
    alSourcei(source, AL_SOURCE_RELATIVE, is3D ? AL_FALSE : AL_TRUE);
    alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    // One check covers all the source settings above. The source is deleted first, as it may
    // already hold the buffer.
    if (alGetError() != AL_NO_ERROR)
    {
        alDeleteSources(1, &source);
        alDeleteBuffers(1, &buffer);
        return nullptr;
    }
    // From here the voice owns both names and deletes them in its destructor.
    return std::make_unique<OpenAlSoundBuffer>(*this, source, buffer, is3D, static_cast<int>(format.samplesPerSec));
}

int OpenAlSoundDevice::getMaxHardware3DBuffers() const
{
    return mContext.getMonoSources();
}

void OpenAlSoundDevice::setListenerPosition(const Ogre::Vector3& position)
{
    mListenerPosition = position;
    mListenerDirty = true;
}

void OpenAlSoundDevice::setListenerOrientation(const Ogre::Vector3& front, const Ogre::Vector3& top)
{
    // The game hands over the negated up vector, which a left-handed device
    // wanted; OpenAL is right-handed like the engine, so the camera's own up
    // vector is what it needs.
    mListenerFront = front;
    // A top of (0, -1, 0) handed in becomes the up vector (0, 1, 0).
    mListenerUp = -top;
    mListenerDirty = true;
}

void OpenAlSoundDevice::commitDeferredSettings()
{
    // The flag starts out true, so the first commit sends the listener's defaults even if nothing
    // was set.
    if (mListenerDirty)
    {
        alListener3f(AL_POSITION, mListenerPosition.x, mListenerPosition.y, mListenerPosition.z);
        // OpenAL takes the orientation as six floats, the front vector followed by the up vector.
        const ALfloat orientation[6] = {mListenerFront.x, mListenerFront.y, mListenerFront.z,
                                        mListenerUp.x,    mListenerUp.y,    mListenerUp.z};
        alListenerfv(AL_ORIENTATION, orientation);
        mListenerDirty = false;
    }
    for (OpenAlSoundBuffer* voice : mVoices)
        voice->commit();
}

void OpenAlSoundDevice::setMasterGain(float gain)
{
    // Takes effect without a commit, and as a listener setting it scales every source in the
    // context, not just the voices made here.
    alListenerf(AL_GAIN, gain);
}
