/*
 * Looks up the tactical level's texts and turns attributes and numbers into wide text. Both
 * lookups hold one lock while they use the shared table, which is filled from its resource
 * whenever it is found empty. Numbers pass through a string stream first and are then widened from
 * UTF-8.
 */
#include "TLModuleServices.h"

#include "LoadingScreen.h"
#include "OverlayAccess.h"

#include <mutex>
#include <sstream>

StringTable gTacticLevelText;
std::set<std::string> gLuaLibraryNames;
std::string gIndicatorElementName = "GUI/Indicator";

namespace
{
const char* const TACTIC_LEVEL_TEXT_FILE = "res://TacticLevel.st";

// The network client's thread looks texts up too (a player who left).
std::mutex gTextLock;

// A read that found nothing leaves the table empty, so the next lookup tries
// again: the archives may not have been mounted yet.
const StringTable& tacticLevelText()
{
    // Takes no lock itself: the caller must hold gTextLock through this check, the read and its
    // own use of the table.
    if (gTacticLevelText.size() == 0)
        gTacticLevelText.readFile(TACTIC_LEVEL_TEXT_FILE, true);
    return gTacticLevelText;
}
}

StringW getTacticLevelText(const std::string& key)
{
    std::lock_guard<std::mutex> lock(gTextLock);
    const StringW& text = tacticLevelText().get(key);
    // The returned string is built before the lock is released, so no other lookup here can refill
    // the table meanwhile.
    return text.empty() ? utf8ToUtf16(key) : text;
}

bool hasText(const std::string& key)
{
    std::lock_guard<std::mutex> lock(gTextLock);
    return tacticLevelText().has(key);
}

bool isMissionInfoVisible()
{
    return isOverlayShown("TL/MissionInfo");
}

void hideLoadingScreenIfShown()
{
    if (isSplashScreenVisible())
        hideSplashScreen();
}

StringW getWideStringValue(const AttributeRef& attribute, const StringW& defaultValue)
{
    if (!attribute)
        return defaultValue;
    if (attribute->typeCode() == ATTR_WIDESTRING)
        return static_cast<const WideStringAttribute&>(*attribute).readValue();
    return utf8ToUtf16(attribute->toString());
}

void findLuaLibraryNames()
{
    if (!gLuaLibraryNames.empty())
        return;
    gLuaLibraryNames = {"string", "wstring", "io", "os", "debug", "math", "table", "coroutine"};
}

StringW floatToWideText(float value)
{
    // The stream's default is six significant digits: 0.1234567 becomes "0.123457".
    std::ostringstream stream;
    stream << value;
    return utf8ToUtf16(stream.str());
}

std::string doubleToText(double value)
{
    std::ostringstream stream;
    stream << value;
    return stream.str();
}
