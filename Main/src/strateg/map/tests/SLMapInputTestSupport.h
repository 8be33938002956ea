/*
 * Builds a playable map for the state tests without a camera or a window. InputTestHost stands in
 * for the module: tests set its public fields as input and read its record fields as output.
 * MapInputWorld swaps in a map that picks by distance and a recorder that takes the orders, then
 * click() and frame() move the cursor, call the current state and make the state it answers
 * current. Results are read from the host's records, from the recorded orders or, after
 * giveOrders(), from the formations' own action queues. The order of construction and teardown
 * matters, because map, markers, lines and scene refer to one another.
 */
#pragma once

// The map's input states on a small world: the formations' map of 4096 ×
// 2560 units (cells of 64; zones 0 and 1 in the first four columns, the rest
// open sea outside every zone), the players usa (0, local) and japan (1),
// bases, the sample markers in a headless scene, and a host that records
// what the states show and play.  The cursor offset (cx, cy) stands for the
// map point (cx, cy); a marker or a base within 20 units of it is under the
// cursor.

#include "FormationTargetAction.h"
#include "FoundBaseAction.h"
#include "HeadlessEngine.h"
#include "LinesManager.h"
#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLFishManager.h"
#include "SLFormationFish.h"
#include "SLFormationMapTestSupport.h"
#include "SLFormationPlayersTestSupport.h"
#include "SLMapOrders.h"
#include "SLMapStateMachine.h"
#include "SLMarkerTestSupport.h"
#include "SLStrikeOrder.h"
#include "SLStrategMap.h"
#include "SLZoneDrawing.h"
#include "TreeValues.h"

#include <OgreExt/KeyCode.h>

#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

// The module's side: the formations' configuration and parameters, the
// scene for the markers, the keys held, the cursor, and records of sounds,
// texts, message boxes and hidden overlays.
class InputTestHost : public SLLevelHost
{
public:
    // Installing replaces the world's own host for the lifetime of this object. The destructor
    // hands the role back to that world instead of leaving none, so the world has to outlive this
    // host.
    explicit InputTestHost(SLFormationTestHost& world) : mWorld(world) { install(this); }
    ~InputTestHost() override { install(&mWorld); }

    AttributeRef getConfigValue(const std::string& path) const override { return mWorld.getConfigValue(path); }
    ObjectAttributeRef getGameParams() const override { return mWorld.getGameParams(); }
    Ogre::SceneManager* getSceneManager() const override { return scene; }
    Ogre::SceneNode* getMapRootNode() const override { return mapRoot; }
    // Map points are pixels.
    Ogre::Vector3 projectToScreen(const Ogre::Vector3& point) const override
    {
        // The map's z becomes the screen's y: the point (300, 0, 450) lands on the pixel (300,
        // 450). This matches the way screenToMap() of PickingMap goes back from pixels to the map.
        return Ogre::Vector3(point.x, point.z, 0.0f);
    }
    bool isMissionMode() const override { return missionMode; }
    bool isDebugMode() const override { return debugMode; }
    bool isAttackEnabled() const override { return attackEnabled; }
    std::int32_t getScreen() const override { return screen; }
    // A test holds a key down by putting its code into keys and lets it go by erasing it.
    bool isKeyDown(int keyCode) const override { return keys.count(keyCode) != 0; }
    void setCursor(const std::string& material) override
    {
        // cursor holds just the latest material, while cursors keeps every call in order, repeats
        // included, so a test can see a cursor that was shown and replaced again.
        cursor = material;
        cursors.push_back(material);
    }
    std::string getCursorName() const override { return cursor; }
    std::pair<float, float> getCursorOffset() const override { return {cursorX, cursorY}; }
    bool isCursorOverInterface() const override { return overInterface; }
    bool isModalOverlayShown() const override { return modal; }
    void setMiscInfoText(const StringW& text, const Ogre::ColourValue& colour) override
    {
        miscText = utf16ToUtf8(text);
        miscColour = colour;
    }
    void hideOverlay(const std::string& name) override { hidden.push_back(name); }
    void showMessageBox(const StringW& text) override { boxes.push_back(utf16ToUtf8(text)); }
    void playSoundFile(const std::string& file) override { sounds.push_back(file); }
    void setTutorialFlag(const std::string& name, bool value) override
    {
        // Raising a flag is all that is recorded. A call with false leaves the set as it was, so a
        // flag raised once stays in it.
        if (value)
            flags.insert(name);
    }
    bool openPopupMenu(const std::string& filler, const std::string& argument) override
    {
        popups.push_back(filler + " " + argument);
        // The caller is told that the menu opened, whatever was asked for; the record has the
        // filler and its argument joined by a space.
        return true;
    }

    // Both pointers stay null until MapInputWorld has made its scene. The host does not own them.
    Ogre::SceneManager* scene = nullptr;
    Ogre::SceneNode* mapRoot = nullptr;
    bool missionMode = false;
    bool debugMode = false;
    bool attackEnabled = true;
    bool overInterface = false;
    bool modal = false;
    std::int32_t screen = 0;
    std::set<int> keys;
    std::string cursor = "QM/Cursors/Default";
    std::vector<std::string> cursors;
    float cursorX = 0.0f;
    float cursorY = 0.0f;
    std::string miscText;
    Ogre::ColourValue miscColour = Ogre::ColourValue::White;
    std::vector<std::string> hidden;
    std::vector<std::string> boxes;
    std::vector<std::string> sounds;
    std::set<std::string> flags;
    std::vector<std::string> popups;

private:
    SLFormationTestHost& mWorld;
};

// Picks by distance on the board instead of by the camera's view line.
class PickingMap : public SLStrategMap
{
public:
    // The radius is inclusive: a marker exactly 20 units away is still hit.
    static constexpr float PICK_RADIUS = 20.0f;

    // The base class gets neither a scene nor a parent node, so picking here rests on positions
    // alone.
    PickingMap() : SLStrategMap(nullptr, nullptr) {}

    Ogre::Vector3 screenToMap(float cx, float cy) const override { return Ogre::Vector3(cx, 0.0f, cy); }
    // Goes through every marker and keeps the nearest visible one inside the radius, or answers -1
    // when there is none or no manager exists. With either control key held, markers of other
    // kinds than "battle" are passed over, even when they are nearer. For markers 5 and 12 units
    // away the first wins; with control held and just the farther one a battle, the farther one
    // wins. On equal distances the marker met first stays, because the comparison is strict.
    std::int32_t getFishIdAt(float cx, float cy) const override
    {
        const SLLevelHost* host = SLLevelHost::get();
        const bool control = host->isKeyDown(OgreExt::KC_LCONTROL) || host->isKeyDown(OgreExt::KC_RCONTROL);
        std::int32_t nearest = -1;
        if (theSLFishManager == nullptr)
            return nearest;
        // Starting from the largest float lets the first marker within the radius be taken without
        // a special case.
        float best = std::numeric_limits<float>::max();
        for (const auto& [id, fish] : theSLFishManager->getFishes())
        {
            const float distance = fish->getMapPosition().distance(Ogre::Vector2(cx, cy));
            if (fish->isVisible() && distance <= PICK_RADIUS && distance < best
                && (!control || fish->getKind() == "battle"))
            {
                nearest = id;
                best = distance;
            }
        }
        return nearest;
    }
    // Unlike the markers, bases are not compared with each other: the first one within the radius
    // is the answer. Tests that put two bases less than 40 units apart can find both under one
    // cursor position and must not count on getting the nearer one.
    std::int32_t getBaseIdAt(float cx, float cy) const override
    {
        if (theSLBaseManager == nullptr)
            return -1;
        for (const auto& [id, base] : theSLBaseManager->getBases())
            if (base->getPosition().distance(Ogre::Vector2(cx, cy)) <= PICK_RADIUS)
                return id;
        return -1;
    }
};

// Records the orders that the later parts carry out.
class RecordingOrders : public SLMapOrders
{
public:
    // From construction on, orders given through SLMapOrders end up in the list instead of in a
    // formation's queue. The destructor installs null, which is also what giveOrders() does to end
    // the recording early.
    RecordingOrders() { install(this); }
    ~RecordingOrders() override { install(nullptr); }

    bool attackFormation(SLFormation& actor, SLFormation& target) override
    {
        return record(actor, "AttackFormation " + std::to_string(target.getId()));
    }
    bool joinFormation(SLFormation& actor, SLFormation& target) override
    {
        return record(actor, "JoinToFormation " + std::to_string(target.getId()));
    }
    bool attackBase(SLFormation& actor, std::int32_t baseId) override
    {
        return record(actor, "AttackBase " + std::to_string(baseId));
    }
    bool goToBattle(SLFormation& actor, std::int32_t battleId) override
    {
        return record(actor, "GoToBattle " + std::to_string(battleId));
    }
    bool runScriptOrder(SLFormation& actor, const std::string& method, std::int32_t argument) override
    {
        return record(actor, method + " " + std::to_string(argument));
    }
    bool captureZone(SLFormation& actor, std::int32_t zoneId) override
    {
        return record(actor, "capture " + std::to_string(zoneId));
    }

    // "<actor id>: <order> <argument>".
    std::vector<std::string> orders;

private:
    bool record(const SLFormation& actor, const std::string& order)
    {
        // An order of formation 3 against base 7 reads "3: AttackBase 7". The answer is true each
        // time, so the calling state takes the order as accepted.
        orders.push_back(std::to_string(actor.getId()) + ": " + order);
        return true;
    }
};

// The world that the state tests derive from or create. The base struct brings the map, the
// formations and the plain host; this one adds the input side and exchanges the map.
struct MapInputWorld : SLFormationMapWorld
{
    // The members are complete before this body runs, so the engine is up and both the input host
    // and the order recorder are installed by the time the map and the players are made.
    MapInputWorld() : input(host)
    {
        // Before the players: their path finder walks this map's pass grid.
        map.reset();
        // The old map was reset first because a plain assignment would construct the new map while
        // the old one still lived.
        map = std::make_unique<PickingMap>();
        for (const char* model : {"Ships.Cruiser", "Ships.Sub"})
        {
            writeChildValue<FloatAttribute>(node(model), "Fuel", 100.0f);
            writeChildValue<FloatAttribute>(node(std::string(model) + ".Prototype"), "FuelConsumption", 2.0f);
        }
        writeChildValue<FloatAttribute>(node("Airplanes.Fighter.Prototype"), "MaxFuel", 100.0f);
        // shown() places submarines under this formation type, so the type and its marker kind
        // have to be in the configuration before the first of them appears.
        writeChildValue<StringAttribute>(getChildObject(node("Formations"), "Sub_usa", true), "FishType", "Submarine");
        // Each sound's file is named like its event, so a sound looked up under this path reaches
        // the host's sounds list as, for example, "BaseClick".
        for (const char* event : {"BaseClick", "AirplaneSelect", "SubmarineSelect", "ShipSelect", "SendTo", "Attack"})
            host.config->getOrCreateByPath(AttributePath(std::string("Loader.Media.SoundFX.StrategLevel.") + event),
                                           ATTR_STRING)
                ->fromString(event);
        ai = makeFormationTestPlayers(*this);
        getChildObject(host.params, "Bases", true);
        // The manager is given the node under which baseAt() later writes its entries, which is
        // how bases can still be added once the world is complete.
        bases = std::make_unique<SLBaseManager>(node("Bases"));
        input.scene = engine.root()->createSceneManager();
        // The routes' batch below hangs on this node, so the node has to exist before it.
        input.mapRoot = input.scene->getRootSceneNode()->createChildSceneNode("nStrategMapRoot");
        MarkerBoard::loadSampleMeshes();
        lines = std::make_unique<LinesManager>();
        // The map was built without a scene, so the batch for the routes is made and attached here
        // by hand.
        input.mapRoot->createChildSceneNode()->attachObject(lines->createBatch("Routes", "", 1));
        fishes = std::make_unique<SLFishManager>(fishTable());
        drawZones();
    }
    // The teardown is spelled out because the language's own order would be wrong here: the map
    // and the formations belong to the base struct and would go last, after the markers, the lines
    // and the engine. The map goes first, the formations before the markers and bases, and the
    // scene is cleared at the end while the engine, a member, is still alive.
    ~MapInputWorld()
    {
        map.reset();
        formations.reset();
        fishes.reset();
        bases.reset();
        ai.reset();
        lines.reset();
        input.scene->clearScene();
    }

    // The outlines of zone 0 (x below 128) and zone 1 (x from 128 to 256).
    void drawZones()
    {
        std::vector<std::shared_ptr<SLZoneDrawing>> drawings;
        for (std::int32_t zone = 0; zone < 2; ++zone)
        {
            // Each zone is 128 units wide, two cells of 64: zone 0 runs from 0 to 128 and zone 1
            // from 128 to 256, so they share the edge at 128. Both span the full height of 2560.
            const float left = 128.0f * float(zone);
            const float right = left + 128.0f;
            drawings.push_back(std::make_shared<SLZoneDrawing>(zone));
            // The fifth point repeats the first, which closes the outline.
            drawings.back()->setOutline({{left, 0, 0}, {right, 0, 0}, {right, 0, 2560}, {left, 0, 2560}, {left, 0, 0}});
        }
        map->setZoneDrawings(drawings);
    }

    static ObjectAttributeRef fishTable()
    {
        const ObjectAttributeRef table = makeObjectAttribute("Fishes");
        // The submarine key and the plain "usa" key share the surface mesh, so a test cannot tell
        // these markers apart by their mesh.
        for (const auto& [key, mesh] : std::map<std::string, std::string>{{"usaSurface", "usaSurface.mesh"},
                                                                          {"usaSubmarine", "usaSurface.mesh"},
                                                                          {"usa", "usaSurface.mesh"},
                                                                          {"japanSurface", "japanSurface.mesh"},
                                                                          {"Battle", "Battle.mesh"}})
            writeChildValue<StringAttribute>(getChildObject(table, key, true), "Mesh", mesh);
        return table;
    }

    // A shown formation of the player at the point with one fuelled unit of
    // the model ("Ships.Cruiser", "Ships.Sub", "Airplanes.Fighter").
    SLFormation& shown(float x, float y, std::uint8_t player = 0, const std::string& model = "Ships.Cruiser")
    {
        // A model other than the fighter and the submarine falls through to the division. The
        // player plays no part in the choice, so a japanese formation gets a usa type as well.
        const std::string type = model == "Airplanes.Fighter" ? "Fighter_Group"
                                 : model == "Ships.Sub"        ? "Sub_usa"
                                                               : "Division_usa";
        SLFormation& made = placed(x, y, player, type);
        const std::int32_t unitId = unit(model);
        get(unitId)->setFuel(100.0f);
        // The fuelled unit joins before updateParams(), so the formation's parameters are worked
        // out with it. show() comes last; getFishIdAt() passes over markers that are not visible.
        made.addUnit(unitId, false);
        made.updateParams();
        made.show();
        return made;
    }
    // A base of `owner` at about the point (the map's geography rounds it).
    SLBase& baseAt(const std::string& name, float x, float y, std::uint8_t owner)
    {
        // The point goes through the map's geography and back, so getPosition() can differ a
        // little from (x, y). A test that needs the exact spot should ask the base for it.
        float longitude = 0.0f;
        float latitude = 0.0f;
        map->mapToGeo(Ogre::Vector2(x, y), longitude, latitude);
        const ObjectAttributeRef config = getChildObject(node("Bases"), name, true);
        writeChildValue<FloatAttribute>(config, "Longitude", longitude);
        writeChildValue<FloatAttribute>(config, "Latitude", latitude);
        // The configuration entry is written first because createBase() is given nothing but the
        // name. Calling this twice with one name would write to the same entry.
        SLBase& made = *bases->getBase(bases->createBase(name));
        made.setOwner(owner);
        return made;
    }
    SLFish& battleMarker(float x, float y)
    {
        // The kind "battle" is what getFishIdAt() still lets through while control is held;
        // "Battle" is a key of fishTable().
        SLFish* fish = fishes->getFish(fishes->createFish("battle", "Battle"));
        fish->setPosition(Ogre::Vector2(x, y));
        return *fish;
    }

    // What the module does with a click: the current state's handler, and
    // the state it answers made current.
    enum Click
    {
        LEFT_PRESS,
        LEFT_RELEASE,
        RIGHT_PRESS,
        RIGHT_RELEASE
    };
    // A press and its release are separate calls, so a test of a full click has to send both, in
    // that order.
    void click(Click kind, float x, float y)
    {
        // The cursor is set before the handler runs, so a state that asks the host for it finds
        // the same point as in its arguments.
        input.cursorX = x;
        input.cursorY = y;
        SLMapState* state = map->getState();
        SLMapState* next = nullptr;
        switch (kind)
        {
        case LEFT_PRESS: next = state->onLeftPress(x, y); break;
        case LEFT_RELEASE: next = state->onLeftRelease(x, y); break;
        case RIGHT_PRESS: next = state->onRightPress(x, y); break;
        case RIGHT_RELEASE: next = state->onRightRelease(x, y); break;
        }
        map->setState(next);
    }
    // The cursor moves there and the module runs a frame.
    void frame(float x, float y)
    {
        // update() takes no point, so the host's cursor is how a state learns where the mouse is
        // in this frame.
        input.cursorX = x;
        input.cursorY = y;
        map->setState(map->getState()->update());
    }
    std::string stateName() const { return map->getState()->getName(); }
    std::vector<std::int32_t> selectedIds() const
    {
        std::vector<std::int32_t> ids;
        for (const SLFormation* formation : map->getSelectedFormations())
            ids.push_back(formation->getId());
        return ids;
    }
    // Gives the bare names in queue order; queuedOrders() adds the targets.
    std::vector<std::string> queued(const SLFormation& formation) const
    {
        std::vector<std::string> names;
        for (const SLFormationAction* action : formation.getActions())
            names.push_back(action->getName());
        return names;
    }
    // The queue with what each order aims at: "AttackBase base 3",
    // "JoinToFormation formation 2", "GoToBattle battle 9", "FoundBase zone 0".
    static std::vector<std::string> queuedOrders(const SLFormation& formation)
    {
        std::vector<std::string> orders;
        for (const SLFormationAction* action : formation.getActions())
            orders.push_back(action->getName() + aimOf(action));
        return orders;
    }
    // The first match decides: a formation target comes before a zone, and a base before a battle.
    // An id of -1 means that a strike has no such target, so a strike on battle 9 skips the base
    // check and gives " battle 9". A chase that has lost its formation reads " formation -1", and
    // an action without an aim, such as GoToPoint, adds nothing. The leading space lets the text
    // follow the name directly.
    static std::string aimOf(const SLFormationAction* action)
    {
        if (const auto* chase = dynamic_cast<const FormationTargetAction*>(action))
            return " formation " + std::to_string(chase->getTarget() != nullptr ? chase->getTarget()->getId() : -1);
        if (const auto* founding = dynamic_cast<const FoundBaseAction*>(action))
            return " zone " + std::to_string(founding->getZoneId());
        const auto* strike = dynamic_cast<const SLStrikeOrder*>(action);
        if (strike != nullptr && strike->getTargetBaseId() != -1)
            return " base " + std::to_string(strike->getTargetBaseId());
        if (strike != nullptr && strike->getTargetBattleId() != -1)
            return " battle " + std::to_string(strike->getTargetBattleId());
        return "";
    }
    // From now on the formations get the orders themselves.
    void giveOrders() { SLMapOrders::install(nullptr); }

    // Declared ahead of the other members, so it is destroyed after them.
    std::unique_ptr<SLMapStateMachine> machine = createGameMapStateMachine();
    // Takes the base struct's host, which is already constructed at this point, and gives the role
    // back to it when destroyed.
    InputTestHost input;
    HeadlessEngine engine;
    std::unique_ptr<SLMainAI> ai;
    std::unique_ptr<SLBaseManager> bases;
    std::unique_ptr<LinesManager> lines;
    std::unique_ptr<SLFishManager> fishes;
    // As the last member it is destroyed first, so the recorder is uninstalled before the host and
    // the engine go.
    RecordingOrders orders;
};
