/*
 * Decides whether a radio station of the base hears a transmission from a given position.
 * canHearRadio goes through the stations built, finds the receiver of each in the game parameters,
 * and compares the sender's power over the receiver's sensitivity with the squared distance; the
 * first station in reach settles it.
 */
#include "SLBase.h"

#include "SLHelpers.h"
#include "SLLevelHost.h"
#include "SLStrategMap.h"

#include <cmath>
#include <limits>

namespace
{
const float RADIO_HF_LIMIT = 30.0f;
const char* const PROBES = "Probes";

// A station's device names its receiver under "Probes", by the bare name or
// as the store's "Probes.<name>".
ObjectAttributeRef findReceiver(const ObjectAttributeRef& probes, const std::string& device)
{
    // Both "Probes.X" and "X" look up "X"; a device name shorter than the prefix simply fails the
    // comparison.
    const std::string prefix = std::string(PROBES) + ".";
    const std::string name = device.compare(0, prefix.size(), prefix) == 0 ? device.substr(prefix.size()) : device;
    return getChildObject(probes, name, false);
}
}

bool SLBase::canHearRadio(const Ogre::Vector2& position, float powerHF, float powerVHF) const
{
    const ObjectAttributeRef stations =
        getChildObject(getChildObject(mBuildings, "RadioStation", false), "Buildings", false);
    if (!stations)
        return false;
    const float scale = theSLStrategMap != nullptr ? theSLStrategMap->getScale() : 1.0f;
    const Ogre::Vector2 offset = position - mPosition;
    // Kept squared, so no root is needed: an offset of (3, 4) at scale 2 gives 4 * 25 = 100, and a
    // station with power 200 and sensitivity 2 just hears it.
    const float reach = scale * scale * offset.squaredLength();
    const ObjectAttributeRef probes = getChildObject(SLLevelHost::get()->getGameParams(), PROBES, false);
    for (auto entry = stations->childrenBegin(); entry != stations->childrenEnd(); ++entry)
    {
        const AttributeRef& station = entry->second;
        if (!station || station->typeCode() != ATTR_OBJECT)
            continue;
        const std::string device = getStringAttribute(ObjectAttributeRef(station), "Device", "");
        const ObjectAttributeRef receiver = device.empty() ? ObjectAttributeRef() : findReceiver(probes, device);
        if (!receiver)
            continue;
        const float sensitivity = getFloatAttribute(receiver, "Sensitivity", 0.0f);
        // A receiver without sensitivity would hear the whole map.
        if (std::fabs(sensitivity) <= std::numeric_limits<float>::epsilon())
            continue;
        // Exactly 30 still counts as HF, as does a receiver that states no frequency.
        const float power = getFloatAttribute(receiver, "Frequency", 0.0f) > RADIO_HF_LIMIT ? powerVHF : powerHF;
        if (power / sensitivity >= reach)
            return true;
    }
    return false;
}
