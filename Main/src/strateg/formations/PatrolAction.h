#pragma once

#include "SLFormationAction.h"

#include <deque>

class SLFormation;

// Makes the formation go round a loop of points for ever: on its turn it
// queues the marches back along its points and a new patrol behind them,
// which does the same from the other end.  A loop too long for the fuel
// left starts with a detour to refuel on the nearest base.
class PatrolAction : public SLFormationAction
{
public:
    static constexpr const char* NAME = "Patrol";

    // The factory's defaults: no actor, no points.
    PatrolAction();
    // The points are where the formation stands and the goals of the
    // marches of its queue, in order.
    explicit PatrolAction(MovableFormation* actor);

    // Once only: the marches, the next patrol and any refuelling detour.
    void activate() override;
    int execute(unsigned int) override { return FINISHED; }
    std::string getName() const override { return NAME; }
    // "Points": "x_y_" for each point.
    bool save(const ObjectAttributeRef& node) const override;
    bool load(const ObjectAttributeRef& node) override;

    const std::deque<Ogre::Vector2>& getPoints() const { return mPoints; }

private:
    // A point within arrival of the one before adds nothing to the loop.
    void addPoint(const Ogre::Vector2& point);
    // The length of the loop walked back from the formation's position.
    float queueMarches();
    // A loop that with the way back from its first point to a base takes
    // 0.9 of the range starts at the base nearest the formation.
    void refuelBeforeLongLoop(SLFormation& formation, const Ogre::Vector2& first, float loop, float range) const;

    std::deque<Ogre::Vector2> mPoints;
};
