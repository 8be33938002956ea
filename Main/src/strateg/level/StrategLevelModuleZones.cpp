/*
 * Answers questions about the player's profile and the map's zones for the rest of the campaign.
 * Each profile getter asks the application afresh and gives 0 or an empty text when there is no
 * application or no current profile, so hasProfile is the way to tell a missing profile from real
 * zeros.
 */
#include "StrategLevelModule.h"

#include "ConfigValues.h"
#include "Profile.h"
#include "QuillmarApplication.h"
#include "SLPopupMenu.h"
#include "SLZone.h"
#include "SLZoneManager.h"

namespace
{
Profile* moduleProfile()
{
    return theQMApp != nullptr ? theQMApp->getCurrentProfile() : nullptr;
}
}

bool StrategLevelModule::hasProfile() const
{
    return moduleProfile() != nullptr;
}

std::int32_t StrategLevelModule::getProfileDifficulty() const
{
    Profile* profile = moduleProfile();
    return profile != nullptr ? profile->getUserValue("Difficult", std::int32_t(0)) : 0;
}

std::int32_t StrategLevelModule::getProfileNation() const
{
    Profile* profile = moduleProfile();
    return profile != nullptr ? profile->getNation() : 0;
}

StringW StrategLevelModule::getProfileName() const
{
    Profile* profile = moduleProfile();
    return profile != nullptr ? profile->getName() : StringW();
}

bool StrategLevelModule::openPopupMenu(const std::string& filler, const std::string& argument)
{
    return buildPopupMenu(filler, argument, nullptr);
}

// Goes from the zone's name to its id, its record and then the "Base" entry of its configuration.
// A gap at any of these steps gives nullopt; an id below zero means that the name is unknown.
std::optional<std::string> StrategLevelModule::getBaseNameByZoneName(const std::string& zone) const
{
    if (!mZoneManager)
        return std::nullopt;
    const std::int32_t id = mZoneManager->getZoneIdByName(zone);
    const std::shared_ptr<SLZone> record = id < 0 ? nullptr : mZoneManager->getZone(id);
    if (!record || !record->getConfig())
        return std::nullopt;
    const AttributeRef base = record->getConfig()->getChild("Base");
    if (!base)
        return std::nullopt;
    return getStringValue(base, std::string());
}
