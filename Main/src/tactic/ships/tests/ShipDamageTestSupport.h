#pragma once

#include "Log.h"
#include "OgreExt/Math.h"
#include "ShipTestSupport.h"
#include "TLCannonUnit.h"
#include "TLGravityUnitController.h"
#include "TLUnitControllerManager.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// The level as a damaged ship sees it: besides the ships' host the network
// log switch and the explosions it asks for.
class ShipDamageHost : public ShipTestHost
{
public:
    bool isNetworkLogging() const override { return networkLogging; }
    void createExplosion(const std::string& templateName, const Ogre::Vector3& where, float scale,
                         const std::string& unitName, std::int32_t player, float delay,
                         Ogre::SceneNode* parent = nullptr) override
    {
        (void)scale;
        (void)player;
        (void)delay;
        (void)parent;
        explosions.push_back({templateName, where, unitName});
    }
    struct Blast
    {
        std::string templateName;
        Ogre::Vector3 where;
        std::string unitName;
    };
    // The campaign's texts a test gives; none otherwise.
    StringW getStrategicText(const std::string& key) const override
    {
        const auto found = strategicTexts.find(key);
        return found != strategicTexts.end() ? found->second : StringW();
    }
    bool networkLogging = false;
    std::vector<Blast> explosions;
    std::map<std::string, StringW> strategicTexts;
};

// Every line logged, information included, kept while it is installed.
class ShipInfoLog : public LogSink
{
public:
    explicit ShipInfoLog(LogSink* previous) : mPrevious(previous) { setLogSink(this); }
    ~ShipInfoLog() override { setLogSink(mPrevious); }
    void write(const std::string& line, int level) override
    {
        lines.emplace_back(level, line);
        if (mPrevious != nullptr)
            mPrevious->write(line, level);
    }
    std::vector<std::pair<int, std::string>> lines;

private:
    LogSink* mPrevious;
};

// A part of a ship's model with a name, health and a place in the ship's
// frame; `mesh` makes it a hull part that collisions see.
class ShipDamagePart : public TLUnitComponent
{
public:
    ShipDamagePart(const std::string& name, const Ogre::Vector3& at, bool mesh = false)
        : TLUnitComponent(makeObjectAttribute(name))
    {
        mName = name;
        mPosition = at;
        if (mesh)
            mPortKind = PORT_MESH;
    }
    void setDamagedSmokePercent(float) override {}
};

// Ships with fire ports and guns, the "Gravity" controller registered and
// the recording host installed.
class ShipDamageFixture : public ShipFixture
{
protected:
    ShipDamageFixture()
    {
        damage.gameParams = ships.gameParams;
        damage.config = ships.config;
        TLUnitHost::install(&damage);
        controllers = std::make_unique<TLUnitControllerManager>();
        controllers->registerController(SharedRef<TLUnitController>(new TLGravityUnitController()));
        gravity = controllers->getController("Gravity").get();
        TLShip::forgetSoundSettings();
    }
    ~ShipDamageFixture() override
    {
        manager.reset();
        controllers.reset();
        TLShip::forgetSoundSettings();
        TLUnitHost::install(&ships);
    }

    // A ship of health 100 at `at` whose fire ports lie at the heights given
    // (in the ship's frame), a hull part first.
    TLShip& firePortShip(const std::string& name, const std::vector<float>& portHeights,
                         const Ogre::Vector3& at = Ogre::Vector3::ZERO, bool ground = false)
    {
        auto* ship = new TLShip(name, makeObjectAttribute("DamageShip"), unitRoot);
        const TLUnitRef ref(ship);
        ship->Flags |= TLUnit::UF_UPDATEABLE;
        ship->IsGround = ground;
        ship->addComponent(new ShipDamagePart("Hull", Ogre::Vector3::ZERO, true));
        for (std::size_t i = 0; i < portHeights.size(); ++i)
            ship->addComponent(
                new ShipDamagePart("EPortFire" + std::to_string(i), Ogre::Vector3(2.0f * i, portHeights[i], 0)));
        ship->setTemplateParams(&info);
        ship->buildFromPrototype();
        ship->loadClassParams();
        ship->setMaxHealth(100.0f);
        ship->setHealth(100.0f);
        ship->BoundingRadius = 10.0f;
        ship->setPosition(at);
        ship->BasePos = at;
        manager->add(ref);
        return *ship;
    }

    // A gun mounted on the ship, `offset` above its origin.
    TLCannonUnit& mountGun(TLShip& ship, const std::string& name, float calibre,
                           const Ogre::Vector3& offset = Ogre::Vector3(0, 5, 0))
    {
        auto* gun = new TLCannonUnit(name, makeObjectAttribute("DamageGun"), ship.getSceneNode());
        const TLUnitRef ref(gun);
        gun->Flags |= TLUnit::UF_UPDATEABLE;
        gun->mCaliber = calibre;
        gun->setTemplateParams(&gunInfo);
        gun->setPosition(ship.getPosition() + offset);
        manager->add(ref);
        ship.addSubUnit(gun);
        return *gun;
    }
    // Any other part carried as a sub-unit (a radar, a searchlight).
    TLUnit& mountPart(TLShip& ship, const std::string& name, const Ogre::Vector3& offset)
    {
        auto* part = new TLUnit(name, makeObjectAttribute("DamageRadar"), ship.getSceneNode());
        const TLUnitRef ref(part);
        part->Flags |= TLUnit::UF_UPDATEABLE;
        part->setTemplateParams(&gunInfo);
        part->setPosition(ship.getPosition() + offset);
        manager->add(ref);
        ship.addSubUnit(part);
        return *part;
    }
    void setConfig(const std::string& path, const std::string& value, AttributeTypeCode type)
    {
        const std::size_t dot = path.rfind('.');
        ObjectAttributeRef node = damage.config;
        std::size_t start = 0;
        while (start < dot)
        {
            const std::size_t next = path.find('.', start);
            node = getChildObject(node, path.substr(start, next - start), true);
            start = next + 1;
        }
        node->createChild(type, path.substr(dot + 1))->fromString(value);
        TLShip::forgetSoundSettings();
    }

    ShipDamageHost damage;
    std::unique_ptr<TLUnitControllerManager> controllers;
    TLUnitController* gravity = nullptr;
    TLUnitTemplateInfo gunInfo;
};
