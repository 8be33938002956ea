/*
 * Builds the texts a player reads about a unit: its name with its type, its hint and its distance
 * line. The name comes from the first source that answers: the campaign's text, the fixed table,
 * then the unit's visible name. The hint wraps that display text in localised phrases, while the
 * distance line uses only the visible or template name. Lookups go through the unit host, and
 * without one keys stand in for tactical texts.
 */
#include "TLUnitDisplayText.h"

#include "StringUtils.h"
#include "TLUnit.h"
#include "TLUnitHost.h"
#include "TLUnitTemplateInfo.h"

#include <array>
#include <string>

namespace
{
struct FixedName
{
    const char* templateName;
    const char* textId;
};

const std::array<FixedName, 6> FIXED_NAMES = {{
    {"pushka_01", "IDS_NAME_PUSHKA1"},
    {"pushka_02", "IDS_NAME_PUSHKA2"},
    {"bunker_big", "IDS_NAME_BUNKER_BIG"},
    {"PU_V1", "IDS_NAME_PU_V1"},
    {"PU_V2", "IDS_NAME_PU_V2"},
    {"PU_Rheintochter", "IDS_NAME_PU_Rheintochter"},
}};

const char* const TYPE_PREFIX = "IDS_ADD_INFO_UNIT_TYPE_";

StringW tacticalText(const TLUnitHost* host, const std::string& key)
{
    return host != nullptr ? host->getTacticalText(key) : utf8ToUtf16(key);
}

// The campaign's table answers the key itself, or nothing, when it has no
// entry: both mean the template is unnamed there.
StringW templateName(const TLUnit& unit, const TLUnitHost* host, bool useRecord)
{
    const std::string& key = unit.TemplateName;
    const StringW campaign = host != nullptr ? host->getStrategicText(key) : StringW();
    if (!campaign.empty() && campaign != utf8ToUtf16(key))
        return campaign;
    // A fixed name holds only a text id, so it still has to go through the tactical table.
    if (const char* textId = getFixedNameTextId(key))
        return tacticalText(host, textId);
    std::wstring visible;
    unit.getVisibleName(visible, useRecord);
    return wideToUtf16(visible);
}
}

const char* getFixedNameTextId(const std::string& templateName)
{
    for (const FixedName& fixed : FIXED_NAMES)
        if (compareNoCase(templateName, fixed.templateName))
            return fixed.textId;
    return nullptr;
}

StringW getUnitDisplayText(const TLUnit& unit, bool useRecord)
{
    const TLUnitHost* host = TLUnitHost::get();
    StringW text = templateName(unit, host, useRecord);
    const TLUnitTemplateInfo* info = unit.getTemplateInfo();
    // Without a host or template info there is no type to look up, so the name stands alone.
    if (info == nullptr || host == nullptr)
        return text;
    // An Icon of "TANK" gives the key "IDS_ADD_INFO_UNIT_TYPE_TANK".
    const std::string typeKey = TYPE_PREFIX + info->Icon;
    if (host->hasTacticalText(typeKey))
        text += u", " + host->getTacticalText(typeKey);
    return text;
}

StringW TLUnit::getHintText() const
{
    const TLUnitHost* host = TLUnitHost::get();
    return tacticalText(host, "IDS_HINT_UNIT_BEGIN") + u" " + getUnitDisplayText(*this, true) + u". " +
           tacticalText(host, "IDS_HINT_UNIT_END");
}

StringW TLUnit::getDistanceText(std::int32_t /*player*/, const Ogre::Vector3& point) const
{
    const StringW name = VisibleName.empty() ? utf8ToUtf16(TemplateName)
                                             : wideToUtf16(VisibleName);
    // The cast drops the fraction: 149.9 is shown as 149.
    const long long distance = static_cast<long long>(getPosition().distance(point));
    return name + u". " + tacticalText(TLUnitHost::get(), "IDS_DISTANCE") + utf8ToUtf16(std::to_string(distance));
}
