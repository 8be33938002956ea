/*
 * Turns a base's name, counts and map point into the texts, widths and place of one panel. show()
 * places and fills the panel; afterwards place() alone follows the camera and refill() alone
 * follows the base's numbers. The manager supplies the error and the shares that widen a count
 * into a range, and refill() asks for them anew each time. Without an element, show() and hide()
 * change just the shown state.
 */
#include "SLBaseFlag.h"

#include "SLBase.h"
#include "SLBaseInfoManager.h"
#include "SLLevelHost.h"
#include "SLStrategMap.h"

#include <algorithm>
#include <cmath>

namespace
{
const float EXACT_ERROR = 0.001f;
// Shares of a count are cut to whole units; a product that float arithmetic
// leaves a hair below a whole number (0.4 × 10) still counts as that number.
const float WHOLE_UNIT_SLACK = 1e-4f;

std::int32_t cutShare(float share, std::int32_t count)
{
    // The cast drops the fraction: 0.75 of 10 is 7.5 and gives 7.
    return static_cast<std::int32_t>(share * static_cast<float>(count) + WHOLE_UNIT_SLACK);
}
}

SLBaseFlag::SLBaseFlag(const SLBase& base, const SLBaseInfoManager& manager,
                       std::unique_ptr<SLBaseFlagElement> element)
    : mBase(base), mManager(manager), mElement(std::move(element))
{
    if (mElement)
        mElement->hide();
}

void SLBaseFlag::show()
{
    mShown = true;
    if (mElement)
        mElement->show();
    place();
    refill();
}

void SLBaseFlag::hide()
{
    mShown = false;
    if (mElement)
        mElement->hide();
}

void SLBaseFlag::place()
{
    if (!mElement)
        return;
    const Ogre::Vector3 pixel =
        SLLevelHost::get()->projectToScreen(SLStrategMap::mapPointToVector3(mBase.getPosition()));
    // Screen y grows downwards, so a point at y 300 and a height of 40 put the panel's top at 260.
    mElement->setPosition(pixel.x, pixel.y - mElement->getHeight());
}

void SLBaseFlag::refill()
{
    if (!mElement)
        return;
    mElement->setCaption(NAME_PATH, SLLevelHost::get()->getString(mBase.getName()));
    // Measured after the caption is set, as the width is that of the current text.
    const float nameWidth = mElement->getTextWidth(NAME_PATH);
    const float error = mManager.getEstimationError(mBase);
    const float shipsWidth = fillCount(SHIPS_PATH, mBase.getShipCount(), error);
    const float airplanesWidth = fillCount(AIRPLANES_PATH, mBase.getAirplaneCount(), error);
    // A name 80 wide and counts of 60 and 97, icon room included, give 103.
    mElement->setWidth(std::max({nameWidth, shipsWidth, airplanesWidth}) + BORDER_ROOM);
}

float SLBaseFlag::fillCount(const char* path, std::int32_t count, float error)
{
    const std::string text =
        formatCount(count, error, mManager.getLowShare(error), mManager.getHighShare(error));
    mElement->setCaption(path, utf8ToUtf16(text));
    const float width = mElement->getTextWidth(path) + COUNT_ICON_ROOM;
    mElement->setChildWidth(path, width);
    return width;
}

std::string SLBaseFlag::formatCount(std::int32_t count, float error, float lowShare, float highShare)
{
    // With the default constants an error of 1.2 gives shares of 0.7 and 1.9, so 10 ships read
    // "7-19".
    if (std::fabs(error) < EXACT_ERROR)
        return std::to_string(count);
    return std::to_string(cutShare(lowShare, count)) + "-" + std::to_string(cutShare(highShare, count));
}
