#pragma once

#include "AICJustFly.h"

// Lets an aircraft too slow to fly drop its nose and sink, gaining speed
// from the fall, until it flies again; one that is fast enough is skipped.
class AICStallFall : public AICJustFly
{
public:
    int onEvent(int event) override;
    int update() override;
    const std::string& getName() const override;
    bool save(const ObjectAttributeRef& node) const override;
    bool load(const ObjectAttributeRef& node) override;

private:
    // Turns the nose down and sinks by twice `k`.
    void dropNose(Ogre::SceneNode& node, TLPlaneUnitData& plane, float k) const;
    void gainSpeed(const Ogre::SceneNode& node, TLPlaneUnitData& plane) const;

    // The scaled speed at the end of the last update; none yet when not
    // positive.
    float mPreviousSpeed = -1.0f;
};
