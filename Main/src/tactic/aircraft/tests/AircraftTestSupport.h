#pragma once

#include "TLAirUnit.h"
#include "TLUnitTemplateInfo.h"
#include "WeaponsTestSupport.h"

#include <string>

// Aircraft made by hand beside the unit manager, of templates whose class
// and game parameters the test defines in code.  Basic-parameter records
// live for the whole process, so each test names its own templates.
class AircraftFixture : public WeaponsFixture
{
protected:
    // A float under "Airplanes.<entry>" of the game parameters.
    void airParam(const std::string& entry, const std::string& key, double value)
    {
        airNode(entry)->createChild(ATTR_FLOAT, key)->fromString(std::to_string(value));
    }
    void airText(const std::string& entry, const std::string& key, const std::string& value)
    {
        airNode(entry)->createChild(ATTR_STRING, key)->fromString(value);
    }
    ObjectAttributeRef airNode(const std::string& entry)
    {
        return getChildObject(getChildObject(weapons.gameParams, "Airplanes", true), entry, true);
    }
    // An aircraft template of the class `icon` with a record of its own.
    TLUnitTemplateInfo& defineAircraft(const std::string& templateName, const std::string& icon = "Fighter")
    {
        TLUnitTemplateInfo& info = defineTemplate(templateName, "air");
        info.Icon = icon;
        return info;
    }
    // An aircraft of a template defined before, its class parameters read.
    TLAirUnit& addAircraft(const std::string& name, const std::string& templateName)
    {
        TLAirUnit& plane = makeOwner<TLAirUnit>(name, templateName, TLUnit::UF_IS_PLANE | TLUnit::UF_UPDATEABLE);
        plane.loadClassParams();
        return plane;
    }
};
