#pragma once

#include "CannonTestSupport.h"
#include "OgreExt/Math.h"
#include "TLMissileUnit.h"
#include "TLMissileUnitController.h"
#include "TLShip.h"
#include "TLUnitControllerManager.h"
#include "TLUnitManager.h"
#include "TLUnitTemplateInfo.h"

#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

// Missiles made by the unit manager from templates defined in code, with
// ammunition entries in the host's game parameters, their controller, and
// launchers and targets that the manager knows by name.
class MissileFixture : public CannonFixture
{
protected:
    MissileFixture()
    {
        controllers->registerController(SharedRef<TLUnitController>(new TLMissileUnitController()));
        OgreExt::Math::buildRandTable(SEED);
    }

    static constexpr std::uint32_t SEED = 4242;

    ObjectAttributeRef ammoEntry(const std::string& name)
    {
        return getChildObject(getChildObject(weapons.gameParams, "Ammos", true), name, true);
    }
    // A missile's entry as the game parameters write one.
    ObjectAttributeRef defineAmmo(const std::string& name, const char* type, double range, int maxSpeed)
    {
        const ObjectAttributeRef entry = ammoEntry(name);
        getChildAttribute<StringAttribute>(entry, "AmmoType", true)->setValue(type);
        getChildAttribute<FloatAttribute>(entry, "Range", true)->setValue(range);
        getChildAttribute<FloatAttribute>(entry, "MaxHeight", true)->setValue(3.0);
        getChildAttribute<IntegerAttribute>(entry, "MaxSpeed", true)->setValue(maxSpeed);
        getChildAttribute<FloatAttribute>(entry, "Weight", true)->setValue(0.3);
        getChildAttribute<FloatAttribute>(entry, "WeightExplosive", true)->setValue(0.1);
        getChildAttribute<FloatAttribute>(entry, "Caliber", true)->setValue(300.0);
        getChildAttribute<IntegerAttribute>(entry, "Unreliability", true)->setValue(0);
        return entry;
    }
    TLUnitTemplateInfo& defineMissile(const std::string& name) { return defineTemplate(name, "missile"); }

    // A missile of the template at `position`, nose along `nose`, flown by
    // "Missile" in steps of 0.02 s.
    TLMissileUnit& makeMissile(const std::string& templateName, const Ogre::Vector3& position,
                               const Ogre::Vector3& nose = Ogre::Vector3::UNIT_X)
    {
        const std::string name = "missile_" + std::to_string(++made);
        const TLUnitRef unit = manager->instantiate(unitRoot, templateName, name, true);
        auto* missile = dynamic_cast<TLMissileUnit*>(unit.get());
        EXPECT_NE(missile, nullptr) << templateName;
        missile->PlayerID = 1;
        missile->setPosition(position);
        missile->getSceneNode()->setOrientation(Ogre::Vector3::UNIT_X.getRotationTo(nose.normalisedCopy()));
        missile->setUpdateInterval(0.02f);
        missile->setController(controllers->getController("Missile").get());
        return *missile;
    }

    // A surface ship the manager knows, of no active list: only a direct
    // hit reaches it.
    TLShip& makeTarget(const Ogre::Vector3& position, std::int32_t player = 2)
    {
        const std::string templateName = "missile_target_" + std::to_string(++made);
        defineTemplate(templateName, "ship").Icon = "Cruiser";
        auto* ship = new TLShip(templateName + "_unit", makeObjectAttribute(templateName), unitRoot);
        const TLUnitRef ref(ship);
        ship->TemplateName = templateName;
        ship->setTemplateParams(TLUnitManager::getTemplateInfo(templateName));
        ship->Health = 300.0f;
        ship->MaxHealth = 300.0f;
        ship->SideArmor = 0.0f;
        ship->FireRisk = 0.0f;
        ship->PlayerID = player;
        ship->setPosition(position);
        manager->add(ref);
        manager->removeActiveUnit(ship);
        return *ship;
    }
    // A unit the manager knows by name, which launched missiles remember.
    template <class Unit = TLUnit>
    Unit& makeLauncher(const Ogre::Vector3& position, std::uint32_t flags = 0)
    {
        Unit& launcher = makeOwner<Unit>("launcher", "missile_launcher", flags, position);
        manager->add(owners.back());
        return launcher;
    }

    // One battle step of the missile: the manager measures its height over
    // the land first.
    static void fly(TLMissileUnit& missile)
    {
        missile.updateHeightOverLand();
        missile.update();
    }
    // Steps until `done` answers true; the steps taken, or -1 after `limit`.
    template <class Done>
    int stepUntil(TLMissileUnit& missile, int limit, Done done)
    {
        for (int step = 1; step <= limit; ++step)
        {
            fly(missile);
            if (done())
                return step;
        }
        return -1;
    }

    // Ogre's angle test reads an angle of some 1e-4 between two equal
    // quaternions; the components tell.
    static bool sameTurn(const Ogre::Quaternion& a, const Ogre::Quaternion& b)
    {
        return std::abs(a.w - b.w) < 1e-6f && std::abs(a.x - b.x) < 1e-6f && std::abs(a.y - b.y) < 1e-6f &&
               std::abs(a.z - b.z) < 1e-6f;
    }

    bool falling(const TLMissileUnit& missile) const
    {
        return missile.getController() != nullptr && missile.getController()->getName() == "Gravity";
    }
    bool burst(const TLMissileUnit& missile) const
    {
        return missile.isDead() && (missile.Flags & TLUnit::UF_REMOVE) != 0;
    }

    // Template names are the test's own: a template's record outlives the
    // test, and a missile rewrites it.  `aim` is the name's last part.
    static std::string uniqueTemplate(const std::string& aim)
    {
        static int serial = 0;
        return "mt" + std::to_string(++serial) + "_" + aim;
    }

    int made = 0;
};
