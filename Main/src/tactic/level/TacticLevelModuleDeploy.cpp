// Deploy mode between the machines of a battle: the switch of a player's
// deploy mode and the turn of his deploying units, both run on every
// machine in cycle order so that the deployment stays alike everywhere.

#include "TacticLevelModule.h"

#include "BattlePlacer.h"
#include "Log.h"
#include "TLCommandLayer.h"
#include "TLGodViewCameraController.h"
#include "TLInterfaceCommands.h"
#include "TLModuleServices.h"
#include "TLScriptFunctions.h"
#include "TLUnit.h"
#include "TLUnitManager.h"
#include "TLUnitSelection.h"

#include "OgreExt/InputReader.h"
#include "OgreExt/KeyCode.h"

#include <cmath>
#include <vector>

namespace
{
// Deploy actions travel as commands: a send method packs flags and numbers, and the row registered
// for that kind reads them back, checks them and hands the layer an action to run. An empty action
// means the command is dropped. A turn begins with held keys and mouse motion in
// handleDeployRotationKeys, goes out as a command, and ends in rotateUnitsInDeployModeImpl, which
// works on the selection of the player who sent it. The overview camera, minimap and placer panel
// methods pass straight through to their objects and do nothing when the object is absent.
const char* const ROTATE_IMPL = "TacticLevelModule::rotateUnitsInDeployModeImpl";
// Turns ask the placer for the group test, the slot release and its own
// units only, each relative to the present orientation.
constexpr std::int32_t DEPLOY_TURN_MODE =
    BattlePlacer::MODE_RELATIVE_TURN | BattlePlacer::MODE_MOVED_BY_HAND | BattlePlacer::MODE_HELD_ONLY;
constexpr std::int32_t EVERY_OWNER = 100;
constexpr int MIDDLE_BUTTON = 2;
constexpr float TURN_PER_MOTION = 0.01f;

// A player byte that names no player would reach the eight-slot tables.
bool acceptPlayer(TLCommandReader& in)
{
    // Slots 0 to 7 pass, 8 and above are refused. The reason is given to the reader here, so a
    // caller that gets false only has to return an empty action.
    if (in.getPlayer() < 8)
        return true;
    in.reject("player " + std::to_string(in.getPlayer()) + " out of range");
    return false;
}
}

void TacticLevelModule::sendSetDeployMode(int player, bool on, bool laterDeployment, bool flagOnly)
{
    mCommands->send(NMDT_SET_DEPLOY_MODE, static_cast<std::uint8_t>(player),
                    [on, laterDeployment, flagOnly](TLCommandWriter& out) {
                        // One byte per flag, in the order on, laterDeployment, flagOnly. The row
                        // for this kind reads them by position, so a change here needs the same
                        // change there.
                        out.write<std::uint8_t>(on ? 1 : 0)
                            .write<std::uint8_t>(laterDeployment ? 1 : 0)
                            .write<std::uint8_t>(flagOnly ? 1 : 0);
                    });
}

void TacticLevelModule::sendRotateUnitsInDeployMode(bool group, bool each, float step)
{
    // The command carries the local player's number, and that number picks the selection to turn
    // on each machine that runs it.
    mCommands->send(NMDT_BATTLE_PLACER_SET_UNIT_ORIENTATION, static_cast<std::uint8_t>(mMyPlayerNum),
                    [group, each, step](TLCommandWriter& out) {
                        out.write<std::uint8_t>(group ? 1 : 0).write<std::uint8_t>(each ? 1 : 0).write(step);
                    });
}

namespace
{
// A placer's command is read whole by the placer itself; what it refuses is
// dropped by the layer with the placer's reason.
using PlacerExecutor = BattlePlacer::PlacerAction (BattlePlacer::*)(const NetDataChunk&, std::string&);
// Builds the decoder shared by the placer's three commands; they differ only in the member
// function that reads the chunk and in the kind named in the report. The decoder keeps a reference
// to the level, so the level must outlive the registered row.
TLCommandDecoder placerRow(TacticLevelModule& level, PlacerExecutor executor, std::uint16_t kind)
{
    return [&level, executor, kind](TLCommandReader& in) {
        // The placer is looked up when a command is decoded, not at registration, so the rows can
        // be registered before a placer exists. Without one the command gives an empty action and
        // no reason.
        BattlePlacer* placer = level.getBattlePlacer();
        if (placer == nullptr)
            return TLCommandAction();
        std::string fault;
        // The executor gets the whole chunk and changes the battle only through the action it
        // returns; an empty action means refusal, with the reason in fault.
        BattlePlacer::PlacerAction action = (placer->*executor)(in.getChunk(), fault);
        if (!action)
        {
            in.reject(fault);
            return TLCommandAction();
        }
        // Wraps the placer's action, which returns no text of its own here, so that the layer also
        // gets a line naming the kind.
        return TLCommandAction([action, kind] {
            action();
            return std::string("net: ") + TLCommandLayer::getKindName(kind);
        });
    };
}

// The placer has its own constants for these three kinds. If one drifted from the table its
// commands would reach the wrong row, so the build stops instead.
static_assert(BattlePlacer::ADD_UNIT_COMMAND == NMDT_DEPLOY_MODE_ADD_UNIT_CLICK &&
                  BattlePlacer::ADD_MULTIPLE_COMMAND == NMDT_DEPLOY_MODE_ADD_MULTIPLE_CLICK &&
                  BattlePlacer::STORE_UNIT_COMMAND == NMDT_DEPLOY_MODE_STORE_UNIT_CLICK,
              "the placer's command kinds are the table's");
}

bool TacticLevelModule::sendPlacerCommand(std::uint16_t kind, const NetDataChunk& payload)
{
    return mInterfaceCommands->sendPanelCommand(kind, payload);
}

void TacticLevelModule::quitDeployment()
{
    // Leaving goes out as a command like any other switch of the mode, with both further flags
    // off.
    sendSetDeployMode(mMyPlayerNum, false, false, false);
    if (mScriptFunctions)
        mScriptFunctions->setPaused(true, false);
}

void TacticLevelModule::registerPlacerCommands()
{
    // An addition goes out whenever a client exists, the main menu's
    // battle included; the others stay local there.
    mCommands->registerRow(NMDT_DEPLOY_MODE_ADD_UNIT_CLICK, TLCR_NETWORK_WITH_ANY_CLIENT,
                           placerRow(*this, &BattlePlacer::onAddUnitClickFromNet, NMDT_DEPLOY_MODE_ADD_UNIT_CLICK));
    mCommands->registerRow(NMDT_DEPLOY_MODE_ADD_MULTIPLE_CLICK, TLCR_PLAIN,
                           placerRow(*this, &BattlePlacer::onAddMultipleClickFromNet,
                                     NMDT_DEPLOY_MODE_ADD_MULTIPLE_CLICK));
    mCommands->registerRow(NMDT_DEPLOY_MODE_STORE_UNIT_CLICK, TLCR_PLAIN,
                           placerRow(*this, &BattlePlacer::onStoreUnitClickFromNet, NMDT_DEPLOY_MODE_STORE_UNIT_CLICK));
}

void TacticLevelModule::registerDeployCommands()
{
    registerPlacerCommands();
    mCommands->registerRow(NMDT_SET_DEPLOY_MODE, TLCR_LOCAL_WHILE_DEACTIVATED, [this](TLCommandReader& in) {
        // Each read is its own statement because reads advance through the payload, and arguments
        // of a single call could be evaluated in another order.
        const bool on = in.read<std::uint8_t>() != 0;
        const bool later = in.read<std::uint8_t>() != 0;
        const bool flagOnly = in.read<std::uint8_t>() != 0;
        if (!acceptPlayer(in))
            return TLCommandAction();
        const int player = in.getPlayer();
        return TLCommandAction([this, player, on, later, flagOnly] {
            // The notice is for the other players' switches; the player who switched gets no line
            // about himself.
            if (player != mMyPlayerNum)
                addMessage(getPlayerName(player, false) + u" " +
                               getTacticLevelText(on ? "IDS_NETWORK_PLAYER_DEPLOY_MODE_SHOW"
                                                     : "IDS_NETWORK_PLAYER_DEPLOY_MODE_HIDE"),
                           -1, Ogre::ColourValue::Red);
            setDeployMode(player, on, later, flagOnly);
            return std::string("net: nmdtSetDeployMode");
        });
    });
    mCommands->registerRow(NMDT_BATTLE_PLACER_SET_UNIT_ORIENTATION, TLCR_PLAIN, [this](TLCommandReader& in) {
        const bool group = in.read<std::uint8_t>() != 0;
        const bool each = in.read<std::uint8_t>() != 0;
        const float step = in.read<float>();
        if (!acceptPlayer(in))
            return TLCommandAction();
        // An angle that is no number would spoil every turned unit's place.
        if (!std::isfinite(step))
        {
            in.reject("its angle is not a number");
            return TLCommandAction();
        }
        const int player = in.getPlayer();
        // Everything is captured by value, since the reader belongs to the decoding and must not
        // be used once the action runs.
        return TLCommandAction([this, player, group, each, step] {
            rotateUnitsInDeployModeImpl(player, group, each, step);
            return std::string("net: nmdtBattlePlacerSetUnitOrientation");
        });
    });
}

void TacticLevelModule::rotateUnitsInDeployModeImpl(int player, bool group, bool each, float step)
{
    sendSynchroString(std::string(ROTATE_IMPL) + " begin", true);
    // A turn needs at least one of the two ways; with neither flag set the error is logged and no
    // unit moves.
    if (!group && !each)
    {
        logError(ROTATE_IMPL, "params error");
        return;
    }
    BattlePlacer* placer = getBattlePlacer();
    if (placer != nullptr && mUnitManager != nullptr)
    {
        std::vector<TLUnitRef> keep;
        // Takes the sender's selection, not the local player's, so that each machine turns the
        // same units. The references in keep must stay in scope while the raw pointers taken from
        // them are used.
        mUnitManager->getSelection(player).getUnits(keep, EVERY_OWNER);
        std::vector<TLUnit*> units;
        for (const TLUnitRef& unit : keep)
            units.push_back(unit.get());
        // Group wins when both flags are set: the units then go to the placer in one call.
        // Otherwise each unit is turned by a call of its own with the same step.
        if (group)
            placer->checkUnitOutOfZone(player, units, step, DEPLOY_TURN_MODE);
        else
            for (TLUnit* unit : units)
                placer->rotateUnit(unit, step, DEPLOY_TURN_MODE);
    }
    sendSynchroString(std::string(ROTATE_IMPL) + " end", true);
}

void TacticLevelModule::moveOverviewCamera(const Ogre::Vector3& position)
{
    if (TLGodViewCameraController* camera = getOverviewCamera())
        camera->setPosition(position);
}

// Replaces the camera's path and the script to follow it. Old points are cleared first, or the new
// ones would be added behind them. Without an overview camera it returns false and endScript is
// not stored.
bool TacticLevelModule::playOverviewPath(const std::vector<TLOverviewPathPoint>& points,
                                         const std::string& endScript)
{
    TLGodViewCameraController* camera = getOverviewCamera();
    if (camera == nullptr)
        return false;
    camera->clearPathPoints();
    for (const TLOverviewPathPoint& point : points)
        camera->addPathPoint(point.position, point.direction, point.duration);
    camera->FuncOnPathIsOver = endScript;
    return true;
}

void TacticLevelModule::showMinimap(bool show)
{
    if (mScriptFunctions)
        mScriptFunctions->showMinimap(show);
}

void TacticLevelModule::showPlacerPanels(bool open)
{
    if (mBattlePlacer)
        mBattlePlacer->showPanels(open);
}

void TacticLevelModule::handleDeployRotationKeys(const ModifierKeys& keys)
{
    // Turning needs Ctrl, an input reader and the local player's own deploy mode; then either the
    // middle button or R must be held.
    if (!keys.control || mInputReader == nullptr || !isDeployMode(mMyPlayerNum))
        return;
    if (!mInputReader->getMouseButton(MIDDLE_BUTTON) && !isKeyDown(OgreExt::KC_R))
        return;
    // Both mouse axes are summed: 30 across and 20 along the other axis give 50, a step of 0.5,
    // while 30 and -30 cancel to 0.
    const float motion =
        static_cast<float>(mInputReader->getMouseRelativeX() + mInputReader->getMouseRelativeY()) * TURN_PER_MOTION;
    // Left Ctrl asks for a group turn and right Ctrl for single turns; with both held the
    // receiving side turns the group.
    sendRotateUnitsInDeployMode(isKeyDown(OgreExt::KC_LCONTROL), isKeyDown(OgreExt::KC_RCONTROL), motion);
}
