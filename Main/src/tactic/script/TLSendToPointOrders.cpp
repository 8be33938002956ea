/*
 * Carries out one send-to-point command: it gathers the commander's units, finds one target and
 * sends the units there in their present arrangement. execute fills a Context that the later steps
 * share, then either hands the group to the battle placer or calls orderUnit for one unit after
 * another. orderUnit tries an attack on a unit first, then a landing, then an attack on a point,
 * protection or a move. Some branches take unused draws from the synchronised random stream, so
 * machines must reach the same branches to stay in step.
 */
#include "TLSendToPointOrders.h"

#include "AIODiveBombing.h"
#include "AIOGroupMove.h"
#include "AIOLandCarrier.h"
#include "AIOrdersQueue.h"
#include "ConfigValues.h"
#include "Log.h"
#include "TLAirUnit.h"
#include "TLBattlePlacerView.h"
#include "TLGroup.h"
#include "TLGroupManager.h"
#include "TLSendToPointCommand.h"
#include "TLUnit.h"
#include "TLUnitHost.h"
#include "TLUnitInterfaceView.h"
#include "TLUnitManager.h"
#include "TLUnitSelection.h"

#include "OgreExt/Math.h"

#include <algorithm>
#include <cstdlib>

namespace
{
// DirectInput codes of the numeric keypad.
constexpr int KEY_PAD0 = 0x52;
// The keys that choose the test formation, in the order they are asked,
// each with its formation type; none held gives the present offsets.
struct PadFormation
{
    int key;
    std::int32_t type;
};
constexpr PadFormation PAD_FORMATIONS[] = {{0x4F, 0}, {0x50, 1}, {0x51, 6}, {0x4B, 4}, {0x4C, 7},
                                           {0x49, 3}, {0x47, 2}, {0x4D, 9}, {0x48, 8}};
constexpr std::int32_t PAD_DEFAULT_FORMATION = 5;
constexpr std::int32_t EVERY_PLAYER = 100;
// Aircraft given one attack or approach set out this many steps apart.
constexpr std::int32_t ORDER_DELAY_STEP = 100;
constexpr float ORDER_SOUND_VOLUME = 0.7f;
constexpr float SEND_MARKER_SCALE = 0.6f;

// Advances the random stream and drops the values. The counts belong to the branches: a plane on a
// plain move takes one in moveCase and one at the end of orderUnit, two in all. Changing a count
// shifts every later draw from the stream.
void drawDiscarded(int count)
{
    for (int i = 0; i < count; ++i)
        OgreExt::Math::UnitRandom();
}

bool isPlane(const TLUnit& unit) { return (unit.Flags & TLUnit::UF_IS_PLANE) != 0; }
bool isShipUnit(const TLUnit& unit) { return (unit.Flags & TLUnit::UF_SHIP) != 0; }

// Gives -1 unless the unit both is a TLAirUnit and carries the plane flag, so callers can compare
// with a status without testing the type first.
std::int32_t landingStatus(TLUnit& unit)
{
    const auto* plane = dynamic_cast<const TLAirUnit*>(&unit);
    return plane != nullptr && isPlane(unit) ? plane->LandingStatus : -1;
}

float groundHeight(const TLUnitHost* host, float x, float z)
{
    const float height = host != nullptr ? host->getTerrainHeight(x, z) : 0.0f;
    // Ground below height 0 counts as 0, so a point over deep water lies at the surface.
    return height < 0.0f ? 0.0f : height;
}

std::string randomPosition() { return std::to_string(OgreExt::Math::GetRandomPos()); }
}

// Built once per execute call. target_ and friend_ are rewritten for each unit ordered, while
// offsets and units stay parallel: entry i of one belongs to entry i of the other. The command is
// held by reference, so changes to it reach the caller's record.
struct TLSendToPointOrders::Context
{
    TLSendToPointCommand& command;
    TLUnitHost* host;
    std::int32_t localPlayer;
    Ogre::Vector3 target;
    std::vector<Ogre::Vector3> offsets;
    std::vector<TLUnit*> units;
    // The battle's commanding side: 0 for every player of a cooperative game.
    std::int32_t perspective;
    bool networkPlay;
    // The units under the commander's cursor as he saw them.
    TLUnit* clickedOther = nullptr;
    TLUnit* clickedOwn = nullptr;
    // The clicked units as the unit being ordered sees them.
    TLUnit* target_ = nullptr;
    TLUnit* friend_ = nullptr;
};

// Units at x = 10 and x = 30 have their centre at 20 and get offsets -10 and +10; sent to x = 100
// they go to 90 and 110, so the group keeps its shape. The result has the order of the positions.
std::vector<Ogre::Vector3> TLSendToPointOrders::computeFormationOffsets(const std::vector<Ogre::Vector3>& positions,
                                                                         const Ogre::Vector3& centre)
{
    std::vector<Ogre::Vector3> offsets;
    offsets.reserve(positions.size());
    for (const Ogre::Vector3& position : positions)
        offsets.push_back(position - centre);
    return offsets;
}

void TLSendToPointOrders::moveUnitToPoint(const Ogre::Vector3& point, TLUnit& unit, bool queue)
{
    unit.moveTo(point.x, point.y, point.z, queue ? 1 : 0, 1);
}

namespace
{
// The commanding player's units: his unit bar's unit alone, else his
// selection (every player's while the debug switch lets him command all).
std::vector<TLUnit*> commandedUnits(std::int32_t player, const TLUnitHost* host, std::vector<TLUnitRef>& keep)
{
    std::vector<TLUnit*> units;
    const TLUnitInterfaceView* view = TLUnitInterfaceView::get();
    if (TLUnit* barUnit = view != nullptr ? view->getUnitBarUnit(player) : nullptr)
    {
        units.push_back(barUnit);
        return units;
    }
    if (theTLUnitManager == nullptr)
        return units;
    const bool all = host != nullptr && host->getDebugControlUnits();
    theTLUnitManager->getSelection(player).getUnits(keep, all ? EVERY_PLAYER : player);
    for (const TLUnitRef& unit : keep)
        units.push_back(unit.get());
    return units;
}

// A clicked unit wins unless the order is an attack, then a given world point, then the terrain
// hit, then the sea distance. Only points taken from the ray are raised to height 0; a world point
// is used as it stands.
Ogre::Vector3 targetPoint(const TLSendToPointCommand& command)
{
    if (command.subjectUnit != nullptr && !command.attack)
        return command.subjectUnit->getPosition();
    Ogre::Vector3 target = command.pickRay.getPoint(command.seaDistance);
    if (command.terrainHit)
        target = command.pickRay.getPoint(command.terrainDistance);
    if (target.y < 0.0f)
        target.y = 0.0f;
    return command.worldPoint ? command.point : target;
}
}

void TLSendToPointOrders::execute(TLSendToPointCommand& command)
{
    TLUnitHost* host = TLUnitHost::get();
    const bool networkPlay = host != nullptr && host->isNetworkPlay();
    // The stream's position is logged here and again at the end, which lets the logs of two
    // machines be compared order by order.
    if (networkPlay)
        logWarning(FUNCTION, std::string(FUNCTION) + ". random = " + randomPosition());
    std::vector<TLUnitRef> keep;
    Context context{command, host, host != nullptr ? host->getMyPlayerNum() : 0, targetPoint(command), {}, {}, 0,
                    networkPlay};
    context.units = commandedUnits(command.player, host, keep);
    if (context.units.empty())
        return;
    // A deploying player's units are placed, not ordered: the group shifts
    // at its own height inside his zones, and no move is counted.
    if (host != nullptr && host->isDeployMode(command.player))
    {
        deployUnits(context);
        if (networkPlay)
            logWarning(FUNCTION, std::string(FUNCTION) + " End. random = " + randomPosition());
        return;
    }
    std::vector<Ogre::Vector3> positions;
    Ogre::Vector3 centre = Ogre::Vector3::ZERO;
    for (const TLUnit* unit : context.units)
    {
        positions.push_back(unit->getPosition());
        centre += unit->getPosition();
    }
    // The count cannot be zero here, since an empty selection has already returned.
    centre /= static_cast<float>(positions.size());
    context.offsets = computeFormationOffsets(positions, centre);
    context.perspective = host != nullptr && host->isCooperativeGame() ? 0 : command.player;
    // Copied before the loop because orderUnit overwrites both fields of the command for each
    // unit; reading them from there would hand the second unit the first one's swapped view.
    context.clickedOther = command.otherUnit;
    context.clickedOwn = command.ownUnit;
    // Counted once for the whole order, not per unit, and after the deploying case has returned.
    AIOGroupMove::increaseGroupCounter();
    for (std::size_t j = 0; j < context.units.size(); ++j)
        orderUnit(context, *context.units[j], j);
    playOrderSound(command);
    if (networkPlay)
        logWarning(FUNCTION, std::string(FUNCTION) + " End. random = " + randomPosition());
}

void TLSendToPointOrders::deployUnits(Context& context)
{
    TLBattlePlacerView* placer = theTLUnitManager != nullptr ? theTLUnitManager->getBattlePlacer() : nullptr;
    if (placer == nullptr)
        return;
    Ogre::Vector3 target = context.target;
    // The clicked height is replaced by the group's own, so the shift is level whatever the ground
    // at the clicked point.
    target.y = TLBattlePlacerView::getUnitsCentre(context.units).y;
    placer->moveUnitsInZone(context.command.player, context.units, target, PLACED_BY_HAND);
    playOrderSound(context.command);
}

void TLSendToPointOrders::orderUnit(Context& context, TLUnit& unit, std::size_t index)
{
    TLSendToPointCommand& command = context.command;
    if (AIOrdersQueue* queue = unit.getOrdersQueue())
        queue->clear(true);
    // The message appears only on the machine of the unit's owner and does not end the order; the
    // steps below run for such a unit as well.
    if (unit.FoolCannotMove && unit.getPlayerId() == context.localPlayer && context.host != nullptr)
        context.host->addMessage(context.host->getTacticalText("IDS_FOOL_CANNOT_MOVE"), CANNOT_MOVE_LINE,
                                 Ogre::ColourValue::Red);
    if (!command.shiftHeld)
        unit.setFollowUnit(nullptr);
    unit.resetFlags(TLUnit::UF_RETREATING);
    const Ogre::Vector3 goal = context.target + context.offsets[index];
    // Each unit sees the clicked units from its own side: a unit of another
    // side than the commander's takes his friend for its target.
    const bool commandersSide = unit.getPlayerId() == context.perspective;
    context.target_ = commandersSide ? context.clickedOther : context.clickedOwn;
    context.friend_ = commandersSide ? context.clickedOwn : context.clickedOther;
    // Written back into the command as well, so playOrderSound after the loop sees the pair as the
    // last unit left it.
    command.otherUnit = context.target_;
    command.ownUnit = context.friend_;
    if (!command.attack)
        unit.stopAttackPosition(true);
    unit.IsReachTarget = false;
    const std::int32_t landing = landingStatus(unit);
    // In these two states a plane takes nothing but a move: attack, landing and protection are not
    // tried, and its landing state is not reset. The end of this method then turns status 4 into
    // 5.
    if (landing == 4 || landing == 5)
    {
        unit.stop(0, 0);
        unit.IsReachTarget = false;
        unit.setProtectedUnitName(std::string());
        moveUnitToPoint(goal, unit, command.shiftHeld);
        showSendMarker(context, Ogre::Vector3(goal.x, 0.0f, goal.z));
    }
    else if (!attackUnitCase(context, unit) && !landCase(context, unit, index))
    {
        unit.resetLandingState();
        if (command.attack)
            attackPointCase(context, unit, index, goal);
        else if (context.friend_ != nullptr && (command.shiftHeld || command.protect))
        {
            drawDiscarded(4);
            unit.stop(0, 0);
            unit.IsReachTarget = false;
            // Protection is kept by the unit's name, not by a pointer; the move cases clear it
            // with an empty name.
            unit.setProtectedUnitName(context.friend_->getNameRef());
        }
        else
            moveCase(context, unit, goal);
    }
    if (isPlane(unit))
    {
        drawDiscarded(1);
        if (auto* plane = dynamic_cast<TLAirUnit*>(&unit); plane != nullptr && plane->LandingStatus == 4)
            plane->LandingStatus = 5;
    }
}

// Declines when no hostile unit was clicked or when the attack order is pending, because that
// order aims at the point instead. Otherwise the click is used up here and true is returned.
bool TLSendToPointOrders::attackUnitCase(Context& context, TLUnit& unit)
{
    TLUnit* target = context.target_;
    if (target == nullptr || context.command.attack)
        return false;
    unit.enableFire();
    if (context.command.shiftHeld && isShipUnit(unit) && !unit.isGround())
    {
        // Shift turns the attack of a ship into escorting the unit.
        unit.attackUnit(nullptr, true);
        unit.setFollowUnit(target);
        return true;
    }
    auto* plane = dynamic_cast<TLAirUnit*>(&unit);
    // When orderAttack accepts, the plane is neither stopped nor has its landing state reset; when
    // it refuses, the plane falls through to the general attack below.
    if (plane != nullptr && isPlane(unit) && isShipUnit(*target) && plane->orderAttack(target, 0))
        return true;
    unit.stop(0, 0);
    unit.attackUnit(target, true);
    unit.resetLandingState();
    return true;
}

// False lets orderUnit go on to protection or a move, so it is returned when the click is no
// landing: no friendly unit, not a plane, a modifying key or pending order, or a base without
// airstrips.
bool TLSendToPointOrders::landCase(Context& context, TLUnit& unit, std::size_t index)
{
    const TLSendToPointCommand& command = context.command;
    TLUnit* base = context.friend_;
    if (base == nullptr || !isPlane(unit) || command.attack || command.shiftHeld || command.protect)
        return false;
    const std::vector<TLUnit*> airstrips = base->getAirstrips();
    if (airstrips.empty())
        return false;
    auto* plane = dynamic_cast<TLAirUnit*>(&unit);
    // Only carrier aircraft land on a ship.
    if (isShipUnit(*base) && (plane == nullptr || plane->Basing != TLAirUnit::BK_CARRIER))
        return true;
    if (padTestHeld(context, unit))
        padTestLanding(unit, *airstrips.front(), index);
    else if (plane != nullptr)
        plane->sendToLanding(airstrips.front(), true, false);
    return true;
}

void TLSendToPointOrders::padTestLanding(TLUnit& unit, TLUnit& airstrip, std::size_t index)
{
    TLUnit* ship = airstrip.getRootUnit(false);
    AIOrdersQueue* queue = unit.getOrdersQueue();
    if (ship == nullptr || !isShipUnit(*ship) || queue == nullptr)
        return;
    // The delay grows with the unit's place among all commanded units: index 0 starts at once,
    // index 3 after 300 steps.
    queue->setOrder(new AIOLandCarrier(ship, ORDER_DELAY_STEP * static_cast<std::int32_t>(index)), false);
}

// A held key is known to this machine alone, so the test is off in network play, where peers could
// not follow it. True also guarantees a host, which padTestMove relies on when it asks for the
// formation keys.
bool TLSendToPointOrders::padTestHeld(const Context& context, const TLUnit& unit)
{
    return !context.networkPlay && isPlane(unit) && context.host != nullptr && context.host->isKeyDown(KEY_PAD0);
}

void TLSendToPointOrders::attackPointCase(Context& context, TLUnit& unit, std::size_t index,
                                          const Ogre::Vector3& goal)
{
    drawDiscarded(4);
    if (isPlane(unit) || unit.isGround())
        unit.stop(0, 0);
    // The goal's own height is dropped, since the offset carries the unit's height above or below
    // the group's centre; the aim point lies on the ground or the sea surface.
    const Ogre::Vector3 point(goal.x, groundHeight(context.host, goal.x, goal.z), goal.z);
    auto* plane = dynamic_cast<TLAirUnit*>(&unit);
    // Planes of any class name but "Bomber" get a dive-bombing order, spaced by their index, and
    // return before the marker. Bombers, ships and ground units attack the position directly.
    if (plane != nullptr && isPlane(unit) && plane->getClassName() != "Bomber")
    {
        if (AIOrdersQueue* queue = unit.getOrdersQueue())
            queue->setOrder(new AIODiveBombing(point, ORDER_DELAY_STEP * static_cast<std::int32_t>(index)), false);
        unit.setTargetPosition(point);
        unit.setTargetUnit(nullptr);
        return;
    }
    unit.attackPosition(point, true);
    // One marker for the whole group, at the first unit's point.
    if (index == 0)
        showSendMarker(context, point);
}

void TLSendToPointOrders::moveCase(Context& context, TLUnit& unit, const Ogre::Vector3& goal)
{
    const TLSendToPointCommand& command = context.command;
    if (padTestHeld(context, unit))
    {
        padTestMove(context, unit, goal);
        return;
    }
    unit.stop(0, 1);
    unit.IsReachTarget = false;
    unit.setProtectedUnitName(std::string());
    Ogre::Vector3 moveTo = goal;
    const Ogre::Vector3 way = goal - unit.getPosition();
    // A zero way has no direction to normalise, so a ship already at its goal gets the plain move.
    if (command.rotate && isShipUnit(unit) && way != Ogre::Vector3::ZERO)
    {
        // The ship only turns to face the point.
        unit.setFlags(TLUnit::UF_TURN_IN_PLACE);
        // One unit of length towards the goal is enough to give a heading: from the origin to
        // (300, 0, 400) the way is 500 long and the ship is sent to (0.6, 0, 0.8). The marker
        // still shows the goal itself.
        moveTo = unit.getPosition() + way.normalisedCopy();
    }
    moveUnitToPoint(moveTo, unit, command.shiftHeld);
    showSendMarker(context, Ogre::Vector3(goal.x, 0.0f, goal.z));
    drawDiscarded(1);
}

void TLSendToPointOrders::showSendMarker(const Context& context, const Ogre::Vector3& where)
{
    // Only the commander sees where he sent his units; peers compare
    // nothing of it.
    if (context.host != nullptr && context.command.player == context.localPlayer)
        context.host->createExplosion("OnSend", where, SEND_MARKER_SCALE, std::string(), -1, 0.0f);
}

void TLSendToPointOrders::padTestMove(Context& context, TLUnit& unit, const Ogre::Vector3& goal)
{
    drawDiscarded(2);
    moveUnitToPoint(goal, unit, context.command.shiftHeld);
    const TLUnit& first = *context.units.front();
    float height = 0.0f;
    // The group flies midway between the first unit's limits: 200 and 600 give 400. It stays 0
    // when that unit is no TLAirUnit.
    if (const auto* leader = dynamic_cast<const TLAirUnit*>(&first))
        height = 0.5f * (leader->FlyingHeightMin + leader->FlyingHeightMax);
    // Relies on units being ordered from the front: the first takes a free group number, and those
    // after it copy the number it then has. The check is repeated for each unit and turns true
    // once the group is complete.
    if (!formsOneGroup(context.units) && theTLUnitManager != nullptr)
    {
        TLUnit& lead = *context.units.front();
        TLGroupManager* groups = theTLUnitManager->getPlayerGroupManager(lead.getPlayerId());
        if (&unit == &lead && groups != nullptr)
            unit.setGroupID(groups, groups->getFreeGroupId(10000));
        else if (&unit != &lead)
            unit.setGroupID(theTLUnitManager->getPlayerGroupManager(unit.getPlayerId()), lead.getGroupID());
    }
    std::int32_t type = PAD_DEFAULT_FORMATION;
    // The first held key in table order decides, so with two keys down the earlier entry wins.
    for (const PadFormation& pad : PAD_FORMATIONS)
    {
        if (context.host->isKeyDown(pad.key))
        {
            type = pad.type;
            break;
        }
    }
    if (AIOrdersQueue* queue = unit.getOrdersQueue())
        queue->setOrder(new AIOGroupMove(context.target + Ogre::Vector3(0.0f, height, 0.0f), type), false);
}

// Needs at least one unit. A lone unit already on a group move passes at once; otherwise the units
// must share a group number and be the whole group, so three selected out of a group of five give
// false.
bool TLSendToPointOrders::formsOneGroup(const std::vector<TLUnit*>& units)
{
    const TLUnit& first = *units.front();
    if (units.size() == 1 && first.getOrdersQueue() != nullptr
        && first.getOrdersQueue()->getDescription() == "AIOGroupMove.AICMoveTo")
        return true;
    for (const TLUnit* unit : units)
        if (unit->getGroupID() != first.getGroupID())
            return false;
    TLGroupManager* groups =
        theTLUnitManager != nullptr ? theTLUnitManager->getPlayerGroupManager(first.getPlayerId()) : nullptr;
    const TLGroup* group = groups != nullptr ? groups->getGroup(first.getGroupID(), false) : nullptr;
    return group != nullptr && static_cast<std::size_t>(group->getUnitsCount()) == units.size();
}

void TLSendToPointOrders::playOrderSound(const TLSendToPointCommand& command)
{
    TLUnitHost* host = TLUnitHost::get();
    // Heard only by the commander, though every machine runs the order.
    if (host == nullptr || command.player != host->getMyPlayerNum())
        return;
    std::string node = "Loader.Media.SoundFX.Send";
    if (command.otherUnit != nullptr || command.attack)
    {
        node = "Loader.Media.SoundFX.Attack.";
        const std::int32_t nation = host->getPlayerSide(host->getMyPlayerNum());
        node += nation == 1 ? "usa" : nation == 2 ? "japan" : "";
    }
    const AttributeRef count = host->getConfigValue(node + ".SndCount");
    const AttributeRef path = host->getConfigValue(node + ".Path");
    if (!count || !path)
        return;
    // The sound is this machine's alone: the C library's generator, never
    // the synchronised stream.
    playRandomSound(getStringValue(path, std::string()), getIntValue(count, 0),
                    static_cast<float>(std::rand()) / static_cast<float>(RAND_MAX));
}

void TLSendToPointOrders::playRandomSound(const std::string& path, std::int32_t count, float draw)
{
    TLUnitHost* host = TLUnitHost::get();
    if (host == nullptr || path.empty())
        return;
    if (count <= 0)
    {
        host->playSound2D(path, ORDER_SOUND_VOLUME);
        return;
    }
    // Adding 1.5 and cutting off the fraction rounds to a number from 1 to count: with count 3, a
    // draw of 0 gives 1, 0.5 gives 2 and 1 gives 3. The first and last numbers have half the share
    // of those between. The min keeps a larger draw from naming a sound past the last.
    const auto k = static_cast<std::int32_t>(draw * static_cast<float>(count - 1) + 1.5f);
    host->playSound2D(path + "_" + std::to_string(std::min(k, count)), ORDER_SOUND_VOLUME);
}
