/*
 * Builds a ship from its template and game parameters, steps it through the battle and takes its
 * objects down again. The constructor registers it with the path manager, buildFromPrototype sizes
 * it and sets up submarines, and loadClassParams fills in the health, armour and speed;
 * applyUpgrades multiplies the armour and fire risk found there. Each update settles life or death
 * first, then speed, attack and steering for a living ship, then its place on the waves and in the
 * unit grid, and after that orders and reload timers. The destructor and releaseBattleObjects
 * share one teardown, which clears its pointers as it goes.
 */
#include "TLShip.h"

#include "CargoHold.h"
#include "AIOrdersQueue.h"
#include "ConfigValues.h"
#include "Log.h"
#include "OgreExt/Math.h"
#include "QMCC.h"
#include "TLAIPathManager.h"
#include "TLCannonUnit.h"
#include "TLMinimapRangeCircle.h"
#include "TLUnitAmmo.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TLUnitTemplateInfo.h"

#include <OgreEntity.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace
{
// Ships are drawn up to 10,000 from the camera.
constexpr float SHIP_DISPLAY_RANGE_SQ = 100000000.0f;
constexpr std::int32_t SUBMERGED_RENDER_QUEUE = 15;
constexpr std::int32_t REFLECTION_RENDER_QUEUE = 61;

// Gives an empty reference when there is no host, no parameters, or something other than an object
// at the path, so callers need only one test.
ObjectAttributeRef shipParamEntry(const std::string& path)
{
    const TLUnitHost* host = TLUnitHost::get();
    const ObjectAttributeRef params = host != nullptr ? host->getGameParams() : ObjectAttributeRef();
    if (!params)
        return ObjectAttributeRef();
    const AttributeRef& found = params->findByPath(AttributePath(path));
    return found && found->typeCode() == ATTR_OBJECT ? ObjectAttributeRef(found) : ObjectAttributeRef();
}

std::string shipCapitalised(const std::string& name)
{
    std::string result = name;
    for (std::size_t i = 0; i < result.size(); ++i)
    {
        const auto c = static_cast<unsigned char>(result[i]);
        result[i] = static_cast<char>(i == 0 ? std::toupper(c) : std::tolower(c));
    }
    return result;
}

bool shipNameIs(const std::string& name, const char* wanted)
{
    const std::string other(wanted);
    if (name.size() != other.size())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(name[i])) != std::tolower(static_cast<unsigned char>(other[i])))
            return false;
    return true;
}

void shipCollectEntities(Ogre::SceneNode* node, const Ogre::Entity* skip, std::vector<Ogre::Entity*>& out)
{
    if (node == nullptr)
        return;
    for (Ogre::MovableObject* object : node->getAttachedObjects())
        if (object != skip && object->getMovableType() == "Entity")
            out.push_back(static_cast<Ogre::Entity*>(object));
    for (Ogre::Node* child : node->getChildren())
        shipCollectEntities(static_cast<Ogre::SceneNode*>(child), skip, out);
}
}

TLShip::TLShip(const std::string& name, const ObjectAttributeRef& templateNode, Ogre::SceneNode* parentNode)
    : TLUnit(name, templateNode, parentNode)
{
    // Peers draw these four in this order for every ship.
    ShipWaveXAngle = 6.28f * OgreExt::Math::UnitRandom();
    ShipWaveZAngle = 6.28f * OgreExt::Math::UnitRandom();
    ShipWaveDY = 6.28f * OgreExt::Math::UnitRandom();
    DeadShipWaveXAngle = OgreExt::Math::UnitRandom() < 0.5f ? 0.001f : -0.001f;
    IsShip = true;
    EnemyVisibilityRange = 3000.0f;
    VisibilityRangeSq = SHIP_DISPLAY_RANGE_SQ;
    Flags &= ~UF_IS_PLANE;
    Flags |= UF_SELECTABLE | UF_REFLECTABLE | UF_SHIP;
    // A ship is registered as soon as it is made; submarines are taken out again in
    // buildFromPrototype, once the template's icon has told them apart.
    if (theTLAIPathManager != nullptr)
        theTLAIPathManager->registerUnit(this);
    SoundsByName["Burn"] = -1;
    // A campaign's record fills the hold; any other battle leaves it empty.
    getAmmo()->setCargoStore(new CargoHold(CargoHold::DRY, -1.0f));
}

TLShip::~TLShip() { releaseShipObjects(); }

void TLShip::releaseBattleObjects()
{
    releaseShipObjects();
    TLUnit::releaseBattleObjects();
}

void TLShip::releaseShipObjects()
{
    stopEngineSound();
    destroyReflection();
    destroyRangeCircles();
    if (mRangeNode != nullptr)
    {
        if (mRangeNode->getParentSceneNode() != nullptr)
            mRangeNode->getParentSceneNode()->removeChild(mRangeNode);
        mRangeNode->getCreator()->destroySceneNode(mRangeNode);
        mRangeNode = nullptr;
    }
    if (theTLAIPathManager != nullptr)
        theTLAIPathManager->unregisterUnit(this);
    // The grid is handed the bare pointer, so the ship has to leave it before its memory is freed.
    if (theTLUnitManager != nullptr)
        theTLUnitManager->getUnitGrid().remove(this);
}

void TLShip::destroyReflection()
{
    if (mReflectionNode == nullptr)
        return;
    Ogre::SceneManager* scene = mReflectionNode->getCreator();
    if (mReflectionEntity != nullptr)
    {
        // The entity goes first: a node does not own what is attached to it, and destroying the
        // node alone would leave the entity in the scene.
        mReflectionNode->detachObject(mReflectionEntity);
        scene->destroyEntity(mReflectionEntity);
        mReflectionEntity = nullptr;
    }
    if (mReflectionNode->getParentSceneNode() != nullptr)
        mReflectionNode->getParentSceneNode()->removeChild(mReflectionNode);
    scene->destroySceneNode(mReflectionNode);
    mReflectionNode = nullptr;
}

void TLShip::setProtectedUnitName(const std::string& name)
{
    (void)name;
    ProtectedUnit.clear();
}

bool TLShip::canDropBomb() const
{
    for (const TLUnit* sub : SubUnits)
        if (sub != nullptr && !sub->isDead() && sub->canDropBomb())
            return true;
    return false;
}

bool TLShip::canLaunchAmmo() const
{
    // A submarine cannot launch at its maximum depth or lower than 25 below zero; at exactly -25
    // only the status can still forbid it.
    if (IsSubmarine && (SubmarineStatus == SS_MAX_DEPTH || heightOf() < -25.0f))
        return false;
    for (const TLUnit* sub : SubUnits)
        if (sub != nullptr && !sub->isDead() && sub->canLaunchAmmo())
            return true;
    return false;
}

bool TLShip::tryDropBomb()
{
    bool dropped = false;
    // There is no early return: each living part gets its try, and one success makes the answer
    // true.
    for (TLUnit* sub : SubUnits)
        if (sub != nullptr && !sub->isDead() && sub->tryDropBomb())
            dropped = true;
    return dropped;
}

bool TLShip::tryLaunchAmmo()
{
    // At most one gun fires for each call: the first living cannon that can launch and has less
    // than one step of reload left.
    for (TLUnit* sub : SubUnits)
    {
        auto* gun = sub != nullptr && sub->isCannon() ? dynamic_cast<TLCannonUnit*>(sub) : nullptr;
        if (gun == nullptr || gun->isDead() || !gun->canLaunchAmmo() || gun->TimeToReloadTorpedo >= 1)
            continue;
        // An order of the ship's own, so the gun's readiness test is passed
        // over; its reload still holds it back.
        gun->fireBarrels(false, true);
        return true;
    }
    return false;
}

void TLShip::setHealth(float health)
{
    // The loss is passed on before Health is overwritten, since it is worked out from the old
    // value: 100 down to 80 gives 20, and a repair gives a negative number.
    damageAntiAir(Health - health);
    Health = health;
}

void TLShip::setHealthByTorpedo(float health)
{
    // The mark stands only while setHealth runs, so that what it calls can tell a torpedo's damage
    // from other hits.
    mTorpedoDamage = true;
    setHealth(health);
    mTorpedoDamage = false;
}

void TLShip::buildFromPrototype()
{
    TLUnit::buildFromPrototype();
    // The box is built from the radius, so the radius comes first.
    computeBoundingRadius();
    setBoundingBoxFromRadius();
    IsSubmarine = false;
    SubmarineUnderWaterY = CurrentNeededYForSubmarine;
    SubmarineUnderWaterHydrogenPercent = 1.0f;
    ForwardTrailOn = BackTrailOn = true;
    const auto firePorts = static_cast<float>(getComponentsByPrefix("EPortFire").size());
    // The product is cut to a whole number: ten ports allow about 3 to 10 fires, while two ports
    // may allow none.
    MaxFireCount = static_cast<std::int32_t>(OgreExt::Math::RangeRandom(0.3f, 1.0f) * firePorts);
    if (mRootNode != nullptr && mRangeNode == nullptr)
    {
        Ogre::SceneManager* scene = mRootNode->getCreator();
        mRangeNode = scene->createSceneNode(getEngineName() + "/markers");
    }
    SubmarineStatus = SS_PERISCOPE;
    CurrentNeededYForSubmarine = -20.0f;
    SubmarineUnderWaterY = -20.0f;
    const TLUnitTemplateInfo* info = getTemplateParams();
    if (info != nullptr && info->Icon == "Submarine")
    {
        IsSubmarine = true;
        hideSubmarineHull();
        if (theTLAIPathManager != nullptr)
            theTLAIPathManager->unregisterUnit(this);
    }
}

void TLShip::hideSubmarineHull()
{
    std::vector<Ogre::Entity*> hull;
    for (Ogre::SceneNode* node : {mUnitNode, mLOD3Node, mLOD4Node})
        if (node != nullptr && node != mReflectionNode)
            shipCollectEntities(node, mReflectionEntity, hull);
    for (Ogre::Entity* entity : hull)
        entity->setRenderQueueGroup(SUBMERGED_RENDER_QUEUE);
}

void TLShip::createReflection()
{
    if (mUnitNode == nullptr || Lod4Entity == nullptr || mReflectionNode != nullptr)
        return;
    Ogre::SceneManager* scene = mUnitNode->getCreator();
    mReflectionEntity = Lod4Entity->clone("ShipReflectableL4" + QMCC::makeUniqueNumberedName());
    mReflectionEntity->setRenderQueueGroup(REFLECTION_RENDER_QUEUE);
    mReflectionNode = mRootUnitNode->createChildSceneNode("SN_RL4" + QMCC::makeUniqueNumberedName());
    mReflectionNode->attachObject(mReflectionEntity);
    (void)scene;
}

void TLShip::setLODLevel(std::int32_t level)
{
    Ogre::SceneNode* wanted = nullptr;
    if (level == 0)
        wanted = mUnitNode;
    else if (level == 1)
        wanted = mLOD3Node;
    else if (level == 2)
        wanted = mLOD4Node;
    // Only a real change of node flips the trails; a level without a node, or the one already
    // shown, leaves them as they are.
    if (wanted != nullptr && wanted != CurrentLodNode)
    {
        ForwardTrailOn = !ForwardTrailOn;
        BackTrailOn = !BackTrailOn;
    }
    TLUnit::setLODLevel(level);
}

Ogre::Vector3 TLShip::getTargetPosition() const
{
    if (Target == nullptr && !CurTargetPoints.empty())
        return CurTargetPoints.front();
    return TLUnit::getTargetPosition();
}

void TLShip::applyUpgrades()
{
    TLUnit::applyUpgrades();
    const TLUnitHost* host = TLUnitHost::get();
    if (host == nullptr)
        return;
    const std::int32_t player = getPlayerId();
    // The better level is asked for first and the two do not add up: with both, a risk of 0.5
    // becomes 0.3, not 0.24.
    if (host->hasTechnology(player, "Fire_UP_2"))
        FireRisk *= 0.6f;
    else if (host->hasTechnology(player, "Fire_UP_1"))
        FireRisk *= 0.8f;
    float armour = 1.0f;
    if (host->hasTechnology(player, "ArmUP_3"))
        armour = 1.3f;
    else if (host->hasTechnology(player, "ArmUP_2"))
        armour = 1.2f;
    else if (host->hasTechnology(player, "ArmUP_1"))
        armour = 1.1f;
    // Multiplies in place, so the armour must be loaded before this and a second call would raise
    // it again. Side armour of 100 with ArmUP_2 becomes 120.
    TopArmor *= armour;
    SideArmor *= armour;
    IsSnorkel = host->hasTechnology(player, "Shnor");
}

void TLShip::applyClassBehaviour()
{
    struct ClassBehaviour
    {
        std::int32_t unitClass;
        std::int32_t activity;
        std::int32_t distance;
        // Entries 3 to 7 of the priorities; 0 keeps the entry.
        std::uint8_t priorities[5];
    };
    static const ClassBehaviour BEHAVIOURS[] = {
        {3, 2, 1, {7, 0, 6, 0, 5}}, {4, 2, 1, {7, 8, 6, 0, 5}}, {5, 3, 2, {7, 4, 6, 8, 5}},
        {6, 3, 3, {8, 7, 5, 0, 6}}, {7, 2, 1, {0, 0, 0, 0, 5}},
    };
    const std::int32_t unitClass = getUnitClass();
    for (const ClassBehaviour& entry : BEHAVIOURS)
    {
        if (entry.unitClass != unitClass)
            continue;
        ActivityType = entry.activity;
        DistanceType = entry.distance;
        // Class 4 sets entries 3, 4, 5 and 7 to 7, 8, 6 and 5 and keeps entry 6. A class that is
        // not in the table changes nothing.
        for (std::size_t i = 0; i < 5; ++i)
            if (entry.priorities[i] != 0)
                PriorityTargets[3 + i] = entry.priorities[i];
    }
}

void TLShip::loadClassParams()
{
    applyClassBehaviour();
    // The name is tried as written, then with a large first letter and the rest small, so
    // "BUNKER_big" is also looked up as "Bunker_big".
    ObjectAttributeRef entry = shipParamEntry("Ships." + TemplateName);
    if (!entry)
        entry = shipParamEntry("Ships." + shipCapitalised(TemplateName));
    bool missing = !entry;
    const auto value = [&](const char* key) { return entry ? entry->getChild(key) : AttributeRef(); };
    // The last argument tells whether a missing key counts for the warning below; only vitality,
    // anti-aircraft vitality and fire risk do.
    const auto floatKey = [&](const char* key, float fallback, bool counts) {
        const AttributeRef found = value(key);
        if (!found && counts)
            missing = true;
        return static_cast<float>(getFloatValue(found, fallback));
    };
    // A vitality of -1 would kill the ship at its first hit and a negative
    // fire risk would make fires heal it: missing values get sane ones.
    const float vitality = floatKey("Vitality", 100.0f, true);
    AAVitality = AAVitalityMax = floatKey("VitalityAA", 100.0f, true);
    FireRisk = floatKey("FireRisk", 0.0f, true);
    setMaxHealth(vitality);
    if (entry)
    {
        SideArmor = static_cast<float>(getIntValue(value("HullArmorSide"), 1));
        TopArmor = static_cast<float>(getIntValue(value("HullArmorTop"), 1));
        EPR = floatKey("EPR", EPR, false);
        UnitHeight = 2.0f * static_cast<float>(getIntValue(value("Width"), 15));
        CrSpeed = floatKey("MaxSpeed", 10.0f, false);
        MaxSpeed = CurSpeed = CrSpeed * KNOTS_TO_STEP;
        MaxFuel = floatKey("Fuel", 0.0f, false);
        // Without a figure of its own the consumption is 1/15000 of the full tank, so a tank of
        // 3000 gives 0.2.
        DFuel = floatKey("FuelConsumption", MaxFuel * 0.00006666667f, false);
    }
    else
    {
        const TLUnitTemplateInfo* info = getTemplateParams();
        // Here the speed comes from the template in hundredths, so 25 gives 0.25; ground units and
        // ships without a template get 0.
        MaxSpeed = IsGround || info == nullptr ? 0.0f : info->ShipMoveSpeed * 0.01f;
        CurSpeed = MaxSpeed;
        SideArmor = TopArmor = -1.0f;
    }
    Armour = TopArmor;
    if (missing)
        logWarning("TLShip::loadClassParams", "ship '" + TemplateName
                                                  + "' lacks its vitality, anti-aircraft vitality or fire risk in "
                                                    "the game parameters; using 100, 100 and 0");
    // Comes last, because it replaces the vitality set above.
    if (IsGround)
        applySpecialGroundUnit();
}

void TLShip::applySpecialGroundUnit()
{
    float vitality = -1.0f;
    if (shipNameIs(TemplateName, "pushka_01") || shipNameIs(TemplateName, "pushka_02") ||
        shipNameIs(TemplateName, "PU_Rheintochter"))
        vitality = 200.0f;
    else if (shipNameIs(TemplateName, "pu_v1") || shipNameIs(TemplateName, "pu_v2"))
        vitality = 300.0f;
    else if (shipNameIs(TemplateName, "bunker_big"))
        vitality = 3000.0f;
    if (vitality < 0.0f)
        return;
    setMaxHealth(vitality);
    AAVitality = AAVitalityMax = vitality;
}

bool TLShip::isDeep() const { return IsSubmarine && heightOf() <= -10.0f; }

float TLShip::heightOf() const { return mRootUnitNode != nullptr ? getPosition().y : BasePos.y; }

void TLShip::takeHeadingFromNode()
{
    // A larger ship turns more slowly: a maximum speed of 0.3 and a radius of 50 give 0.001. The
    // radius must have been worked out by now, as it is the divisor.
    RotateAngle = MaxSpeed / BoundingRadius * 0.16666667f;
    const Ogre::Vector3 d = mRootUnitNode->_getDerivedOrientation() * Ogre::Vector3::UNIT_X;
    OrientationAngle = headingOf(d);
}

bool TLShip::update()
{
    updateRangeCircles();
    if ((Flags & UF_REMOVE) != 0)
        return false;
    StayByUnAccessiblePos = false;
    IsMoveBack = false;
    if (AACount < 0)
    {
        // The healing and the count of light guns run once.  The parts are
        // made as whole as the ship: a ship that came into the battle hurt
        // (a campaign's record, a script before the first step) stays so.
        const float health = getHealth();
        // With a maximum of 100, a health of 40 stays 40, while 0 or anything above the maximum
        // becomes 100.
        setHealthWithComponents(health > 0.0f && health < getMaxHealth() ? health : getMaxHealth());
        countAntiAirGuns();
    }
    updateFires();
    // Asked after the fires, so a ship they kill in this step is handled as dead at once.
    const bool dead = isDead();
    if (dead)
    {
        updateDeadShip();
        stopEngineSound();
    }
    else
    {
        // A heading below -100 marks one that is not set yet; it is then read from the way the
        // node faces.
        if (!IsGround && OrientationAngle < -100.0f)
            takeHeadingFromNode();
        if (!IsGround)
        {
            updateSpeed();
            repairStep();
            const TLUnitTemplateInfo* info = getTemplateParams();
            if (info != nullptr && std::fabs(info->ShipWaveMaxDZ) >= 0.0001f)
                updateWaves();
            if (CountCadrsToDisableActiveSubunits != 0)
                --CountCadrsToDisableActiveSubunits;
        }
        if (BasePos == Ogre::Vector3::ZERO)
        {
            // The node's transform has to be brought up to date first, or the place read from it
            // could be stale.
            mRootUnitNode->_update(true, false);
            BasePos = getPosition();
        }
        // A ship on a path looks for targets only when ConcrettePathPointsSetClearWhenAttack is
        // set. Holding a target drops the path, so the ship attacks instead of travelling on.
        if (ConcretePathPoints.empty() || ConcrettePathPointsSetClearWhenAttack)
        {
            updateAttack();
            if (Target != nullptr)
                pathPointClear();
        }
        if (hasProtectedUnit())
            escortStep();
        if (wantsCombatManoeuvre())
            combatManoeuvre();
        Ogre::Vector3 push = Ogre::Vector3::ZERO;
        // Kept between steps: no allocation per ship and step.
        static std::vector<Ogre::Vector3> hardContacts;
        if (WaitCount > 0)
        {
            --WaitCount;
            IsNotMoving = false;
        }
        computeSeparation(push, hardContacts);
        // Takes one off per step and keeps the rest between 0 and 200, so even a count of 500 is
        // cut to 200 and runs out from there.
        BlockedValue = std::clamp(BlockedValue - 1, 0, 200);
        // One action per step: with an empty list the next point is taken now and steering to it
        // waits for a later step. The list is tested again after steerTo, which may have emptied
        // it, because erasing from an empty vector is undefined.
        if (isStay() || WaitCount != 0 || IsGround)
            disableForwardTrail();
        else if (CurTargetPoints.empty())
            takeNextTarget();
        else if (steerTo(CurTargetPoints.front(), push, hardContacts) && !CurTargetPoints.empty())
            CurTargetPoints.erase(CurTargetPoints.begin());
        if (!IsGround)
        {
            // The freedom test only matters when there is a push to apply.
            if (!FoolCannotMove && push.length() >= 1.1920929e-7f)
                moveStep(push, 1000.0f, !isPositionFree(BasePos, 20.0f));
            engineSoundStep();
            if (IsSubmarine)
                updateSubmarine();
        }
    }
    if (!IsGround)
    {
        // A dead ship still rides the waves and stays in the grid; only ground units are left out.
        placeOnWaves();
        applyOrientation();
        // Filed after both: reading the place between them would make the
        // node work out its world transform twice in one step.
        refileInGrid();
    }
    // The distance is squared, so a retreating ship leaves within 100 units of its final point,
    // and returning here skips its orders and timers.
    if (!dead && (Flags & UF_RETREATING) != 0 && getPosition().squaredDistance(getFinalTargetPoint()) < 10000.0f)
    {
        leaveTheBattle();
        return true;
    }
    if (OrdersQueue != nullptr && OrdersQueue->getSize() > 0)
        OrdersQueue->update();
    if (TimeToReloadBomb > 0)
        --TimeToReloadBomb;
    if (TimeToReloadTorpedo > 0)
        --TimeToReloadTorpedo;
    // The base version is called by name, since the override would update the range circles a
    // second time in this step.
    return TLUnit::graphUpdate();
}

bool TLShip::graphUpdate()
{
    updateRangeCircles();
    return TLUnit::graphUpdate();
}

float TLShip::engineVolume()
{
    // Read once: the mixer's setting for every ship engine.
    static const float attenuation = [] {
        // With no host at the first call the fallback of 1.0 stays for the whole run, while the
        // view's attenuation below is asked for each time.
        const TLUnitHost* host = TLUnitHost::get();
        const AttributeRef value =
            host != nullptr ? host->getConfigValue("Loader.Media.TacticLevelAttenuations.Misc.ShipEngine")
                            : AttributeRef();
        return static_cast<float>(getFloatValue(value, 1.0));
    }();
    const TLUnitHost* host = TLUnitHost::get();
    return (host != nullptr ? host->getViewSoundAttenuation() : 1.0f) * attenuation;
}

void TLShip::engineSoundStep()
{
    TLUnitHost* host = TLUnitHost::get();
    if (GraphUpdateCount <= 0 || host == nullptr)
        return;
    const bool audible = IsVisible && !host->isPlayerInPlaneCockpit();
    // A negative handle means that no sound is playing; an audible ship tries again each step
    // until the host gives a valid one.
    if (MoveSound < 0)
    {
        const TLUnitTemplateInfo* info = getTemplateParams();
        if (!audible || info == nullptr || info->EngineSound.empty())
            return;
        MoveSound = host->playSound3D(info->EngineSound, getPosition(), true, engineVolume());
        updateEngineSound();
        return;
    }
    if (!audible)
    {
        stopEngineSound();
        return;
    }
    const Ogre::Vector3& at = getPosition();
    // A handle the host refuses is dropped, so the next step can start the sound afresh.
    if (!host->setSoundPosition(MoveSound, at.x, at.y, at.z))
        MoveSound = -1;
}

void TLShip::stopEngineSound()
{
    if (MoveSound < 0)
        return;
    if (TLUnitHost* host = TLUnitHost::get())
        host->stopSound(MoveSound);
    // The handle is dropped even without a host, so a second call finds nothing to stop.
    MoveSound = -1;
}

void TLShip::refileInGrid()
{
    if (theTLUnitManager != nullptr)
        theTLUnitManager->getUnitGrid().file(this, getPosition());
}
