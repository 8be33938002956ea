#pragma once

#include "AICommand.h"

class TLPlaneUnitData;

namespace Ogre
{
class SceneNode;
}

// Flies the aircraft of its order on along its nose at its present speed,
// one command step per update, and never finishes by itself: its order or
// the block that holds it ends it.  The base of most flight commands.
class AICJustFly : public virtual AICommand
{
public:
    int update() override;
    const std::string& getName() const override;
    bool save(const ObjectAttributeRef& node) const override;
    bool load(const ObjectAttributeRef& node) override;

protected:
    // Moves the node one step on and sets the aircraft's velocity; false
    // when the order's unit is no aircraft.
    bool flyOn();
    // The order's unit's node and flight data; null when it has none.
    Ogre::SceneNode* flightNode() const;
    TLPlaneUnitData* flightData() const;
    // Kinds that derive from this one keep its (empty) part in this child.
    static bool saveJustFlyPart(const ObjectAttributeRef& node);
};
