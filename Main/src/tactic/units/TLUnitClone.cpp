// The mission editor's copy of a unit.

#include "AINode.h"
#include "Log.h"
#include "QMCC.h"
#include "TLAISupervisor.h"
#include "TLPlayerAIData.h"
#include "TLUnit.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"

#include <OgreRay.h>
#include <OgreSceneNode.h>

#include <exception>

namespace
{
// Where a copy stands, in the source's own frame.
const Ogre::Vector3 COPY_AHEAD(0, 0, 20);
// The copy drops onto the ground from this height.
constexpr Ogre::Real DROP_HEIGHT = 10000;
}

// Duplicates this unit for the same player: the copy is created ahead of it under a unique name
// and a new AI node, takes over its status string and its place in the selection, then is set on
// the ground. The argument is not used. Without a host, a player record or a unit manager nothing
// is created.
void TLUnit::clone(const Ogre::Vector3&)
{
    TLUnitHost* host = TLUnitHost::get();
    TLPlayerAIData* record = host != nullptr ? host->getPlayerAIData(PlayerID) : nullptr;
    if (record == nullptr || theTLUnitManager == nullptr)
        return;
    const Ogre::Vector3 position = getPosition() + getOrientation() * COPY_AHEAD;
    TLUnit* copy = nullptr;
    try
    {
        copy = TLAISupervisor::createDefaultUnitModification(
            QMCC::makeUniqueName(), TLUnitManager::getCanonicalTypeName(*this), PlayerID,
            appendNewAINode(record->aiRoots), position, false, std::string(), std::string());
    }
    catch (const std::exception& error)
    {
        logError("TLUnit::clone", Name + ": " + error.what());
        return;
    }
    if (copy == nullptr)
        return;
    if (Ogre::SceneNode* node = copy->getSceneNode())
        node->setPosition(position);
    copy->setStatusString(UntiStatusString);
    const int player = host->getMyPlayerNum();
    theTLUnitManager->unselectUnit(player, Name);
    theTLUnitManager->selectUnitByName(player, copy->Name);
    // The ray starts at height 10000 and points straight down, so a hit at distance 9950 puts the
    // copy at height 50. With no hit it stays at the place computed above.
    const Ogre::Ray drop(Ogre::Vector3(position.x, DROP_HEIGHT, position.z), Ogre::Vector3::NEGATIVE_UNIT_Y);
    const std::pair<bool, Ogre::Real> ground = host->intersectGround(drop);
    if (ground.first)
        copy->setPosition(drop.getPoint(ground.second));
}
