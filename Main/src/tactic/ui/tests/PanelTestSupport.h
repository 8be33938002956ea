#pragma once

#include "SelectionTestSupport.h"
#include "TLAirUnit.h"
#include "TLAirstripUnit.h"
#include "TLShip.h"
#include "TLUnitAmmo.h"
#include "TLUnitTemplateInfo.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// The level as the action panel reads it: the unit host's values, the
// kamikaze mode, the editor's preview, and texts that show their key.
class PanelTestHost : public ManagerTestHost
{
public:
    bool isKamikazeModeEnabled() const override { return kamikaze; }
    bool isObjectsEditorPreview() const override { return preview; }
    StringW getTacticalText(const std::string& key) const override { return u"<" + utf8ToUtf16(key) + u">"; }
    // Both kinds of message as "line: text".
    void showText(const std::string& key, int lineId) override
    {
        messages.push_back(std::to_string(lineId) + ": " + key);
    }
    void addMessage(const StringW& text, int lineId, const Ogre::ColourValue& colour) override
    {
        (void)colour;
        messages.push_back(std::to_string(lineId) + ": " + utf16ToUtf8(text));
    }

    bool isRetreatingDisabled() const override { return retreatingDisabled; }
    bool isAmmunitionAccounted() const override { return ammunitionAccounted; }
    // The campaign's texts of `campaignTexts`; its descriptions, "{key}",
    // only while `campaign`.
    StringW getStrategicText(const std::string& key) const override
    {
        const auto found = campaignTexts.find(key);
        return found != campaignTexts.end() ? found->second : StringW();
    }
    bool getStrategicDescription(const std::string& key, StringW& out) const override
    {
        if (campaign)
            out = u"{" + utf8ToUtf16(key) + u"}";
        return campaign;
    }

    bool ammunitionAccounted = false;
    bool campaign = false;
    std::map<std::string, StringW> campaignTexts;
    bool kamikaze = true;
    bool preview = false;
    bool retreatingDisabled = false;
    std::vector<std::string> messages;
};

// A ship whose torpedo readiness the test decides.
class TorpedoTestShip : public TLShip
{
public:
    using TLShip::TLShip;
    bool canLaunchAmmo() const override { return launches; }
    bool tryLaunchAmmo() override
    {
        ++launchTries;
        return launches;
    }
    bool launches = false;
    int launchTries = 0;
};

// A unit manager whose units the tests make by kind and class, with the
// panel's host installed.
class PanelUnitsFixture : public SelectionFixture
{
protected:
    PanelUnitsFixture() { TLUnitHost::install(&panelHost); }
    ~PanelUnitsFixture() override
    {
        manager.reset();
        TLUnitHost::install(&host);
    }

    // A ship of `unitClass` ("Esminec", "Submarine", ...); a submarine at
    // `depth`.
    TorpedoTestShip& ship(const std::string& name, std::int32_t player, const std::string& unitClass = "Esminec",
                          std::int32_t depth = TLShip::SS_PERISCOPE)
    {
        auto* built = new TorpedoTestShip(name, makeObjectAttribute("PanelShip"), unitRoot);
        enrol(TLUnitRef(built), player, unitClass, TLUnit::UF_SHIP);
        built->IsSubmarine = unitClass == "Submarine";
        built->SubmarineStatus = depth;
        return *built;
    }
    // An aircraft of `unitClass` with `rounds` pieces of ammunition (none: no
    // ammunition at all).
    TLAirUnit& aircraft(const std::string& name, std::int32_t player, std::int32_t rounds = 4,
                        const std::string& unitClass = "Fighter")
    {
        auto* built = new TLAirUnit(name, makeObjectAttribute("PanelPlane"), unitRoot);
        enrol(TLUnitRef(built), player, unitClass, TLUnit::UF_IS_PLANE);
        if (rounds > 0)
            built->getAmmo()->addAmmos({{"Bomb", rounds}});
        return *built;
    }
    // An airfield's strip, not selectable.
    TLUnit& airstrip(const std::string& name, std::int32_t player)
    {
        TLUnitRef built(new TLUnit(name, makeObjectAttribute("PanelAirstrip"), unitRoot));
        enrol(built, player, "Airfield", TLUnit::UF_AIRSTRIP);
        return *built;
    }
    // An airfield of the player: standing on its own, or the deck of
    // `carrier`.
    TLAirstripUnit& airfield(const std::string& name, std::int32_t player, TLUnit* carrier = nullptr)
    {
        auto* built = new TLAirstripUnit(name, makeObjectAttribute("PanelAirfield"), unitRoot, false);
        enrol(TLUnitRef(built), player, "Airfield", TLUnit::UF_AIRSTRIP);
        if (carrier != nullptr)
            carrier->addSubUnit(built);
        return *built;
    }
    // An aircraft of the template and class parked on the airfield.
    TLAirUnit& parked(TLAirstripUnit& strip, const std::string& name, const std::string& templateName,
                      const std::string& unitClass = "Fighter")
    {
        TLAirUnit& plane = aircraft(name, strip.getPlayerId(), 4, unitClass);
        plane.TemplateName = templateName;
        auto record = std::make_unique<TLAirstripPlaneRecord>();
        record->Name = name;
        record->UnitState = 3;
        strip.ControlledUnits[name] = std::move(record);
        strip.PlaneUnits[name] = &plane;
        return plane;
    }
    // The airfield's records by aircraft name: their states.
    static std::map<std::string, std::int32_t> planeStates(const TLAirstripUnit& strip)
    {
        std::map<std::string, std::int32_t> states;
        for (const auto& [name, record] : strip.ControlledUnits)
            states[name] = record->UnitState;
        return states;
    }
    void select(const std::vector<std::string>& names)
    {
        manager->unselectAll(panelHost.myPlayer);
        for (const std::string& name : names)
            manager->selectUnitByName(panelHost.myPlayer, name);
    }

    PanelTestHost panelHost;

private:
    void enrol(const TLUnitRef& unit, std::int32_t player, const std::string& unitClass, std::uint32_t flags)
    {
        std::unique_ptr<TLUnitTemplateInfo>& info = mInfos[unitClass];
        if (!info)
        {
            info = std::make_unique<TLUnitTemplateInfo>();
            info->Icon = unitClass;
        }
        unit->setTemplateParams(info.get());
        unit->Flags |= flags | TLUnit::UF_SELECTABLE | TLUnit::UF_UPDATEABLE;
        unit->PlayerID = player;
        unit->BoundingRadius = 2.0f;
        manager->add(unit);
        manager->addActiveUnit(unit.get());
    }

    std::map<std::string, std::unique_ptr<TLUnitTemplateInfo>> mInfos;
};
