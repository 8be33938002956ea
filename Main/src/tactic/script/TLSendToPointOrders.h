#pragma once

#include <OgreVector.h>

#include <cstdint>
#include <string>
#include <vector>

class TLUnit;
struct TLSendToPointCommand;

// What every machine makes of a send-to-point command: it reads only the
// command and the battle's shared state and draws from the synchronised
// stream in a fixed count per unit, so that all machines give every unit the
// same orders.  The commanding player's machine alone also marks the goal
// and plays the order's sound.  Main thread only.
class TLSendToPointOrders
{
public:
    static constexpr const char* FUNCTION = "TLScriptFunctions::sendUnitsToPointFromNet";
    // Line of the message log that the "cannot move" warning replaces.
    static constexpr int CANNOT_MOVE_LINE = 22;

    // Gives the orders; the command's otherUnit and ownUnit are left as the
    // last unit's perspective made them (the sound reads them).
    static void execute(TLSendToPointCommand& command);

    // One offset per unit: its position less the centre.
    static std::vector<Ogre::Vector3> computeFormationOffsets(const std::vector<Ogre::Vector3>& positions,
                                                              const Ogre::Vector3& centre);
    // The unit's own move order to the point, queued after its present one
    // with `queue`.
    static void moveUnitToPoint(const Ogre::Vector3& point, TLUnit& unit, bool queue);
    // Plays "<path>_<k>" for a k of 1..count drawn from `draw` in [0, 1], or
    // the path itself for a count of 0 or less; nothing without a path.
    static void playRandomSound(const std::string& path, std::int32_t count, float draw);

private:
    struct Context;
    // The placer's mode of a move the player made while deploying.
    static constexpr std::int32_t PLACED_BY_HAND = 13;
    static void deployUnits(Context& context);
    static void orderUnit(Context& context, TLUnit& unit, std::size_t index);
    static bool attackUnitCase(Context& context, TLUnit& unit);
    // Aircraft sent to a friend with airstrips land there; true when the
    // click meant that, whether or not the aircraft may land.
    static bool landCase(Context& context, TLUnit& unit, std::size_t index);
    static void attackPointCase(Context& context, TLUnit& unit, std::size_t index, const Ogre::Vector3& goal);
    static void moveCase(Context& context, TLUnit& unit, const Ogre::Vector3& goal);
    static void showSendMarker(const Context& context, const Ogre::Vector3& where);
    // Single play's test formations, chosen on the numeric keypad.
    static void padTestMove(Context& context, TLUnit& unit, const Ogre::Vector3& goal);
    // Single play's test approach onto a carrier, keypad 0 held.
    static void padTestLanding(TLUnit& unit, TLUnit& airstrip, std::size_t index);
    static bool padTestHeld(const Context& context, const TLUnit& unit);
    static bool formsOneGroup(const std::vector<TLUnit*>& units);
    static void playOrderSound(const TLSendToPointCommand& command);
};
