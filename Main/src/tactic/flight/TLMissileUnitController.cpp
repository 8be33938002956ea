/*
 * Moves a missile one step along its nose, then tests the new position against the land. The
 * velocity is rebuilt from the orientation in each step, so steering means turning the node or
 * changing CurrentSpeed.
 */
#include "TLMissileUnitController.h"

#include "TLMissileUnit.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TLUnitTemplateInfo.h"

#include <OgreSceneNode.h>
#include <OgreStringConverter.h>

namespace
{
// An anti-aircraft missile skims the sea here instead of diving into it,
// once it is past its launch.
constexpr float SKIMMING_HEIGHT = 10.0f;
constexpr std::int32_t SKIM_AFTER_STEPS = 100;
constexpr float LAND_BURST_DAMAGE = -0.5f;
}

void TLMissileUnitController::update(TLUnit* unit, float dt)
{
    auto* missile = dynamic_cast<TLMissileUnit*>(unit);
    Ogre::SceneNode* node = missile != nullptr ? missile->getSceneNode() : nullptr;
    if (node == nullptr)
        return;
    TLUnitHost* host = TLUnitHost::get();
    if (host != nullptr && host->hasNetClient())
        node->_update(true, false);
    missile->Speed = (missile->getOrientation() * Ogre::Vector3::UNIT_X).normalisedCopy() * missile->CurrentSpeed;
    if (host != nullptr && host->isNetworkLogging())
        host->logUnitNetInfo(missile, Ogre::StringConverter::toString(missile->Speed) + " TLMissileUnitController::update");
    const Ogre::Vector3 step = missile->Speed * dt;
    Ogre::Vector3 next = missile->getPosition() + step;
    // Past step 100 a move from height 10.5 down to 8.5 is raised to 10.
    if (missile->AAMissile && next.y < SKIMMING_HEIGHT && missile->LifetimeFramesCount > SKIM_AFTER_STEPS)
    {
        next.y = SKIMMING_HEIGHT;
        Ogre::Quaternion level = missile->getOrientation();
        // Clearing z takes out a pitch about the Z axis: (0.985, 0, 0, -0.174), a nose 20 degrees
        // down, normalises to the identity.
        level.z = 0.0f;
        level.normalise();
        node->setOrientation(level);
    }
    missile->setPosition(next);
    missile->MissileSelfFlyRange += step.length();
    // Runs after the move, because the land test takes the missile itself; one already crashed
    // does not burst again.
    if (!missile->UnitIsCrashed)
        burstOnLand(*missile);
}

void TLMissileUnitController::burstOnLand(TLMissileUnit& missile)
{
    if (theTLUnitManager == nullptr || !theTLUnitManager->isUnitIntersectWithLand(missile))
        return;
    missile.makeDamage(static_cast<std::int32_t>(missile.fuzeRadius()), "land", LAND_BURST_DAMAGE);
}
