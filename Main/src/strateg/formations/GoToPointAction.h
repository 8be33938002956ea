#pragma once

#include "SLFormationAction.h"

#include <cstdint>

// Marches the formation to a map point; done once it stands within the
// tolerance of it.  Most orders that need the formation somewhere put one
// in front of themselves.
class GoToPointAction : public SLFormationAction
{
public:
    static constexpr const char* NAME = "GoToPoint";

    // The factory's defaults: no actor, no point, tolerance 1.
    GoToPointAction();
    GoToPointAction(MovableFormation* actor, const Ogre::Vector2& point, std::int32_t tolerance);

    // Sends the formation on its way to the point; a move the formation
    // refuses marks the action done.
    void activate() override;
    // FAILED once the move was refused (the whole queue is given up),
    // FINISHED within the tolerance of the point.
    int execute(unsigned int counter) override;
    std::string getName() const override { return NAME; }
    bool save(const ObjectAttributeRef& node) const override;
    bool load(const ObjectAttributeRef& node) override;
    bool getGoalPosition(Ogre::Vector2& point) const override;

    std::int32_t getTolerance() const { return mTolerance; }

private:
    void bindPoint(const ObjectAttributeRef& node, bool reading);

    float mPosX;
    float mPosY;
    std::int32_t mTolerance;
};
