#pragma once

#include "AircraftFlightTestSupport.h"
#include "TLAirstripUnit.h"
#include "TLShip.h"
#include "TreeValues.h"
#include "ValueReaders.h"

#include <OgreSceneNode.h>

#include <string>

// Airfields of player 0 in the manager's registry beside the aircraft of the
// flight fixture: on their own, or mounted on ships whose class the test
// names.
class AirstripFixture : public AircraftFlightFixture
{
protected:
    AirstripFixture()
    {
        // Land everywhere unless a test floods it.
        flight.ground = [](float, float) { return 10.0f; };
    }

    // A template node whose strip points are given ("LandingEntry",
    // "LandingStop", "TakeOffExit"); none at all without `withPoints`.
    static ObjectAttributeRef stripTemplate(const std::string& name, bool withPoints,
                                            const Ogre::Vector3& entry = Ogre::Vector3(-100, 0, 0),
                                            const Ogre::Vector3& stop = Ogre::Vector3::ZERO,
                                            const Ogre::Vector3& exit = Ogre::Vector3(100, 0, 0))
    {
        const ObjectAttributeRef node = makeObjectAttribute(name);
        if (!withPoints)
            return node;
        const ObjectAttributeRef points = getChildObject(node, "Airstrip_Points", true);
        getChildObject(points, "LandingEntry", true)->addChild(writeVector3("Translate", entry));
        getChildObject(points, "LandingStop", true)->addChild(writeVector3("Translate", stop));
        getChildObject(points, "TakeOffExit", true)->addChild(writeVector3("Translate", exit));
        return node;
    }
    // A registered airfield standing at `at`, its strip from the template
    // node, under `parentNode` (the unit root when null).
    TLAirstripUnit& airfield(const std::string& name, const Ogre::Vector3& at, bool catapult = false,
                             const ObjectAttributeRef& templateNode = ObjectAttributeRef(),
                             Ogre::SceneNode* parentNode = nullptr, std::int32_t player = 0)
    {
        const ObjectAttributeRef node = templateNode ? templateNode : stripTemplate("test_airstrip", true);
        auto* strip = new TLAirstripUnit(name, node, parentNode != nullptr ? parentNode : unitRoot, catapult);
        const TLUnitRef ref(strip);
        strip->PlayerID = player;
        strip->Flags |= TLUnit::UF_UPDATEABLE;
        strip->setPosition(at);
        manager->add(ref);
        return *strip;
    }
    // A registered ship of player 0 of the class `icon`.
    TLShip& ship(const std::string& name, const std::string& icon, const Ogre::Vector3& at, float radius = 100.0f)
    {
        TLUnitTemplateInfo& record = defineTemplate("ship_" + name, "ship");
        record.Icon = icon;
        auto* made = new TLShip(name, makeObjectAttribute("ship_" + name), unitRoot);
        const TLUnitRef ref(made);
        made->Flags |= TLUnit::UF_UPDATEABLE;
        made->TemplateName = "ship_" + name;
        made->setTemplateParams(&record);
        made->PlayerID = 0;
        made->BoundingRadius = radius;
        made->setPosition(at);
        manager->add(ref);
        return *made;
    }
    // An airfield mounted on the ship: a deck, or a catapult.
    TLAirstripUnit& mounted(TLShip& carrier, const std::string& name, bool catapult)
    {
        TLAirstripUnit& strip = airfield(name, Ogre::Vector3::ZERO, catapult,
                                         stripTemplate("test_deck", true, Ogre::Vector3(-80, 10, 0),
                                                       Ogre::Vector3(0, 10, 0), Ogre::Vector3(60, 10, 0)),
                                         carrier.getSceneNode());
        carrier.addSubUnit(&strip);
        return strip;
    }
    // A fighter of player 0 based as told.
    TLAirUnit& based(const std::string& name, std::int32_t basing, const Ogre::Vector3& at)
    {
        TLAirUnit& made = plane(name, at);
        made.Basing = basing;
        return made;
    }
};
