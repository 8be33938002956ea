#pragma once

#include "AICJustFly.h"

#include <OgreVector.h>

// Turns level at the flat-turn rate while flying on, holding the point's
// height, until the heading points at the point (within half a degree).
class AICFlatRotateToPoint : public AICJustFly
{
public:
    AICFlatRotateToPoint() = default;
    // The activation type is accepted for the planners' sake and not kept.
    AICFlatRotateToPoint(const Ogre::Vector3& targetPos, int activateType) : mTargetPos(targetPos)
    {
        (void)activateType;
    }

    int update() override;
    const std::string& getName() const override;
    bool save(const ObjectAttributeRef& node) const override;
    bool load(const ObjectAttributeRef& node) override;

    const Ogre::Vector3& getTargetPos() const { return mTargetPos; }

private:
    Ogre::Vector3 mTargetPos = Ogre::Vector3::ZERO;
};
