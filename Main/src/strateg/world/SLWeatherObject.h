#pragma once

#include "SLWeatherView.h"
#include "SLWindField.h"

#include <OgreVector.h>

#include <cstdint>
#include <memory>
#include <string>

// How the calendar stands for one weather update: paused, and the time
// factor of its current speed (0, 1, 10, 60 or 720).
struct SLWeatherTime
{
    bool paused = false;
    std::int32_t speedFactor = 1;

    // The campaign's calendar; running at factor 1 without one.
    static SLWeatherTime fromCalendar();
};

// One cloud or cyclone of the strategic map: where it is, where the wind
// drives it and how much of its life is left.  Lives are counted in strategic
// minutes; the life percentage is what the formations and the battles read as
// the weather's strength.  Owned by the weather manager; its view (absent
// without a scene) shows it.  Main thread only.
class SLWeatherObject
{
public:
    struct Start
    {
        std::int32_t id = 0;
        float x = 0.0f;
        float y = 0.0f;
        Ogre::Vector3 direction = Ogre::Vector3::ZERO;   // normalised here
        float speed = 0.0f;                              // map units per update
        std::int32_t life = 0;                           // minutes
    };

    virtual ~SLWeatherObject() = default;
    SLWeatherObject(const SLWeatherObject&) = delete;
    SLWeatherObject& operator=(const SLWeatherObject&) = delete;

    // One update of `minutes`; false when the object is to be removed.  Fast
    // updates let the particles grow at once.
    virtual bool update(std::int32_t minutes, bool fast, const SLWindField& field, const SLWeatherTime& time) = 0;
    // "Clouds" or "Cyclone".
    virtual const char* getKind() const = 0;

    std::int32_t getId() const { return mId; }
    float getX() const { return mX; }
    float getY() const { return mY; }
    const Ogre::Vector3& getDirection() const { return mDirection; }
    float getSpeed() const { return mSpeed; }
    // 1 at creation, then 100 × remaining / initial life in whole percent.
    float getLifePercentage() const { return mLifePercentage; }
    std::int32_t getInitialLife() const { return mInitialLife; }
    std::int32_t getRemainingLife() const { return mRemainingLife; }
    SLWeatherView* getView() const { return mView.get(); }

    // What a save holds beyond the start: the direction as it was (not
    // normalised again), the life left and the percentage.
    void restoreState(const Ogre::Vector3& direction, std::int32_t remaining, float percentage);

protected:
    SLWeatherObject(const Start& start, std::unique_ptr<SLWeatherView> view);

    // Spends the minutes and moves once by direction × speed; false when the
    // object never had a life.  Leaving the map ends the life.
    bool move(std::int32_t minutes, const SLWindField& field);
    // Its life is left, or its particles still show.
    bool isAlive() const;

private:
    std::int32_t mId;
    float mX;
    float mY;
    Ogre::Vector3 mDirection;
    float mSpeed;
    float mLifePercentage = 1.0f;
    std::int32_t mInitialLife;
    std::int32_t mRemainingLife;
    std::unique_ptr<SLWeatherView> mView;
};
