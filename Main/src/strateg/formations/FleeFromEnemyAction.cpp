/*
 * Flees in short marches: each execute() works out a new goal from the present positions, puts a
 * march in front and stays queued behind it, so the direction is judged afresh when its turn comes
 * again.
 */
#include "FleeFromEnemyAction.h"

#include "GoToPointAction.h"
#include "SLFormation.h"

#include <cmath>

Ogre::Vector2 FleeFromEnemyAction::fleeTarget(const Ogre::Vector2& position, const Ogre::Vector2& away, float course)
{
    Ogre::Vector2 direction;
    // The test keeps a zero vector from being divided by its length.
    if (away.squaredLength() > 0.0f)
    {
        const Ogre::Vector2 unit = away / away.length();
        const float cosine = std::cos(SLANT);
        const float sine = std::sin(SLANT);
        // Turns the unit vector by SLANT: (1, 0) becomes about (0.64, 0.76), and the march then
        // covers about (12.9, 15.3).
        direction = Ogre::Vector2(unit.x * cosine - unit.y * sine, unit.x * sine + unit.y * cosine);
    }
    else
    {
        // A course is a route's heading: the leg's angle plus a quarter turn.
        direction = Ogre::Vector2(std::sin(course), -std::cos(course));
    }
    return position + direction * STEP;
}

int FleeFromEnemyAction::execute(unsigned int)
{
    SLFormation* formation = dynamic_cast<SLFormation*>(mActor);
    if (formation == nullptr)
        return FINISHED;
    const std::vector<SLFormation*> enemies = formation->getEnemies().getTargetsAs<SLFormation>();
    if (enemies.empty())
        return FINISHED;
    Ogre::Vector2 own;
    formation->getPosition(own.x, own.y);
    Ogre::Vector2 away(0.0f, 0.0f);
    for (const SLFormation* enemy : enemies)
    {
        Ogre::Vector2 theirs;
        enemy->getPosition(theirs.x, theirs.y);
        // From (5, 5), enemies at (0, 0) and (0, 10) add (5, 5) and (5, -5), which gives (10, 0).
        away += own - theirs;
    }
    const Ogre::Vector2 target = fleeTarget(own, away, formation->getCourse());
    formation->addAction(std::make_unique<GoToPointAction>(formation, target, 1), true);
    return KEEP_GOING;
}
