#pragma once

#include "TLUnitController.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

class TLPlaneUnitData;
class TLUnit;

// One player-plane command as it travels: the sender's player, what to do,
// its value, the aircraft's name and the key that orders it among the
// commands of one network frame (sender × 5000 + the sender's counter).
struct TLPlayerPlaneCommand
{
    enum Type : std::int32_t
    {
        SWITCH_VOLLEY = 0,
        DROP_BOMB = 1,
        RELOAD_RACK = 2,
        NEXT_BOMB = 3,
        THRUST_UP = 4,
        THRUST_DOWN = 5,
        TO_KEYBOARD = 6,
        TO_JOYSTICK = 7,
        GEAR = 8,
        BAYS = 9,
        ELEVATOR = 10,
        AILERON = 11,
        RUDDER = 12,
        FLAPS_UP = 13,
        FLAPS_DOWN = 14,
        RELOAD_GUNS = 15,
        FIRE = 16,
        SET_FIRED = 17,
        SET_THRUST = 18,
    };
    static constexpr std::int32_t TYPE_COUNT = 19;
    // Keys of one player's commands in one network frame start here.
    static constexpr std::int32_t KEYS_PER_PLAYER = 5000;

    std::int8_t player = 0;
    std::int32_t type = 0;
    float value = 0.0f;
    std::string unitName;
    std::int32_t key = 0;

    // Why a received command cannot be run (a type no sender gives, a value
    // that is not a number); empty when it can.
    std::string findFault() const;
};

// "PlayerPlane": the pilot of every aircraft a human flies.  One object per
// battle serves them all, so it keeps their list and which of them the
// local player flies.  Every change a pilot makes travels as a command
// that all machines run in the same order (TLPlayerPlaneCommands.cpp).
// Main thread only.
class TLPlayerPlaneController : public TLUnitController
{
public:
    static constexpr const char* NAME = "PlayerPlane";
    // The message line of the methanol boost's texts.
    static constexpr int LINE_METHANOL = 18;

    // A command as this machine runs it, with its aircraft looked up.
    struct PostponedDataFromNet
    {
        std::int8_t player = 0;
        std::int32_t type = 0;
        float value = 0.0f;
        std::string unitName;
        TLUnit* unit = nullptr;
        std::int32_t key = 0;

        void initFromData(const TLPlayerPlaneCommand& command);
    };

    TLPlayerPlaneController();

    void _notifyAdd(TLUnit* unit) override;
    void _notifyRemove(TLUnit* unit) override;
    void update(TLUnit* unit, float dt) override;
    bool save(const ObjectAttributeRef& node) const override;
    bool load(const ObjectAttributeRef& node) override;
    // The local player's keys held at this step (TLPlayerPlaneInput.cpp).
    virtual void processInput(TLUnit* unit, float dt);
    // The input reader's joystick callback; the context is the controller.
    // Kinds: 0 stick x, 1 stick y, 2 throttle, 5 rudder, 6 button, 7 view
    // hat (hundredths of a degree, -1 centred), 8 second throttle.
    static void onJoystickEvent(void* context, int kind, int index, bool pressed, int value);

    // The local player asks for a release.
    void tryDropBomb(TLUnit* unit);
    // The release itself, on every machine.
    void implDropBomb(TLUnit* unit);
    // Single play: the local player flies the next aircraft of the list.
    void setNext();

    // The command layer.  With no unit the local player's aircraft is meant.
    bool sendCommand(std::int32_t type, float value, TLUnit* unit);
    bool onNetMessage(const TLPlayerPlaneCommand& command);
    bool receiveMessageFromNet(const PostponedDataFromNet& record);
    bool executePostponedMessages();

    TLUnit* getCurrentUnit() const { return mCurrentUnit; }
    const std::vector<TLUnit*>& getPlanesVector() const { return mPlanesVector; }
    std::size_t getPostponedCount() const { return mPostponed.size(); }
    std::int32_t getCommandCounter() const { return mCommandCounter; }

    bool RemoveDM = false;
    // 0 keyboard, 1 joystick; any other value turns both off.
    std::int32_t ModeControl = 0;
    bool ControlFiredMissiles = false;
    bool FirstEntrance = true;
    bool MissileControlling = false;
    TLUnit* CurrentMissile = nullptr;

    // Commands travel to every machine; the main menu's background battle
    // stays single play while the program is connected.
    static bool isNetworkBattle();
    // The player of this machine; 0 without a level.
    static int myPlayerNum();

    // Shared by the whole program: the time of the last gated key action,
    // the torpedo warning (0 none, 1 warned once, 2 confirmed) and the
    // difficulty read from the profile once per run.
    static std::uint32_t LastGatedActionTime;
    static std::int32_t TorpedoWarningState;
    static std::int32_t Difficulty;
    // The profile is read again at the next attach; tests start afresh.
    static void forgetDifficulty();

private:
    // update's parts.
    bool flyWithoutPilot(TLUnit* unit);
    void stepFlightModel(TLUnit* unit);
    void pushOutDroppedProjectiles(TLUnit* unit) const;
    void burnMethanol(TLUnit* unit);
    void rearmWhenAllowed(TLUnit* unit);
    // _notifyAdd's and _notifyRemove's parts.
    void showOwnerLabel(TLUnit* unit) const;
    void stopGuns(TLUnit* unit) const;
    // The pilot's camera follows `unit` for the local player.
    void followWithPlaneCamera(TLUnit* unit) const;
    void announcePilot(TLUnit* unit);
    void takeFlightModel(TLUnit* unit);
    void greetLocalPilot(TLUnit* unit);
    void handToComputerPilot(TLUnit* unit) const;
    void switchOverlays(bool show, const char* function) const;
    bool isLocalPilot(const TLUnit* unit) const;
    // implDropBomb's steering of what came out.
    void takeOverProjectile(TLUnit* unit, TLUnit* projectile);
    // receiveMessageFromNet's parts.
    std::string runCommand(const PostponedDataFromNet& record);
    std::string runControlCommand(const PostponedDataFromNet& record, TLPlaneUnitData& data, bool own);
    std::string runWeaponCommand(const PostponedDataFromNet& record, TLPlaneUnitData& data, bool own);
    std::string moveGear(TLUnit* unit, TLPlaneUnitData& data, bool own) const;
    std::string moveBays(TLUnit* unit, TLPlaneUnitData& data, bool own) const;
    std::string moveFlaps(TLUnit* unit, TLPlaneUnitData& data, bool own, bool down) const;
    void reloadGuns(TLUnit* unit) const;
    void fireGuns(TLUnit* unit, float value) const;
    void showThrust(TLUnit* unit, const TLPlaneUnitData& data, bool own) const;
    void logUnknownType(std::int32_t type);
    // processInput's parts.
    void readFlightKeys(TLUnit* unit);
    void readPowerKeys(const TLPlaneUnitData& data);
    void readKeyboardStick(const TLPlaneUnitData& data);
    void readDeviceKeys();
    void readRudderKeys(const TLPlaneUnitData& data);
    void readSinglePlayKeys(TLUnit* unit);
    void switchMethanol(TLUnit* unit);
    void viewMissile();
    void readDebugKeys(TLUnit* unit);
    void stopDead(TLUnit* unit, TLPlaneUnitData& data);
    void switchModel(TLUnit* unit, const char* name);
    // The aircraft's nose swung onto the target the pilot picked; nothing
    // without one.
    static void turnTowardsTarget(TLUnit& unit, const TLPlaneUnitData& data);
    // onJoystickEvent's parts.
    void applyJoystick(int kind, int index, bool pressed, int value);
    void moveThrottle(const TLPlaneUnitData& data, int value);
    void pressButton(int index, bool pressed);
    void moveHat(TLPlaneUnitData& data, int value);

    TLUnit* mCurrentUnit = nullptr;
    // Not saved: a saved battle holds no pending command.
    std::int32_t mCommandCounter = 0;
    std::vector<TLUnit*> mPlanesVector;
    std::multimap<std::int32_t, PostponedDataFromNet> mPostponed;
    // Unknown types already logged in this battle.
    std::set<std::int32_t> mUnknownTypesLogged;
};
