// A part of an aircraft breaking off: it leaves its aircraft, which keeps
// the part's remains, and falls as a piece of wreckage of its own.

#include "TLUnitMeshComponent.h"

#include "ConfigValues.h"
#include "Log.h"
#include "OgreExt/Math.h"
#include "QMCC.h"
#include "TLUnit.h"
#include "TLUnitController.h"
#include "TLUnitControllerManager.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"

#include <OgreEntity.h>
#include <OgreSceneNode.h>

#include <sstream>

namespace
{
// Serves both as the scope of the warning below and as the tail of the network log line that
// launchDebris writes.
const char* const BREAK_OFF_SCOPE = "TLUnitMeshComponent::onDestroy";

// A null port gives empty text without being touched, so callers need only test the result for
// emptiness to skip the optional mesh.
std::string breakOffText(const ObjectAttributeRef& port, const char* key)
{
    return port ? getStringValue(port->getChild(key), std::string()) : std::string();
}
} // namespace

// The host makes the unit under a unique name and the unit is then looked up by that name in the
// manager. The result is null when either of them is absent or the lookup finds nothing. The wreck
// is asked for at the aircraft's position, which the second branch of moveOntoDebris counts on.
TLUnit* TLUnitMeshComponent::createDebrisUnit() const
{
    TLUnitHost* host = TLUnitHost::get();
    if (host == nullptr || theTLUnitManager == nullptr)
        return nullptr;
    const std::string name = QMCC::makeUniqueName(QMCC::NEXT_NAME);
    host->createUnit("debris_unit", name, mUnit->getPosition(), std::string());
    return theTLUnitManager->getUnit(name).get();
}

void TLUnitMeshComponent::breakOffAircraftPart()
{
    // Only a part with a node of its own can be carried off; the others
    // share their aircraft's node and stay as they are.
    if (!mOwnNode || mSceneNode == nullptr)
    {
        setHealth(0.0);
        return;
    }
    // The aircraft is held in a reference of its own because moveOntoDebris hands this part to the
    // wreck through setUnit, after which mUnit no longer stands for the aircraft.
    TLUnit& aircraft = *mUnit;
    aircraft.setLODLevel(0);
    // The world box and the derived transforms read below come from the node's cached values, so
    // the whole tree is brought up to date before they are taken.
    aircraft.getSceneNode()->_update(true, false);
    const std::string remains = breakOffText(getTemplateNode(), "Remains");
    // The offsets are cleared before measuring, and the update carries the change into the world
    // box. A zero position is also what moveOntoDebris tests when it chooses how to place the
    // wreck.
    if (getAttachNode() != mSceneNode && getAttachNode() != nullptr)
    {
        mSceneNode->setPosition(Ogre::Vector3::ZERO);
        getAttachNode()->setPosition(Ogre::Vector3::ZERO);
        mSceneNode->_update(true, false);
    }
    // These three are world values that depend on the chain of parent nodes, so they are taken
    // while the part still hangs on its aircraft.
    const Ogre::Vector3 centre = mSceneNode->_getWorldAABB().getCenter();
    const Ogre::Vector3 position = mSceneNode->_getDerivedPosition();
    const Ogre::Quaternion orientation = mSceneNode->_getDerivedOrientation();
    TLUnit* debris = createDebrisUnit();
    // This is settled before the part is taken out of the component tree: on failure it stays a
    // component of the aircraft, with no health left.
    if (debris == nullptr)
    {
        logWarning(BREAK_OFF_SCOPE, "no \"debris_unit\" could be made; part " + mName + " stays on " + aircraft.Name);
        setHealth(0.0);
        return;
    }
    // The remains go on the parent of the part's node and are named after mUnit, so this has to
    // come before the part changes node and unit.
    leaveRemains(remains);
    aircraft.LostParts.push_back({mName, remains});
    setVisible(false);
    // The part leaves its parent's list before the wreck's addComponent takes it, so that two
    // units do not hold it at once. mParent is used unchecked: a top-level part must not get here.
    mParent->removeSubComponent(mName, false);
    aircraft.Flags |= TLUnit::UF_FULL_DETAIL;
    moveOntoDebris(*debris, centre, position, orientation);
    setVisible(true);
    setHealth(0.0);
    showDamagedMesh(*debris);
    launchDebris(*debris, aircraft);
}

// The new entity is named from the aircraft's engine name and the part's name. showDamagedMesh
// builds its name from the wreck's engine name instead, which keeps the two entities of one part
// apart.
void TLUnitMeshComponent::leaveRemains(const std::string& remains) const
{
    Ogre::SceneNode* holder = mSceneNode != nullptr ? mSceneNode->getParentSceneNode() : nullptr;
    if (remains.empty() || holder == nullptr)
        return;
    if (Ogre::Entity* kept = TLUnit::createEntity(holder, mUnit->getEngineName() + "//" + mName, remains))
        holder->attachObject(kept);
}

void TLUnitMeshComponent::hangOnDebris(TLUnit& debris)
{
    // Ogre refuses to add a node that still has a parent, so the old link is cut first.
    if (Ogre::SceneNode* holder = mSceneNode->getParentSceneNode())
        holder->removeChild(mSceneNode);
    debris.getSceneNode()->addChild(mSceneNode);
    // Both pointers move to the wreck, so neither keeps naming a node of the unit the part has
    // left.
    mAttachParent = mLastAttachParent = debris.getSceneNode();
    debris.Flags |= TLUnit::UF_FULL_DETAIL;
}

void TLUnitMeshComponent::moveOntoDebris(TLUnit& debris, const Ogre::Vector3& centre, const Ogre::Vector3& position,
                                         const Ogre::Quaternion& orientation)
{
    // Read before addComponent below, which gives the part its new unit.
    const Ogre::Vector3 aircraftPosition = mUnit->getSceneNode()->getPosition();
    const bool atOrigin = mSceneNode->getPosition() == Ogre::Vector3::ZERO;
    hangOnDebris(debris);
    debris.addComponent(this);
    Ogre::SceneNode* debrisNode = debris.getSceneNode();
    const Ogre::Vector3 debrisPosition = debrisNode->getPosition();
    if (atOrigin)
    {
        // The wreck's origin goes to the part's centre; the part stays put.
        mSceneNode->setPosition(debrisPosition - centre);
        // With the wreck at (100,0,0) and the centre at (103,0,2), the part's node gets (-3,0,-2)
        // and the wreck moves to (103,0,2). The two shifts cancel out, and the wreck then spins
        // about the middle of the part.
        debrisNode->translate(centre - debrisPosition, Ogre::Node::TS_PARENT);
    }
    else
    {
        mSceneNode->setPosition(Ogre::Vector3::ZERO);
        // The wreck was made where the aircraft stands, so adding the part's offset from the
        // aircraft brings it to the part's world position.
        debrisNode->translate(position - aircraftPosition, Ogre::Node::TS_PARENT);
    }
    // The world orientation measured earlier becomes the local one, which gives the same view as
    // long as the wreck's own node is not turned.
    mSceneNode->setOrientation(orientation);
}

void TLUnitMeshComponent::showDamagedMesh(const TLUnit& debris)
{
    const std::string damagedMesh = breakOffText(getTemplateNode(), "Damaged");
    if (damagedMesh.empty())
        return;
    // The part's own entity is only hidden, not destroyed, so mEntity stays valid for the later
    // clean-up. If the damaged mesh gives no entity, the own mesh stays in view.
    if (Ogre::Entity* shown = TLUnit::createEntity(mSceneNode, debris.getEngineName() + "//" + mName, damagedMesh))
    {
        mSceneNode->attachObject(shown);
        if (mEntity != nullptr)
            mEntity->setVisible(false);
    }
}

void TLUnitMeshComponent::launchDebris(TLUnit& debris, const TLUnit& aircraft)
{
    // Drawn one by one: the order is part of every machine's table.
    const float spinX = OgreExt::Math::RangeRandom(-90.0f, 90.0f);
    const float spinY = OgreExt::Math::RangeRandom(-90.0f, 90.0f);
    const float spinZ = OgreExt::Math::RangeRandom(-90.0f, 90.0f);
    debris.setRotation(spinX, spinY, spinZ);
    const Ogre::Radian angle(OgreExt::Math::UnitRandom() * 6.28f);
    const Ogre::Vector3 direction =
        OgreExt::Math::randomDeviantSync(Ogre::Vector3::UNIT_Y, angle, Ogre::Vector3::UNIT_X).normalisedCopy();
    // The direction has unit length, so this number alone is the strength of the push: a draw of
    // 0.5 adds a speed of 25 to a twentieth of the aircraft's.
    const float push = OgreExt::Math::UnitRandom() * 50.0f;
    debris.Speed = aircraft.Speed / 20.0f + direction * push;
    TLUnitHost* host = TLUnitHost::get();
    // The draws stand outside this branch, so switching the log on does not shift the random
    // sequence.
    if (host != nullptr && host->isNetworkLogging())
    {
        std::ostringstream line;
        line << debris.Speed << BREAK_OFF_SCOPE;
        host->writeNetworkLog(line.str());
    }
    debris.setDead(true);
    // A draw of 0.5 gives 20 + 200 = 220 frames; the fraction is cut off.
    debris.FramesToDestroy = 20 + static_cast<std::int32_t>(OgreExt::Math::UnitRandom() * 400.0f);
    if (theTLUnitControllerManager != nullptr)
        if (TLUnitController* gravity = theTLUnitControllerManager->getController("Gravity").get())
            debris.setController(gravity);
}
