#include "TLSightCover.h"

#include <algorithm>
#include <cmath>

namespace
{
// Below this many circles a scan is as quick as the sort.
constexpr std::size_t SORTED_FROM = 24;
// Squares are numbered from -LIMIT to LIMIT on each axis; farther centres
// (or unbounded sights) leave the list to be scanned.
constexpr std::int64_t LIMIT = std::int64_t(1) << 30;
// A circle's test is made in single precision; the squares are widened a
// little so that a point the test accepts at the edge is still looked for.
constexpr double MARGIN = 1.001;

std::uint64_t keyOf(std::int64_t sx, std::int64_t sz)
{
    // Biased to unsigned so that the three squares of a column in z are
    // three consecutive keys.
    return (static_cast<std::uint64_t>(sx + LIMIT + 1) << 32) | static_cast<std::uint64_t>(sz + LIMIT + 1);
}
}

void TLSightCover::clear()
{
    mEntries.clear();
    mSide = 0.0;
}

void TLSightCover::add(const Ogre::Vector3& centre, float radius)
{
    mEntries.push_back({0, Ogre::Sphere(centre, radius)});
    // Unsorted again until the next `seal`: scanned meanwhile.
    mSide = 0.0;
}

bool TLSightCover::squareOf(float x, float z, std::int64_t& sx, std::int64_t& sz) const
{
    const double fx = std::floor(static_cast<double>(x) / mSide);
    const double fz = std::floor(static_cast<double>(z) / mSide);
    const auto limit = static_cast<double>(LIMIT);
    // Also false for a NaN coordinate.
    if (!(std::abs(fx) < limit && std::abs(fz) < limit))
        return false;
    sx = static_cast<std::int64_t>(fx);
    sz = static_cast<std::int64_t>(fz);
    return true;
}

void TLSightCover::seal()
{
    mSide = 0.0;
    if (mEntries.size() < SORTED_FROM)
        return;
    double widest = 0.0;
    for (const Entry& entry : mEntries)
        widest = std::max(widest, static_cast<double>(std::abs(entry.sphere.getRadius())));
    if (!(widest > 0.0) || !std::isfinite(widest))
        return;
    mSide = widest * MARGIN;
    for (Entry& entry : mEntries)
    {
        std::int64_t sx = 0;
        std::int64_t sz = 0;
        const Ogre::Vector3& centre = entry.sphere.getCenter();
        if (!squareOf(centre.x, centre.z, sx, sz))
        {
            mSide = 0.0;
            return;
        }
        entry.square = keyOf(sx, sz);
    }
    std::sort(mEntries.begin(), mEntries.end(),
              [](const Entry& a, const Entry& b) { return a.square < b.square; });
}

bool TLSightCover::coversByScan(const Ogre::Vector3& point) const
{
    return std::any_of(mEntries.begin(), mEntries.end(),
                       [&point](const Entry& entry) { return entry.sphere.intersects(point); });
}

bool TLSightCover::covers(const Ogre::Vector3& point) const
{
    std::int64_t sx = 0;
    std::int64_t sz = 0;
    if (mSide == 0.0 || !squareOf(point.x, point.z, sx, sz))
        return coversByScan(point);
    const auto before = [](const Entry& entry, std::uint64_t key) { return entry.square < key; };
    for (std::int64_t dx = -1; dx <= 1; ++dx)
    {
        const std::uint64_t last = keyOf(sx + dx, sz + 1);
        auto it = std::lower_bound(mEntries.begin(), mEntries.end(), keyOf(sx + dx, sz - 1), before);
        for (; it != mEntries.end() && it->square <= last; ++it)
            if (it->sphere.intersects(point))
                return true;
    }
    return false;
}
