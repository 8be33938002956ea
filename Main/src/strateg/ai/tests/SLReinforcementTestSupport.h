#pragma once

// The delivery world made for base reinforcement: Japan, a computer player,
// holds its main base Base2 and two more bases; its fighter battalions take
// three fighters, its carrier battalions one carrier (two aircraft places)
// or one escort carrier (one place).  Fighters fly 4000 map units.

#include "SLDeliveryTestSupport.h"

#include "AttributePath.h"
#include "SLFormation.h"
#include "SLReinforcementPlanner.h"
#include "SLStrategist.h"
#include "GoToBaseAction.h"
#include "SLFormationAction.h"

#include <string>
#include <vector>

struct ReinforcementWorld : DeliveryWorld
{
    static constexpr std::uint8_t JAPAN = 1;
    static constexpr float FIGHTER_RANGE = 4000.0f;

    ReinforcementWorld()
    {
        setInt("UnitsType.AircraftCarrier.Num", 5);
        setInt("UnitsType.EscortAircraftCarrier.Num", 6);
        for (const auto& [model, type, places] :
             std::vector<std::tuple<const char*, int, int>>{{"Flattop", 5, 2}, {"Escort", 6, 1}})
        {
            const std::string path = std::string("Ships.") + model;
            setInt(path + ".Type", type);
            setInt(path + ".AirplanesCount", places);
            setFloat(path + ".Speed", 20.0f);
            getAttributeByPath<ObjectAttribute>(host.params, AttributePath(path + ".Prototype"), true);
        }
        setFloat("Airplanes.Fighter.Prototype.MaxFuel", 100.0f);
        setFloat("Airplanes.Fighter.Prototype.FuelConsumption", 10.0f);
        for (const auto& [battalion, unitType, count] : std::vector<std::tuple<const char*, const char*, int>>{
                 {"Fighter_Battalion_japan", "Fighter", 3},
                 {"Cruiser_Battalion_japan", "Cruiser", 1},
                 {"AircraftCarrier_Battalion_japan", "AircraftCarrier", 1},
                 {"EscortAircraftCarrier_Battalion_japan", "EscortAircraftCarrier", 1}})
        {
            getAttributeByPath<ObjectAttribute>(host.params, AttributePath(std::string("Formations.") + battalion), true);
            setInt(std::string("FormationsContents.") + battalion + "." + unitType + ".Count", count);
        }
        // The unit manager reads the type names when it is made.
        units.reset();
        units = std::make_unique<SLUnitManager>();
        setInt("Bases.Base1.CapturePriority_japan", 2);
        setInt("Bases.Base2.CapturePriority_japan", 1);
        main = &mainBase(JAPAN);
        // The shared zone's base is Japan's alone here.
        main->setOwner(JAPAN);
        near = &japaneseBase("Base1", Ogre::Vector2(100.0f, 0.0f));
        far = &japaneseBase("Base2", Ogre::Vector2(FIGHTER_RANGE + 1.0f, 0.0f));
        main->setPosition(Ogre::Vector2(0.0f, 0.0f));
    }

    void setInt(const std::string& path, std::int32_t value)
    {
        host.params->getOrCreateByPath(AttributePath(path), ATTR_INTEGER)->fromString(std::to_string(value));
    }
    void setFloat(const std::string& path, float value)
    {
        host.params->getOrCreateByPath(AttributePath(path), ATTR_FLOAT)->fromString(std::to_string(value));
    }
    SLBase& japaneseBase(const std::string& config, const Ogre::Vector2& position)
    {
        SLBase& made = *baseManager->getBase(baseManager->createBase(config));
        made.setOwner(JAPAN);
        made.setPosition(position);
        return made;
    }
    // Units of the model ("Airplanes.Fighter", "Ships.Flattop") for Japan,
    // unformed on the base.
    std::vector<std::int32_t> unformed(SLBase& base, const std::string& model, int count)
    {
        std::vector<std::int32_t> ids;
        for (int i = 0; i < count; ++i)
        {
            const std::int32_t id = units->createUnit(
                model, getAttributeByPath<ObjectAttribute>(host.params, AttributePath(model + ".Prototype"), false));
            units->getUnit(id)->setOwner(JAPAN);
            base.addUnformedUnit(id);
            ids.push_back(id);
        }
        return ids;
    }
    SLReinforcementPlanner& planner() { return main->getPlanner(); }
    // Japan's formations of the type, in id order.
    std::vector<SLFormation*> formationsOfType(const std::string& type)
    {
        std::vector<SLFormation*> found;
        for (SLFormation* formation : player(JAPAN).getArmedForces().getFormations().getTargetsAs<SLFormation>())
            if (formation->getFormationTypeName() == type)
                found.push_back(formation);
        return found;
    }
    ObjectAttributeRef node(const std::string& path) const
    {
        return getAttributeByPath<ObjectAttribute>(host.params, AttributePath(path), true);
    }
    // The orders of a formation sent to a base from here.
    static std::vector<std::string> sentOrders() { return {"FuellingOnBase", "GoToBase"}; }
    // The base the last order goes to; -1 when that is no "GoToBase".
    static std::int32_t goalOf(const SLFormation& formation)
    {
        const std::vector<SLFormationAction*> actions = formation.getActions();
        const auto* going = actions.empty() ? nullptr : dynamic_cast<const GoToBaseAction*>(actions.back());
        return going != nullptr ? going->getBaseId() : -1;
    }
    static std::vector<std::string> actionNames(const SLFormation& formation)
    {
        std::vector<std::string> names;
        for (const SLFormationAction* action : formation.getActions())
            names.push_back(action->getName());
        return names;
    }
    std::vector<std::int32_t> requestCounts()
    {
        std::vector<std::int32_t> counts;
        for (const auto& entry : planner().getRequests())
            counts.push_back(entry.second.count);
        return counts;
    }

    SLBase* main = nullptr;
    SLBase* near = nullptr;
    SLBase* far = nullptr;
};
