/*
 * Scatters puffs at random inside a cloud and, for each `update`, moves the cloud to stay around
 * the camera and appends its puffs to the caller's draw list. Sizes, brightness and offsets are
 * fixed at construction; only the centre and each puff's alpha change later. Puffs point back to
 * their cloud, and the draw list points into `mPuffs`, so the cloud must stay in place while
 * either is used.
 */
#include "TLCloud.h"

#include "OgreExt/Math.h"

#include <algorithm>
#include <cmath>

namespace
{
// Clouds float between these heights.
const float LOWEST_CENTRE = 1000.0f;
const float PUFF_SIZE_SPREAD = 0.25f;
const float PUFF_SIZE_FLOOR = 0.75f;
// How fast the brightness falls from a cloud's top to its bottom.
const float BRIGHTNESS_DEPTH = 150.0f;
const float TOP_BRIGHTNESS_DEPTH = 300.0f;

float clampUnit(float value)
{
    return std::min(std::max(value, 0.0f), 1.0f);
}

float quarter(float draw)
{
    // Two calls, one for each coordinate, give four equally likely pairs of 0 and 0.5.
    return draw < 0.5f ? 0.0f : 0.5f;
}
}

Ogre::Vector3 TLCloudPuff::position() const
{
    return cloud->getCentre() + offset;
}

float TLCloud::drawNoNet()
{
    return OgreExt::Math::UnitRandomNoNet();
}

TLCloud::TLCloud(float radius, int puffs, double luminosity, const UnitDraw& draw) : mRadius(radius)
{
    // Centres start anywhere from -WRAP_HALF to WRAP_HALF in x and z, and between 1000 and 2000 in
    // height.
    mCentre.x = 2.0f * WRAP_HALF * draw() - WRAP_HALF;
    mCentre.y = LOWEST_CENTRE * (draw() + 1.0f);
    mCentre.z = 2.0f * WRAP_HALF * draw() - WRAP_HALF;
    if (canHoldPuffs(radius))
        addPuffs(puffs, luminosity, draw);
}

bool TLCloud::canHoldPuffs(float radius)
{
    // A zero radius would divide by zero in `puffSize` and `puffAlpha`, so such a cloud gets no
    // puffs.
    return std::isfinite(radius) && radius > 0.0f;
}

void TLCloud::addPuffs(int puffs, double luminosity, const UnitDraw& draw)
{
    const std::size_t wanted = static_cast<std::size_t>(std::max(puffs, 0));
    const float r = mRadius;
    // Random points are often rejected, so the number of tries is capped; a cloud may end up with
    // fewer puffs than asked for, and a negative count gives none.
    for (std::size_t tries = 0; mPuffs.size() < wanted && tries < wanted * MAX_TRIES_PER_PUFF; ++tries)
    {
        TLCloudPuff puff;
        puff.cloud = this;
        puff.offset.x = 2.0f * r * draw() - r;
        puff.offset.y = THICKNESS * draw() - THICKNESS / 2.0f;
        puff.offset.z = 2.0f * r * draw() - r;
        const float length = puff.offset.length();
        // Fewer puffs towards the rim.
        if (!(draw() * r > length))
            continue;
        puff.size = puffSize(length, r, draw());
        puff.u = quarter(draw());
        puff.v = quarter(draw());
        puff.bottom = bottomBrightness(puff.offset.y, puff.size, luminosity);
        puff.top = topBrightness(puff.bottom, puff.size);
        mPuffs.push_back(puff);
    }
}

float TLCloud::puffSize(float offsetLength, float radius, float draw)
{
    // Size shrinks towards the rim: a puff at the centre gets 0.75 to 1 of the base size, one at
    // the full radius half of that.
    return (1.0f - 0.5f * offsetLength / radius) * (PUFF_SIZE_SPREAD * draw + PUFF_SIZE_FLOOR) * BASE_PUFF_SIZE;
}

float TLCloud::bottomBrightness(float offsetY, float size, double luminosity)
{
    // A lower or larger puff has a darker bottom: offset 0 and size 75 take 0.5 off the
    // luminosity, before clamping to 0 to 1.
    return clampUnit(static_cast<float>((offsetY - size) / BRIGHTNESS_DEPTH + luminosity));
}

float TLCloud::topBrightness(float bottom, float size)
{
    return clampUnit(bottom + size / TOP_BRIGHTNESS_DEPTH);
}

float TLCloud::wrapCoordinate(float camera, float centre)
{
    const float distance = std::fabs(camera - centre);
    if (!(distance > WRAP_HALF))
        return centre;
    // Whole half-squares of the distance truncated to whole units, plus one;
    // the floor of the quotient is that without an integer that could overflow.
    const double steps = std::floor(static_cast<double>(distance) / WRAP_HALF) + 1.0;
    const float shift = static_cast<float>(steps * WRAP_HALF);
    return camera <= centre ? centre - shift : centre + shift;
}

float TLCloud::puffAlpha(float offsetLength, float radius, float distance)
{
    float alpha = std::min(std::max(1.0f - offsetLength / radius, 0.0f), MAX_ALPHA);
    // Fades linearly from full at FADE_START to zero at FADE_END; `update` rejects greater
    // distances first, so the factor does not turn negative.
    if (distance > FADE_START)
        alpha *= 1.0f - (distance - FADE_START) / (FADE_END - FADE_START);
    return alpha;
}

bool TLCloud::update(const Ogre::Vector3& camera, std::vector<const TLCloudPuff*>& drawList)
{
    mCentre.x = wrapCoordinate(camera.x, mCentre.x);
    mCentre.z = wrapCoordinate(camera.z, mCentre.z);
    // Measured after wrapping and with the height included; beyond FADE_END nothing is appended
    // and the list is left as it was.
    const float distance = camera.distance(mCentre);
    if (distance > FADE_END)
        return false;
    for (TLCloudPuff& puff : mPuffs)
    {
        puff.alpha = puffAlpha(puff.offset.length(), mRadius, distance);
        drawList.push_back(&puff);
    }
    return true;
}
