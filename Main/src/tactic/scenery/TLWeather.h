#pragma once

#include "ObjectAttribute.h"

#include <OgrePrerequisites.h>

#include <cstdint>
#include <string>

// The weather a battle lets the player see and hear: the rain that falls
// around the camera and the sounds of wind, rain, thunder, sea, land and surf
// by the camera's height and its distance to the coast.  Nothing here touches
// the battle's logic: the particles and the thunder draw from the
// non-networked random sources.  Made by the tactical level at activation,
// updated with its camera once per rendered frame, destroyed at deactivation;
// reached through `theTLWeather` while it lives.  Sounds, sky and sun go
// through the installed TLUnitHost.  Main thread only.
class TLWeather
{
public:
    TLWeather();
    // Stops and releases every sound it plays and takes the rain down.
    virtual ~TLWeather();
    TLWeather(const TLWeather&) = delete;
    TLWeather& operator=(const TLWeather&) = delete;

    // A non-empty sky material replaces the dome's; switching on twice makes
    // one rain system.  Switching off leaves the rain sound playing.
    void setRain(bool on, const std::string& skyMaterial);
    // With `takeBaseRate` the emitter's present rate becomes the rate that
    // an intensity of 1 stands for.
    void setRainIntensity(float value, bool takeBaseRate);
    void setWindStrength(float value);

    void update(const Ogre::Camera& camera);
    void update(const Ogre::Vector3& cameraPosition);

    // Null while it does not rain (or the system could not be made).
    Ogre::ParticleSystem* getRainSystem() const { return mRainSystem; }
    // The node that carries the rain to the camera; null without rain.
    Ogre::SceneNode* getRainNode() const { return mRainNode; }
    float getRainIntensity() const { return mRainIntensity; }
    float getWindStrength() const { return mWindStrength; }
    const std::string& getRainSizeName() const { return mRainSizeName; }
    const std::string& getWindSizeName() const { return mWindSizeName; }

    // "Small" below 3, "Medium" below 8, "Big" from there.
    static const char* sizeName(float value);
    // The chance of a thunder per frame at a rain intensity.
    static float thunderChance(float periodFactor, float rainIntensity);
    // Forgets the configuration read once per run, so the next weather
    // reads it anew (tests that change it).
    static void resetRunSettings();

protected:
    // The camera's horizontal distance to the nearest coast of the battle's
    // terrain; 10,000,000 without any.
    virtual float getDistanceToCoast(const Ogre::Vector3& position) const;

private:
    enum Sound
    {
        WIND,
        RAIN,
        SEA,
        SURF,
        TERRAIN,
        SOUND_COUNT
    };

    void updateWind(float height);
    // False while no rain sound plays.
    bool updateRain();
    void updateThunder();
    void updateSurface(const Ogre::Vector3& position);
    void startSurfaceSounds(const ObjectAttributeRef& surface, bool overSea, float distance);
    void fadeSurfaceSounds(const ObjectAttributeRef& surface, float height, float distance, bool overSea);
    void startLooped(Sound sound, const std::string& name, float volume);
    void stop(Sound sound);
    bool isPlaying(Sound sound) const { return mSounds[sound] != -1; }
    void setVolume(Sound sound, float volume);
    void attachRainSystem(Ogre::SceneNode* unitRoot);
    void destroyRainSystem();

    Ogre::ParticleSystem* mRainSystem = nullptr;
    Ogre::SceneNode* mRainNode = nullptr;
    float mRainIntensity = 0.0f;
    float mBaseEmissionRate = 0.0f;
    std::string mRainSizeName = "Small";
    float mWindStrength = 0.0f;
    std::string mWindSizeName = "Small";
    std::int32_t mSounds[SOUND_COUNT] = {-1, -1, -1, -1, -1};
};

extern TLWeather* theTLWeather;
