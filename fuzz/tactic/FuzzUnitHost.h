#pragma once

#include "ObjectAttribute.h"
#include "TLUnitHost.h"

#include <string>

// What units and buildings ask of the level in a fuzz program: no
// configuration and no game parameters, as a battle whose files are
// missing has.
class FuzzUnitHost : public TLUnitHost
{
public:
    AttributeRef getConfigValue(const std::string&) const override { return AttributeRef(); }
    ObjectAttributeRef getGameParams() const override { return params; }
    bool isMainMenuActive() const override { return false; }
    bool isEditorMode() const override { return false; }
    double getDistanceScale() const override { return 1.0; }

    ObjectAttributeRef params = makeObjectAttribute("GameParams");
};
