#pragma once

#include "SLFormationAction.h"

#include <cstdint>

class SLBase;
class SLFormation;

// Brings the formation onto a base: a march to the base in front, then on
// arrival the landing, the entry, and the base's reinforcement and supply.
// A base that cannot take the formation makes it finish without moving.
class GoToBaseAction : public SLFormationAction
{
public:
    static constexpr const char* NAME = "GoToBase";

    // The factory's defaults: no actor, no base.
    GoToBaseAction();
    GoToBaseAction(MovableFormation* actor, std::int32_t baseId);
    // A transporter of cargo orders that gives up its way at sea is no
    // transporter of the base any more.
    ~GoToBaseAction() override;

    // Once only: a formation not on the base yet marches there first.
    void activate() override;
    int execute(unsigned int counter) override;
    std::string getName() const override { return NAME; }
    bool save(const ObjectAttributeRef& node) const override;
    bool load(const ObjectAttributeRef& node) override;

    std::int32_t getBaseId() const { return mBaseId; }
    bool reportsArrival() const override { return mIsReport; }
    // Whether the arrival is announced among the important messages.
    void setReport(bool report) { mIsReport = report; }

private:
    void applyLandingLosses(SLFormation& formation, const SLBase& base) const;
    void reportArrival(const SLFormation& formation, const SLBase& base) const;

    float mPosX;
    float mPosY;
    std::int32_t mBaseId = -1;
    bool mIsReport = false;
};
