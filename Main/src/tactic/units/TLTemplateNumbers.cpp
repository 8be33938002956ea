/*
 * Checks template lengths against the battle's limit and words the error for refused numbers.
 */
#include "TLTemplateNumbers.h"

#include "Log.h"
#include "OgreExt/EngineUtil.h"

// Zero and the limit itself pass; comparisons with NaN are false, so it is refused.
bool TLTemplateNumbers::fitsLength(double value) { return value >= 0.0 && value <= OgreExt::MAX_WORLD_COORDINATE; }

void TLTemplateNumbers::logRefused(const char* function, const std::string& templateName, const std::string& port,
                                   const std::string& field, const std::string& instead)
{
    logError(function, "template '" + templateName + "'" + (port.empty() ? "" : ", port '" + port + "'") + ": " +
                           field + " is no finite number or lies beyond the battle's limits; " + instead);
}
