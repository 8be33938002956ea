#pragma once

#include "OgreExt/Math.h"
#include "TLGuidedTorpedoUnitController.h"
#include "TLShip.h"
#include "TLTorpedoUnit.h"
#include "TLTorpedoUnitController.h"
#include "TLUnitManager.h"
#include "WeaponsTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

// Torpedoes made by the unit manager from "torpedo" templates defined in
// code, their two controllers, and ships the manager knows by name.
class TorpedoFixture : public WeaponsFixture
{
protected:
    TorpedoFixture()
    {
        controllers->registerController(SharedRef<TLUnitController>(new TLTorpedoUnitController()));
        controllers->registerController(SharedRef<TLUnitController>(new TLGuidedTorpedoUnitController()));
        OgreExt::Math::buildRandTable(SEED);
    }

    static constexpr std::uint32_t SEED = 1717;

    // A template of the kind "torpedo" named `name` plus a number of its own.
    std::string torpedoTemplate(const std::string& name)
    {
        // The kind reads the name's end: the number goes in front.
        const std::string templateName = "t" + std::to_string(++made) + name;
        defineTemplate(templateName, "torpedo").IsTorpedo = true;
        return templateName;
    }
    TLTorpedoUnit& makeTorpedo(const std::string& templateName, const Ogre::Vector3& position,
                               const Ogre::Vector3& speed, std::int32_t player = 1)
    {
        const TLUnitRef unit = manager->instantiate(unitRoot, templateName, "torpedo_" + std::to_string(++made), true);
        auto* torpedo = dynamic_cast<TLTorpedoUnit*>(unit.get());
        EXPECT_NE(torpedo, nullptr) << templateName;
        torpedo->PlayerID = player;
        torpedo->setPosition(position);
        torpedo->Speed = speed;
        torpedo->setUpdateInterval(0.02f);
        return *torpedo;
    }
    // A ship the manager knows by name, moving at `speed`.
    TLShip& makeShip(const Ogre::Vector3& position, const Ogre::Vector3& speed, std::int32_t player = 2)
    {
        const std::string templateName = "torpedo_target_" + std::to_string(++made);
        defineTemplate(templateName, "ship").Icon = "Cruiser";
        auto* ship = new TLShip(templateName + "_unit", makeObjectAttribute(templateName), unitRoot);
        const TLUnitRef ref(ship);
        ship->TemplateName = templateName;
        ship->setTemplateParams(TLUnitManager::getTemplateInfo(templateName));
        ship->Health = ship->MaxHealth = 300.0f;
        ship->PlayerID = player;
        ship->setPosition(position);
        ship->Speed = speed;
        manager->add(ref);
        return *ship;
    }

    // One battle step of the torpedo: the manager measures its height over
    // the land first.  False once it is to be removed.
    static bool step(TLTorpedoUnit& torpedo)
    {
        torpedo.updateHeightOverLand();
        return torpedo.update();
    }

    int made = 0;
};
