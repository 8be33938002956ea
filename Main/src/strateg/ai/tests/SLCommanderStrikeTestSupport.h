#pragma once

// The scouts' small map with armed aircraft for the base commander: the
// model "Striker" (unit type Fighter) flies 300 map units on a full tank of
// 400, so that a third of its range is 100; its racks: 1 two bombs, 2 four
// rockets, 5 two depth charges, 6 the weapon "Doom"; against ships it takes
// 1, against aircraft 2, against submarines 5, against buildings 1, as
// mass-destruction carrier 6.  Its gun ammunition is
// "Ammo" (100).  Formation types "Fighter_Squadron" (role "Fighter"),
// "Bomber_Squadron" (role "Bomber") and "Sub_Division" (a submarine marker).
// The ship "Hunter" (unit type Cruiser) sails 256 map units on its 100 of
// fuel, has 100 of health and carries 500 of gun ammunition; the patrol
// and hunter types are made of it.  Base "A" of Japan (1, a computer
// player) stands at (64, 200) unless told otherwise, with stores of bombs,
// rockets, depth charges and gun ammunition.

#include "SLScoutTestSupport.h"

#include "CargoHold.h"
#include "SLFormationAction.h"
#include "SLFormationManager.h"
#include "SLPlayer.h"
#include "SLUnitManager.h"

#include <string>
#include <vector>

inline std::string strikeRackPort(const std::string& name, int variant, const std::string& ammo, int count)
{
    return "<object name=\"" + name + "\"><integer name=\"Variant\" value=\"" + std::to_string(variant)
           + "\"/><string name=\"AmmoType\" value=\"" + ammo + "\"/><float name=\"NumbX\" value=\""
           + std::to_string(count) + "\"/><float name=\"NumbY\" value=\"1\"/><float name=\"NumbZ\" value=\"1\"/></object>";
}

inline std::string strikeTestParams()
{
    std::string params = scoutTestParams();
    auto insertAfter = [&params](const std::string& anchor, const std::string& text) {
        params.insert(params.find(anchor) + anchor.size(), text);
    };
    insertAfter("<object name=\"0\">", "<object name=\"Hunter\"><string name=\"ChildTable\" value=\"Ships\"/></object>");
    insertAfter("<object name=\"Ships\">",
                "<object name=\"Hunter\"><integer name=\"Type\" value=\"0\"/><float name=\"Speed\" value=\"30\"/>"
                "<float name=\"Fuel\" value=\"100\"/><float name=\"Vitality\" value=\"100\"/>"
                "<float name=\"StoreCapacity\" value=\"1000\"/><string name=\"AmmoLoadingTemplate\" value=\"Ammo 500\"/>"
                "<object name=\"Prototype\"><float name=\"FuelConsumption\" value=\"6\"/></object></object>");
    insertAfter("<object name=\"1\">", "<object name=\"Striker\"><string name=\"ChildTable\" value=\"Airplanes\"/></object>");
    insertAfter("<object name=\"Airplanes\">",
                "<object name=\"Striker\"><integer name=\"Type\" value=\"1\"/><string name=\"QMU\" value=\"striker\"/>"
                "<float name=\"MaxWeight\" value=\"3000\"/><float name=\"Fuel\" value=\"400\"/>"
                "<float name=\"StoreCapacity\" value=\"2000\"/><float name=\"Speed\" value=\"300\"/>"
                "<string name=\"RacksVsShip\" value=\"1\"/><string name=\"RacksVsAirplane\" value=\"2\"/>"
                "<string name=\"RacksVsSubmarine\" value=\"5\"/><string name=\"RacksVsBuilding\" value=\"1\"/>"
                "<string name=\"WMDRacks\" value=\"6;1\"/>"
                "<object name=\"Prototype\"><float name=\"MaxFuel\" value=\"400\"/><float name=\"Weight\" value=\"2000\"/>"
                "<float name=\"AmmoWeight\" value=\"100\"/><float name=\"Speed\" value=\"300\"/>"
                "<float name=\"FuelConsumption\" value=\"204.8\"/></object></object>");
    insertAfter("<object name=\"Formations\">",
                "<object name=\"Fighter_Squadron\"><string name=\"Kind\" value=\"Avia\"/>"
                "<string name=\"Role\" value=\"Fighter\"/></object>"
                "<object name=\"Bomber_Squadron\"><string name=\"Kind\" value=\"Avia\"/>"
                "<string name=\"Role\" value=\"Bomber\"/></object>"
                "<object name=\"Sub_Division\"><string name=\"FishType\" value=\"Submarine\"/></object>"
                "<object name=\"Destroyer_Battalion_usa\"><string name=\"FishType\" value=\"Surface\"/></object>"
                "<object name=\"Submarine_Division_japan\"><string name=\"FishType\" value=\"Submarine\"/></object>"
                "<object name=\"HeavyCruiser_Battalion_japan\"><string name=\"FishType\" value=\"Surface\"/></object>");
    params.insert(params.rfind("</object></root>"),
                  "<object name=\"Ammos\"><object name=\"Ammo\"><float name=\"Weight\" value=\"1\"/></object>"
                  "<object name=\"Bomb\"><float name=\"Weight\" value=\"100\"/>"
                  "<boolean name=\"Production\" value=\"true\"/></object>"
                  "<object name=\"Rocket\"><float name=\"Weight\" value=\"5\"/>"
                  "<boolean name=\"Production\" value=\"true\"/></object>"
                  "<object name=\"Charge\"><float name=\"Weight\" value=\"50\"/>"
                  "<boolean name=\"Production\" value=\"true\"/></object>"
                  "<object name=\"Doom\"><float name=\"Weight\" value=\"200\"/>"
                  "<boolean name=\"Production\" value=\"true\"/></object></object>");
    return params;
}

struct StrikeWorld : ScoutWorld
{
    static constexpr std::uint8_t USA = 0;
    static constexpr std::uint8_t JAPAN = 1;

    explicit StrikeWorld(bool atWar = true, const Ogre::Vector2& home = Ogre::Vector2(64.0f, 200.0f))
        : ScoutWorld(strikeTestParams())
    {
        env.provider.resources["striker_rack.qmu"] =
            "<root><object name=\"Rack\"><object name=\"Ports\">" + strikeRackPort("B1", 1, "Bomb", 2)
            + strikeRackPort("B2", 2, "Rocket", 4) + strikeRackPort("B5", 5, "Charge", 2)
            + strikeRackPort("B6", 6, "Doom", 1)
            + "</object></object></root>";
        // The unit manager reads the racks when it is made.
        formations.reset();
        units = std::make_unique<SLUnitManager>();
        formations = std::make_unique<SLFormationManager>();
        this->home = &base("A", JAPAN, home);
        CargoHold& store = dry();
        store.setCapacity(100000.0f);
        store.addCount("Ammos", "Bomb", 10);
        store.addCount("Ammos", "Rocket", 8);
        store.addCount("Ammos", "Charge", 6);
        store.add("Ammos", "Ammo", 1000.0);
        if (atWar)
        {
            ai->getPlayer(USA)->beginWar();
            ai->getPlayer(JAPAN)->beginWar();
        }
    }

    CargoHold& dry() const { return *home->getCargoStore(CargoHold::DRY); }
    SLCommander& commander() const { return home->getCommander(); }

    // A squadron of `count` strikers of the type on the base, `fuel` of
    // their tanks full, unarmed.
    SLFormation& squadron(const std::string& type, std::size_t count = 1, std::uint8_t owner = JAPAN,
                          float fuel = 1.0f)
    {
        SLFormation& made = formation(type);
        made.setOwner(owner);
        for (std::size_t k = 0; k < count; ++k)
        {
            const std::int32_t id = unit("Airplanes.Striker");
            get(id)->getCargoHold()->clear();
            get(id)->getLoadout()->clear();
            get(id)->setAirGunsAmmo(0.0f);
            get(id)->setFuel(get(id)->getMaxFuel() * fuel);
            made.addUnit(id, false);
        }
        made.updateParams();
        made.setPlayerId(owner);
        made.enterBase(home->getId(), false);
        return made;
    }
    // An enemy formation `distance` east of the base: a cruiser division,
    // a submarine division or (`air`) a scout group.
    SLFormation& enemy(float distance, const std::string& type = "Division_usa")
    {
        const Ogre::Vector2 at = home->getPosition() + Ogre::Vector2(distance, 0.0f);
        SLFormation& made = placed(at.x, at.y, USA, type);
        made.addUnit(type == "Recon_Group" ? scout() : unit("Ships.Cruiser"), false);
        made.updateParams();
        made.setPlayerId(USA);
        return made;
    }
    // A formation of the type on the base with one hunter ship, full of
    // fuel and `ammo` of its ammunition, at `health` of its 100.
    SLFormation& ships(const std::string& type, float ammo = 1.0f, float health = 100.0f)
    {
        SLFormation& made = formation(type);
        const std::int32_t id = unit("Ships.Hunter");
        get(id)->getCargoHold()->clear();
        get(id)->getCargoHold()->add("Ammos", "Ammo", 500.0 * ammo);
        get(id)->setFuel(get(id)->getMaxFuel());
        get(id)->takeDamage(100.0f - health, 0.0f);
        made.addUnit(id, false);
        made.updateParams();
        made.setPlayerId(JAPAN);
        made.enterBase(home->getId(), false);
        return made;
    }
    // Makes `group` a carrier group: an air group of one striker armed with
    // guns only, `ammo` of their rounds aboard, joins it.
    void airGroup(SLFormation& group, float ammo)
    {
        SLFormation& air = formation("Fighter_Squadron");
        const std::int32_t id = unit("Airplanes.Striker");
        get(id)->getCargoHold()->clear();
        get(id)->getAmmoTemplate() = {{"Ammo", 100.0f}};
        get(id)->getCargoHold()->add("Ammos", "Ammo", 100.0 * ammo);
        get(id)->setFuel(get(id)->getMaxFuel());
        air.addUnit(id, false);
        air.setOwner(JAPAN);
        group.attachChild(&air);
        group.updateParams();
    }
    std::int32_t rackOf(const SLFormation& formation) const
    {
        return get(formation.getAllUnits().front())->getRackVariant();
    }

    SLBase* home = nullptr;
};
