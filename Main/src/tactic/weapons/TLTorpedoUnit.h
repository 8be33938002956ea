#pragma once

#include "TLUnit.h"

#include <string>

// A torpedo in the water or on its way there, released by an aircraft, a
// ship or a submarine.  Its controller ("Torpedo" or "GuidedTorpedo")
// carries it; the torpedo itself keeps the length of its run, its magnetic
// fuze and, for an acoustic torpedo, the ship its homing head hears.  The
// unit manager's collision check feeds the fuze and the homing head with
// every unit near it each step.  The kind comes from the template's name:
// "_M_I" magnetic, "_A_SA" acoustic homing, anything else a plain torpedo.
// Construction draws from the synchronised table (the deaf window, and an
// acoustic torpedo's turn side), so every machine builds the same torpedo.
// Main thread only.
class TLTorpedoUnit : public TLUnit
{
public:
    TLTorpedoUnit(const std::string& name, const ObjectAttributeRef& templateNode, Ogre::SceneNode* parentNode);
    ~TLTorpedoUnit() override = default;

    // A homing head that never goes deaf, and the far end of a deaf window
    // that never ends.
    static constexpr float NEVER = 1000000.0f;

    // The fuze seen from `unit` at `distance`: true when it fires now.  Once
    // armed it listens to the unit it locked on alone.
    bool checkMagneticFuze(float distance, TLUnit* unit);
    // The homing head hears `unit` at `distance`; the loudest ship ahead
    // heard since the check began becomes the one it follows.
    void acquireTarget(TLUnit* unit, float distance);
    // What the collision check does first, each step: the head has heard
    // nothing yet.
    void startListening();
    // The collision check's look at `unit`, `distance` from the torpedo
    // (`close`: within touching reach, where its parts are measured): the
    // homing head hears it and the fuze senses it.  True when the fuze fired
    // at it; the unit has taken the blast and the torpedo is to be removed.
    bool sense(TLUnit& unit, float distance, bool close);
    bool isHoming() const { return (Flags & (UF_TORPEDO | UF_TORPEDO_MARK)) == (UF_TORPEDO | UF_TORPEDO_MARK); }
    bool hasMagneticFuze() const
    {
        return (Flags & (UF_TORPEDO | UF_TORPEDO_VARIANT)) == (UF_TORPEDO | UF_TORPEDO_VARIANT);
    }
    // The head hears nothing while the run is inside its deaf window.
    bool isDeaf() const { return MalfunctionRange < SwimUnderwaterRange && SwimUnderwaterRange < ReoperatingRange; }
    bool isSpent() const { return !(SwimUnderwaterRange < UnderwaterRange); }

    // The run a launcher gives the torpedo: a speed below 1 runs at 150.
    void setRun(float speed, float range);
    // The run from the torpedo's ammunition entry (its template's name, or
    // that name capitalised), with these values for keys it lacks (the range
    // in thousands of metres); a range below 5 runs 1000.  False, and
    // nothing changed, without an entry.
    bool takeRunFromAmmo(float defaultSpeed, float defaultRange);

    // TLUnit
    bool isShip() const override { return false; }
    bool update() override;
    bool save(const ObjectAttributeRef& node) override;
    bool load(const ObjectAttributeRef& node) override;
    bool resolveUnitLinks() override;
    void onUnitRemoved(AIUnit* unit) override;

    // Saved.
    float SwimUnderwaterRange = 0.0f;
    float UnderwaterRange = 2000.0f;
    float UnderwaterSpeed = 100.0f;
    // Below -1000 until the controller has seen where the torpedo was released.
    float InitialHeight = -10000.0f;
    bool MagneticFuzeArmed = false;
    float MagneticFuzeRange = 15.0f;
    float MinProximity = NEVER;
    // The least squared cosine between the run and the way to a ship that
    // the head hears: a cone of about 30 degrees.
    float Directivity = 0.75f;
    float MaxLoudness = 0.0f;
    float HalvedTurningSpeed = 0.15f;
    bool TurnDirection = false;
    float MalfunctionRange = NEVER;
    float ReoperatingRange = NEVER;
    // Saved by name; they let go of a unit that leaves the battle.
    UnitLink<TLUnit> FuzeTarget{this};
    UnitLink<TLUnit> CurrentTarget{this};

private:
    void drawDeafWindow();
    // The fuze's blast on `unit`: the nearer its nearest part, the harder.
    void fuzeBlast(TLUnit& unit);
    // The run is over: the splash where it ends, and the torpedo is done.
    void endRun();
    void bindKeys(const ObjectAttributeRef& node, bool load);

    // Between `load` and `resolveUnitLinks` only.
    std::string mFuzeTargetName;
    std::string mCurrentTargetName;
};
