#pragma once

// Scouts on the small test map (zone 0: x below 128, zone 1: x below 256;
// scale 0.512): the formation world's types and a scout aircraft type
// "Scout" (model "Recon", speed 300, 100 fuel burnt 50 an hour), the base
// formation types "Recon_Group" (role "Scout") and "Fighter_Group" (no
// role), bases "A" and "B", players "usa" 0 (the user) and "japan" 1.

#include "QMCC.h"
#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLFormationMapTestSupport.h"
#include "SLMainAI.h"
#include "SLMessageManager.h"
#include "SLMessageTestSupport.h"
#include "SLOptionSource.h"
#include "SLScoutManager.h"
#include "SLUnit.h"

#include <memory>
#include <string>

inline std::string scoutTestParams()
{
    std::string params = SL_FORMATION_TEST_PARAMS;
    auto insertAfter = [&params](const std::string& anchor, const std::string& text) {
        params.insert(params.find(anchor) + anchor.size(), text);
    };
    insertAfter("<object name=\"UnitsType\">",
                "<object name=\"Scout\"><integer name=\"Num\" value=\"5\"/><string name=\"Type\" value=\"Scout\"/>"
                "</object>");
    insertAfter("<object name=\"UnitsByType\">",
                "<object name=\"5\"><object name=\"Recon\"><string name=\"ChildTable\" value=\"Airplanes\"/>"
                "</object></object>");
    insertAfter("<object name=\"Airplanes\">",
                "<object name=\"Recon\"><integer name=\"Type\" value=\"5\"/><float name=\"Speed\" value=\"300\"/>"
                "<object name=\"Prototype\"><float name=\"MaxFuel\" value=\"100\"/>"
                "<float name=\"FuelConsumption\" value=\"50\"/></object></object>");
    insertAfter("<object name=\"Formations\">",
                "<object name=\"Recon_Group\"><string name=\"Kind\" value=\"Avia\"/>"
                "<string name=\"Role\" value=\"Scout\"/></object>");
    // Cruisers hit each other; nothing else hits anything.
    params.insert(params.rfind("</object></root>"),
                  "<object name=\"Bases\"><object name=\"A\"/><object name=\"B\"/></object>"
                  "<object name=\"DamageProbability\"><object name=\"0\"><float name=\"0\" value=\"0.5\"/>"
                  "</object></object>");
    return params;
}

// Every map option on, so that no message is held back.
class ScoutOptionsOn : public SLOptionSource
{
public:
    ScoutOptionsOn() { install(this); }
    ~ScoutOptionsOn() override { install(nullptr); }
    bool getOption(const std::string&) const override { return true; }
};

struct ScoutWorld : SLFormationMapWorld
{
    explicit ScoutWorld(const std::string& params = scoutTestParams()) : SLFormationMapWorld(params)
    {
        env.provider.resources["SLPlayers.xml"] =
            "<root><object name=\"Players\"><object name=\"usa\"/><object name=\"japan\"/></object></root>";
        host.config->getOrCreateByPath(AttributePath("StrategLevel.PlayersConfig"), ATTR_STRING)
            ->fromString("res://SLPlayers.xml");
        ai = std::make_unique<SLMainAI>();
        ai->createPlayer("USA");
        ai->createPlayer("Japan");
        ai->setMyPlayer("USA");
        auto list = std::make_unique<RecordingMessageList>();
        lines = list.get();
        messages = std::make_unique<SLMessageManager>(std::move(list), std::make_unique<RecordingMessageList>());
        host.specTexts["IDS_MSG_OnEnemyDetection"] = u"enemy near %name%";
        bases = std::make_unique<SLBaseManager>(node("Bases"));
    }
    ~ScoutWorld()
    {
        bases.reset();
        formations.reset();
        messages.reset();
        ai.reset();
    }

    // A base of `owner` at the map point `at`.
    SLBase& base(const std::string& name, std::uint8_t owner, const Ogre::Vector2& at = Ogre::Vector2(64.0f, 200.0f))
    {
        float longitude = 0.0f;
        float latitude = 0.0f;
        map->mapToGeo(at, longitude, latitude);
        for (const auto& [key, value] : {std::pair{".Longitude", longitude}, std::pair{".Latitude", latitude}})
            host.params->getOrCreateByPath(AttributePath("Bases." + name + key), ATTR_FLOAT)
                ->fromString(std::to_string(value));
        SLBase& made = *bases->getBase(bases->createBase(name));
        made.setOwner(owner);
        return made;
    }
    // A scout aircraft with `fuel` of its 100.
    std::int32_t scout(float fuel = 100.0f)
    {
        const std::int32_t id = unit("Airplanes.Recon");
        get(id)->setFuel(fuel);
        return id;
    }
    // A formation of `type` holding new scouts.
    SLFormation& scoutGroup(std::size_t count, const std::string& type = "Recon_Group", float fuel = 100.0f)
    {
        SLFormation& group = formation(type);
        for (std::size_t k = 0; k < count; ++k)
            group.addUnit(scout(fuel), false);
        group.updateParams();
        return group;
    }
    // A formation of `player` at (x, y) with `count` cruisers.
    SLFormation& ship(float x, float y, std::uint8_t player, std::size_t count = 1)
    {
        SLFormation& made = placed(x, y, player);
        for (std::size_t k = 0; k < count; ++k)
            made.addUnit(unit("Ships.Cruiser"), false);
        made.updateParams();
        return made;
    }
    // The scouting group: a `model` ship of `player` at (x, y) with a child
    // air group of `count` scouts.
    SLFormation& carrierGroup(float x, float y, std::uint8_t player, std::size_t count,
                              const std::string& model = "Ships.Cruiser")
    {
        SLFormation& group = placed(x, y, player);
        group.addUnit(unit(model), false);
        SLFormation& air = formation("Recon_Group");
        group.attachChild(&air);
        for (std::size_t k = 0; k < count; ++k)
            air.addUnit(scout(), false);
        air.setOwner(player);
        group.updateParams();
        return group;
    }
    // The lines of the message list telling of enemies found, and how many
    // of them read `text`.
    std::size_t enemyReports(const StringW& text = StringW()) const
    {
        std::size_t count = 0;
        for (const StringW& line : lines->texts())
            count += line.rfind(u"enemy near ", 0) == 0 && (text.empty() || line == text) ? 1 : 0;
        return count;
    }

    ScoutOptionsOn options;
    std::unique_ptr<SLMainAI> ai;
    RecordingMessageList* lines = nullptr;
    std::unique_ptr<SLMessageManager> messages;
    std::unique_ptr<SLBaseManager> bases;
};

// A manager's ring as a save would bring it back: useful to start a step
// at a chosen range and speed.
inline void setRing(SLScoutManager& scouts, float range, float speed, float maxRange, const std::string& ids)
{
    const ObjectAttributeRef parent(QMCC::parseText(
        "<root><object name=\"Owner\"><object name=\"ScoutManager\"><float name=\"ScoutRange\" value=\""
        + std::to_string(range) + "\"/><float name=\"ScoutSpeed\" value=\"" + std::to_string(speed)
        + "\"/><float name=\"MaxScoutRange\" value=\"" + std::to_string(maxRange)
        + "\"/><string name=\"Scouts\" value=\"" + ids + "\"/></object></object></root>"));
    scouts.load(parent);
}
