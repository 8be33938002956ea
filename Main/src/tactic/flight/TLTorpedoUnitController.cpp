/*
 * Moves a torpedo one step, through the air or under water, chosen by its height before the step.
 * fall() brings it down until it is below WATER_LEVEL, where enterWater() turns its speed into a
 * level run; later steps go to run(), which adds up the distance swum. The release height noted on
 * the first step decides at the water whether it may break up. One released below the water skips
 * enterWater() and runs with the Speed it already has.
 */
#include "TLTorpedoUnitController.h"

#include "OgreExt/Math.h"
#include "TLDeepBombUnitController.h"
#include "TLRepeatedLog.h"
#include "TLTorpedoUnit.h"
#include "TLUnitHost.h"

#include <OgreSceneNode.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
constexpr float WATER_LEVEL = TLDeepBombUnitController::WATER_LEVEL;
constexpr float SPRAY_BAND = TLDeepBombUnitController::SPRAY_BAND;
// Below this the release height is not known yet.
constexpr float HEIGHT_UNSET = -1000.0f;
// An aircraft's torpedo is dropped as if from this height, whatever its
// true one, unless a player flies the aircraft.
constexpr float AI_DROP_HEIGHT = 50.0f;

void splash(const char* effect, const Ogre::Vector3& at)
{
    if (TLUnitHost* host = TLUnitHost::get())
        host->createExplosion(effect, Ogre::Vector3(at.x, 0.0f, at.z), 1.0f, std::string(), -1, 0.0f);
}
}

void TLTorpedoUnitController::update(TLUnit* unit, float dt)
{
    auto* torpedo = dynamic_cast<TLTorpedoUnit*>(unit);
    if (torpedo == nullptr)
    {
        TLRepeatedLog::warning("TLTorpedoUnitController::update", unit->TemplateName,
                               "unit '" + unit->getName() + "' is no torpedo and is not moved as one");
        return;
    }
    TLDeepBombUnitController::spin(*torpedo, dt);
    // Comes before the move, or the first step's fall would already be missing from the height.
    noteReleaseHeight(*torpedo);
    if (torpedo->getPosition().y < WATER_LEVEL)
        run(*torpedo, dt);
    else
        fall(*torpedo, dt);
}

void TLTorpedoUnitController::noteReleaseHeight(TLTorpedoUnit& torpedo)
{
    if (!(torpedo.InitialHeight < HEIGHT_UNSET))
        return;
    const float y = torpedo.getPosition().y;
    if (y <= 0.0f)
    {
        torpedo.InitialHeight = y;
        return;
    }
    // Ships and players' aircraft drop from where they are; the AI's
    // aircraft always drop as if from a safe height.
    const TLUnit* dropper = torpedo.getUnitWhoThrowBomb();
    const bool trueHeight =
        dropper != nullptr && (dropper->Flags & (TLUnit::UF_SHIP | TLUnit::UF_PLAYER_FLOWN)) != 0;
    // 50 is below SAFE_DROP_HEIGHT, so an AI aircraft's torpedo, or one without a dropper, never
    // breaks up on the water.
    torpedo.InitialHeight = trueHeight ? y : AI_DROP_HEIGHT;
}

void TLTorpedoUnitController::run(TLTorpedoUnit& torpedo, float dt)
{
    Ogre::Vector3 at = torpedo.getPosition();
    const bool nearSurface = std::fabs(at.y - WATER_LEVEL) <= SPRAY_BAND;
    const auto spray = torpedo.getParticleSystemsOf(TLDeepBombUnitController::SPRAY_PART);
    TLDeepBombUnitController::setSpray(spray, nearSurface);
    // Deeper than the band it climbs, 0.5 m in a step of 0.1 s and at most to WATER_LEVEL; inside
    // the band it keeps its depth.
    if (!nearSurface)
    {
        at.y = std::min(at.y + RISE_SPEED * dt, WATER_LEVEL);
        torpedo.setPosition(at);
        TLDeepBombUnitController::setSpray(spray, false);
    }
    steer(torpedo, dt);
    const Ogre::Vector3 move = torpedo.Speed * dt;
    torpedo.setPosition(torpedo.getPosition() + move);
    // Only the steered move counts towards the run, not the climb above.
    torpedo.SwimUnderwaterRange += move.length();
    const TLUnitHost* host = TLUnitHost::get();
    const Ogre::Vector3& now = torpedo.getPosition();
    if (host != nullptr && host->getTerrainHeight(now.x, now.z) > WATER_LEVEL)
        torpedo.SwimUnderwaterRange += ASHORE;
}

void TLTorpedoUnitController::fall(TLTorpedoUnit& torpedo, float dt)
{
    if (!TLDeepBombUnitController::fallThroughAir(torpedo, dt) || !(torpedo.getPosition().y < WATER_LEVEL))
        return;
    enterWater(torpedo);
}

void TLTorpedoUnitController::enterWater(TLTorpedoUnit& torpedo)
{
    Ogre::SceneNode* node = torpedo.getSceneNode();
    Ogre::Vector3 heading(torpedo.Speed.x, 0.0f, torpedo.Speed.z);
    // A torpedo that fell straight down runs where its nose points.
    if (heading.isZeroLength())
    {
        heading = node->getOrientation() * Ogre::Vector3::UNIT_X;
        heading.y = 0.0f;
    }
    heading.normalise();
    Ogre::Vector3 end = torpedo.getPosition() + heading * torpedo.UnderwaterRange;
    end.y = WATER_LEVEL;
    torpedo.setTargetPosition(end);
    torpedo.Speed = heading * torpedo.UnderwaterSpeed;
    Ogre::Quaternion level = node->getOrientation();
    // A torpedo turned about z alone, for example, comes out unturned; normalising restores the
    // unit length that the dropped part took away.
    level.z = 0.0f;
    level.normalise();
    node->setOrientation(level);
    splash("TorpedoFall", torpedo.getPosition());
    // The chance is 0.3 from 150 m and 1 from 500 m. At 100 m or less no number is drawn, so peers
    // that disagree on InitialHeight would also drift apart in their random draws.
    if (torpedo.InitialHeight > SAFE_DROP_HEIGHT &&
        OgreExt::Math::UnitRandom() < torpedo.InitialHeight * BREAK_UP_PER_METRE)
        torpedo.bombMakeExploByWaterOrLand(false);
}
