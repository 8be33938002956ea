#include "StrategLevelModule.h"

#include "Profile.h"
#include "QuillmarApplication.h"
#include "SLPopupMenu.h"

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
