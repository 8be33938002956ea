#pragma once

// The shipped campaign data with both players, a base manager and the
// script bridge: sample bases are made by name and given an owner.

#include "ObjectAttribute.h"
#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLFormationSampleWorld.h"
#include "SLHelpers.h"
#include "ScriptContext.h"
#include "TreeValues.h"

#include <memory>
#include <string>

struct SLBaseSampleWorld : SLFormationSampleWorld
{
    SLBaseSampleWorld() : bases(std::make_unique<SLBaseManager>(node("Bases"))) {}
    ~SLBaseSampleWorld()
    {
        formations.reset();
        bases.reset();
    }
    SLBaseSampleWorld(const SLBaseSampleWorld&) = delete;
    SLBaseSampleWorld& operator=(const SLBaseSampleWorld&) = delete;

    ScriptContext& lua() { return *scripts.getCurrentContext(); }
    // The base, also as the script's global `base`.
    SLBase& base(const std::string& name, std::uint8_t owner)
    {
        SLBase& made = *bases->getBase(bases->createBase(name));
        made.setOwner(owner);
        lua().doString("base = get_base('" + name + "')");
        return made;
    }
    std::int32_t countForces(const std::string& player, const std::string& baseName) const
    {
        const ObjectAttributeRef forces =
            getChildObject(getChildObject(host.params, "BaseStartingForces_" + player + "_arcade", false), baseName,
                           false);
        std::int32_t total = 0;
        if (forces)
            for (auto it = forces->childrenBegin(); it != forces->childrenEnd(); ++it)
                total += getIntAttribute(getChildObject(forces, it->first, false), "Count", 0);
        return total;
    }

    std::unique_ptr<SLBaseManager> bases;
};
