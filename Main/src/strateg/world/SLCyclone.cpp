#include "SLCyclone.h"

bool SLCyclone::update(std::int32_t minutes, bool fast, const SLWindField& field, const SLWeatherTime& time)
{
    (void)fast;
    const std::int32_t factor = time.speedFactor;
    if (factor == 0)
        return true;
    if (!move(minutes, field))
        return false;
    fade();
    // Particles live in real time: at a higher speed the game minutes pass
    // sooner, so the emitters stop later in the cyclone's life.
    if (getLifePercentage() <= static_cast<float>(30 / factor))
        if (SLWeatherView* view = getView())
            view->stopFirstEmitters();
    return isAlive();
}

void SLCyclone::fade()
{
    SLWeatherView* view = getView();
    if (getLifePercentage() > 90.0f)
    {
        mOpacity += OPACITY_STEP;
        if (mOpacity <= 1.0f && view != nullptr)
            view->setOpacity(mOpacity);
    }
    else if (getLifePercentage() < 10.0f)
    {
        mOpacity -= OPACITY_STEP;
        if (mOpacity >= 0.0f && view != nullptr)
            view->setOpacity(mOpacity);
    }
}

void SLCyclone::restoreOpacity(float opacity)
{
    mOpacity = opacity;
    if (SLWeatherView* view = getView())
        view->setOpacity(opacity < 0.0f ? 0.0f : (opacity > 1.0f ? 1.0f : opacity));
}
