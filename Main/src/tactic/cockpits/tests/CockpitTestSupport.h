#pragma once

#include "CannonTestSupport.h"
#include "TLCockpitCommand.h"
#include "TLCockpitRenderPass.h"
#include "TLUnitCockpit.h"
#include "TLUnitCockpitManager.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The level as cockpits see it: its cockpit pass, the game speed, and the
// commands it takes (kept, and run at once unless `holdCommands`).
class CockpitTestHost : public WeaponsTestHost
{
public:
    TLCockpitRenderPass* getCockpitRenderPass() const override { return pass.get(); }
    bool sendCockpitCommand(const TLCockpitCommand& command) override
    {
        sent.push_back(command);
        return holdCommands;
    }
    float getGameSpeed() const override { return speed; }
    TLUnit* getLocalPlayerUnit() const override { return localUnit; }
    std::int32_t getPlayerSide(std::int32_t) const override { return side; }

    std::unique_ptr<TLCockpitRenderPass> pass = std::make_unique<TLCockpitRenderPass>();
    std::vector<TLCockpitCommand> sent;
    bool holdCommands = false;
    float speed = 1.0f;
    TLUnit* localUnit = nullptr;
    // The nation of every player: 1 United States, 2 Japan, 0 unknown.
    std::int32_t side = 0;
};

// Owners and guns made by hand, registered by name so that the commands
// find them, with the cockpit host installed.
class CockpitFixture : public CannonFixture
{
protected:
    CockpitFixture()
    {
        cockpitHost.parent = unitRoot;
        TLUnitHost::install(&cockpitHost);
        // The ships' shared gun views, as the game ships them.
        std::ifstream file(QM_DATA_DIR "/arch0000/units/aa_guns_cockpits.xml");
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        for (const char* name : {"aa_guns_cockpits.xml", "res://aa_guns_cockpits.xml"})
            provider.resources[name] = text;
    }
    ~CockpitFixture() override
    {
        // Units leave the pass as they go: the host must outlive them.
        owners.clear();
        TLUnitHost::install(&weapons);
    }

    TLUnit& registered(TLUnit& unit)
    {
        for (const TLUnitRef& owned : owners)
            if (owned.get() == &unit)
                manager->add(owned);
        return unit;
    }
    // A gun of `templateName` in the owner's slot `slot`.
    TLCannonUnit& mountGun(TLUnit& owner, const std::string& slot, const std::string& templateName = "cockpit_gun")
    {
        TLCannonUnit& gun = makeGun(templateName, false, owner.getSceneNode());
        registered(gun);
        gun.SlotName = slot;
        owner.addSubUnit(&gun);
        return gun;
    }

    // An entry of "Cockpits" with string keys ("CameraProperties.X" makes
    // the objects on the way).
    static ObjectAttributeRef addEntry(const ObjectAttributeRef& cockpits, const std::string& name,
                                       const std::vector<std::pair<std::string, std::string>>& keys = {})
    {
        ObjectAttributeRef entry = getChildObject(cockpits, name, true);
        for (const auto& [path, value] : keys)
            setKey(entry, path, ATTR_STRING, value);
        return entry;
    }
    static void setKey(const ObjectAttributeRef& node, const std::string& path, int type, const std::string& value)
    {
        node->getOrCreateByPath(AttributePath(path), type)->fromString(value);
    }

    CockpitTestHost cockpitHost;
};
