#pragma once

#include <OgreSphere.h>
#include <OgreVector.h>

#include <cstdint>
#include <vector>

// The sight circles of one side in a visibility pass, sorted by the square
// their centre stands in, so that asking whether a point is seen looks only
// at the circles around it instead of every one the side has: a battle of
// many fleets would otherwise test every unit against every enemy's eyes.
// The squares are as wide as the widest sight, so a point can be seen only
// from its own square and the eight around it.  The answer is that of a
// test against every circle, whatever the order they were added in; a list
// too short to be worth sorting, or one whose squares cannot be numbered,
// is simply tested whole.  Main thread only.
class TLSightCover
{
public:
    void clear();
    void reserve(std::size_t count) { mEntries.reserve(count); }
    void add(const Ogre::Vector3& centre, float radius);
    // Sorts what was added; until then `covers` tests every circle.
    void seal();

    // True when some circle holds the point (the distance in space from its
    // centre at most its radius).
    bool covers(const Ogre::Vector3& point) const;

private:
    struct Entry
    {
        std::uint64_t square;
        Ogre::Sphere sphere;
    };
    bool coversByScan(const Ogre::Vector3& point) const;
    bool squareOf(float x, float z, std::int64_t& sx, std::int64_t& sz) const;

    std::vector<Entry> mEntries;
    // Zero while the entries are only scanned.
    double mSide = 0.0;
};
