#pragma once

#include "Attribute.h"
#include "ObjectAttribute.h"
#include "TLBattlePlacerView.h"

#include <OgreVector.h>

#include <cstdint>
#include <string>

class AINode;
class TLUnit;

// The unit classes the placer ranks by.  The unit code defines the others
// it knows ("Submarine", "Fighter" and the rest).
extern const std::string CLASS_CRUISER;
extern const std::string CLASS_CARRIER;
extern const std::string CLASS_DESTROYER;
extern const std::string CLASS_BATTLESHIP;
extern const std::string CLASS_TRANSPORT;

// A unit handed to the placer that it creates later, from its record of the
// starting tree, into the AI node that waits for it.
struct DelayedUnitInfo
{
    DelayedUnitInfo(const AttributeRef& info, std::uint8_t player, AINode* node)
        : mInfo(info), mPlayerID(player), mAINode(node)
    {
    }
    // A record of a saved battle, without its starting record and AI node:
    // the placer finds those again (BattlePlacerSave.cpp).
    explicit DelayedUnitInfo(const ObjectAttributeRef& saved);

    // The saved record's fields, bound to the object: from then on the
    // object reads the fields.  Loading first takes the object's values.
    bool serialize(const ObjectAttributeRef& object, bool loading);

    // 1 aircraft, 2 ship, 0 anything else, from the record's "Modification"
    // ("Airplanes.…", "Ships.…"); read once, then kept.
    std::int32_t getUnitType();
    // The record's name unless a name was given; kept from then on.
    const std::string& getUnitName();
    // Transports first, carriers next, then the rest, warships before
    // aircraft, each drawn apart.  Every call draws exactly one number of
    // the synchronised table, whatever the class: the peers of a network
    // battle must draw alike.
    float getPlacementPriority() const;

    AttributeRef mInfo;
    std::uint8_t mPlayerID;
    AINode* mAINode;
    bool mIsCreated = false;
    bool mIsDeployed = false;
    bool mIsInAirgroup = false;
    std::int32_t mUnitType = -1;
    std::string mUnitName;
    std::string mUnitClass;
};

// An already created unit waiting for its place in a deployment zone.
struct UnitPlacement
{
    UnitPlacement(TLUnit* unit, const std::string& zone) : mUnit(unit), mUnitZone(zone) {}
    // The unit is looked up by its saved name: null when the battle has none.
    explicit UnitPlacement(const ObjectAttributeRef& saved);

    // The unit goes by name; the other fields are bound as the delayed
    // record's are.
    bool serialize(const ObjectAttributeRef& object, bool loading);

    TLUnit* mUnit;
    std::string mUnitZone;
    Ogre::Vector3 mRelativePosition = Ogre::Vector3::ZERO;
    bool mIsMoved = false;
    bool mOnCarrier = false;
    // The slot group; -1 none.
    std::int32_t mUnitType = -1;
    // 1-based within its slot group and zone; 0 none.
    std::int32_t mUnitNumInFormation = 0;
};

// A formation the placer knows; its type names its template.
struct FormationInfo
{
    FormationInfo(std::uint8_t player, std::int32_t parent, const std::string& type)
        : mFormationType(type), mParentID(parent), mPlayerID(player)
    {
    }
    explicit FormationInfo(const ObjectAttributeRef& saved);

    bool serialize(const ObjectAttributeRef& object, bool loading);

    std::string mFormationType;
    std::int32_t mParentID;
    std::uint8_t mPlayerID;
    Ogre::Vector3 mRelativePosition = Ogre::Vector3::ZERO;
};

// The basing kind of a plane record's airframe ("Land", "FlyBoat", …);
// empty when its template has none.  A modification without a template
// part throws.
std::string getPlaneBasing(const AttributeRef& record);

// Who carries a plane of the starting tree: the carrier's or airfield's
// name, empty when nobody does.
struct PlaneOwner
{
    std::string mOwnerName;
    AttributeRef mPlaneInfo;
};
