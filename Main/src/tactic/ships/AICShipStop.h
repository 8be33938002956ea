#pragma once

#include "AICommand.h"

#include <OgreVector.h>

class TLShip;

// Lets a ship coast to a stop: the ship's routes are dropped at once, then
// its speed falls by a fixed amount each step until it changes sign.  A
// move onto a blocked place is undone.  The ship it belongs to is the unit
// of its order; saved with its speed, so a loaded game coasts on.
class AICShipStop : public virtual AICommand
{
public:
    // Metres per second lost in each step.
    static constexpr float DECELERATION = 0.05f;

    int onEvent(int event) override;
    int update() override;
    const std::string& getName() const override;
    bool save(const ObjectAttributeRef& node) const override;
    bool load(const ObjectAttributeRef& node) override;

    float getSpeed() const { return mSpeed; }

private:
    TLShip* ship() const;
    void start();

    float mSpeed = -1.0f;
    float mDeceleration = 0.0f;
    float mSign = 0.0f;
    Ogre::Vector3 mPosition = Ogre::Vector3::ZERO;
};
