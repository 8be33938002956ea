/*
 * Builds a small strategy world in memory for tests. The host answers questions about
 * configuration, texts and profile from fields a test can set, the base manager keeps its bases in
 * a map, and a final struct joins both to the script, player, zone and message managers. Host and
 * bases each install themselves on construction and install null on destruction, so only one of
 * each should live at a time. A test constructs the world, adjusts its fields, then makes players
 * and zones, and reads the results back from the recording vectors, the base map and the log.
 */
#pragma once

// Zones, players and bases without a module: a host lending game parameters
// with the campaign's zones and base configurations, the players' file, a
// script manager, a base manager stand-in keeping two stores per base, and
// a message log on recording lists.

#include "AttributePath.h"
#include "CargoHold.h"
#include "ConfigValues.h"
#include "ObjectAttribute.h"
#include "QMCC.h"
#include "SLEconomist.h"
#include "SLLevelHost.h"
#include "SLMainAI.h"
#include "SLMessageManager.h"
#include "SLMessageTestSupport.h"
#include "SLZoneBases.h"
#include "SLZoneManager.h"
#include "TrackedObject.h"
#include "ScriptManager.h"
#include "ScriptTestSupport.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// Three zones and an ignored fifth: Zone1 the USA's home country with a base,
// Zone2 shared by name ("USA_Japan") with a base, Zone3 without base or
// owner.  Base1 has 1000 people, Base2 500.
inline const char* zoneTestParams()
{
    // The adjacent literals join into one XML text. The Base entries of Zone1 and Zone2 name
    // objects under Bases, so the two sections must change together: FakeZoneBases::createBase
    // answers -1 for a name it can't find there.
    return "<root><object name=\"GameParams\">"
           "<object name=\"Countrys\"><integer name=\"USA\" value=\"1\"/><integer name=\"Japan\" value=\"2\"/></object>"
           "<object name=\"Zones_arcade\">"
           "<object name=\"Zone1\"><string name=\"Name\" value=\"IDS_Zone1\"/><string name=\"Base\" value=\"Base1\"/>"
           "<string name=\"Metropoly\" value=\"USA\"/><float name=\"Money\" value=\"43200\"/>"
           "<float name=\"Iron\" value=\"8640\"/><float name=\"Aluminium\" value=\"4320\"/>"
           "<float name=\"Oil\" value=\"4320\"/></object>"
           "<object name=\"Zone2\"><string name=\"Name\" value=\"IDS_Zone2\"/><string name=\"Base\" value=\"Base2\"/>"
           "<string name=\"Metropoly\" value=\"USA_Japan\"/><float name=\"Money\" value=\"43200\"/>"
           "<float name=\"Iron\" value=\"8640\"/><float name=\"Aluminium\" value=\"4320\"/>"
           "<float name=\"Oil\" value=\"4320\"/></object>"
           "<object name=\"Zone3\"><string name=\"Name\" value=\"IDS_Zone3\"/><float name=\"Money\" value=\"43200\"/>"
           "<float name=\"Iron\" value=\"0\"/><float name=\"Aluminium\" value=\"0\"/>"
           "<float name=\"Oil\" value=\"0\"/></object>"
           "<object name=\"Zone5\"><string name=\"Name\" value=\"IDS_Zone5\"/></object>"
           "</object>"
           "<object name=\"Bases\">"
           "<object name=\"Base1\"><integer name=\"Peoples\" value=\"1000\"/><float name=\"Area\" value=\"7\"/>"
           "<float name=\"Latitude\" value=\"20\"/><float name=\"Longitude\" value=\"160\"/></object>"
           "<object name=\"Base2\"><integer name=\"Peoples\" value=\"500\"/><float name=\"Area\" value=\"3\"/>"
           "<float name=\"Latitude\" value=\"30\"/><float name=\"Longitude\" value=\"140\"/></object>"
           "</object></object></root>";
}

class ZoneTestHost : public SLLevelHost
{
public:
    // Members are initialised before the body runs, so the parsed parameters and the empty config
    // tree are already in place when the host becomes reachable through install.
    ZoneTestHost() : params(QMCC::parseText(zoneTestParams())) { install(this); }
    ~ZoneTestHost() override { install(nullptr); }
    // install was given this object's address. A copy would not be the installed host, yet its
    // destructor would still install null.
    ZoneTestHost(const ZoneTestHost&) = delete;
    ZoneTestHost& operator=(const ZoneTestHost&) = delete;

    AttributeRef getConfigValue(const std::string& path) const override
    {
        // The two fixed paths are answered before the config tree is asked, so an entry a test
        // puts under either of them has no effect. The file name here has to match the resource
        // that ZoneTestWorld registers.
        if (path == "StrategLevel.PlayersConfig")
            return AttributeRef(new StringAttribute("PlayersConfig", "res://SLPlayers.xml"));
        if (path == "StrategLevel.Economics.ResourcesIds")
            return AttributeRef(new StringAttribute("ResourcesIds", "Money_Oil"));
        return findConfigValue(AttributeRef(config), path);
    }
    // The sample board's measures: 4096 × 2560 map units in 64 × 40 cells,
    // longitudes 100 east to 120 west, latitudes 60 north to 20 south.
    void setMapMeasures()
    {
        // Each entry is a name and a value parted by one blank, which setConfig splits. Cells come
        // out square: 4096 / 64 and 2560 / 40 are both 64 map units.
        for (const char* entry : {"Width 4096", "Height 2560", "GeoWidth 8000", "GeoHeight 5000", "PassMapWidth 64",
                                  "PassMapHeight 40"})
            setConfig(entry, ATTR_INTEGER);
        // The right bound is smaller than the left because the board crosses the 180th meridian:
        // 80 degrees from 100 to 180, then 60 more to -120, so 140 degrees wide.
        for (const char* entry : {"GeographicBounds.left 100", "GeographicBounds.top 60",
                                  "GeographicBounds.right -120", "GeographicBounds.bottom -20"})
            setConfig(entry, ATTR_FLOAT);
    }
    Ogre::SceneManager* getSceneManager() const override { return scene; }
    ObjectAttributeRef getGameParams() const override { return params; }
    StringW getSpecText(const char* key) const override
    {
        // A text set by the test wins over the built-in templates below. The lookup makes a
        // std::string from key, so key must not be null.
        if (const auto found = specTexts.find(key); found != specTexts.end())
            return found->second;
        // Wrapped in a std::string so that the characters are compared and not the two pointers.
        if (std::string(key) == "IDS_MSG_OnZoneCapture")
            return u"%player% took %name%";
        if (std::string(key) == "IDS_MSG_OnBaseCapture")
            return u"%player% took base %name%";
        return StringW();
    }
    StringW getTextString(const std::string& key) const override { return textOf(textStrings, key); }
    StringW getLongText(const std::string& key) const override { return textOf(longTexts, key); }
    StringW getProductDisplayName(const std::string& product) const override { return textOf(productNames, product); }
    // Recorded, then written as without a module.
    void logMessage(const std::string& text) override
    {
        logged.push_back(text);
        SLLevelHost::logMessage(text);
    }
    bool isMissionMode() const override { return mission; }
    // Boxes are recorded (and logged as without a module); one is open when
    // the test says so.
    void showPictureMessageBox(const StringW& text, const std::string& picture, const Ogre::ColourValue& colour,
                               bool centred) override
    {
        boxes.push_back({text, picture, colour, centred});
        SLLevelHost::showPictureMessageBox(text, picture, colour, centred);
    }
    bool isMessageBoxOpen() const override { return boxOpen; }
    // Kept in a list of its own; the entries of boxes stay as they were when shown.
    void appendToMessageBox(const StringW& text) override { appended.push_back(text); }
    bool isDebugMode() const override { return debug; }
    bool isLoadedFromSave() const override { return loaded; }
    bool hasProfile() const override { return profile; }
    std::int32_t getProfileDifficulty() const override { return difficulty; }
    std::int32_t getProfileNation() const override { return nation; }
    StringW getProfileName() const override { return u"Captain"; }
    bool openPopupMenu(const std::string& filler, const std::string& argument) override
    {
        // Recorded as one string, so filler "A" with argument "B" gives "A B". The request is
        // recorded even when popupOpens makes the answer false.
        popups.push_back(filler + " " + argument);
        return popupOpens;
    }

    // FakeZoneBases takes its Bases section from this tree once, at construction, while makeZones
    // reads the tree when called. Assigning another tree in between would leave the two on
    // different data.
    ObjectAttributeRef params;
    ObjectAttributeRef config = makeObjectAttribute("Config");
    Ogre::SceneManager* scene = nullptr;
    bool mission = false;
    bool debug = false;
    bool loaded = false;
    bool profile = false;
    std::int32_t difficulty = 0;
    std::int32_t nation = 0;
    bool popupOpens = true;
    std::vector<std::string> popups;
    // Texts of the tables by key; a missing key answers as without a module.
    std::map<std::string, StringW> specTexts;
    std::map<std::string, StringW> textStrings;
    std::map<std::string, StringW> longTexts;
    std::map<std::string, StringW> productNames;
    std::vector<std::string> logged;
    std::vector<RecordedMessageBox> boxes;
    std::vector<StringW> appended;
    bool boxOpen = false;

private:
    // Uses find because operator[] would insert the missing key and can't be called on a const
    // map. A missing key gives an empty text.
    static StringW textOf(const std::map<std::string, StringW>& texts, const std::string& key)
    {
        const auto found = texts.find(key);
        return found != texts.end() ? found->second : StringW();
    }

    // Splits at the first blank: "GeographicBounds.left 100" sets
    // StrategLevel.StrategMap.GeographicBounds.left from the text "100". The entry must hold a
    // blank; without one npos + 1 wraps to 0 and the whole entry would serve as both name and
    // value.
    void setConfig(const std::string& entry, int type)
    {
        const std::size_t blank = entry.find(' ');
        config->getOrCreateByPath(AttributePath("StrategLevel.StrategMap." + entry.substr(0, blank)), type)
            ->fromString(entry.substr(blank + 1));
    }
};

// Bases by id from the configurations under "Bases"; each with a dry store of
// 1000 and a liquid store of `liquidCapacity`.
class FakeZoneBases : public SLZoneBases
{
public:
    struct Base
    {
        std::string config;
        std::int32_t zone = -1;
        bool metropoly = false;
        bool mainBase = false;
        // Wider than the std::uint8_t that setPlayerId takes. The start value 255 also fits that
        // type, so reading 255 does not tell whether the setter was called.
        std::int32_t player = 255;
        // Raised by one on each update call, which does nothing else to the base.
        int updates = 0;
        // The two stores stay null until createBase fills them, whereas persons exists from the
        // start. The base owns all three; the getters lend plain pointers.
        std::unique_ptr<CargoHold> dry;
        std::unique_ptr<CargoHold> liquid;
        std::unique_ptr<TrackedObject> persons = std::make_unique<TrackedObject>();
    };

    explicit FakeZoneBases(const ObjectAttributeRef& params) : mConfigs(getChildObject(params, "Bases", false))
    {
        install(this);
    }
    ~FakeZoneBases() override { install(nullptr); }

    // A name without a configuration gives -1 and adds nothing. Otherwise each call adds a new
    // base, even for a name used before.
    std::int32_t createBase(const std::string& configName) override
    {
        if (!getBaseConfig(configName))
            return -1;
        Base base;
        base.config = configName;
        base.dry = std::make_unique<CargoHold>(CargoHold::DRY, 1000.0f);
        // The capacity is read at this moment, so a test that wants another one must set
        // liquidCapacity before the base is made.
        base.liquid = std::make_unique<CargoHold>(CargoHold::LIQUID, liquidCapacity);
        // The id is the number of bases so far: the first gets 0, the second 1. This stays unique
        // only while no entry is erased from the map.
        const std::int32_t id = static_cast<std::int32_t>(bases.size());
        // Moved because a Base holds unique_ptrs and can't be copied.
        bases.emplace(id, std::move(base));
        return id;
    }
    ObjectAttributeRef getBaseConfig(const std::string& configName) const override
    {
        return mConfigs ? getChildObject(mConfigs, configName, false) : ObjectAttributeRef();
    }
    bool hasBase(std::int32_t id) const override { return bases.count(id) != 0; }
    // These setters use at, which throws std::out_of_range for an unknown id instead of quietly
    // adding a base. The store and person getters answer null in that case.
    void setZoneId(std::int32_t id, std::int32_t zone) override { bases.at(id).zone = zone; }
    void setMetropoly(std::int32_t id, bool value) override { bases.at(id).metropoly = value; }
    void setMainBase(std::int32_t id, bool value) override { bases.at(id).mainBase = value; }
    void setPlayerId(std::int32_t id, std::uint8_t player) override { bases.at(id).player = player; }
    CargoHold* getCargoStore(std::int32_t id, std::int32_t kind) override
    {
        const auto found = bases.find(id);
        if (found == bases.end())
            return nullptr;
        // Any kind other than LIQUID_STORE gets the dry store.
        return kind == LIQUID_STORE ? found->second.liquid.get() : found->second.dry.get();
    }
    void update(std::int32_t id, SLEconomist&) override { ++bases.at(id).updates; }
    TrackedObject* getPersons(std::int32_t id) override
    {
        const auto found = bases.find(id);
        return found != bases.end() ? found->second.persons.get() : nullptr;
    }
    std::string getConfigName(std::int32_t id) const override { return bases.at(id).config; }
    // Answers only from positions, which the test fills; the Latitude and Longitude of the
    // configuration are not used. Without an entry it returns false and leaves point untouched.
    bool getPosition(std::int32_t id, Ogre::Vector2& point) const override
    {
        const auto found = positions.find(id);
        if (found == positions.end())
            return false;
        point = found->second;
        return true;
    }

    float liquidCapacity = 100.0f;
    std::map<std::int32_t, Base> bases;
    std::map<std::int32_t, Ogre::Vector2> positions;

private:
    ObjectAttributeRef mConfigs;
};

// Players "usa" (0) and "japan" (1) with main zones Zone1 and Zone2 and
// start amounts 1000 money, 200 iron, 100 aluminium, 50 oil.
struct ZoneTestWorld
{
    // bases is built from host.params, which works because host is declared, and so constructed,
    // before bases.
    explicit ZoneTestWorld(const std::string& neighbours = "<root><object name=\"N\"/></root>")
        : bases(host.params)
    {
        env.provider.resources["SLPlayers.xml"] =
            "<root><object name=\"Players\">"
            "<object name=\"usa\"><object name=\"ArmedForces\"/><object name=\"Economics\">"
            "<float name=\"Income\" value=\"1000\"/><float name=\"Iron\" value=\"200\"/>"
            "<float name=\"Aluminium\" value=\"100\"/><float name=\"Oil\" value=\"50\"/></object>"
            "<string name=\"MainZone\" value=\"Zone1\"/></object>"
            "<object name=\"japan\"><object name=\"ArmedForces\"/><object name=\"Economics\">"
            "<float name=\"Income\" value=\"1000\"/><float name=\"Iron\" value=\"200\"/>"
            "<float name=\"Aluminium\" value=\"100\"/><float name=\"Oil\" value=\"50\"/></object>"
            "<string name=\"MainZone\" value=\"Zone2\"/></object>"
            "</object></root>";
        neighbourTree = ObjectAttributeRef(QMCC::parseText(neighbours));
        auto logList = std::make_unique<RecordingMessageList>();
        auto importantList = std::make_unique<RecordingMessageList>();
        // The plain pointers are taken before the move, since the unique_ptrs are null afterwards.
        // The message manager owns the lists from then on, so log and important must not be used
        // once messages is reset.
        log = logList.get();
        important = importantList.get();
        messages = std::make_unique<SLMessageManager>(std::move(logList), std::move(importantList));
    }

    // The zones of "Zones_arcade"; players made first when asked.
    void makeZones()
    {
        zones = std::make_unique<SLZoneManager>(getChildObject(host.params, "Zones_arcade", false), neighbourTree);
    }
    void makePlayers()
    {
        ai = std::make_unique<SLMainAI>();
        // The order of creation matters to tests that use the player numbers: USA is 0 and Japan
        // 1.
        ai->createPlayer("USA");
        ai->createPlayer("Japan");
    }
    void makeAll()
    {
        // Players come before zones. A test that wants zones without players calls makeZones
        // alone.
        makePlayers();
        makeZones();
    }
    ScriptContext& context() { return *scripts.getCurrentContext(); }
    // The text lines of the log (each message is a header and a text line).
    std::vector<StringW> messageTexts() const
    {
        std::vector<StringW> texts;
        for (std::size_t k = 1; k < log->lines.size(); k += 2)
            texts.push_back(log->lines[k].text);
        return texts;
    }
    // Needs at least one line in the log, as the index is the item count less one.
    const SLMessageHandler* lastHandler() const { return messages->getHandlerOfLine(log->getItemCount() - 1); }

    // Members are destroyed in reverse order, so zones, players and messages go while the bases,
    // scripts, host and environment still exist. Keep the managers below what they rely on.
    ScriptTestEnvironment env;
    ZoneTestHost host;
    ScriptManager scripts;
    FakeZoneBases bases;
    ObjectAttributeRef neighbourTree;
    RecordingMessageList* log = nullptr;
    RecordingMessageList* important = nullptr;
    std::unique_ptr<SLMessageManager> messages;
    // Null until makePlayers is called, as zones is until makeZones.
    std::unique_ptr<SLMainAI> ai;
    std::unique_ptr<SLZoneManager> zones;
};
