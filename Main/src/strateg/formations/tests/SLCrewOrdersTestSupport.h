#pragma once

// The orders that train, rest and refit crews on a base: the two players,
// the base "Midway" of the local player with stores of money, oil and
// ammunition, cruisers of 100 Recruit seamen, hourly rates of 10 for every
// training of Recruits and a calendar that a test sets to any minute.

#include "CargoHold.h"
#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLDateTime.h"
#include "SLEconomicResources.h"
#include "SLEconomist.h"
#include "SLFormationPlayersTestSupport.h"
#include "SLMainAI.h"
#include "SLMen.h"
#include "SLUnit.h"
#include "TreeValues.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct CrewOrdersWorld : SLFormationTestWorld
{
    CrewOrdersWorld()
    {
        const ObjectAttributeRef recruits = getChildObject(getChildObject(host.params, "Training", true), "Recruit", true);
        for (const char* training : {"Theory", "Shooting", "Hard"})
            writeChildValue<IntegerAttribute>(recruits, training, 10);
        writeChildValue<FloatAttribute>(getChildObject(getChildObject(host.params, "Ammos", true), "Ammo", true),
                                        "Weight", 1.0f);
        ai = makeFormationTestPlayers(*this);
        getChildObject(getChildObject(host.params, "Bases", true), "Midway", true);
        bases = std::make_unique<SLBaseManager>(node("Bases"));
        base = bases->getBase(bases->createBase("Midway"));
        base->setOwner(0);
        ai->getPlayer(0)->getEconomist().getResources().getResource("Money") = 100000.0f;
        for (std::int32_t kind : {CargoHold::DRY, CargoHold::LIQUID})
            base->getCargoStore(kind)->setCapacity(100000.0f);
        base->getCargoStore(CargoHold::LIQUID)->add("Resources", "Oil", 1000.0f);
        base->getCargoStore(CargoHold::DRY)->add("Ammos", "Ammo", 20000.0f);
    }
    ~CrewOrdersWorld()
    {
        formations.reset();
        bases.reset();
        ai.reset();
    }
    // A formation of the local player with one cruiser of 100 Recruits per
    // status; on the base unless told otherwise.
    SLFormation& crews(const std::vector<std::string>& statuses, bool onBase = true)
    {
        SLFormation& made = formation();
        made.setOwner(0);
        for (const std::string& status : statuses)
        {
            const std::int32_t id = unit("Ships.Cruiser");
            get(id)->getMen().addMen(0, 0, 100, 0.5f);
            get(id)->setStatus(status);
            made.addUnit(id, false);
        }
        made.updateParams();
        if (onBase)
            made.setBaseId(base->getId());
        return made;
    }
    SLUnit& unitOf(const SLFormation& formation, std::size_t index) const
    {
        return *get(formation.getAllUnits()[index]);
    }
    // The loop's minute and the calendar jump to the minute as a loaded
    // game's would.
    void setMinute(double minute)
    {
        const ObjectAttributeRef saved = makeObjectAttribute("Save");
        calendar.save(saved);
        writeChildValue<FloatAttribute>(getChildObject(saved, "DataTime", false), "CurrentGameMin", minute);
        calendar.load(saved);
        ai->setUpdateCount(static_cast<std::uint32_t>(minute));
    }

    std::unique_ptr<SLMainAI> ai;
    std::unique_ptr<SLBaseManager> bases;
    SLBase* base = nullptr;
    SLDateTime calendar{1, 6, 1943, 0, 0, 0};
};
