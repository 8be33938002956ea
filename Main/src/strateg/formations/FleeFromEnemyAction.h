#pragma once

#include "SLFormationAction.h"

// Keeps the formation moving away from the enemies its finder has found:
// a march of 20 map units at a time, slanted off the line away from them,
// until the finder has lost them all.  Never saved: a loaded game looks
// around afresh.
class FleeFromEnemyAction : public SLFormationAction
{
public:
    static constexpr const char* NAME = "RunningFromEnemy";
    // Map units of one march.
    static constexpr float STEP = 20.0f;
    // Radians the flight turns off the line away from the enemies.
    static constexpr float SLANT = 0.87f;

    explicit FleeFromEnemyAction(MovableFormation* actor = nullptr) : SLFormationAction(actor) {}

    // FINISHED once no enemy is known; otherwise the next march goes in
    // front.
    int execute(unsigned int counter) override;
    std::string getName() const override { return NAME; }

    // Where a formation at `position` flees to from enemies whose offsets
    // (own position less theirs) sum to `away`.  Enemies all around cancel
    // out: it then flees straight along its `course`.
    static Ogre::Vector2 fleeTarget(const Ogre::Vector2& position, const Ogre::Vector2& away, float course);
};
