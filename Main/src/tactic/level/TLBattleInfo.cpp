/*
 * Fills a battle's common facts from an attribute tree. Each text is read into its field first and
 * then split into numbers by its parse method, so a read must stay ahead of its parse. The parse
 * methods work on the stored text, so when the tree lacks one, the text kept from before is parsed
 * again.
 */
#include "TLBattleInfo.h"

#include "Log.h"
#include "TreeValues.h"
#include "ValueText.h"

#include <OgreStringConverter.h>
#include <OgreStringVector.h>

#include <cmath>
#include <limits>

namespace
{
const char* const COMMON_INFO = "CommonInfo";
const char* const READ = "TLBattleInfo::readBattleInfo";

// Ogre's split drops empty pieces, so "1//1940" gives two parts and fails the callers' count
// check.
Ogre::StringVector splitText(const std::string& text, const char* separator)
{
    return Ogre::StringUtil::split(text, separator);
}

// Only a child of the right type counts: the tree comes from other modules
// and from a file the player can edit.
void readString(const ObjectAttributeRef& info, const char* name, std::string& field)
{
    if (info->getChild(name))
        field = readChildValue<StringAttribute>(info, name, field, false, READ);
}

// The file is the player's to edit: a size past the integer range holds the
// nearest one, and a size that is no number leaves the one read before.
void readBaseSize(const ObjectAttributeRef& info, std::int32_t& field)
{
    if (!info->getChild("BaseSize"))
        return;
    const double size = readChildValue<FloatAttribute>(info, "BaseSize", field, false, READ);
    using Limits = std::numeric_limits<std::int32_t>;
    // NaN would fail both comparisons below and reach the cast, which is undefined for it and for
    // values out of range. With the limits applied, 3e9 becomes 2147483647, while 12.9 is simply
    // cut to 12.
    if (std::isnan(size))
        logError(READ, "BaseSize is not a number; the base keeps its size " + std::to_string(field));
    else if (size <= Limits::min())
        field = Limits::min();
    else if (size >= Limits::max())
        field = Limits::max();
    else
        field = static_cast<std::int32_t>(size);
}
}

void TLBattleInfo::readBattleInfo(const AttributeRef& tree)
{
    if (!tree || tree->typeCode() != ATTR_OBJECT)
        return;
    ObjectAttributeRef info(tree);
    if (info->getName() != COMMON_INFO)
        info = getChildObject(info, COMMON_INFO, false);
    // A null result or a section of another name ends the read here, before a field has changed.
    if (!info || info->getName() != COMMON_INFO)
        return;
    readString(info, "Date", date);
    parseDate();
    readString(info, "BasePlayer", basePlayerText);
    parseBasePlayer();
    readString(info, "Time", time);
    parseTime();
    geoPosition.x = static_cast<float>(readChildValue<FloatAttribute>(info, "GeoPosX", 0.0, false, READ));
    geoPosition.y = static_cast<float>(readChildValue<FloatAttribute>(info, "GeoPosY", 0.0, false, READ));
    playersCount = readChildValue<IntegerAttribute>(info, "PlayersCount", 2, false, READ);
    readString(info, "MyPlayer", myPlayerText);
    parseMyPlayer();
    readString(info, "BaseName", baseName);
    readBaseSize(info, baseSize);
    fromPlanner = readChildValue<BooleanAttribute>(info, "IsFromPlanner", fromPlanner, false, READ);
}

// The month comes first: "3/15/1942" gives month 3, day 15 and year 1942.
void TLBattleInfo::parseDate()
{
    if (date.find('/') == std::string::npos)
        return;
    const Ogre::StringVector parts = splitText(date, "/");
    if (parts.size() != 3)
        return;
    month = parseInt(parts[0]);
    day = parseInt(parts[1]);
    year = parseInt(parts[2]);
}

void TLBattleInfo::parseTime()
{
    if (time.find(':') == std::string::npos)
        return;
    const Ogre::StringVector parts = splitText(time, ":");
    if (parts.size() != 2)
        return;
    hour = parseInt(parts[0]);
    minute = parseInt(parts[1]);
}

// "Player_1" splits into "Player" and "1", which sets player and nation to 1 and the name to
// "Japan". Exactly two parts are needed, so a second underscore with text after it leaves all
// three as they were.
void TLBattleInfo::parseMyPlayer()
{
    if (myPlayerText.find('_') == std::string::npos)
        return;
    const Ogre::StringVector parts = splitText(myPlayerText, "_");
    if (parts.size() != 2)
        return;
    myPlayer = parseInt(parts[1]);
    nation = myPlayer;
    nationName = nation != 0 ? "Japan" : "Usa";
}

// Unlike the local player's text, an empty one has a meaning here, no base player (-1), and parts
// after the second are ignored. The start value is copied on every path, so the two are equal
// after each read, even when the text is malformed.
void TLBattleInfo::parseBasePlayer()
{
    if (basePlayerText.empty())
        basePlayer = -1;
    else
    {
        const Ogre::StringVector parts = splitText(basePlayerText, "_");
        if (parts.size() >= 2)
            basePlayer = parseInt(parts[1]);
    }
    basePlayerAtStart = basePlayer;
}
