#pragma once

#include "SLFormationAction.h"

#include <cstdint>
#include <functional>

class SLBase;
class SLFormation;
class SLZone;

// Takes a formation to a zone's base site and founds the zone's base there,
// paid from the owner's money (free in a mission): the zone passes to the
// owner, engineers of the crews go ashore to build and the formation enters
// the new base.  A march to the site goes in front of it; it founds at most
// one base and finishes in its turn whatever came of it.
class FoundBaseAction : public SLFormationAction
{
public:
    static constexpr const char* NAME = "FoundBase";
    // The formation's problem flag when its owner could not pay.
    static constexpr std::uint32_t PROBLEM_NO_MONEY = 0x08;
    // Engineers the crews hand to a new base at most.
    static constexpr std::int32_t FOUNDING_ENGINEERS = 10;

    // The factory's defaults: no actor, no zone, no site.
    FoundBaseAction();
    // Puts the march to the zone's base site in front of the queue; a zone
    // without a site gets no march, and the founding turn refuses it.
    FoundBaseAction(MovableFormation* actor, std::int32_t zoneId);

    int execute(unsigned int counter) override;
    std::string getName() const override { return NAME; }
    bool save(const ObjectAttributeRef& node) const override;
    bool load(const ObjectAttributeRef& node) override;
    bool getGoalPosition(Ogre::Vector2& point) const override;

    std::int32_t getZoneId() const { return mZoneId; }

    // How the local player's new base appears on the map (its flag and its
    // icon, as the map's options ask); nothing is shown until the map's
    // base information installs it.  The previous one is returned.
    using NewBaseDisplay = std::function<void(SLBase& base)>;
    static NewBaseDisplay setNewBaseDisplay(NewBaseDisplay display);
    // The local player hears that the zone's base is beyond his money, the
    // message pointing at the zone's centre.
    static void announceNoMoney(const SLZone& zone);

private:
    // The zone's base site becomes the goal; false when it has none.
    bool readGoal();
    // True when the owner can pay (nothing is taken yet); otherwise the
    // formation is marked and the local player told.
    bool canPay(SLFormation& formation, const SLZone& zone, float cost) const;
    void found(SLFormation& formation, SLZone& zone, float cost) const;
    // Up to FOUNDING_ENGINEERS engineers of the crews, the best first, go
    // ashore as far as the base has room; the crews lose only those.
    static void landFoundingEngineers(const SLFormation& formation, SLBase& base);

    float mPosX;
    float mPosY;
    std::int32_t mZoneId;
};
