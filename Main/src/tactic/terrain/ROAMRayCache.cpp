/*
 * Answers a repeated ray from a short list searched from the newest entry back; add does not look
 * for duplicates and drops the oldest entry at 11.
 */
#include "ROAMRayCache.h"

bool ROAMRayCache::find(const Ogre::Ray& ray, TLRayHit& result) const
{
    for (auto it = mEntries.rbegin(); it != mEntries.rend(); ++it)
        if (it->ray.getOrigin().squaredDistance(ray.getOrigin()) < 0.1f &&
            it->ray.getDirection() == ray.getDirection())
        {
            result = it->result;
            return true;
        }
    return false;
}

void ROAMRayCache::add(const Ogre::Ray& ray, const TLRayHit& result)
{
    if (mEntries.size() >= CAPACITY)
        mEntries.pop_front();
    mEntries.push_back({ray, result});
}
