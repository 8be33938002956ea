#pragma once

#include "AICommand.h"

#include <OgreQuaternion.h>
#include <OgreVector.h>

// Reaches a point with a given heading by the shortest path of turn,
// straight and turn: its start puts those three steps in front of it in its
// queue, and it ends at its first update, so that they run next.
class AICMoveToOrientation : public virtual AICommand
{
public:
    AICMoveToOrientation() = default;
    AICMoveToOrientation(const Ogre::Vector3& targetPos, const Ogre::Quaternion& targetOrientation)
        : mTargetPos(targetPos), mTargetOrientation(targetOrientation)
    {
    }

    int onEvent(int event) override;
    int update() override { return FINISHED; }
    const std::string& getName() const override;
    bool save(const ObjectAttributeRef& node) const override;
    bool load(const ObjectAttributeRef& node) override;

private:
    void queuePath();

    Ogre::Vector3 mTargetPos = Ogre::Vector3::ZERO;
    Ogre::Quaternion mTargetOrientation = Ogre::Quaternion::IDENTITY;
};
