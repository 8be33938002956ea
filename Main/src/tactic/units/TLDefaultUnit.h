#pragma once

#include "TLUnit.h"

// The unit of a template whose kind is missing or unknown: never an
// aircraft or a ship, without the far model, and seen at a fixed range
// whatever the template says.
class TLDefaultUnit : public TLUnit
{
public:
    TLDefaultUnit(const std::string& name, const ObjectAttributeRef& templateNode, Ogre::SceneNode* parentNode);

    bool isShip() const override { return false; }
};
