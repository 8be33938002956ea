/*
 * Lets ship tests run without a level: the host answers what ships ask from plain public fields
 * and records what they ask for. A test sets weather, technology or retreat fields before it steps
 * a ship, and reads the recorded sounds, pitches, texts and messages afterwards. The fixture
 * installs that host before it makes the unit manager, then builds ships from template records
 * held in memory. Ships get the address of their record, so a record has to live as long as the
 * ships made from it.
 */
#pragma once

#include "TLShip.h"
#include "TLUnitTemplateInfo.h"
#include "UnitManagerTestSupport.h"

#include <OgreSceneNode.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

// The level as ships see it: the unit manager's host with the weather the
// test sets.
class ShipTestHost : public ManagerTestHost
{
public:
    float getShipSpeedWeatherFactor() const override { return shipSpeed; }
    float getWaveWeatherFactor() const override { return waves; }
    bool isPlayerInPlaneCockpit() const override { return inCockpit; }
    float getViewSoundAttenuation() const override { return viewAttenuation; }
    struct Played
    {
        std::string name;
        Ogre::Vector3 position;
        bool looping;
        float volume;
    };
    std::int32_t playSound3D(const std::string& name, const Ogre::Vector3& position, bool looping,
                             float volume) override
    {
        played.push_back({name, position, looping, volume});
        // The sound is stored first, so the numbers start at 41 and the sound behind buffer b is
        // `played[b - 41]`. The recorded pitches can be matched to their sounds this way.
        return 40 + static_cast<std::int32_t>(played.size());
    }
    bool setSoundFrequencyScale(std::int32_t buffer, float scale) override
    {
        pitches.emplace_back(buffer, scale);
        return true;
    }
    // The player is ignored: a technology put in the set belongs to every side.
    bool hasTechnology(int player, const std::string& name) const override
    {
        (void)player;
        return technologies.count(name) != 0;
    }
    // Retreat: the battle's refusals, withdrawing direction and zone.
    bool isRetreatingDisabled() const override { return retreatDisabled; }
    int getBaseOwner() const override { return baseOwner; }
    Ogre::Vector3 getAttackersWithdrawingDirection() const override { return attackersWay; }
    Ogre::Vector3 getDefendersWithdrawingDirection() const override { return defendersWay; }
    bool getBattleZoneExitPoint(const Ogre::Vector3& direction, Ogre::Vector3& out) const override
    {
        if (!hasBattleZone)
            return false;
        // The point is measured from the world's origin, not from a ship, and lies 5000 away only
        // for a direction of length one. Without a battle zone `out` is left as it was.
        out = direction * 5000.0f;
        return true;
    }
    void showText(const std::string& key, int lineId) override { shownTexts.emplace_back(key, lineId); }
    void addMessage(const StringW& text, int lineId, const Ogre::ColourValue& colour) override
    {
        messages.push_back({text, lineId, colour});
    }
    struct Message
    {
        StringW text;
        int lineId;
        Ogre::ColourValue colour;
    };
    bool retreatDisabled = false;
    int baseOwner = -1;
    Ogre::Vector3 attackersWay = Ogre::Vector3::UNIT_X;
    Ogre::Vector3 defendersWay = Ogre::Vector3::NEGATIVE_UNIT_X;
    bool hasBattleZone = false;
    std::vector<std::pair<std::string, int>> shownTexts;
    std::vector<Message> messages;

    std::set<std::string> technologies;
    float shipSpeed = 1.0f;
    float waves = 1.0f;
    bool inCockpit = false;
    float viewAttenuation = 1.0f;
    std::vector<Played> played;
    std::vector<std::pair<std::int32_t, float>> pitches;
};

// A unit manager with ships made straight from a template record the test
// owns, so that a ship's class and waves are set without any file.
class ShipFixture : public UnitManagerFixture
{
protected:
    ShipFixture()
    {
        TLUnitHost::install(&ships);
        make();
    }
    // The manager belongs to the base class and would otherwise be destroyed after `ships` and
    // `info`, leaving its units with a host and a record that are gone.
    ~ShipFixture() override { manager.reset(); }

    // A float or integer value under "Ships.<entry>" of the game parameters.
    void shipParam(const std::string& entry, const std::string& key, double value, bool integer = false)
    {
        ObjectAttributeRef node = getChildObject(getChildObject(ships.gameParams, "Ships", true), entry, true);
        // The value travels as text: an integer loses its fraction first, so 2.9 is stored as 2,
        // and a float keeps six decimals.
        node->createChild(integer ? ATTR_INTEGER : ATTR_FLOAT, key)
            ->fromString(integer ? std::to_string(static_cast<long long>(value)) : std::to_string(value));
    }

    // A registered, updatable ship of `radius` whose base position is `at`.
    TLShip& addShip(const std::string& name, const Ogre::Vector3& at, float radius = 10.0f,
                    const std::string& templateName = "TestShip", TLUnitTemplateInfo* record = nullptr,
                    bool ground = false)
    {
        auto* ship = new TLShip(name, makeObjectAttribute(templateName), unitRoot);
        const TLUnitRef ref(ship);
        ship->Flags |= TLUnit::UF_UPDATEABLE;
        ship->IsGround = ground;
        // Ships made without a record of their own share `info`, so a change to it concerns all of
        // them.
        ship->setTemplateParams(record != nullptr ? record : &info);
        ship->buildFromPrototype();
        ship->loadClassParams();
        ship->BoundingRadius = radius;
        ship->setBoundingBoxFromRadius();
        ship->setPosition(at);
        ship->BasePos = at;
        manager->add(ref);
        return *ship;
    }

    ShipTestHost ships;
    TLUnitTemplateInfo info;
};
