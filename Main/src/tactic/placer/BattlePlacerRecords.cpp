/*
 * Sorts the placer's unit records by kind and rank. A delayed unit's kind and name are read out of
 * its starting record on first request and then stay in the object, while its rank is worked out
 * afresh at each call from the class text it holds.
 */
#include "BattlePlacerRecords.h"

#include "ConfigValues.h"
#include "ObjectAttribute.h"

#include "OgreExt/Math.h"

#include <algorithm>

const std::string CLASS_CRUISER = "Cruiser";
const std::string CLASS_CARRIER = "Avianosec";
const std::string CLASS_DESTROYER = "Esminec";
const std::string CLASS_BATTLESHIP = "Linkor";
const std::string CLASS_TRANSPORT = "Transport";

namespace
{
const char* const WARSHIP_CLASSES[] = {"Submarine", "Linkor", "Cruiser", "Esminec"};
const char* const AIRCRAFT_CLASSES[] = {"Scout", "TorpedoBomber", "Pikir", "Bomber", "Fighter"};

template <std::size_t N>
bool isOneOf(const std::string& name, const char* const (&names)[N])
{
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

std::int32_t kindOfModification(const std::string& modification)
{
    // Without a dot, find gives npos and the whole text is compared.
    const std::string kind = modification.substr(0, modification.find('.'));
    if (kind == "Airplanes")
        return 1;
    return kind == "Ships" ? 2 : 0;
}
}

std::int32_t DelayedUnitInfo::getUnitType()
{
    // Zero is a kept answer too; only -1 sends the call back to the record.
    if (mUnitType != -1)
        return mUnitType;
    const ObjectAttributeRef record =
        mInfo && mInfo->typeCode() == ATTR_OBJECT ? ObjectAttributeRef(mInfo) : ObjectAttributeRef();
    const AttributeRef modification = record ? record->getChild("Modification") : AttributeRef();
    mUnitType = kindOfModification(getStringValue(modification, std::string()));
    return mUnitType;
}

const std::string& DelayedUnitInfo::getUnitName()
{
    if (mUnitName.empty() && mInfo)
        mUnitName = mInfo->getName();
    return mUnitName;
}

float DelayedUnitInfo::getPlacementPriority() const
{
    const float r = OgreExt::Math::UnitRandom();
    if (mUnitClass == CLASS_TRANSPORT)
        return 10.0f;
    if (mUnitClass == CLASS_CARRIER)
        return 1.0f;
    if (isOneOf(mUnitClass, WARSHIP_CLASSES))
        return -(100.0f + r);
    // With r between 0 and 1 the bands stay apart: other classes get 0 to -1, warships -100 to
    // -101, aircraft -102 to -103.
    if (isOneOf(mUnitClass, AIRCRAFT_CLASSES))
        return -(102.0f + r);
    return -r;
}
