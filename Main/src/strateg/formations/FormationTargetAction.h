#pragma once

#include "SLFormationAction.h"
#include "TrackingRef.h"

class SLFormation;

// An order aimed at another formation: the target is held weakly, so the
// order notices its end by itself, and the orders that chase it remember
// where it stood when they last looked ("OldGoalPosX", "OldGoalPosY").
class FormationTargetAction : public SLFormationAction
{
public:
    // `chases`: the old goal belongs to the order's saved values.
    FormationTargetAction(MovableFormation* actor, SLFormation* target, bool chases);

    // Null once the target is gone.
    SLFormation* getTarget() const;
    Ogre::Vector2 getOldGoal() const { return Ogre::Vector2(mOldGoalPosX, mOldGoalPosY); }
    bool save(const ObjectAttributeRef& node) const override;
    // A saved target that no longer exists leaves the order without one.
    bool load(const ObjectAttributeRef& node) override;

protected:
    // The actor as a full formation; null for the lower layers alone.
    SLFormation* actorFormation() const;
    // Where the target stands now.
    Ogre::Vector2 targetPosition() const;
    // Every fifth turn the march is aimed at where the target will be if it
    // keeps its course.
    void aimAtLead(unsigned int counter);
    // Sends the actor towards the point; false when it cannot go.
    bool sendActorTo(const Ogre::Vector2& point) const;

    TrackingRef mTarget;
    float mOldGoalPosX;
    float mOldGoalPosY;

private:
    bool mChases;
};
