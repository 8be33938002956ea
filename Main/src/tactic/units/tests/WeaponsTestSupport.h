#pragma once

#include "OgreExt/Math.h"
#include "TLDeepBombUnitController.h"
#include "TLGravityUnitController.h"
#include "TLUnit.h"
#include "TLUnitAmmo.h"
#include "TLUnitControllerManager.h"
#include "TLUnitManager.h"
#include "TLUnitTemplateInfo.h"
#include "UnitManagerTestSupport.h"

#include <OgreSceneNode.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

// The level as releasing and firing see it: units are made by the unit
// manager at the asked place, technologies, message lines and network-log
// lines are kept.
class WeaponsTestHost : public ManagerTestHost
{
public:
    void createUnit(const std::string& templateName, const std::string& name, const Ogre::Vector3& position,
                    const std::string& extra) override
    {
        (void)extra;
        createdNames.push_back(name);
        if (theTLUnitManager == nullptr || parent == nullptr)
            return;
        if (const TLUnitRef unit = theTLUnitManager->instantiate(parent, templateName, name, true))
            unit->setPosition(position);
    }
    bool hasTechnology(int player, const std::string& name) const override
    {
        return technologies.count({player, name}) != 0;
    }
    struct Message
    {
        StringW text;
        int lineId;
        Ogre::ColourValue colour;
    };
    void addMessage(const StringW& text, int lineId, const Ogre::ColourValue& colour) override
    {
        messages.push_back({text, lineId, colour});
    }
    float getStepTime() const override { return stepTime; }
    float getWeatherFireFactor() const override { return weatherFireFactor; }
    bool isNetworkLogging() const override { return networkLogging; }
    void logUnitNetInfo(const TLUnit* unit, const std::string& text) override
    {
        netLog.push_back(text + " " + (unit != nullptr ? unit->Name : std::string("none")));
    }

    struct PlacedSound
    {
        std::string name;
        Ogre::Vector3 position;
        float volume;
    };
    std::int32_t playSound3D(const std::string& name, const Ogre::Vector3& position, bool looping,
                             float volume) override
    {
        (void)looping;
        placedSounds.push_back({name, position, volume});
        return -1;
    }

    Ogre::SceneNode* parent = nullptr;
    std::vector<std::string> createdNames;
    std::vector<PlacedSound> placedSounds;
    std::set<std::pair<int, std::string>> technologies;
    std::vector<Message> messages;
    float stepTime = 0.03f;
    float weatherFireFactor = 1.0f;
    std::vector<std::string> netLog;
    bool networkLogging = false;
};

// A unit kind that shows what it is handed to aim; a gun unless told.
class TestThrowingUnit : public TLUnit
{
public:
    using TLUnit::TLUnit;
    bool isCannon() const override { return cannon; }
    void letsCannonThrowThisBomb(TLUnit* projectile, const Ogre::Vector3& offset) override
    {
        (void)offset;
        thrown.push_back(projectile);
        drawAtThrow = OgreExt::Math::GetRandomPos();
        speedAtThrow = projectile != nullptr ? projectile->Speed : Ogre::Vector3::ZERO;
    }
    float getTimeToReloadBombMax() const override { return reloadMax; }

    bool cannon = true;
    std::vector<TLUnit*> thrown;
    // Where the table and the last projectile stood when it was handed over.
    std::uint16_t drawAtThrow = 0;
    Ogre::Vector3 speedAtThrow = Ogre::Vector3::ZERO;
    float reloadMax = 40.0f;
};

// A unit manager with the weapons host installed, the falling bodies'
// controllers, templates defined in code and owners made by hand.  Basic-parameter records live for the whole
// process, so every template name a test defines is its own.
class WeaponsFixture : public UnitManagerFixture
{
protected:
    WeaponsFixture()
    {
        TLUnitHost::install(&weapons);
        weapons.parent = unitRoot;
        make();
        controllers->registerController(SharedRef<TLUnitController>(new TLGravityUnitController()));
        controllers->registerController(SharedRef<TLUnitController>(new TLDeepBombUnitController()));
    }
    ~WeaponsFixture() override
    {
        owners.clear();
        manager.reset();
        TLUnitHost::install(&host);
    }

    // A template in the store with a record of basic parameters of its own.
    TLUnitTemplateInfo& defineTemplate(const std::string& name, const std::string& type)
    {
        storeTemplate(name, type);
        TLUnitManager::initBasicParamsForUnitFromFile(name, std::string());
        return *TLUnitManager::getTemplateInfo(name);
    }
    // A projectile template: a bomb unless told otherwise by its record.
    TLUnitTemplateInfo& defineProjectile(const std::string& name)
    {
        TLUnitTemplateInfo& info = defineTemplate(name, "bomb");
        info.IsBomb = true;
        info.IsDeepBomb = false;
        info.IsTorpedo = false;
        return info;
    }
    // An owner outside the registry, with the template's record; `name` is
    // made unique, as every unit's scene node needs.
    template <class Unit = TLUnit>
    Unit& makeOwner(const std::string& name, const std::string& templateName, std::uint32_t flags,
                    const Ogre::Vector3& position = Ogre::Vector3(0, 100, 0))
    {
        const std::string unique = name + "_" + std::to_string(owners.size());
        Unit* unit = new Unit(unique, makeObjectAttribute(templateName), unitRoot);
        owners.push_back(TLUnitRef(unit));
        unit->TemplateName = templateName;
        unit->Flags = flags;
        unit->PlayerID = 1;
        unit->setTemplateParams(TLUnitManager::getTemplateInfo(templateName));
        unit->setPosition(position);
        return *unit;
    }

    WeaponsTestHost weapons;
    // Outlives every unit: units only point at their controller.
    std::unique_ptr<TLUnitControllerManager> controllers = std::make_unique<TLUnitControllerManager>();
    std::vector<TLUnitRef> owners;
};

