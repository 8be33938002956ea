#pragma once

#include "SLFormationAction.h"

class SLFormation;

// Teaches the crews of a formation on a base over strategic time, beside its
// other orders.  Every fifth turn it trains for the minutes since its last
// turn and ends once nobody has anything left to learn at it (or the
// formation is off its base).  The shooting and hard trainings and the rest
// share its clock and its saved form.
class TheoryTrainingAction : public SLFormationAction
{
public:
    static constexpr const char* NAME = "TheoryTraining";

    // The factory's defaults: no actor, the clock at 0.
    TheoryTrainingAction();
    // The clock starts at the strategic minute the loop has reached.
    explicit TheoryTrainingAction(MovableFormation* actor);

    // Once only: the clock starts when the training does, so that an order
    // made without a time (by the factory) does not count the whole
    // campaign as its first lesson.
    void activate() override;
    int execute(unsigned int counter) override;
    std::string getName() const override { return NAME; }
    bool save(const ObjectAttributeRef& node) const override;
    bool load(const ObjectAttributeRef& node) override;

    // The strategic minute of the last turn that acted.
    float getTime() const { return mTime; }

protected:
    // The counter minutes the training acts on are multiples of this.
    virtual unsigned int getPeriod() const { return 50; }
    // What the formation trains ("Theory", "Shooting", "Hard").
    virtual const char* getTraining() const { return "Theory"; }
    // The minutes since the last turn that acted; the clock moves to now.
    float takeElapsedMinutes();
    SLFormation* getFormation() const;

    // The strategic minutes the loop has run; 0 without a campaign.
    static float strategicMinutes();

private:
    float mTime;
};
