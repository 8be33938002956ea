/*
 * Moves units to a point as a group whose membership lives in a table of names shared by all
 * orders of this type. An order takes its group number when made, but joins only when it is added
 * to a unit, and the order of joining gives its place. The first to join flies to the point; the
 * others get an offset from formationOffset() and follow the leader. Each update looks the leader
 * up by name, and the order ends without it.
 */
#include "AIOGroupMove.h"

#include "AICMoveTo.h"
#include "AICMoveToMoving.h"
#include "AIUnitLookup.h"
#include "AttributePath.h"
#include "QMCC.h"
#include "TLUnit.h"
#include "TreeValues.h"
#include "AICommandValues.h"

#include <map>

namespace
{
const char* const BATTALION_FILE = "res://Aircraft_Battalion.xml";

std::uint32_t groupMoveCounter = 0;
std::map<std::uint32_t, std::vector<std::string>> groupMoveMembers;

// The battalion's places as the given formation type first read them; each
// type keeps its own reading for the rest of the program.
const ObjectAttributeRef& battalionPlaces(std::int32_t type)
{
    static std::map<std::int32_t, ObjectAttributeRef> readings;
    const auto found = readings.find(type);
    if (found != readings.end())
        return found->second;
    // A null reading is stored too, so the file is not tried again for that type. The returned
    // reference stays valid as the map grows.
    return readings[type] = ObjectAttributeRef(QMCC::restoreObject(BATTALION_FILE));
}

// The file's place, with its height and depth swapped into the game's axes.
Ogre::Vector3 battalionPlace(std::int32_t type, std::int32_t place)
{
    const ObjectAttributeRef& places = battalionPlaces(type);
    // Without the file, the places fall together on the leader.
    if (!places)
        return Ogre::Vector3::ZERO;
    const ObjectAttributeRef found = getAttributeByPath<ObjectAttribute>(
        places, AttributePath("Unit" + std::to_string(place) + ".Translate"), false);
    const Ogre::Vector3 written = readVector3(found, Ogre::Vector3::ZERO);
    return Ogre::Vector3(written.x, written.z, written.y);
}
}

AIOGroupMove::AIOGroupMove(const Ogre::Vector3& targetPos, std::int32_t type)
    : mCurrentId(groupMoveCounter), mTargetPos(targetPos), mType(type)
{
}

std::uint32_t AIOGroupMove::getGroupCounter() { return groupMoveCounter; }

void AIOGroupMove::increaseGroupCounter() { ++groupMoveCounter; }

const std::vector<std::string>& AIOGroupMove::getGroupMembers(std::uint32_t group)
{
    // Static, so the returned reference outlives the call.
    static const std::vector<std::string> none;
    const auto found = groupMoveMembers.find(group);
    return found != groupMoveMembers.end() ? found->second : none;
}

void AIOGroupMove::clearGroups() { groupMoveMembers.clear(); }

Ogre::Vector3 AIOGroupMove::formationOffset(std::int32_t type, std::int32_t place, const Ogre::Vector3& present)
{
    // Even and odd places alternate sides while the step grows by pairs: places 2, 3, 4 and 5 give
    // 1, -1, 2 and -2, or 30, -30, 60 and -60 in type 1.
    const float s = place % 2 == 0 ? 1.0f : -1.0f;
    const float h = static_cast<float>(place / 2);
    const float behind = static_cast<float>(place - 1);
    switch (type)
    {
    case 0:
        return Ogre::Vector3(-behind * 40.0f, 0.0f, 0.0f);
    case 1:
        return Ogre::Vector3(0.0f, 0.0f, s * h * 30.0f);
    case 2:
        return Ogre::Vector3(0.0f, 0.0f, -behind * 30.0f);
    case 3:
        return Ogre::Vector3(0.0f, 0.0f, behind * 30.0f);
    case 4:
        return battalionPlace(type, place);
    case 5:
        return present;
    // Keeps the present level offsets but replaces the height difference with the alternating
    // steps.
    case 6:
        return Ogre::Vector3(present.x, s * h * 30.0f, present.z);
    case 8:
    {
        Ogre::Vector3 offset = battalionPlace(type, place);
        // Places 4 to 6 go 50 above the leader and later ones 50 below; the first three keep the
        // file's height.
        if (place >= 4)
            offset.y = place <= 6 ? 50.0f : -50.0f;
        return offset;
    }
    case 9:
        return Ogre::Vector3(behind * 30.0f, 0.0f, -behind * 30.0f);
    // Type 7 and unknown types end here.
    default:
        return Ogre::Vector3::ZERO;
    }
}

int AIOGroupMove::onEvent(int event)
{
    if (event == EVENT_ADDED)
        join();
    return ANSWER_GO_ON;
}

void AIOGroupMove::join()
{
    TLUnit* unit = getUnit();
    std::vector<std::string>& members = groupMoveMembers[mCurrentId];
    // An entry is added even without a unit, so the list's size still gives the next place.
    members.push_back(unit != nullptr ? unit->getNameRef() : std::string());
    const std::int32_t place = static_cast<std::int32_t>(members.size());
    if (place == 1)
    {
        addCommand(new AICMoveTo(mTargetPos, true));
        return;
    }
    const TLUnit* leader = AIUnitLookup::find(members.front());
    // Taken at the moment of joining; types 5 and 6 build on it, and it is zero if either unit
    // cannot be found.
    const Ogre::Vector3 present =
        unit != nullptr && leader != nullptr ? unit->getPosition() - leader->getPosition() : Ogre::Vector3::ZERO;
    mRelativePos = formationOffset(mType, place, present);
    addCommand(new AICMoveToMoving(leader, mRelativePos));
}

int AIOGroupMove::update()
{
    const std::vector<std::string>& members = getGroupMembers(mCurrentId);
    // The leader must still be active, not merely known by name. A group without members counts as
    // leaderless and ends the order as well.
    if (members.empty() || AIUnitLookup::findActive(members.front()) == nullptr)
        return 0;
    return AIOrder::update();
}

const std::string& AIOGroupMove::getName() const
{
    static const std::string NAME = "AIOGroupMove";
    return NAME;
}

bool AIOGroupMove::save(const ObjectAttributeRef& node) const
{
    if (!AIOrderEx::save(node))
        return false;
    writeChildValue<IntegerAttribute>(node, "CurrentID", static_cast<std::int32_t>(mCurrentId));
    AICommandValues::putVector(node, "TargetPos", mTargetPos);
    AICommandValues::putVector(node, "RelativePos", mRelativePos);
    return true;
}

bool AIOGroupMove::load(const ObjectAttributeRef& node)
{
    if (!AIOrderEx::load(node))
        return false;
    const char* where = "AIOGroupMove::load";
    // Reverses the cast to a signed number made by save().
    mCurrentId = static_cast<std::uint32_t>(readChildValue<IntegerAttribute>(node, "CurrentID", 0, false, where));
    mTargetPos = AICommandValues::getVector(node, "TargetPos", where);
    mRelativePos = AICommandValues::getVector(node, "RelativePos", where);
    return true;
}
