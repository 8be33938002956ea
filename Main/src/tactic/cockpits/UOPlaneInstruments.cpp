/*
 * Moves the pointers of an aircraft's cockpit to match the aircraft's state. The factory at the
 * end matches a part's name and the aircraft's nation against two tables and builds an instrument
 * around the part's pivot node, with a mode or a centre from the matching row. An instrument's
 * update then reads flight data, movable parts, position or the clock and sets the pivot. Turns
 * add up on a node, so updates that use pitch, roll or yaw reset the pivot first. The factory
 * refuses a null unit or pivot, and the updates rely on that.
 */
#include "UOPlaneInstruments.h"

#include "Log.h"
#include "OgreExt/Math.h"
#include "TLPlaneUnitData.h"
#include "TLUnit.h"
#include "TLUnitHost.h"
#include "TLUnitMovableComponent.h"
#include "TLUnitMovableComponentManager.h"

#include <OgreSceneNode.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace
{
constexpr std::int32_t NATION_USA = 1;
constexpr std::int32_t NATION_JAPAN = 2;

// An aircraft of a side the level does not know flies as an American one.
std::int32_t nationOf(const TLUnit& unit)
{
    // Without a host the side is 0. Any value but NATION_JAPAN counts as American.
    const TLUnitHost* host = TLUnitHost::get();
    const std::int32_t side = host != nullptr ? host->getPlayerSide(unit.getPlayerId()) : 0;
    return side == NATION_JAPAN ? NATION_JAPAN : NATION_USA;
}

TLPlaneUnitData* flightDataOf(const TLUnit* unit) { return unit != nullptr ? unit->getPlaneData() : nullptr; }

// An aircraft without movable components reads as state 0, the same as a set at that end of its
// travel.
float movableState(const TLUnit& unit, const std::string& set)
{
    return unit.MovableComponents != nullptr ? unit.MovableComponents->getCurrentState(set) : 0.0f;
}

float moveTowards(float value, float target, float largestStep)
{
    const float left = target - value;
    return std::abs(left) > largestStep ? value + Ogre::Math::Sign(left) * largestStep : target;
}

// Gives 0 for 0, so a product with it vanishes there.
float signOf(float value) { return Ogre::Math::Sign(value); }
} // namespace

void UOPlaneInstrument::reset() const { pivot->setOrientation(Ogre::Quaternion::IDENTITY); }

// Turns about the pivot's own X axis, on top of the orientation it already has.
void UOPlaneInstrument::pitchBy(float degrees) const { pivot->pitch(Ogre::Degree(degrees)); }

void UOAltimeter::update()
{
    // Multiplied by π, these give one full turn per 1000, 10000 and 100000 units of height. At
    // 2500 the first hand has made two and a half turns, the second stands at 90 degrees and the
    // third at 9.
    static constexpr float TURNS_PER_UNIT[] = {0.002f, 0.0002f, 0.00002f};
    if (scale < 0 || scale > 2)
    {
        reset();
        return;
    }
    const float height = unit->getPosition().y;
    const float angle = height * Ogre::Math::PI * TURNS_PER_UNIT[scale];
    pivot->setOrientation(Ogre::Quaternion(Ogre::Radian(angle), Ogre::Vector3::UNIT_X));
}

// Returns radians. Hand 0 and hand 1 move 6 degrees per second or minute, any other hand 30
// degrees per hour, each including the fraction from the next smaller unit. At 15:30:00 the minute
// hand stands at 180 degrees and the hour hand at 3.5 * 30 = 105.
float UOClock::handAngle(std::int32_t clockHand, const std::tm& time, std::int32_t milliseconds)
{
    const auto seconds = static_cast<float>(time.tm_sec);
    const auto minutes = static_cast<float>(time.tm_min);
    switch (clockHand)
    {
    case 0:
        return (static_cast<float>(milliseconds) * 0.001f + seconds) * Ogre::Math::PI * 0.033333335f;
    case 1:
        return (seconds * 0.016666668f + minutes) * Ogre::Math::PI * 0.033333335f;
    default:
        return (static_cast<float>(time.tm_hour % 12) + minutes * 0.016666668f) * Ogre::Math::PI * 0.16666667f;
    }
}

// Shows the computer's local time, not a time kept by the game.
void UOClock::update()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    const float angle = handAngle(hand, local, static_cast<std::int32_t>(milliseconds));
    pivot->setOrientation(Ogre::Quaternion(Ogre::Radian(angle), Ogre::Vector3::UNIT_X));
}

// Scale 0 is linear and has no end stop. The others are unevenly divided dials, drawn as straight
// pieces that each begin at the angle where the last one ended, so the needle never jumps.
float UOSpeedometer::needleDegrees(std::int32_t dialScale, float speed)
{
    if (dialScale == 0)
        return speed * 1.943f * 1.8f;
    if (dialScale == 1)
    {
        // The pieces meet at 150 (60 degrees), 400 (360) and 700 (660), and the needle stays at
        // 660 beyond. A speed of 100 gives b = 360 and 210 * 0.004 * 300 + 60 = 312 degrees.
        const float b = speed * 3.6f;
        if (b <= 150.0f)
            return b * 0.006666667f * 60.0f;
        if (b <= 400.0f)
            return (b - 150.0f) * 0.004f * 300.0f + 60.0f;
        if (b <= 700.0f)
            return (b - 400.0f) * 0.0033333334f * 300.0f + 360.0f;
        return 660.0f;
    }
    // The pieces meet at 50 (10 degrees), 100 (45), 300 (225) and 800 (350). A speed of 100 gives
    // b = 223.6 and about 156 degrees.
    const float b = speed * 2.236f;
    if (b <= 50.0f)
        return b * 0.02f * 10.0f;
    if (b <= 100.0f)
        return (b - 50.0f) * 0.02f * 35.0f + 10.0f;
    if (b <= 300.0f)
        return (b - 100.0f) * 0.005f * 180.0f + 45.0f;
    if (b <= 800.0f)
        return (b - 300.0f) * 0.002f * 125.0f + 225.0f;
    return 350.0f;
}

void UOSpeedometer::update()
{
    // Done before the data are looked up, so a unit without flight data shows the needle at rest.
    reset();
    if (const TLPlaneUnitData* data = flightDataOf(unit))
        pitchBy(needleDegrees(scale, data->getScaledLinSpeed()));
}

// Remembers where the pivot stood when the cockpit was built, because the pin's drop is measured
// from there and not from its latest position.
UOGearIndicator::UOGearIndicator(TLUnit* aircraft, Ogre::SceneNode* pivotNode, std::int32_t indicatorMode)
    : UOPlaneInstrument(aircraft, pivotNode), restPosition(pivotNode->getPosition()), mode(indicatorMode)
{
}

void UOGearIndicator::update()
{
    // How far the pin drops, in the cockpit model's units.
    static constexpr float PIN_DROP = 0.0135f;
    const float state = movableState(*unit, "wheels");
    // Modes 0 and 1 are needles that mirror each other: at state 1 both rest at 0 degrees, at
    // state 0 they stand at -65 and 65. Mode 2 is a pin that moves up and down instead.
    if (mode != 2)
    {
        reset();
        pitchBy((mode == 1 ? -1.0f : 1.0f) * (state - 1.0f) * 65.0f);
        return;
    }
    // The pin has only two places. While the wheels are in between it keeps the last one, and an
    // unchanged state costs no move.
    if (state == lastState || (state > 0.001f && state < 0.999f))
        return;
    lastState = state;
    pivot->setPosition(state <= 0.001f ? restPosition + Ogre::Vector3(0, -PIN_DROP, 0) : restPosition);
}

// The inverse undoes the aircraft's own rotation, so a card carried along with the aircraft keeps
// level with the world.
void UOArtificialHorizon::update() { pivot->setOrientation(unit->getOrientation().Inverse()); }

void UOCompass::update()
{
    Ogre::Vector3 forward = unit->getSceneNode()->getOrientation() * Ogre::Vector3::UNIT_X;
    forward.y = 0.0f;
    // With the nose almost straight up or down there is no heading to read. Leaving before the
    // reset keeps the last one on show.
    if (forward.length() <= 0.001f)
        return;
    reset();
    forward.normalise();
    // The arc cosine gives only the size of the angle, so the side comes from z. A nose along +X
    // gives 0 + 90 = 90 degrees, along +Z 180 and along -Z 0.
    const Ogre::Radian angle = Ogre::Math::ACos(forward.dotProduct(Ogre::Vector3::UNIT_X)) * signOf(forward.z);
    pivot->yaw(Ogre::Degree(angle.valueDegrees() + 90.0f));
}

// The top revolutions are read once here. Without flight data the member keeps its initial value,
// and update then leaves the needle at rest.
UOTachometer::UOTachometer(TLUnit* aircraft, Ogre::SceneNode* pivotNode, std::int32_t dialScale)
    : UOPlaneInstrument(aircraft, pivotNode), scale(dialScale)
{
    if (const TLPlaneUnitData* data = flightDataOf(aircraft))
        maxRevolutions = data->staticValues.maxRpm;
}

void UOTachometer::update()
{
    // Scales 3 and 4 are dials that end at this many revolutions.
    static constexpr float DIAL_END = 3500.0f;
    reset();
    const TLPlaneUnitData* data = flightDataOf(unit);
    if (data == nullptr)
        return;
    // The throttle shown follows the real one by at most 0.005 per update, so going from 0 to 1
    // takes about 200 updates.
    smoothedThrottle = moveTowards(smoothedThrottle, data->rigidBody.throttle, 0.005f);
    // Idle shows a quarter of the maximum: with 2800 the range runs from 700 to 2800.
    const float r = (smoothedThrottle * 0.75f + 0.25f) * maxRevolutions;
    switch (scale)
    {
    case 0:
        pitchBy(r * 0.07022222f - 158.0f);
        break;
    // Scale 1 makes a full turn every 500 revolutions and scale 2 every 4000. At 2800 they stand
    // at 2016 degrees, which is five turns and 216, and at 252.
    case 1:
        pitchBy(r * 0.72f);
        break;
    case 2:
        pitchBy(r * 0.00025f * 360.0f);
        break;
    case 3:
        pivot->roll(Ogre::Degree(std::min(r, DIAL_END) * 0.00028571428f * -60.0f));
        break;
    // Also takes scale 4, the one the table gives "RPMDoble" on aircraft that are not American. At
    // 2800 it shows 0.8 * 330 = 264 degrees.
    default:
        pitchBy(std::min(r, DIAL_END) * 0.00028571428f * 330.0f);
        break;
    }
}

void UOFlapsIndicator::update()
{
    reset();
    const float state = movableState(*unit, "flaps");
    if (state <= 0.001f)
        return;
    // The full travel comes from the first part of the set, in radians, and the state scales it. A
    // limit of -0.7 at state 0.5 gives about -20 degrees; mode 1 keeps the sign, other modes show
    // 20.
    float limit = 0.0f;
    if (unit->MovableComponents != nullptr)
        if (const auto* set = unit->MovableComponents->getComponentSet("flaps"); set != nullptr && !set->mParts.empty())
            limit = set->mParts.front()->mMaxTransformValue;
    const float degrees = Ogre::Radian(limit * state).valueDegrees();
    pitchBy(mode == 1 ? degrees : std::abs(degrees));
}

void UOVariometer::update()
{
    reset();
    const TLPlaneUnitData* data = flightDataOf(unit);
    if (data == nullptr)
        return;
    // The climb is the speed times the upward share of the nose's direction, so it follows where
    // the nose points.
    const float climb = data->getScaledLinSpeed() * (unit->getOrientation() * Ogre::Vector3::UNIT_X).y;
    smoothedClimb = moveTowards(smoothedClimb, climb, 0.15f);
    const float s = smoothedClimb;
    const float size = std::abs(s);
    // Mode 0 is linear up to 30 and then stops at 174 degrees. The other dial is finer near zero:
    // 18 degrees per unit up to 5, then 3.4 per unit, stopping at 175. A climb of 10 shows as 58
    // degrees on the first and 107 on the second.
    if (mode == 0)
        pitchBy(size > 30.0f ? signOf(s) * 174.0f : s * 5.8f);
    else if (size < 5.0f)
        pitchBy(s * 18.0f);
    else if (size < 30.0f)
        pitchBy(signOf(s) * ((size - 5.0f) * 3.4f + 90.0f));
    else
        pitchBy(signOf(s) * 175.0f);
}

void UOTurnAndSlip::update()
{
    // The needle's stops either side.
    static constexpr float NEEDLE_STOP = 18.0f;
    reset();
    const TLPlaneUnitData* data = flightDataOf(unit);
    if (data == nullptr)
        return;
    const Ogre::Vector3& rates = data->rigidBody.angularVelocity;
    // Mode 0 measures the yaw rate against what the type can do: a rate of 0.25 with a handling of
    // 0.5 gives -9 degrees. This branch does not use the stops.
    if (mode == 0)
    {
        // An aircraft whose type gives no yaw handling has no scale to show
        // its yaw rate against.
        const float handling = data->staticValues.handlingBase.y;
        if (handling != 0.0f)
            pitchBy(rates.y / handling * -18.0f);
        return;
    }
    const Ogre::Vector3 side = unit->getSceneNode()->getOrientation() * Ogre::Vector3::UNIT_Z;
    const Ogre::Vector3 flat(side.x, 0.0f, side.z);
    const float bank = Ogre::Math::ACos(side.dotProduct(flat)).valueDegrees();
    const float needle = -(rates.x * 18.0f - signOf(side.y) * bank * 0.11111111f);
    // The roll rate alone can pass the stops: a rates.x of 2 with level wings asks for -36 degrees
    // and is held at -18.
    pitchBy(std::clamp(needle, -NEEDLE_STOP, NEEDLE_STOP));
}

void UOFuelGauge::update()
{
    reset();
    if (flightDataOf(unit) == nullptr)
        return;
    // The fuel is a fraction, and a full tank is the resting position. At half full, mode 0 stands
    // at -100 degrees, mode 1 at -55 and mode 2 at 55.
    const float fuel = unit->FuelPercent;
    pitchBy(mode == 0 ? (fuel - 1.0f) * 200.0f : mode == 1 ? (fuel - 1.0f) * 110.0f : (1.0f - fuel) * 110.0f);
}

// The start position is the aircraft's place when this instrument is built; the arrow of mode 0
// points back to it.
UODirectionArrow::UODirectionArrow(TLUnit* aircraft, Ogre::SceneNode* pivotNode, std::int32_t arrowMode)
    : UOPlaneInstrument(aircraft, pivotNode), startPosition(aircraft->getPosition()), mode(arrowMode)
{
}

void UODirectionArrow::update()
{
    reset();
    if (flightDataOf(unit) == nullptr)
        return;
    // The flight data keep no target unit yet: the target arrow stays at rest.
    Ogre::Vector3 to = mode == 0 ? startPosition - unit->getPosition() : Ogre::Vector3::ZERO;
    to.y = 0.0f;
    // Ogre leaves a zero vector as it is when normalising. The cross product is then zero as well,
    // its sign is 0 and the arrow stays at rest.
    to.normalise();
    Ogre::Vector3 forward = unit->getOrientation() * Ogre::Vector3::UNIT_X;
    forward.y = 0.0f;
    forward.normalise();
    // The cross product supplies the side that the arc cosine loses. Flying along +X with the
    // start towards -Z, its y is -1 and the arrow shows -90 degrees.
    const Ogre::Radian angle = Ogre::Math::ACos(to.dotProduct(forward)) * signOf(to.crossProduct(forward).y);
    pitchBy(angle.valueDegrees());
}

void UOEngineGauge::update()
{
    if (countdown != 0)
    {
        countdown = period;
        const float r = OgreExt::Math::SymmetricRandomNoNet();
        step = (r * amplitude + centre - reading) / static_cast<float>(period);
    }
    --countdown;
    reading += step;
    reset();
    pitchBy(reading);
}

namespace
{
// Selects the class that makeInstrument builds. The mode passed along has a meaning of its own in
// each class.
enum class InstrumentKind
{
    ALTIMETER,
    CLOCK,
    SPEEDOMETER,
    HORIZON,
    COMPASS,
    GEAR,
    TACHOMETER,
    FLAPS,
    VARIOMETER,
    TURN_AND_SLIP,
    FUEL,
    DIRECTION_ARROW
};

// Only a mode differs between nations, never the kind. "GEARLEFTPOS" is a turning needle (0) on an
// American aircraft and a pin (2) on the others.
struct InstrumentRow
{
    std::vector<const char*> names;
    InstrumentKind kind;
    std::int32_t americanMode;
    std::int32_t otherMode;
};

// The first row that lists a name decides.
const std::vector<InstrumentRow>& instrumentRows()
{
    using K = InstrumentKind;
    // Built at the first call and shared from then on. Names must match whole and in case:
    // "FLAPSPos" and "FLAPSPOS" are separate rows with different modes.
    static const std::vector<InstrumentRow> rows = {
        {{"Altitude100", "Altitude100Doble"}, K::ALTIMETER, 0, 0},
        {{"Altitude1000", "Altitude1000Doble"}, K::ALTIMETER, 1, 1},
        {{"Altitude10001", "Altitude10000", "Altitude10000Doble"}, K::ALTIMETER, 2, 2},
        {{"Hours", "HoursDoble"}, K::CLOCK, 2, 2},
        {{"Minets", "MinetsDoble"}, K::CLOCK, 1, 1},
        {{"Seconds", "SecondsDoble"}, K::CLOCK, 0, 0},
        {{"SpeedKNOTS", "SpeedKNOTSDoble"}, K::SPEEDOMETER, 0, 0},
        {{"SpeedMPH", "SpeedMPHDoble"}, K::SPEEDOMETER, 2, 2},
        {{"SpeedKMH"}, K::SPEEDOMETER, 1, 1},
        {{"HORIZ", "HORIZDoble", "HORIZTriple"}, K::HORIZON, 0, 0},
        {{"MagnetoCompas", "MagnetoCompasDoble"}, K::COMPASS, 0, 0},
        {{"GEARLEFTPOS", "GEARCENTRALPOS"}, K::GEAR, 0, 2},
        {{"GEARRIGHTPOS"}, K::GEAR, 1, 2},
        {{"RPM", "RPMDobleLeft", "RPMDobleRight", "RPM1", "RPM2", "RPM3", "RPM4", "RPMLeft", "RPMRight"},
         K::TACHOMETER, 0, 0},
        {{"RPMDoble1", "RPMDoble2", "RPMDoble3", "RPMDoble4", "RPMDoble"}, K::TACHOMETER, 0, 4},
        {{"RPMTripl1", "RPMTripl2", "RPMTripl3", "RPMTripl4", "RPMTriplRight", "RPMTriplLeft"}, K::TACHOMETER, 3, 3},
        {{"RPMTriplGrubo", "RPMTriplGruboLeft", "RPMTriplGruboRight"}, K::TACHOMETER, 2, 2},
        {{"RPMTriplFino", "RPMTriplFinoLeft", "RPMTriplFinoRight"}, K::TACHOMETER, 1, 1},
        {{"FLAPSPos"}, K::FLAPS, 1, 1},
        {{"FLAPSPOS"}, K::FLAPS, 0, 0},
        {{"ClimbArrow", "ClimbArrowDoble"}, K::VARIOMETER, 0, 0},
        {{"ClimbArrow1"}, K::VARIOMETER, 1, 1},
        {{"Ball", "BallDoble", "BallTriple"}, K::TURN_AND_SLIP, 0, 0},
        {{"Turn", "TurnDoble", "TurnTriple"}, K::TURN_AND_SLIP, 1, 1},
        {{"MAIN"}, K::FUEL, 1, 0},
        {{"AUX"}, K::FUEL, 2, 2},
        {{"GoldenArrow", "GoldenArrowDoble"}, K::DIRECTION_ARROW, 1, 1},
        {{"DirectArrow", "DirectArrowDoble"}, K::DIRECTION_ARROW, 0, 0},
    };
    return rows;
}

// The centre is the reading, in degrees, around which UOEngineGauge picks its random targets; the
// gauge reads no engine data.
struct EngineGaugeRow
{
    std::int32_t nation;
    float centre;
    std::vector<const char*> names;
};

// A name may mean another gauge on another nation's aircraft; rows of
// nation 0 serve every nation but the United States.
const std::vector<EngineGaugeRow>& engineGaugeRows()
{
    // "FUELPRESS" shows the effect of the nation: it centres on -20 for an American aircraft and
    // on 20 for the others.
    static const std::vector<EngineGaugeRow> rows = {
        {NATION_USA,
         20.0f,
         {"ManifoldLeft1",     "ManifoldRight1",   "ManifoldLeft",     "ManifoldRight",    "Manifold",
          "Manifold11",        "Manifold12",       "Manifold13",       "Manifold14",       "Manifold1",
          "Manifold2",         "Manifold3",        "Manifold4",        "ManifoldOne",      "OILPRESSLEFTONE",
          "OILPRESSRIGHTONE",  "OILPRESS",         "OILPRESS1",        "OILPRESS2",        "OILPRESS3",
          "OILPRESS4",         "FUELPRESSRIGHTONE", "FUELPRESSLEFTONE", "FUELPRESS1",      "FUELPRESS2",
          "FUELPRESS3",        "FUELPRESS4",       "CYLTEMPRIGHT",     "CYLTEMP2",         "CYLTEMP4",
          "CYLTEMP",           "CARTAIRTEMPRIGHT", "CARTAIRTEMP2",     "CARTAIRTEMP4",     "OILTEMP",
          "OILTEMPRIGHTONE",   "OILTEMP2",         "OILTEMP4",         "COOLRIGHT",        "COOLLEFT",
          "COOL"}},
        {NATION_USA, 0.0f, {"SpeedMPH1", "SpeedMPH2"}},
        {NATION_USA,
         -20.0f,
         {"OILTEMPLEFTONE", "OILTEMP1", "OILTEMP3", "CYLTEMPLEFT", "CYLTEMP1", "CYLTEMP3", "CARTAIRTEMPLEFT",
          "CARTAIRTEMP1", "CARTAIRTEMP3", "FUELPRESS"}},
        {0,
         0.0f,
         {"Manifold", "ManifoldOne", "Manifold11", "Manifold12", "Manifold13", "Manifold14", "Manifold1Right",
          "Manifold1Left"}},
        {0,
         20.0f,
         {"CYLTEMP",        "OILTEMP",        "FUELPRESS",      "OILPRESSONEDoble", "OILPRESSONE",
          "OILTEMPONE",     "FUELPRESSONE",   "OILPRESSLeft",   "FUELPRESSLeft",    "OILTEMPONELeft",
          "CYLTEMPLeft",    "OILTEMPONE1",    "OILTEMPONE3",    "CYLTEMP01",        "CYLTEMP03",
          "OILPRESSLeft01", "OILPRESSLeft02", "OILTEMPRight",   "OILTEMPLeft"}},
        {0,
         -20.0f,
         {"OILPRESS", "FUELPRESSONEDoble", "OILPRESSRight", "FUELRESSRight", "OILTEMPONERight", "CYLTEMPRight",
          "OILTEMPONE2", "CYLTEMP02", "CYLTEMP04", "OILPRESSRight01", "OILPRESSRight02"}},
    };
    return rows;
}

bool listsName(const std::vector<const char*>& names, const std::string& name)
{
    // The string on the left makes this compare the text, not the pointers.
    return std::any_of(names.begin(), names.end(), [&name](const char* listed) { return name == listed; });
}

std::unique_ptr<UOPlaneInstrument> makeInstrument(InstrumentKind kind, TLUnit* unit, Ogre::SceneNode* pivot,
                                                  std::int32_t mode)
{
    switch (kind)
    {
    case InstrumentKind::ALTIMETER:
        return std::make_unique<UOAltimeter>(unit, pivot, mode);
    case InstrumentKind::CLOCK:
        return std::make_unique<UOClock>(unit, pivot, mode);
    case InstrumentKind::SPEEDOMETER:
        return std::make_unique<UOSpeedometer>(unit, pivot, mode);
    case InstrumentKind::HORIZON:
        return std::make_unique<UOArtificialHorizon>(unit, pivot);
    case InstrumentKind::COMPASS:
        return std::make_unique<UOCompass>(unit, pivot);
    case InstrumentKind::GEAR:
        return std::make_unique<UOGearIndicator>(unit, pivot, mode);
    case InstrumentKind::TACHOMETER:
        return std::make_unique<UOTachometer>(unit, pivot, mode);
    case InstrumentKind::FLAPS:
        return std::make_unique<UOFlapsIndicator>(unit, pivot, mode);
    case InstrumentKind::VARIOMETER:
        return std::make_unique<UOVariometer>(unit, pivot, mode);
    case InstrumentKind::TURN_AND_SLIP:
        return std::make_unique<UOTurnAndSlip>(unit, pivot, mode);
    case InstrumentKind::FUEL:
        return std::make_unique<UOFuelGauge>(unit, pivot, mode);
    case InstrumentKind::DIRECTION_ARROW:
        return std::make_unique<UODirectionArrow>(unit, pivot, mode);
    }
    // Reached only with a kind that has no case above, so a new kind needs its own case here.
    return nullptr;
}
} // namespace

std::unique_ptr<UOPlaneInstrument> UOPlaneInsturmentFactory::create(TLUnit* unit, Ogre::SceneNode* pivot,
                                                                    const std::string& name)
{
    // Fixed cockpit parts arrive here with a null pivot, so this is an ordinary outcome and is not
    // logged.
    if (unit == nullptr || pivot == nullptr)
        return nullptr;
    const std::int32_t nation = nationOf(*unit);
    for (const InstrumentRow& row : instrumentRows())
        if (listsName(row.names, name))
            return makeInstrument(row.kind, unit, pivot, nation == NATION_USA ? row.americanMode : row.otherMode);
    // Asked only after the first table, so a name listed in both becomes the instrument. Both
    // sides are reduced to American or not, which is how a row of nation 0 comes to match a
    // Japanese aircraft.
    for (const EngineGaugeRow& row : engineGaugeRows())
        if ((row.nation == NATION_USA) == (nation == NATION_USA) && listsName(row.names, name))
            return std::make_unique<UOEngineGauge>(unit, pivot, row.centre);
    // The caller keeps the part's nodes and mesh; the part merely has nothing to move it.
    logError("UOPlaneInsturmentFactory::create", "Invalid plane instrument type: " + name);
    return nullptr;
}
