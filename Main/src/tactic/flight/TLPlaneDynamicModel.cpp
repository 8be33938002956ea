#include "TLPlaneDynamicModel.h"

#include "AIOrdersQueue.h"
#include "TLPlaneUnitData.h"
#include "TLUnit.h"

bool TLPlaneDynamicModel::attachUnit(TLUnit* unit)
{
    if (unit == nullptr || unit->PlaneData != nullptr)
        return false;
    auto* data = new TLPlaneUnitData();
    ObjectAttributeRef unitData = getChildObject(unit->TemplateNode, "UnitData", false);
    // A template without its own values flies on the defaults.
    if (!unitData)
        unitData = makeObjectAttribute("NULL");
    data->init(unitData, unit);
    data->owner = unit;
    unit->PlaneData = data;
    return true;
}

bool TLPlaneDynamicModel::flyTo(TLUnit* unit, const Ogre::Vector3& point, std::int32_t mode)
{
    (void)mode;
    if (unit == nullptr)
        return true;
    // A new point becomes the aircraft's move order with the AI's move
    // command; until then the queue runs what it holds.
    (void)point;
    (void)lastFlyToPoint(*unit);
    AIOrdersQueue* queue = unit->getOrdersQueue();
    if (queue == nullptr)
        return true;
    queue->update();
    return queue->getSize() == 0;
}

Ogre::Vector3& TLPlaneDynamicModel::lastFlyToPoint(const TLUnit& unit)
{
    return mLastFlyToPoints.try_emplace(unit.getNameRef(), Ogre::Vector3::ZERO).first->second;
}
