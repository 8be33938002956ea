// How a unit dies: the wreck it becomes, what the players are told, and the
// sub-units that break off with it.  Every number drawn here comes from the
// synchronised stream in a fixed order, because every machine of a network
// battle kills the same units in the same step and must stay at the same
// place of the table.

#include "Log.h"
#include "NetDebugInfo.h"
#include "OgreExt/Math.h"
#include "OgreExt/ParticleSystems.h"
#include "ScriptContext.h"
#include "TLRepeatedLog.h"
#include "TLSelectionMarkManager.h"
#include "TLUnit.h"
#include "TLUnitCockpitManager.h"
#include "TLUnitControllerManager.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TextConvert.h"
#include "UnitMeshBatch.h"

#include <OgreException.h>
#include <OgrePlane.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreStringConverter.h>

#include <algorithm>

namespace
{
// A wreck spins about its vertical axis at this many degrees per second.
constexpr float WRECK_SPIN_LOW = 30.0f;
constexpr float WRECK_SPIN_HIGH = 60.0f;
// Sub-units of a wreck keep being stepped this often, so that they follow it.
constexpr float WRECK_SUBUNIT_INTERVAL = 0.02f;
// The pilot's last call, when the aircraft dies high enough to be heard.
constexpr std::int32_t PILOT_DEATH_EVENT = 6;
constexpr float PILOT_CALL_MIN_HEIGHT = 10.0f;
// A sub-unit shot off flies at this speed, within twice a draw of radians
// from straight up, and tumbles this fast about each axis.
constexpr float SHOT_OFF_SPEED_LOW = 20.0f;
constexpr float SHOT_OFF_SPEED_HIGH = 30.0f;
constexpr float SHOT_OFF_TUMBLE = 290.0f;
constexpr float SHOT_OFF_FIRE_CHANCE = 0.3f;
// A part that breaks off leaves at this speed, pushed sideways by up to
// these shares and a little upwards.
constexpr float BREAK_OFF_SPEED = 10.0f;
constexpr float BREAK_OFF_SIDEWAYS = 0.2f;
constexpr float BREAK_OFF_UPWARDS = 0.3f;
const char* const DEATH_SCOPE = "TLUnit::makeMeDead";

TLUnitController* findGravity()
{
    if (theTLUnitControllerManager == nullptr)
        return nullptr;
    return theTLUnitControllerManager->getController("Gravity").get();
}

bool isBattlePlayer(std::int32_t player) { return player >= 0 && player <= 7; }

// The callers of a death and the battle statistics number causes apart;
// the statistics' own codes are 0 none, 1 missile, 2 torpedo, 3 bomb and
// 4 another weapon.
std::int32_t statisticsCause(std::int32_t cause)
{
    switch (cause)
    {
    case 1:
        return 4;
    case 2:
        return 3;
    case 3:
        return 1;
    case 4:
        return 2;
    default:
        return 0;
    }
}
}

// A gun of the base reports at once, so that its record and the men it
// housed go with it; anything else only changes the forces to count.
void TLUnit::tellBaseBattle(TLUnitHost* host) const
{
    if (host == nullptr || !host->isBaseBattle())
        return;
    if (!isGround())
        host->markBaseBattleForRecount();
    else if (theTLUnitManager != nullptr)
        theTLUnitManager->reportGroundDefences();
}

void TLUnit::makeMeDead(bool shatter, const std::string& reason, std::int32_t killer, std::int32_t cause)
{
    if (isDead())
        return;
    // Every shell that lands dies: the line is one of a kind per template,
    // and a death in battle is news, not a fault.
    TLRepeatedLog::write(TLRepeatedLog::Level::INFO, DEATH_SCOPE, reason + TemplateName, reason + TemplateName);
    const bool notify = isShip() || (Flags & UF_IS_PLANE) != 0;
    setDead(true);
    if (notify)
    {
        announceDeath(killer, cause);
        reportCrewLosses();
    }
    disableLod4(0);
    TLUnitHost* host = TLUnitHost::get();
    tellBaseBattle(host);
    setRenderQueue(50, false);
    setLODLevel(0);
    setRenderQueue(50, false);
    const bool network = host != nullptr && host->hasNetClient();
    // Peers compare the wreck's place before their next step reads it.
    if (network)
        for (Ogre::SceneNode* node : {mRootUnitNode, mLOD4Node})
            if (node != nullptr)
                node->_update(true, true);
    becomeUpdatableWreck();
    if (theTLSelectionMarkManager != nullptr)
        theTLSelectionMarkManager->removeMark(this);
    if (MoveSound != -1 && host != nullptr)
        host->stopSound(MoveSound);
    MoveSound = -1;
    IsUserTarget = false;
    if ((Flags & UF_IS_PLANE) != 0 && !shatter && HeightOverLand >= PILOT_CALL_MIN_HEIGHT)
        playSoundOnEvent(PILOT_DEATH_EVENT);
    if (TLUnitCockpitManager* cockpits = getCockpitManager(false))
        cockpits->setCurrentCockpit(-1);
    Flags &= ~UF_REFLECTABLE;
    setSubUnitsUpdateInterval(WRECK_SUBUNIT_INTERVAL);
    if (theTLUnitManager != nullptr)
    {
        theTLUnitManager->addLoss(*this);
        theTLUnitManager->removeActiveUnit(this);
    }
    setDead(true);
    stopWreckSounds();
    if (FireEffect != nullptr)
        OgreExt::ParticleSystems::setEnabled(FireEffect, false);
    writeOffStrategicRecord();
    unselectEverywhere();
    popController();
    startFalling();
    setPlayerId(-1, true);
    {
        const NetDebugInfo scope(DEATH_SCOPE, nullptr, mRootUnitNode);
        // A sub-unit's death never changes the list: it stays mounted.
        const std::vector<TLUnit*> subUnits = SubUnits;
        for (TLUnit* sub : subUnits)
            if (sub != nullptr)
                sub->makeMeDead(false, DEATH_SCOPE, -1, 0);
    }
    if (host != nullptr)
        host->releasePlayerUnit(this);
    showDamageEffect();
    if (shatter)
        breakApart(false);
    if (network && notify && host->isNetworkLogging())
        host->sendStateSynchroString("makeMeDead " + Name + " ", DEATH_SCOPE);
}

void TLUnit::announceDeath(std::int32_t killer, std::int32_t cause)
{
    TLUnitHost* host = TLUnitHost::get();
    if (theTLUnitManager != nullptr && !theTLUnitManager->ScriptOnUnitDeath.empty())
        if (ScriptContext* context = host != nullptr ? host->getScriptContext() : nullptr)
            context->callHook(theTLUnitManager->ScriptOnUnitDeath, Name, TemplateName);
    if (host == nullptr)
        return;
    host->recordUnitLoss(*this, statisticsCause(cause));
    const bool network = host->hasNetClient();
    if (network && theTLUnitManager != nullptr)
    {
        theTLUnitManager->addDeath(PlayerID, 1);
        if (isBattlePlayer(killer))
            theTLUnitManager->addFrag(killer, killer != PlayerID ? 1 : -1);
    }
    if (network && isBattlePlayer(killer))
    {
        postNetworkDeathLine(killer);
        return;
    }
    const char* key = PlayerID == host->getMySidePlayerNum() ? "IDS_OUR_UNIT_DESTROED" : "IDS_ENEMY_UNIT_DESTROED";
    host->addMessage(host->getTacticalText(key) + u" " + visibleNameText(), -1, Ogre::ColourValue::Red);
}

StringW TLUnit::visibleNameText() const
{
    std::wstring visible;
    getVisibleName(visible, true);
    return wideToUtf16(visible);
}

void TLUnit::postNetworkDeathLine(std::int32_t killer)
{
    TLUnitHost* host = TLUnitHost::get();
    const StringW line = host->getTacticalText("IDS_NET_UNIT_DESTROY_BEGIN") + u" " + visibleNameText() + u" " +
                         host->getTacticalText("IDS_NET_UNIT_DESTROY_MIDDLE") + u" " +
                         host->getPlayerName(PlayerID, true) + u" " +
                         host->getTacticalText("IDS_NET_UNIT_DESTROY_MIDDLE2") + u" " +
                         host->getPlayerName(killer, true);
    host->addMessage(line, -1, Ogre::ColourValue::Red);
}

void TLUnit::becomeUpdatableWreck()
{
    if ((Flags & UF_INACTIVE) != 0 || (Flags & UF_UPDATEABLE) == 0)
    {
        Flags &= ~UF_INACTIVE;
        Flags |= UF_UPDATEABLE;
        // Missiles and released rounds fall at once, whatever steered them.
        if ((Flags & (UF_MISSILE | UF_DROPPED_ROUND)) != 0)
            setController(findGravity());
    }
    IsTarget = false;
    // A wreck keeps being stepped, so that it can fall.
    resetFlags(UF_INACTIVE);
    setFlags(UF_UPDATEABLE);
}

void TLUnit::stopWreckSounds()
{
    TLUnitHost* host = TLUnitHost::get();
    if (FireSound != -1 && host != nullptr)
        host->stopSound(FireSound);
    FireSound = -1;
    // An aircraft and its guns share one fire loop, kept by the aircraft.
    if (TLUnit* top = getTopParent(); top != nullptr && (top->Flags & UF_IS_PLANE) != 0)
        top->FireSound = -1;
    for (const auto& [name, buffer] : SoundsByName)
        if (buffer != -1 && host != nullptr)
            host->stopSound(buffer);
}

void TLUnit::unselectEverywhere()
{
    if (theTLUnitManager == nullptr)
        return;
    // Player -1 reads the shared selection of every other player.
    for (std::int32_t player = -1; player <= 7; ++player)
        if (theTLUnitManager->getSelection(player).find(Name))
            theTLUnitManager->unselectUnitFromNet(player, Name);
}

void TLUnit::startFalling()
{
    if (Parent != nullptr)
    {
        // The parent carries its dead sub-units.
        setController(nullptr);
        return;
    }
    const float sense = Ogre::Math::Sign(OgreExt::Math::SymmetricRandom());
    Rotation = Ogre::Vector3(0.0f, sense * OgreExt::Math::RangeRandom(WRECK_SPIN_LOW, WRECK_SPIN_HIGH), 0.0f);
    // An aircraft going on along its nose joins with the flight data.
    if (TLUnitHost* host = TLUnitHost::get())
        host->logUnitNetInfo(this, Ogre::StringConverter::toString(Speed) + DEATH_SCOPE);
    setController(findGravity());
    if (InitialVelocityByDead != Ogre::Vector3::ZERO)
        Speed = InitialVelocityByDead;
}

bool TLUnit::killSubunit(TLUnit* subUnit)
{
    if (subUnit == nullptr || std::find(SubUnits.begin(), SubUnits.end(), subUnit) == SubUnits.end())
        return false;
    TLUnitController* gravity = findGravity();
    if (gravity == nullptr)
        return false;
    const Ogre::Vector3 position = subUnit->getPosition();
    if (!freeSubUnitFromMe(subUnit))
        return true;
    subUnit->setPosition(position);
    subUnit->makeMeDead(true, "TLUnit::killSubunit", -1, 0);
    // Drawn one after the other: the order is part of the lock-step.
    const float speed = OgreExt::Math::RangeRandom(SHOT_OFF_SPEED_LOW, SHOT_OFF_SPEED_HIGH);
    const Ogre::Radian angle(2.0f * OgreExt::Math::UnitRandom());
    const Ogre::Vector3 direction =
        OgreExt::Math::randomDeviantSync(Ogre::Vector3::UNIT_Y, angle, Ogre::Vector3::UNIT_X);
    subUnit->Speed = direction * speed;
    const float x = OgreExt::Math::RangeRandom(-SHOT_OFF_TUMBLE, SHOT_OFF_TUMBLE);
    const float y = OgreExt::Math::RangeRandom(-SHOT_OFF_TUMBLE, SHOT_OFF_TUMBLE);
    const float z = OgreExt::Math::RangeRandom(-SHOT_OFF_TUMBLE, SHOT_OFF_TUMBLE);
    subUnit->Rotation = Ogre::Vector3(x, y, z);
    subUnit->setController(gravity);
    subUnit->attachParticleSystemAuto("component_smoke");
    if (OgreExt::Math::UnitRandom() < SHOT_OFF_FIRE_CHANCE)
        subUnit->attachParticleSystemAuto("component_fire");
    return true;
}

bool TLUnit::detachSubUnit(TLUnit* subUnit)
{
    const auto found = std::find(SubUnits.begin(), SubUnits.end(), subUnit);
    if (subUnit == nullptr || found == SubUnits.end())
        return false;
    SubUnits.erase(found);
    Ogre::SceneNode* node = subUnit->mRootUnitNode;
    const Ogre::Vector3 worldPosition = node->_getDerivedPosition();
    const Ogre::Quaternion worldOrientation = node->_getDerivedOrientation();
    try
    {
        mRootUnitNode->removeChild(node->getName());
    }
    catch (const Ogre::Exception&)
    {
        logError("TLUnit::freeSubUnitFromMe", " cannot remove child");
    }
    // A node hung elsewhere than under the unit's node still leaves its
    // holder: the root may take no node that has a parent.
    if (node->getParent() != nullptr)
        node->getParent()->removeChild(node);
    subUnit->mRootNode = mRootUnitNode->getCreator()->getRootSceneNode();
    node->setOrientation(worldOrientation);
    subUnit->mRootNode->addChild(node);
    node->setPosition(worldPosition);
    subUnit->setParent(nullptr);
    return true;
}

bool TLUnit::freeSubUnitFromMe(TLUnit* subUnit)
{
    if (!detachSubUnit(subUnit))
        return false;
    const Ogre::Vector3 worldPosition = subUnit->mRootUnitNode->getPosition();
    const float x = OgreExt::Math::RangeRandom(-BREAK_OFF_SIDEWAYS, BREAK_OFF_SIDEWAYS);
    const float y = OgreExt::Math::RangeRandom(0.0f, BREAK_OFF_UPWARDS);
    Ogre::Vector3 push = Ogre::Vector3(x, y, 1.0f).normalisedCopy();
    // It leaves on the side of the unit's keel that it was mounted on.
    const Ogre::Vector3& centre = getPosition();
    const Ogre::Quaternion orientation = mRootUnitNode->_getDerivedOrientation();
    const Ogre::Plane keel(centre, centre + orientation * Ogre::Vector3::UNIT_X, centre + Ogre::Vector3::UNIT_Y);
    if (keel.getSide(worldPosition) == Ogre::Plane::NEGATIVE_SIDE)
        push.z = -push.z;
    subUnit->InitialVelocityByDead = orientation * push * BREAK_OFF_SPEED;
    subUnit->makeMeDead(false, "TLUnit::freeSubUnitFromMe", -1, 0);
    // The falling part draws none of its carrier's batched geometry.
    if (subUnit->MeshBatch)
        subUnit->MeshBatch->clear();
    return true;
}
