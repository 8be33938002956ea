// The battle's areas as the level uses them: the manager made at activation
// and deleted at deactivation, the battle zone that retreating units leave
// by, and the debug key that shows the zone.

#include "TacticLevelModule.h"

#include "Log.h"
#include "OgreExt/KeyCode.h"
#include "TLArea.h"
#include "TLAreaAppearance.h"
#include "TLAreaManager.h"

#include <OgreException.h>
#include <OgreSceneNode.h>

namespace
{
const char* const BATTLE_ZONE = "BattleZone";
const char* const DEBUG_BATTLE_ZONE = "DebugBZ";
// Half-transparent, so that the units in the zone stay visible.
const Ogre::ColourValue DEBUG_ZONE_COLOUR(0.2f, 0.9f, 0.3f, 0.35f);
// The points a retreating unit heads for lie this far beyond the border.
const float EXIT_MARGIN = 1.0f;
}

void TacticLevelModule::createAreaManager()
{
    if (theTLAreaManager != nullptr)
    {
        theTLAreaManager->destroyAllAreas();
        mAreaManager = theTLAreaManager;
        return;
    }
    mAreaManager = new TLAreaManager(mSceneManager);
    mAreaManager->registerStandardFactories();
}

void TacticLevelModule::deleteAreaManager()
{
    mBattleZone = nullptr;
    if (theTLAreaManager != nullptr)
        delete theTLAreaManager;
    mAreaManager = nullptr;
}

void TacticLevelModule::lookUpBattleZone()
{
    mBattleZone = theTLAreaManager != nullptr ? theTLAreaManager->getArea(BATTLE_ZONE) : nullptr;
}

bool TacticLevelModule::getBattleZoneExitPoint(const Ogre::Vector3& direction, Ogre::Vector3& out) const
{
    if (mBattleZone == nullptr)
        return false;
    out = mBattleZone->getOutsidePoint(direction, EXIT_MARGIN);
    return true;
}

bool TacticLevelModule::getBattleAreaBorderPoint(const Ogre::Vector3& position, Ogre::Vector3& out) const
{
    if (mBattleZone == nullptr)
        return false;
    out = mBattleZone->getNearestOutsidePoint(position, EXIT_MARGIN);
    return true;
}

bool TacticLevelModule::isOutsideBattleArea(const Ogre::Vector3& position) const
{
    return mBattleZone != nullptr && !mBattleZone->isInside(position);
}

bool TacticLevelModule::getBattleZoneInsidePoint(const Ogre::Vector3& position, float margin, Ogre::Vector3& out) const
{
    if (mBattleZone == nullptr)
        return false;
    out = mBattleZone->getNearestInsidePoint(position, margin);
    return true;
}

// Acts in every frame while the keys are held, as the other debug views do.
void TacticLevelModule::handleBattleZoneDebugKey(const ModifierKeys& keys)
{
    if (!keys.control || !keys.shift || !mDebugControlUnits || !isKeyDown(OgreExt::KC_Z))
        return;
    TLAreaManager* areas = theTLAreaManager;
    const TLArea* zone = areas != nullptr ? areas->getArea(BATTLE_ZONE) : nullptr;
    if (zone == nullptr)
        return;
    TLArea* shown = areas->getArea(DEBUG_BATTLE_ZONE);
    if (shown == nullptr)
    {
        try
        {
            shown = areas->createArea(DEBUG_BATTLE_ZONE, zone->getType(), "Solid");
        }
        catch (const Ogre::Exception& error)
        {
            logError("TacticLevelModule::handleBattleZoneDebugKey", error.getDescription());
            return;
        }
        float d1 = 0.0f;
        float d2 = 0.0f;
        zone->getDimensions(d1, d2);
        shown->getAppearance()->setColour(DEBUG_ZONE_COLOUR);
        shown->setDimensions(d1, d2);
        if (zone->getSceneNode() != nullptr)
            shown->setPosition(zone->getSceneNode()->getPosition());
    }
    shown->setVisible(!shown->isVisible());
}
