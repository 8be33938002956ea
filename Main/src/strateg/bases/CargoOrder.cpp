#include "CargoOrder.h"

#include "SLLevelHost.h"

CargoOrder::CargoOrder(std::int32_t destBaseId, std::int32_t srcBaseId, const std::string& cargoType,
                       const std::string& cargoId, float cargoWeight, std::int32_t cargoQuantity)
    : DestBaseId(destBaseId),
      SrcBaseId(srcBaseId),
      CargoType(cargoType),
      CargoId(cargoId),
      CargoWeight(cargoWeight),
      CargoQuantity(cargoQuantity)
{
}

std::string CargoOrder::getStatusKey() const
{
    switch (Status)
    {
    case WAITING:
        return "IDS_Action_Waiting";
    case LOADING:
        return "IDS_Loading";
    case UNLOADING:
        return "IDS_Unloading";
    case NO_ROOM:
        return isMen() ? "IDS_NoDestCapacityForMen" : "IDS_NoDestCapacity";
    default:
        return "IDS_NotDefined";
    }
}

StringW CargoOrder::getStatusText() const
{
    return SLLevelHost::get()->getText(getStatusKey().c_str());
}
