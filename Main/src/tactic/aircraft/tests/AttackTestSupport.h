#pragma once

#include "AIOrdersQueue.h"
#include "AircraftTestSupport.h"
#include "TLShip.h"
#include "TLUnitAmmo.h"

#include <string>
#include <vector>

// An aircraft that remembers where it was sent instead of flying there, so
// that the attack decisions can be read without the flight step.
class RecordingAirUnit : public TLAirUnit
{
public:
    using TLAirUnit::TLAirUnit;
    struct Move
    {
        Ogre::Vector3 point;
        bool byUser;
    };
    void moveTo(double x, double y, double z, std::int32_t, std::int32_t byUser) override
    {
        moves.push_back({Ogre::Vector3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)),
                         byUser != 0});
    }
    std::vector<Move> moves;
};

// Aircraft and ships made by hand for the attack decisions.  Templates:
// "at_bomb" a bomb, "at_torpedo" a torpedo, "at_deep" a depth charge,
// "at_ship" a destroyer, "at_sub" a submarine, and one aircraft template per
// class named "at_" + class.
class AttackFixture : public AircraftFixture
{
protected:
    AttackFixture()
    {
        defineProjectile("at_bomb");
        TLUnitTemplateInfo& torpedo = defineProjectile("at_torpedo");
        torpedo.IsBomb = false;
        torpedo.IsTorpedo = true;
        TLUnitTemplateInfo& deep = defineProjectile("at_deep");
        deep.IsBomb = false;
        deep.IsDeepBomb = true;
        defineTemplate("at_ship", "ship").Icon = "Esminec";
        defineTemplate("at_sub", "ship").Icon = "Submarine";
        for (const char* kind : {"Fighter", "Bomber", "Pikir", "TorpedoBomber"})
            defineAircraft(std::string("at_") + kind, kind);
    }

    // An aircraft of `kind` at `position` heading along +x, with flight data
    // of maximum speed 150, cruise speed 100, yaw rate 0.5 and pitch rate 1.
    RecordingAirUnit& plane(const std::string& kind, const Ogre::Vector3& position = Ogre::Vector3(0, 500, 0))
    {
        RecordingAirUnit& made =
            makeOwner<RecordingAirUnit>(kind, "at_" + kind, TLUnit::UF_IS_PLANE | TLUnit::UF_UPDATEABLE, position);
        made.loadClassParams();
        made.PlayerID = 0;
        made.IsIntersectionUnit = true;
        TLPlaneUnitData& data = giveFlightData(made);
        data.staticValues.maxSpeed = 150.0f;
        data.staticValues.speed = 100.0f;
        data.staticValues.handling = Ogre::Vector3(1.5f, 0.5f, 1.0f);
        data.setLinSpeed(100.0f, "test");
        return made;
    }
    static void load(TLAirUnit& aircraft, const std::string& type, std::int32_t count)
    {
        aircraft.getAmmo()->addAmmos({{type, count}});
        aircraft.getAmmo()->setCurrentType(type);
    }
    // A ship of player 1 at `position` heading along +x, standing.
    TLShip& ship(const std::string& templateName = "at_ship", const Ogre::Vector3& position = Ogre::Vector3(3000, 0, 0))
    {
        TLShip& made = makeOwner<TLShip>(templateName, templateName, TLUnit::UF_SHIP | TLUnit::UF_UPDATEABLE, position);
        made.IsIntersectionUnit = true;
        made.IsNotMoving = true;
        return made;
    }
    static void setUnderWay(TLShip& target)
    {
        target.IsNotMoving = false;
        target.CurSpeed = 0.2f;
        target.CurTargetPoints = {target.getPosition() + Ogre::Vector3(100000, 0, 0)};
    }
    static AIOrder* frontOrder(TLUnit& unit) { return unit.getOrdersQueue()->getFront(); }
    // Registers a unit made here with the battle, as its searches need.
    void enlist(TLUnit& unit)
    {
        for (const TLUnitRef& ref : owners)
            if (ref.get() == &unit)
                manager->add(ref);
    }
};
