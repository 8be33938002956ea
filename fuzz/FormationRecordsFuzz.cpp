// Formation records read back from outside: the input is a data tree that is
// taken both as a battle's side (the "Formation_" records the network battle
// planner rebuilds) and as a campaign save (the formation manager's section
// and the formations' own records).

#include "FuzzSupport.h"
#include "QMCC.h"
#include "SLFormation.h"
#include "SLFormationManager.h"
#include "SLLevelHost.h"
#include "SLUnit.h"
#include "SLUnitManager.h"

#include <map>
#include <memory>
#include <set>
#include <string>

namespace
{
// Two ship models, one carrying an air group, and the formation types the
// seeds name.
const char* const FORMATION_FUZZ_PARAMS =
    "<root><object name=\"GameParams\">"
    "<object name=\"UnitsType\"><object name=\"Cruiser\"><integer name=\"Num\" value=\"1\"/></object></object>"
    "<object name=\"Ships\">"
    "<object name=\"Cruiser\"><integer name=\"Type\" value=\"1\"/><object name=\"Prototype\"/></object>"
    "<object name=\"Carrier\"><integer name=\"Type\" value=\"1\"/><string name=\"Airgroup\" value=\"Wing\"/>"
    "<object name=\"Prototype\"/></object></object>"
    "<object name=\"Formations\"><object name=\"Fleet\"/><object name=\"Wing\"/>"
    "<object name=\"TransUnitFormation\"/></object>"
    "</object></root>";

class FormationFuzzHost : public SLLevelHost
{
public:
    FormationFuzzHost() : params(QMCC::parseText(FORMATION_FUZZ_PARAMS)) {}
    ObjectAttributeRef getGameParams() const override { return params; }

    ObjectAttributeRef params;
};
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const AttributeRef tree = QMCC::parseText(std::string(reinterpret_cast<const char*>(data), size));
    if (!tree || tree->typeCode() != ATTR_OBJECT)
        return 0;
    const ObjectAttributeRef root(tree);
    FormationFuzzHost host;
    SLLevelHost::install(&host);
    {
        SLUnitManager units;
        SLFormationManager formations;
        std::set<std::int32_t> made;
        std::map<std::int32_t, std::int32_t> formationIds;
        std::map<std::int32_t, std::int32_t> unitNumbers;
        formations.createFromBattleInfo(root, host.params, made, formationIds, unitNumbers);
        // Every formation made is mapped and alive, and each unit mapped is
        // a live unit.
        if (formationIds.size() > made.size())
            __builtin_trap();
        for (std::int32_t id : made)
            if (!formations.getFormation(id))
                __builtin_trap();
        for (const auto& [unitId, number] : unitNumbers)
            if (!units.getUnit(unitId))
                __builtin_trap();
        for (std::int32_t id : made)
            if (formations.getFormation(id)->getParentFormation() == -1)
                formations.getFormation(id)->writeBattleInfo();
    }
    {
        SLUnitManager units;
        SLFormationManager formations;
        if (formations.load(root) && formations.loadFormations(root))
            for (std::size_t id = 0; id < formations.getSlotCount(); ++id)
                if (SLFormation* formation = formations.getFormation(static_cast<std::int32_t>(id)))
                {
                    formation->load(root);
                    formation->updateRootParams();
                    formation->save(makeObjectAttribute("Again"));
                }
    }
    SLLevelHost::install(nullptr);
    return 0;
}
