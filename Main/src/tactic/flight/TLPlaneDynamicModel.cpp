#include "TLPlaneDynamicModel.h"

#include "AICMoveTo.h"
#include "AIOExecuteCommands.h"
#include "AIOrdersQueue.h"
#include "TLAirUnit.h"
#include "TLPlaneUnitData.h"
#include "TLUnit.h"

namespace
{
std::uint64_t gLastPlaneModelSerial = 0;
}

TLPlaneDynamicModel::TLPlaneDynamicModel(const std::string& kind)
    : TLDynamicModel("DMPlane" + kind), mSerial(++gLastPlaneModelSerial)
{
}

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
    AIOrdersQueue* queue = unit->getOrdersQueue();
    if (queue == nullptr)
        return true;
    Ogre::Vector3& last = lastFlyToPoint(*unit);
    // A new point, or the old one reached, becomes the aircraft's move
    // order; otherwise the queue runs what it holds.
    if (point != last || queue->getSize() == 0)
    {
        last = point;
        auto* order = new AIOExecuteCommands();
        order->addCommand(new AICMoveTo(point, checksHeight(*unit)));
        queue->setOrder(order, false);
    }
    queue->update();
    return queue->getSize() == 0;
}

Ogre::Vector3 TLPlaneDynamicModel::getLastFlyToPoint(const std::string& unitName) const
{
    const auto found = mLastFlyToPoints.find(unitName);
    return found != mLastFlyToPoints.end() ? found->second : Ogre::Vector3::ZERO;
}

bool TLPlaneDynamicModel::checksHeight(const TLUnit& unit)
{
    // Units of other kinds have no such flag and keep the default.
    const auto* air = dynamic_cast<const TLAirUnit*>(&unit);
    return air == nullptr || air->IsCheckingHeight;
}

Ogre::Vector3& TLPlaneDynamicModel::lastFlyToPoint(const TLUnit& unit)
{
    // A unit's name never changes, so the entry found once stays its entry.
    TLPlaneUnitData* data = unit.PlaneData;
    if (data != nullptr && data->lastPointModel == mSerial)
        return *data->lastPoint;
    Ogre::Vector3& last = mLastFlyToPoints.try_emplace(unit.getNameRef(), Ogre::Vector3::ZERO).first->second;
    if (data != nullptr)
    {
        data->lastPointModel = mSerial;
        data->lastPoint = &last;
    }
    return last;
}
