/*
 * Turns a cargo order into its display text and its saved form, and back. Saving and reading use
 * the same seven child names, so a name changed on one side must change on the other or the value
 * falls back to its default. A new order starts as WAITING.
 */
#include "CargoOrder.h"

#include "SLLevelHost.h"
#include "TreeValues.h"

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
    // People and goods have separate texts for a full destination, since they take up different
    // kinds of room.
    case NO_ROOM:
        return isMen() ? "IDS_NoDestCapacityForMen" : "IDS_NoDestCapacity";
    // DONE has no text of its own and ends up here, like a number outside the enum.
    default:
        return "IDS_NotDefined";
    }
}

StringW CargoOrder::getStatusText() const
{
    return SLLevelHost::get()->getText(getStatusKey().c_str());
}

void CargoOrder::save(const ObjectAttributeRef& node) const
{
    writeChildValue<IntegerAttribute>(node, "DestBaseId", DestBaseId);
    writeChildValue<IntegerAttribute>(node, "SrcBaseId", SrcBaseId);
    writeChildValue<IntegerAttribute>(node, "Status", Status);
    writeChildValue<StringAttribute>(node, "CargoType", CargoType);
    writeChildValue<StringAttribute>(node, "CargoId", CargoId);
    writeChildValue<FloatAttribute>(node, "CargoWeight", CargoWeight);
    writeChildValue<IntegerAttribute>(node, "CargoQuantity", CargoQuantity);
}

CargoOrder CargoOrder::read(const ObjectAttributeRef& node, const char* function)
{
    // Missing base ids become -1, while text is left empty and amounts become 0.
    CargoOrder order(readChildValue<IntegerAttribute>(node, "DestBaseId", -1, false, function),
                     readChildValue<IntegerAttribute>(node, "SrcBaseId", -1, false, function),
                     readChildValue<StringAttribute>(node, "CargoType", std::string(), false, function),
                     readChildValue<StringAttribute>(node, "CargoId", std::string(), false, function),
                     readChildValue<FloatAttribute>(node, "CargoWeight", 0.0f, false, function),
                     readChildValue<IntegerAttribute>(node, "CargoQuantity", 0, false, function));
    // The constructor takes no status, so the saved one is set afterwards; without it the order
    // waits again.
    order.Status = readChildValue<IntegerAttribute>(node, "Status", WAITING, false, function);
    return order;
}
