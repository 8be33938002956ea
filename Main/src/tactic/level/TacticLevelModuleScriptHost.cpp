#include "TLModuleServices.h"
#include "TacticLevelModule.h"

bool TacticLevelModule::hasLevelText(const std::string& key) const
{
    return hasText(key);
}

StringW TacticLevelModule::getLevelText(const std::string& key) const
{
    return getTacticLevelText(key);
}
