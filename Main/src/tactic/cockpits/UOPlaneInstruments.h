#pragma once

#include <OgreVector.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

class TLUnit;

namespace Ogre
{
class SceneNode;
}

// One moving dial of a pilot's cockpit: it sets its pivot node from the
// aircraft it sits in, every frame while the cockpit is shown.  Picture only:
// it reads the aircraft and never writes it.  Holds the aircraft and the
// pivot without owning them.  Main thread only.
class UOPlaneInstrument
{
public:
    UOPlaneInstrument(TLUnit* aircraft, Ogre::SceneNode* pivotNode) : unit(aircraft), pivot(pivotNode) {}
    virtual ~UOPlaneInstrument() = default;
    UOPlaneInstrument(const UOPlaneInstrument&) = delete;
    UOPlaneInstrument& operator=(const UOPlaneInstrument&) = delete;

    virtual void update() = 0;

    TLUnit* unit = nullptr;
    Ogre::SceneNode* pivot = nullptr;

protected:
    void reset() const;
    // Degrees about the pivot's own axis.
    void pitchBy(float degrees) const;
};

// A dial whose one choice of face or behaviour is its mode.
class UOModeInstrument : public UOPlaneInstrument
{
public:
    UOModeInstrument(TLUnit* aircraft, Ogre::SceneNode* pivotNode, std::int32_t instrumentMode)
        : UOPlaneInstrument(aircraft, pivotNode), mode(instrumentMode)
    {
    }
    std::int32_t mode;
};

// Height: one turn per 1000, 10000 or 100000 of it (scale 0, 1, 2).
class UOAltimeter : public UOPlaneInstrument
{
public:
    UOAltimeter(TLUnit* aircraft, Ogre::SceneNode* pivotNode, std::int32_t dialScale)
        : UOPlaneInstrument(aircraft, pivotNode), scale(dialScale)
    {
    }
    void update() override;
    std::int32_t scale;
};

// The machine's own clock, not the battle's: 0 seconds, 1 minutes, 2 hours.
class UOClock : public UOPlaneInstrument
{
public:
    UOClock(TLUnit* aircraft, Ogre::SceneNode* pivotNode, std::int32_t clockHand)
        : UOPlaneInstrument(aircraft, pivotNode), hand(clockHand)
    {
    }
    void update() override;
    // Radians about the dial's axis at that time.
    static float handAngle(std::int32_t hand, const std::tm& time, std::int32_t milliseconds);
    std::int32_t hand;
};

// 0 knots, 1 km/h, 2 mph.
class UOSpeedometer : public UOPlaneInstrument
{
public:
    UOSpeedometer(TLUnit* aircraft, Ogre::SceneNode* pivotNode, std::int32_t dialScale)
        : UOPlaneInstrument(aircraft, pivotNode), scale(dialScale)
    {
    }
    void update() override;
    // Degrees of the needle at `speed` metres per second.
    static float needleDegrees(std::int32_t scale, float speed);
    std::int32_t scale;
};

// Modes 0 and 1 are needles turning opposite ways; 2 is a pin that drops
// when the gear is down and rises when it is up, never in between.
class UOGearIndicator : public UOPlaneInstrument
{
public:
    UOGearIndicator(TLUnit* aircraft, Ogre::SceneNode* pivotNode, std::int32_t indicatorMode);
    void update() override;
    Ogre::Vector3 restPosition;
    float lastState = 1.0f;
    std::int32_t mode;
};

class UOArtificialHorizon : public UOPlaneInstrument
{
public:
    using UOPlaneInstrument::UOPlaneInstrument;
    void update() override;
};

class UOCompass : public UOPlaneInstrument
{
public:
    using UOPlaneInstrument::UOPlaneInstrument;
    void update() override;
};

// Engine revolutions from the throttle; scales 3 and 4 end at 3500.
class UOTachometer : public UOPlaneInstrument
{
public:
    UOTachometer(TLUnit* aircraft, Ogre::SceneNode* pivotNode, std::int32_t dialScale);
    void update() override;
    float maxRevolutions = 0.0f;
    float smoothedThrottle = 0.0f;
    std::int32_t scale;
};

// 0 magnitude of the flaps' angle, 1 signed.
class UOFlapsIndicator : public UOModeInstrument
{
public:
    using UOModeInstrument::UOModeInstrument;
    void update() override;
};

// Climb speed, smoothed so that the needle does not jump.
class UOVariometer : public UOModeInstrument
{
public:
    using UOModeInstrument::UOModeInstrument;
    void update() override;
    float smoothedClimb = 0.0f;
};

// 0 the ball (yaw rate), 1 the turn needle (bank and roll rate).
class UOTurnAndSlip : public UOModeInstrument
{
public:
    using UOModeInstrument::UOModeInstrument;
    void update() override;
};

class UOFuelGauge : public UOModeInstrument
{
public:
    using UOModeInstrument::UOModeInstrument;
    void update() override;
};

// Points to where the aircraft started (mode 0) or to its target (mode 1).
class UODirectionArrow : public UOPlaneInstrument
{
public:
    UODirectionArrow(TLUnit* aircraft, Ogre::SceneNode* pivotNode, std::int32_t arrowMode);
    void update() override;
    Ogre::Vector3 startPosition;
    std::int32_t mode;
};

// A gauge the game does not model: its needle wanders around `centre`.
class UOEngineGauge : public UOPlaneInstrument
{
public:
    static constexpr float AMPLITUDE = 30.0f;
    static constexpr std::int32_t PERIOD = 20;

    UOEngineGauge(TLUnit* aircraft, Ogre::SceneNode* pivotNode, float gaugeCentre)
        : UOPlaneInstrument(aircraft, pivotNode), centre(gaugeCentre)
    {
    }
    void update() override;
    float centre;
    float amplitude = AMPLITUDE;
    float step = 0.0f;
    float reading = 0.0f;
    std::int32_t period = PERIOD;
    std::int32_t countdown = 0;
};

// Turns the name of a cockpit part into its instrument.
class UOPlaneInsturmentFactory
{
public:
    // A new instrument for the part, or null: silently for a missing aircraft
    // or pivot (a fixed part), with a logged error for a name no instrument
    // answers to on the aircraft's nation.
    static std::unique_ptr<UOPlaneInstrument> create(TLUnit* unit, Ogre::SceneNode* pivot, const std::string& name);
};
