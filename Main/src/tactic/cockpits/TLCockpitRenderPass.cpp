#include "TLCockpitRenderPass.h"

#include "TLUnit.h"
#include "TLUnitHost.h"

#include <algorithm>

namespace
{
template <class T>
void erasePassEntries(std::vector<T*>& list, const T* item)
{
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

template <class T>
void appendPassEntryOnce(std::vector<T*>& list, T* item)
{
    if (std::find(list.begin(), list.end(), item) == list.end())
        list.push_back(item);
}
}

void TLCockpitRenderPass::setUnitInPass(TLUnit* unit, bool on)
{
    if (unit == nullptr)
        return;
    if (on)
        appendPassEntryOnce(mMarkedUnits, unit);
    else
        erasePassEntries(mMarkedUnits, unit);
    erasePassEntries(mUnits, unit);
}

void TLCockpitRenderPass::reset(bool markUnits)
{
    if (markUnits)
        for (TLUnit* unit : mUnits)
            appendPassEntryOnce(mMarkedUnits, unit);
    mUnits.clear();
}

void TLCockpitRenderPass::moveMarkedUnitsToCockpitQueue()
{
    // Setting the queue appends the unit to the pass again.
    const std::vector<TLUnit*> marked = mMarkedUnits;
    for (TLUnit* unit : marked)
        unit->setRenderQueue(COCKPIT_QUEUE, true);
}

void TLCockpitRenderPass::addEntity(Ogre::Entity* entity)
{
    if (entity != nullptr)
        mEntities.push_back(entity);
}

void TLCockpitRenderPass::removeEntity(Ogre::Entity* entity) { erasePassEntries(mEntities, entity); }

void TLCockpitRenderPass::addUnit(TLUnit* unit)
{
    if (unit != nullptr)
        appendPassEntryOnce(mUnits, unit);
}

void TLCockpitRenderPass::forgetUnit(TLUnit* unit)
{
    erasePassEntries(mUnits, unit);
    erasePassEntries(mMarkedUnits, unit);
}

void TLCockpitRenderPass::forgetDestroyedEntity(Ogre::Entity* entity)
{
    const TLUnitHost* host = TLUnitHost::get();
    if (TLCockpitRenderPass* pass = host != nullptr ? host->getCockpitRenderPass() : nullptr)
        pass->removeEntity(entity);
}
