#pragma once

#include "TLTerrainPiece.h"

#include <deque>

// The latest ray answers of a height-map piece: the same pick is asked every
// frame while the mouse rests, and a repeated ray costs no descent.  A ray
// matches a cached one with the very same direction and an origin within
// squared distance 0.1.  Main thread.
class ROAMRayCache
{
public:
    // At most this many entries; the oldest goes first.
    static const std::size_t CAPACITY = 11;

    // The newest matching entry's answer.
    bool find(const Ogre::Ray& ray, TLRayHit& result) const;
    void add(const Ogre::Ray& ray, const TLRayHit& result);
    void clear() { mEntries.clear(); }
    std::size_t size() const { return mEntries.size(); }

private:
    struct Entry
    {
        Ogre::Ray ray;
        TLRayHit result;
    };
    std::deque<Entry> mEntries;   // oldest first
};
