// The figures the information panel shows of a unit: its crew, its reach,
// its guns and its radars.

#include "TLUnit.h"

#include "SLMen.h"
#include "TLCannonUnit.h"
#include "TLRadarUnit.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TLUnitTemplateInfo.h"

#include <string>

namespace
{
bool isLive(const TLUnit* unit) { return unit != nullptr && !unit->isDead(); }

// Without a host the key itself is shown, widened to UTF-16, so the panel still gets a readable
// text.
StringW campaignText(const char* key)
{
    const TLUnitHost* host = TLUnitHost::get();
    return host != nullptr ? host->getStrategicText(key) : utf8ToUtf16(key);
}

float templateFireRange(const TLUnit& unit)
{
    const TLUnitTemplateInfo* info = unit.getTemplateParams();
    return (info != nullptr ? *info : TLUnitManager::getDefaultTemplateInfo()).FireRange;
}
}

StringW TLUnit::getCrewCountText() const
{
    StringW text;
    if (!Men)
        return text;
    // Engineers come before soldiers, though the record keeps them after.
    const struct
    {
        int kind;
        const char* key;
        const char16_t* end;
    } pieces[] = {{0, "IDS_SeamenShort", u", "},
                  {1, "IDS_PilotsShort", u". "},
                  {3, "IDS_EngineersShort", u". "},
                  {2, "IDS_SoldiersShort", u". "}};
    // Kinds with a count of zero are left out, ends included. With 12 of kind 0 and 3 of kind 2
    // the text is the seamen label, ":12, ", the soldiers label and ":3. ", so it ends in a space.
    for (const auto& piece : pieces)
    {
        const std::int32_t count = Men->getKindCount(piece.kind);
        if (count != 0)
            text += campaignText(piece.key) + u":" + utf8ToUtf16(std::to_string(count)) + piece.end;
    }
    return text;
}

// Walks the live guns once for two maxima. maxAirRange stays -1 when no gun can engage aircraft;
// only the returned range falls back to the template.
float TLUnit::getMaxFireRange(float& maxAirRange)
{
    maxAirRange = -1.0f;
    float longest = -1.0f;
    for (TLUnit* sub : SubUnits)
    {
        auto* gun = isLive(sub) && sub->isCannon() ? dynamic_cast<TLCannonUnit*>(sub) : nullptr;
        if (gun == nullptr)
            continue;
        if (gun->canEngageAircraft())
        {
            const float range = gun->getFireRange();
            if (range > maxAirRange)
                maxAirRange = range;
        }
        if (gun->mFireRange > longest)
            longest = gun->mFireRange;
    }
    // Still -1 means no live gun was found. The template's figure then stands in, or the default
    // template's for a unit without one.
    return longest < 0.0f ? templateFireRange(*this) : longest;
}

float TLUnit::countGuns() const
{
    float count = 0.0f;
    for (const TLUnit* sub : SubUnits)
        if (isLive(sub) && sub->isCannon())
            count += 1.0f;
    return count;
}

// maxRange is reset first and stays 0 without a live radar. A radar with range 0 still counts.
std::int32_t TLUnit::countRadars(float& maxRange) const
{
    maxRange = 0.0f;
    std::int32_t count = 0;
    for (const TLUnit* sub : SubUnits)
    {
        const auto* radar = isLive(sub) && sub->isRadar() ? dynamic_cast<const TLRadarUnit*>(sub) : nullptr;
        if (radar == nullptr)
            continue;
        ++count;
        if (radar->EnemyVisibleRange > maxRange)
            maxRange = radar->EnemyVisibleRange;
    }
    return count;
}
