#pragma once

#include "ObjectAttribute.h"
#include "TLUnit.h"
#include "TLUnitManager.h"

#include <OgreVector.h>

#include <cstdint>
#include <string>
#include <vector>

// A unit that remembers where it was sent.
class MoveRecordingUnit : public TLUnit
{
public:
    using TLUnit::TLUnit;
    void moveTo(double x, double y, double z, std::int32_t, std::int32_t) override
    {
        moves.emplace_back(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
    }
    std::vector<Ogre::Vector3> moves;
};

// A selectable ship of the player under the root, known to the battle's
// unit manager.
inline MoveRecordingUnit& addRecordingShip(Ogre::SceneNode* root, const std::string& name, std::int32_t player,
                                           const Ogre::Vector3& position)
{
    auto* unit = new MoveRecordingUnit(name, makeObjectAttribute("net_" + name), root);
    TLUnitRef ref(unit);
    unit->PlayerID = player;
    unit->Flags = TLUnit::UF_SELECTABLE | TLUnit::UF_UPDATEABLE | TLUnit::UF_SHIP;
    unit->setPosition(position);
    theTLUnitManager->add(ref);
    return *unit;
}
