/*
 * Carries the state shared by clouds and cyclones and advances it: move spends life, takes the
 * wind's direction, shifts the position and passes it to the view. Afterwards isAlive tells
 * whether life or particles are left.
 */
#include "SLWeatherObject.h"

#include "SLDateTime.h"

#include <limits>

SLWeatherTime SLWeatherTime::fromCalendar()
{
    SLWeatherTime time;
    if (theSLDateTime != nullptr)
    {
        time.paused = theSLDateTime->getScale() == 0;
        time.speedFactor = theSLDateTime->getSpeedFactor();
    }
    return time;
}

SLWeatherObject::SLWeatherObject(const Start& start, std::unique_ptr<SLWeatherView> view)
    : mId(start.id),
      mX(start.x),
      mY(start.y),
      mDirection(start.direction.normalisedCopy()),
      mSpeed(start.speed),
      mInitialLife(start.life),
      mRemainingLife(start.life),
      mView(std::move(view))
{
}

void SLWeatherObject::restoreState(const Ogre::Vector3& direction, std::int32_t remaining, float percentage)
{
    mDirection = direction;
    mRemainingLife = remaining;
    mLifePercentage = percentage;
}

bool SLWeatherObject::move(std::int32_t minutes, const SLWindField& field)
{
    if (mInitialLife <= 0)
        return false;
    // A life run out long ago keeps counting down while particles remain;
    // it stops at the floor instead of wrapping round.
    const std::int64_t remaining = std::int64_t(mRemainingLife) - minutes;
    mRemainingLife = static_cast<std::int32_t>(std::max<std::int64_t>(remaining, std::numeric_limits<std::int32_t>::min()));
    // Whole-number division in 64 bits: 5500 left of 7000 gives 78.
    mLifePercentage = static_cast<float>(std::int64_t(mRemainingLife) * 100 / mInitialLife);
    if (field.hasWind())
        mDirection = field.getWind(mX, mY);
    // One step is taken per call whatever the minutes, so ten minutes at once cost ten of life but
    // move the object once.
    mX += mDirection.x * mSpeed;
    mY += mDirection.z * mSpeed;
    if (mView)
        mView->setPosition(Ogre::Vector3(mX, 5.0f, mY));
    // The percentage was set above, so it keeps its value for this update.
    if (!field.contains(mX, mY))
        mRemainingLife = 0;
    return true;
}

bool SLWeatherObject::isAlive() const
{
    return mRemainingLife > 0 || (mView && mView->hasParticles());
}
