/*
 * Keeps a formation's place and state on the map and the marker that shows it. The two are tied
 * only by an integer id, so the marker is looked up in theSLFishManager again at each use instead
 * of being held by pointer. Showing makes the marker on demand, hiding keeps it, and a move
 * changes the coordinates first and the marker after. Saving and loading send one list of
 * attributes through bindAttributes in opposite directions.
 */
#include "AbstractFormation.h"

#include "ConfigValues.h"
#include "Log.h"
#include "SLFishManager.h"
#include "SLFormationFish.h"
#include "SLLevelHost.h"
#include "SLMainAI.h"
#include "SLStrategMap.h"
#include "StringUtils.h"

#include <OgreMath.h>
#include <OgreSceneNode.h>

#include <OgreVector.h>

namespace
{
// The position in this array is the task code, as getTaskName indexes it directly: code 6 gives
// "IDS_FT_Battle". A new task code needs its key at the matching index.
const char* const FORMATION_TASK_KEYS[] = {
    "IDS_FT_None",    "IDS_FT_Marsh",  "IDS_FT_Loading", "IDS_FT_Unloading",      "IDS_FT_EndLoading",
    "IDS_FT_EndUnloading", "IDS_FT_Battle", "IDS_FT_Task", "IDS_FT_FuelingInMarsh", "IDS_FT_FuelingFromEscort",
};
}

AbstractFormation::AbstractFormation(const ObjectAttributeRef& typeNode)
{
    mTypeNode = typeNode;
}

AbstractFormation::~AbstractFormation()
{
    if (theSLFishManager != nullptr)
        theSLFishManager->removeFish(mFishId);
}

SLFormationFish* AbstractFormation::getFish()
{
    // Without the manager (between campaigns, or while a save loads) the id
    // cannot be checked and is kept.
    if (mFishId == -1 || theSLFishManager == nullptr)
        return nullptr;
    // The cast treats an id that names a marker of another class like one that names nothing: the
    // caller gets null and the id is dropped.
    auto* formationFish = dynamic_cast<SLFormationFish*>(theSLFishManager->getFish(mFishId));
    if (formationFish == nullptr)
    {
        logWarning("AbstractFormation::getFish",
                   "formation " + intToString(mId) + " names marker " + intToString(mFishId) + ", which is gone");
        // With the id back at -1 the warning comes once per lost marker, and a later show() finds
        // no id and makes a new marker.
        mFishId = -1;
    }
    return formationFish;
}

SLFormationFish* AbstractFormation::show()
{
    // The flag is set before a marker is looked for, so the formation counts as visible, and is
    // saved so, even when no marker can be made now.
    mIsVisible = true;
    if (mFishId == -1)
        createFish(0.0f);
    SLFormationFish* fish = getFish();
    if (fish == nullptr)
        return nullptr;
    fish->show();
    const bool local = theSLMainAI != nullptr && getPlayerId() == theSLMainAI->getMyPlayerId();
    if (local && theSLStrategMap != nullptr && theSLStrategMap->getOption("VRangeOpt"))
        fish->showVisibleRange();
    return fish;
}

void AbstractFormation::hide()
{
    // The marker stays on the board with its id, so a later show() brings the same one back
    // instead of building another.
    mIsVisible = false;
    if (SLFormationFish* fish = getFish())
        fish->hide();
}

void AbstractFormation::createFish(float heading, std::int32_t savedFishId)
{
    // This lookup may reset mFishId to -1. savedFishId is a copy, so a caller can pass the
    // member's own value and the saved number still reaches the manager.
    if (SLFormationFish* fish = getFish())
    {
        fish->resetHeading();
        return;
    }
    if (theSLFishManager == nullptr)
        return;
    const std::string owner = theSLMainAI != nullptr ? theSLMainAI->getPlayerName(getPlayerId()) : std::string();
    const AttributeRef fishType = mTypeNode ? mTypeNode->getChild("FishType") : AttributeRef();
    // The key is the owner's name with the type's "FishType" set directly behind it, with no
    // separator; either half may be empty.
    const std::string key = owner + (fishType ? getStringValue(fishType, "") : std::string());
    mFishId = theSLFishManager->createFish(SLFormationFish::KIND, key, savedFishId);
    // Fetching the new marker through getFish() checks the returned id as well: one that names no
    // formation marker ends as -1.
    SLFormationFish* fish = getFish();
    if (fish == nullptr)
        return;
    fish->setFormation(mId);
    // Ogre counts a positive yaw counter-clockwise seen from above, so the negated heading turns
    // the marker clockwise: a heading of pi/2 turns it by -90 degrees. Markers with the FL_FADE
    // look are not turned.
    if (fish->getLookMode() != FL_FADE)
        fish->getNode()->yaw(-Ogre::Radian(heading), Ogre::Node::TS_LOCAL);
    // A formation that stands still after a load is never moved again: its
    // cone must know the place now, or placing the marker takes it away.
    fish->SLFish::setPosition(Ogre::Vector2(mPosX, mPosY));
    fish->setRealPosition(Ogre::Vector2(mPosX, mPosY));
}

void AbstractFormation::removeFish()
{
    if (mFishId == -1)
        return;
    if (theSLFishManager != nullptr)
        theSLFishManager->removeFish(mFishId);
    // Without this reset the next show() would take the removed marker for an existing one and
    // skip createFish(). mIsVisible is left as it was.
    mFishId = -1;
}

bool AbstractFormation::setPosition(float x, float y)
{
    // Without a map no place counts as valid, so moves are refused then too. Loading does not
    // depend on this, since bindAttributes writes the coordinates directly.
    if (!theSLStrategMap || !theSLStrategMap->isValidPosition(Ogre::Vector2(x, y)))
        return false;
    mPosX = x;
    mPosY = y;
    if (SLFormationFish* fish = getFish())
        fish->setRealPosition(Ogre::Vector2(x, y));
    return true;
}

std::string AbstractFormation::getTaskName(std::int32_t task)
{
    // The unsigned cast lets one comparison catch both ends: -1 becomes 4294967295 and fails the
    // same test as 10, the first code past the table.
    const std::uint32_t code = static_cast<std::uint32_t>(task);
    return code < std::size(FORMATION_TASK_KEYS) ? FORMATION_TASK_KEYS[code] : std::string();
}

std::string AbstractFormation::getFormationTypeName() const
{
    return mTypeNode ? mTypeNode->getName() : std::string();
}

bool AbstractFormation::isTransportFormation() const
{
    return getFormationTypeName() == TRANSPORT_TYPE;
}

StringW AbstractFormation::getDisplayName(bool withNumber) const
{
    const SLLevelHost* host = SLLevelHost::get();
    // Tested first, so a transport formation shows neither a player's name nor a number, whatever
    // withNumber says.
    if (isTransportFormation())
        return host->getText("IDS_TransUnitFormation");
    if (!mUserName.empty())
        return mUserName;
    // Type names end in their nation ("Destroyer_Group_usa"); the text table
    // names the type without it.  A name without "_" has no nation to cut.
    const std::string typeName = getFormationTypeName();
    // Searching from the end cuts only the last part: in "Destroyer_Group_usa" the match is at
    // index 15, which leaves "Destroyer_Group".
    const std::size_t cut = typeName.rfind('_');
    const std::string key = cut == std::string::npos ? typeName : typeName.substr(0, cut);
    StringW name = host->getString(key);
    // A type missing from the text table is shown by its raw key rather than as an empty name.
    if (name.empty())
        name = utf8ToUtf16(key);
    if (!withNumber)
        return name;
    return name + u" " + intToStringW(host->isDebugMode() ? mId : mNumber);
}

void AbstractFormation::bindAttributes(const ObjectAttributeRef& node, bool reading)
{
    SLObject::bindAttributes(node, reading);
    // These strings are the keys of the save format, so renaming one loses that value from
    // existing saves. A field added here reads as zero from an older section, not as the member's
    // default. Speed, selection and the destroyed flag are not listed and keep their values
    // through a load.
    exchangeChildValue<IntegerAttribute>(node, "Number", mNumber, reading);
    exchangeChildValue<IntegerAttribute>(node, "FishId", mFishId, reading);
    exchangeChildValue<FloatAttribute>(node, "PosX", mPosX, reading);
    exchangeChildValue<FloatAttribute>(node, "PosY", mPosY, reading);
    exchangeChildValue<IntegerAttribute>(node, "Task", mTask, reading);
    exchangeChildValue<IntegerAttribute>(node, "PrevTask", mPrevTask, reading);
    exchangeChildValue<IntegerAttribute>(node, "Role", mRole, reading);
    exchangeChildValue<IntegerAttribute>(node, "Properties", mProperties, reading);
    exchangeChildValue<BooleanAttribute>(node, "IsVisible", mIsVisible, reading);
    exchangeChildValue<BooleanAttribute>(node, "IsTransporter", mIsTransporter, reading);
}

bool AbstractFormation::save(const ObjectAttributeRef& parent) const
{
    if (!parent)
    {
        logError("AbstractFormation::save", "no parent node for formation " + intToString(mId));
        return false;
    }
    const ObjectAttributeRef section = makeObjectAttribute(SECTION);
    // Writing only reads the members: bindAttributes serves both directions.
    const_cast<AbstractFormation*>(this)->bindAttributes(section, false);
    // Removing the old section first keeps a single one when the same parent is saved into again.
    parent->removeChild(SECTION);
    parent->addChild(AttributeRef(section));
    return true;
}

bool AbstractFormation::load(const ObjectAttributeRef& parent)
{
    const AttributeRef section = parent ? parent->getChild(SECTION) : AttributeRef();
    // The type is checked here because the section is converted to an object reference below.
    if (!section || section->typeCode() != ATTR_OBJECT)
    {
        logError("AbstractFormation::load", "formation " + intToString(mId) + " has no '" + SECTION + "' section");
        return false;
    }
    bindAttributes(ObjectAttributeRef(section), true);
    return true;
}
