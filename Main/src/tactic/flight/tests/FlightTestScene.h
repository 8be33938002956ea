#pragma once

#include "TLUnit.h"
#include "TLUnitTemplateInfo.h"
#include "UnitManagerTestSupport.h"

#include <OgreSceneNode.h>

#include <deque>
#include <string>
#include <vector>

// A unit manager with bodies registered in it, so that a bomb finds the unit
// that dropped it by name, and basic parameters that the tests keep alive.
class FlightFixture : public UnitManagerFixture
{
protected:
    FlightFixture() { make(); }
    ~FlightFixture() override
    {
        kept.clear();
        manager.reset();
    }

    // A registered body at `position` moving at `speed`, stepped by
    // `controller` when it has one.
    TLUnit& body(const std::string& name, std::uint32_t flags, const Ogre::Vector3& position,
                 const Ogre::Vector3& speed = Ogre::Vector3::ZERO, TLUnitController* controller = nullptr)
    {
        const TLUnitRef made = unit(name, flags | TLUnit::UF_UPDATEABLE);
        made->setPosition(position);
        made->Speed = speed;
        made->setController(controller);
        manager->add(made);
        kept.push_back(made);
        return *made;
    }
    // Basic parameters with that explosive power, kept by the fixture.
    const TLUnitTemplateInfo* power(float exploPower)
    {
        infos.emplace_back();
        infos.back().ExploPower = exploPower;
        return &infos.back();
    }
    static Ogre::Vector3 xAxis(const TLUnit& unit) { return unit.getOrientation() * Ogre::Vector3::UNIT_X; }
    static Ogre::Vector3 yAxis(const TLUnit& unit) { return unit.getOrientation() * Ogre::Vector3::UNIT_Y; }

    std::deque<TLUnitTemplateInfo> infos;
    // The tests' own references: a body the manager lets go stays readable.
    std::vector<TLUnitRef> kept;
};
