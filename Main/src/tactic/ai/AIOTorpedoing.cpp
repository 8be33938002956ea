#include "AIOTorpedoing.h"

#include "AICDropBomb.h"
#include "AICFlyStraight.h"
#include "AICJustFly.h"
#include "AICComponentMove.h"
#include "AICPassToOrder.h"
#include "AICommandValues.h"
#include "AIDivePlan.h"
#include "AIOrderFunctionRegistry.h"
#include "LevelDistance.h"
#include "OgreExt/Math.h"
#include "TLAirUnit.h"
#include "TLBombFall.h"
#include "TLPlaneUnitData.h"
#include "TLShip.h"
#include "TLUnit.h"
#include "TLUnitManager.h"
#include "TLUnitTemplateInfo.h"
#include "TreeValues.h"

#include <OgreMath.h>
#include <OgreSceneNode.h>

#include <algorithm>
#include <cmath>

namespace
{
// Beyond this the plane is too far to turn straight onto the lead course.
constexpr float MANOEUVRE_DISTANCE = 2000.0f;
// How far abeam of the drop point the manoeuvre aims, and how high above
// the attack height, so that the turn in ends on the course at the height.
constexpr float BEAM_EXTRA_DISTANCE = 300.0f;
constexpr float BEAM_EXTRA_HEIGHT = 100.0f;
constexpr float BEAM_REACHED = 100.0f;
// A run of a torpedo longer than this is not worth leading further.
constexpr float LONGEST_RUN = 1400.0f;
constexpr float LONGEST_LEAD = 1300.0f;
// A ship's speed value to metres per second of its travel.
constexpr float SHIP_SPEED_SCALE = 50.0f;
// Going astern a ship makes a fraction of its way, backwards.
constexpr float ASTERN_FACTOR = -0.3f;
// No descent until the nose is this close to the lead course.
constexpr float DESCENT_ALIGNMENT = 0.5f;
// The steering's own step; the turn rates are per second.
constexpr float STEER_STEP = 0.02f;
constexpr float BEHIND_PITCH = -1000.0f;
constexpr float DROP_HEIGHT_TOLERANCE = 10.0f;
constexpr float DROP_MAX_CLIMB = 0.1f;
constexpr float DROP_ALIGNMENT = 0.999f;
// How much of the nose's own climb the height correction takes back: the
// nose follows the wanted climb slowly, and without this the aircraft swings
// about the attack height for longer than a run lasts.
constexpr float CLIMB_DAMPING = 2.0f;
// The ship this far behind inside the drop distance: the pass is over.
constexpr float PASSED_ALIGNMENT = -0.5f;

AIOTorpedoing* torpedoingOf(AIOrder* order) { return dynamic_cast<AIOTorpedoing*>(order); }

// The run an order function was called for, with its aircraft and its
// target; all null unless the order is a torpedo run that has both.
struct Run
{
    AIOTorpedoing* self = nullptr;
    const TLUnit* unit = nullptr;
    const TLUnit* target = nullptr;
};

Run runOf(AIOrder* order)
{
    AIOTorpedoing* self = torpedoingOf(order);
    const TLUnit* unit = self != nullptr ? self->getUnit() : nullptr;
    const TLUnit* target = self != nullptr ? self->getTarget() : nullptr;
    if (unit == nullptr || target == nullptr)
        return Run();
    return Run{self, unit, target};
}

Ogre::Vector3 levelNormalised(Ogre::Vector3 v)
{
    v.y = 0.0f;
    v.normalise();
    return v;
}

float safeAcos(float cosine) { return std::acos(std::clamp(cosine, -1.0f, 1.0f)); }

// An angle to turn over a turn rate, in the rate's seconds; an axis the
// plane cannot turn about asks for nothing.
float perRate(float angle, float rate) { return rate > 0.0f ? angle / rate : 0.0f; }
}

bool AIOTorpedoing::registerStates()
{
    AIOrderFunctionRegistry& registry = AIOrderFunctionRegistry::instance();
    return registry.registerOrderFunction("AIOTorpedoing::computeManeurPos", &computeManeurPos)
           && registry.registerOrderFunction("AIOTorpedoing::computeAttackPos", &computeAttackPos)
           && registry.registerOrderFunction("AIOTorpedoing::moveDir", &moveDir)
           && registry.registerOrderFunction("AIOTorpedoing::checkDrop", &checkDrop);
}

int AIOTorpedoing::onEvent(int event)
{
    AIOShipTracking::onEvent(event);
    if (event == EVENT_STARTED)
        buildPlan();
    return ANSWER_GO_ON;
}

float AIOTorpedoing::torpedoSpeedOf(const TLUnit& unit)
{
    const auto* aircraft = dynamic_cast<const TLAirUnit*>(&unit);
    const std::string torpedo = aircraft != nullptr ? aircraft->getCurrentBombName(false) : std::string();
    const TLUnitTemplateInfo* info = torpedo.empty() ? nullptr : TLUnitManager::getTemplateInfo(torpedo);
    if (info == nullptr || !(info->TorpedoSpeed >= 1.0f))
        return DEFAULT_TORPEDO_SPEED;
    return info->TorpedoSpeed;
}

void AIOTorpedoing::buildPlan()
{
    getCommands().clear();
    mPlanMissing = false;
    const TLUnit* unit = getUnit();
    const TLUnit* target = getTarget();
    // Without either there is no run to plan; the next update ends it.
    if (unit == nullptr || target == nullptr)
        return;
    mTorpedoSpeed = torpedoSpeedOf(*unit);
    mAttackHeight = 100.0f + 50.0f * OgreExt::Math::UnitRandom();
    mDropDistance = 300.0f * (1.0f + OgreExt::Math::UnitRandom());
    queueRun(*unit, *target);
}

void AIOTorpedoing::queueRun(const TLUnit& unit, const TLUnit& target)
{
    const Ogre::Vector3& plane = unit.getPosition();
    const float d = levelDistance(plane, target.getPosition());
    const float h = std::fabs(plane.y - target.getPosition().y);
    if (d > MANOEUVRE_DISTANCE || d < std::fabs(h - mAttackHeight) + mDropDistance)
    {
        addCommand(AIDivePlan::either(
            {new AICPassToOrder(&computeManeurPos), new AICPassToOrder(&moveDir), new AICJustFly()}));
        AIDivePlan::queueLevel(*this);
    }
    addCommand(AIDivePlan::either({new AICComponentMove("bays", 1.0f), new AICPassToOrder(&computeAttackPos),
                                   new AICPassToOrder(&moveDir), new AICJustFly()}));
    addCommand(AIDivePlan::either({new AICPassToOrder(&computeAttackPos), new AICPassToOrder(&moveDir),
                                   new AICJustFly(), new AICPassToOrder(&checkDrop)}));
    addCommand(new AICDropBomb(1, 30, 1));
    AIDivePlan::queueLevel(*this);
    addCommand(AIDivePlan::moveBays(0.0f));
    addCommand(new AICFlyStraight(Ogre::Vector3(500.0f, 0.0f, 0.0f), AICFlyStraight::RELATIVE_TO_HEADING));
}

int AIOTorpedoing::update()
{
    const TLUnit* target = getTarget();
    if (target == nullptr || target->isDead())
        return 0;
    const Ogre::Quaternion heading = headingOf(*target);
    const Ogre::Vector3 now = heading * Ogre::Vector3::UNIT_X;
    const Ogre::Vector3 before = getPreviousTargetOrientation() * Ogre::Vector3::UNIT_X;
    if (Ogre::Radian(safeAcos(now.dotProduct(before))) > Ogre::Degree(REPLAN_TURN_DEGREES))
    {
        setPreviousTargetOrientation(heading);
        buildPlan();
    }
    mPassMissed = false;
    getCommands().update();
    // Circling a ship close by never lines the aircraft up again: the run
    // starts over from the beam.
    if (mPassMissed)
        buildPlan();
    return getCommands().getSize() > 0 ? 1 : 0;
}

bool AIOTorpedoing::computeManeurPos(AIOrder* order)
{
    const auto [self, unit, target] = runOf(order);
    if (self == nullptr)
        return true;
    const Ogre::Vector3& t = target->getPosition();
    const Ogre::Vector3& p = unit->getPosition();
    Ogre::Vector3 side = levelNormalised(target->getOrientation() * Ogre::Vector3::UNIT_Z);
    if (side.dotProduct(p - t) < 0.0f)
        side = -side;
    Ogre::Vector3 beam = t + side * (self->mDropDistance + BEAM_EXTRA_DISTANCE);
    beam.y = self->mAttackHeight + BEAM_EXTRA_HEIGHT;
    const Ogre::Vector3 offset = p - beam;
    const float along = side.dotProduct(offset);
    const float e = std::fabs(along) < offset.y ? along : -offset.y;
    // Aims at a point on the diagonal above the beam point, so the plane
    // loses its height on the way out rather than over the point.
    self->mMoveDir = beam + (side + Ogre::Vector3::UNIT_Y) * ((offset.y + e) * 0.5f) - p;
    return beam.distance(p) < BEAM_REACHED;
}

float AIOTorpedoing::runTime(const TLUnit& unit, const TLUnit& target) const
{
    const Ogre::Vector3 course = levelNormalised(target.getOrientation() * Ogre::Vector3::UNIT_X);
    const TLPlaneUnitData* plane = unit.getPlaneData();
    const Ogre::Vector3 flight = levelNormalised(plane != nullptr ? plane->rigidBody.velocity : Ogre::Vector3::ZERO);
    Ogre::Vector3 entry = calcBombImpactPoint(&unit, false) - target.getPosition();
    entry.y = 0.0f;
    float seconds = LONGEST_RUN / mTorpedoSpeed;
    const float crossing = course.crossProduct(flight).length() * mTorpedoSpeed;
    // A plane flying along the ship's course never closes on its track:
    // the run is as long as the longest one.
    if (entry.length() <= LONGEST_RUN && crossing > 0.0f)
        seconds = course.crossProduct(entry).length() / crossing;
    return seconds + calcBombFallTime(&unit, false);
}

Ogre::Vector3 AIOTorpedoing::leadOf(const TLUnit& target, float seconds)
{
    // A ship going astern keeps no route and counts as not moving, yet it
    // makes way all the same.
    const auto* ship = dynamic_cast<const TLShip*>(&target);
    const bool astern = ship != nullptr && ship->IsMoveBack;
    if (!target.isMoving() && !astern)
        return Ogre::Vector3::ZERO;
    float way = target.getSpeed() * seconds * SHIP_SPEED_SCALE;
    if (astern)
        way *= ASTERN_FACTOR;
    const Ogre::SceneNode* node = target.getSceneNode();
    const Ogre::Quaternion turn = node != nullptr ? node->_getDerivedOrientation() : target.getOrientation();
    Ogre::Vector3 lead = turn * (Ogre::Vector3::UNIT_X * way);
    lead.y = 0.0f;
    if (lead.length() > LONGEST_LEAD)
        lead *= LONGEST_LEAD / lead.length();
    return lead;
}

bool AIOTorpedoing::computeAttackPos(AIOrder* order)
{
    const auto [self, unit, target] = runOf(order);
    if (self == nullptr)
        return false;
    const Ogre::Vector3& p = unit->getPosition();
    const Ogre::Vector3 lead = leadOf(*target, self->runTime(*unit, *target));
    Ogre::Vector3 direction = levelNormalised(target->getPosition() + lead - p);
    const float alignment = direction.dotProduct(unit->getOrientation() * Ogre::Vector3::UNIT_X);
    if (alignment < PASSED_ALIGNMENT && levelDistance(p, target->getPosition()) < self->mDropDistance)
        self->mPassMissed = true;
    const float climb = (unit->getOrientation() * Ogre::Vector3::UNIT_X).y;
    const float descent = (self->mAttackHeight - p.y) / (0.5f * self->mAttackHeight) - CLIMB_DAMPING * climb;
    direction.y = std::clamp(descent, alignment < DESCENT_ALIGNMENT ? 0.0f : -1.0f, 1.0f);
    direction.normalise();
    self->mMoveDir = direction;
    return false;
}

bool AIOTorpedoing::moveDir(AIOrder* order)
{
    AIOTorpedoing* self = torpedoingOf(order);
    TLUnit* unit = self != nullptr ? self->getUnit() : nullptr;
    const TLPlaneUnitData* plane = unit != nullptr ? unit->getPlaneData() : nullptr;
    Ogre::SceneNode* node = unit != nullptr ? unit->getSceneNode() : nullptr;
    if (plane == nullptr || node == nullptr)
        return false;
    const Ogre::Vector3& rate = plane->staticValues.handling;
    const Ogre::Quaternion orientation = node->getOrientation();
    const Ogre::Quaternion inverse = orientation.Inverse();
    const Ogre::Vector3& goal = self->mMoveDir;
    // The beam manoeuvre keeps a whole offset, not a unit direction; the
    // angles below want the direction alone.
    Ogre::Vector3 d = (inverse * goal).normalisedCopy();
    const bool behind = d.x < 0.0f;
    if (behind)
    {
        // Behind: turn flat first, the nose neither up nor down.
        d = inverse * Ogre::Vector3(goal.x, 0.0f, goal.z);
        d.x = 0.0f;
        d.normalise();
    }
    float yaw = perRate(safeAcos(d.z) - Ogre::Math::HALF_PI, rate.y);
    float pitch = behind ? BEHIND_PITCH : perRate(safeAcos(d.y) - Ogre::Math::HALF_PI, rate.z);
    float a = d.y;
    float b = d.z;
    if (!behind && std::fabs(yaw) <= 2.0f)
    {
        // Nearly on course: roll the wings back towards level.
        const Ogre::Vector3 wing = orientation * Ogre::Vector3::UNIT_Z;
        a = -wing.dotProduct(wing.crossProduct(Ogre::Vector3::UNIT_Y).crossProduct(Ogre::Vector3::UNIT_Y));
        b = wing.dotProduct(Ogre::Vector3::UNIT_Y);
    }
    float roll = perRate(std::atan2(b, a), rate.x) * 0.5f;
    roll = std::clamp(roll, -1.0f, 1.0f);
    yaw = std::clamp(yaw, -1.0f, 1.0f);
    pitch = -std::clamp(pitch * 0.5f, -1.0f, 1.0f);
    node->setOrientation(orientation
                         * Ogre::Quaternion(Ogre::Radian(roll * rate.x * STEER_STEP), Ogre::Vector3::UNIT_X)
                         * Ogre::Quaternion(Ogre::Radian(yaw * rate.y * STEER_STEP), Ogre::Vector3::UNIT_Y)
                         * Ogre::Quaternion(Ogre::Radian(pitch * rate.z * STEER_STEP), Ogre::Vector3::UNIT_Z));
    return false;
}

bool AIOTorpedoing::checkDrop(AIOrder* order)
{
    const auto [self, unit, target] = runOf(order);
    if (self == nullptr)
        return false;
    const Ogre::Vector3& p = unit->getPosition();
    const Ogre::Vector3 forward = unit->getOrientation() * Ogre::Vector3::UNIT_X;
    if (std::fabs(p.y - self->mAttackHeight) > DROP_HEIGHT_TOLERANCE || forward.y > DROP_MAX_CLIMB
        || self->mMoveDir.dotProduct(forward) < DROP_ALIGNMENT)
        return false;
    return p.distance(target->getPosition()) <= self->mDropDistance;
}

const std::string& AIOTorpedoing::getName() const
{
    static const std::string NAME = "AIOTorpedoing";
    return NAME;
}

bool AIOTorpedoing::save(const ObjectAttributeRef& node) const
{
    if (!saveTrackingPart(node))
        return false;
    writeChildValue<FloatAttribute>(node, "TorpedoSpeed", mTorpedoSpeed);
    writeChildValue<FloatAttribute>(node, "AttackHeight", mAttackHeight);
    writeChildValue<FloatAttribute>(node, "DropDistance", mDropDistance);
    AICommandValues::putVector(node, "MoveDir", mMoveDir);
    return true;
}

bool AIOTorpedoing::load(const ObjectAttributeRef& node)
{
    if (!loadTrackingPart(node))
        return false;
    const char* where = "AIOTorpedoing::load";
    mPlanMissing = !node->getChild("AttackHeight") || !node->getChild("DropDistance");
    mTorpedoSpeed = AICommandValues::getFloat(node, "TorpedoSpeed", DEFAULT_TORPEDO_SPEED, where);
    mAttackHeight = AICommandValues::getFloat(node, "AttackHeight", 0.0, where);
    mDropDistance = AICommandValues::getFloat(node, "DropDistance", 0.0, where);
    mMoveDir = AICommandValues::getVector(node, "MoveDir", where);
    return true;
}

bool AIOTorpedoing::postLoad()
{
    if (!AIOShipTracking::postLoad())
        return false;
    if (mPlanMissing)
        buildPlan();
    return true;
}
