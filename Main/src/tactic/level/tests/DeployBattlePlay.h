#pragma once

// One run of the sample deploy battle as the player plays it: handed over
// with player 0 deploying, flown over, worked in the placer's window through
// his mouse and keys, fought and reinforced, each stage checked as it goes.

#include "PlacerTurnKeys.h"
#include "SampleDeployBattle.h"
#include "TLDialogHands.h"
#include "TLSampleFightSupport.h"

#include "TLAirstripUnit.h"
#include "TLAreaAppearance.h"
#include "TLAreaMinimapRenderable.h"
#include "TLBattlePlacerView.h"
#include "TLCameraControllerManager.h"
#include "TLGodViewCameraController.h"
#include "TLMessageLines.h"
#include "TLUIMinimap.h"
#include "TLUnitHost.h"
#include "TLUnitSelection.h"

#include "QMGuiCtrls/CListBoxGuiElementNew.h"

#include <OgreOverlayElement.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace deploy_play
{
inline const Ogre::ColourValue DEPLOY_RED(1.0f, 0.0f, 0.0f, 1.0f);
// On the map the area is a fifth-strength tint of its side's colour, which
// leaves the sea and the ships in it seen through.
inline const Ogre::ColourValue DEPLOY_RED_TINT(1.0f, 0.0f, 0.0f, 0.2f);
// Where player 0's fleet deploys: his area farthest from the rival's.
inline const char* const FLEET_AREA = "Attack1";
inline constexpr std::uint32_t DEPLOY_SEED = 7;
inline constexpr int DEPLOY_FIGHT_STEPS = 6000;
inline constexpr int DEPLOY_DIGEST_STEPS = 500;
inline constexpr int DEPLOY_CALL_LINE = 30;
// What the battle's script calls while it loads, and once the flight ends.
inline const char* const DEPLOY_LOAD_CALLS[] = {"tl_set_plane_rack", "tl_set_fog", "tl_set_script_on_unit_death",
                                         "tl_add_to_mission_info", "tl_set_self_damaging"};
inline const char* const DEPLOY_INTERFACE_CALLS[] = {"tl_add_message",      "tl_get_camera_pos",  "tl_camera_cpp_have",
                                              "set_priority_target", "get_health_percent", "is_in_air",
                                              "tl_add_link_units",   "tl_get_link_units",  "tl_test"};

inline Ogre::Vector3 deployPlanar(const Ogre::Vector3& vector)
{
    return Ogre::Vector3(vector.x, 0.0f, vector.y);
}

// The aircraft templates' first division and battalion: where planes
// without a slot of their own stand, as the template files give them (depth
// second, height third).
inline std::vector<Ogre::Vector3> aircraftTemplatePlaces(int count)
{
    const auto read = [](const char* file, const std::string& path)
    {
        const ObjectAttributeRef tree(QMCC::restoreObject(std::string(QM_DATA_DIR "/arch0000/units/") + file));
        const AttributeRef found = tree ? tree->findByDottedPath(path) : AttributeRef();
        if (!found || found->typeCode() != ATTR_OBJECT)
            return Ogre::Vector3(NAN, NAN, NAN);
        const ObjectAttributeRef translate(found);
        const auto axis = [&translate](const char* name)
        {
            const AttributeRef value = translate->getChild(name);
            return value ? float(std::atof(value->toString().c_str())) : 0.0f;
        };
        return Ogre::Vector3(axis("X"), axis("Z"), axis("Y"));
    };
    const Ogre::Vector3 base =
        read("Aircraft_Group.xml", "Division1.Translate") + read("Aircraft_Division.xml", "Battalion1.Translate");
    std::vector<Ogre::Vector3> places;
    for (int unit = 1; unit <= count; ++unit)
        places.push_back(base + read("Aircraft_Battalion.xml", "Unit" + std::to_string(unit) + ".Translate"));
    return places;
}

// The colours differ by more than a tenth in some channel.
inline bool deployColoursDiffer(const Ogre::ColourValue& a, const Ogre::ColourValue& b)
{
    return std::abs(a.r - b.r) > 0.1f || std::abs(a.g - b.g) > 0.1f || std::abs(a.b - b.b) > 0.1f;
}

inline bool deployColoursNear(const Ogre::ColourValue& a, const Ogre::ColourValue& b)
{
    return !deployColoursDiffer(a, b);
}

// The pixels of the element's box that differ from its most common colour:
// the letters written on a plain row.
inline int deployInkIn(const Frame& frame, Ogre::OverlayElement& element, const Ogre::RenderWindow& window)
{
    const int width = int(window.getWidth());
    const int height = int(window.getHeight());
    std::map<std::uint32_t, int> colours;
    int pixels = 0;
    const int left = int(element._getDerivedLeft() * float(width));
    const int top = int(element._getDerivedTop() * float(height));
    const int right = int((element._getDerivedLeft() + element._getWidth()) * float(width));
    const int bottom = int((element._getDerivedTop() + element._getHeight()) * float(height));
    for (int y = top + 1; y < bottom - 1; ++y)
        for (int x = left + 1; x < right - 1; ++x)
        {
            const Ogre::ColourValue c =
                frame.atScreen((float(x) + 0.5f) / float(width), (float(y) + 0.5f) / float(height));
            ++colours[std::uint32_t(c.r * 31.0f) << 10 | std::uint32_t(c.g * 31.0f) << 5 | std::uint32_t(c.b * 31.0f)];
            ++pixels;
        }
    int most = 0;
    for (const auto& entry : colours)
        most = std::max(most, entry.second);
    return pixels - most;
}

// The log's warnings of something the data lacks: a text's key, a GUI
// element, a texture, a material or a mesh.
inline std::vector<std::string> deployMissingDataWarnings(const std::string& log)
{
    std::vector<std::string> found;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
    {
        if (line.find("WARNING:") == std::string::npos)
            continue;
        std::string lower = line;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        const auto has = [&lower](const char* text) { return lower.find(text) != std::string::npos; };
        const bool missing =
            has("cannot find") || has("cannot load") || has("not found") || has("missing") || has("no such");
        const bool data = has("key") || has("element") || has("texture") || has("material") || has("mesh");
        if (missing && data)
            found.push_back(line);
    }
    return found;
}

// The camera at `eye` in the world looking at `target`, wherever the
// overview camera's rig left its node.
inline void deployLook(Ogre::Camera& camera, const Ogre::Vector3& eye, const Ogre::Vector3& target)
{
    Ogre::SceneNode* node = camera.getParentSceneNode();
    node->_setDerivedPosition(eye);
    node->_update(true, false);
    node->lookAt(target, Ogre::Node::TS_WORLD);
    node->_update(true, false);
}

// One run of the battle as the player plays it; each stage's checks are
// made as it goes, and the digests noted where the run's twin must agree.
class DeployBattlePlay
{
public:
    explicit DeployBattlePlay(std::uint32_t seed)
    {
        start([this, seed] { return deploy_battle::activate(game, seed); });
    }
    // The battle built by a new game from its save, its tree handed over
    // again: a loaded battle finds its waiting units there.
    explicit DeployBattlePlay(const ObjectAttributeRef& saved)
    {
        start(
            [this, &saved]
            {
                const ObjectAttributeRef tree(QMCC::restoreObject(deploy_battle::BATTLE_TREE));
                if (!tree)
                    return false;
                TLPlaneUnitData::restartRackRotation();
                game.application->getInterModuleData() = tree;
                game.level->setSavedBattle(AttributeRef(saved));
                game.activate();
                return true;
            });
    }
    bool started() const { return placer != nullptr; }

    void checkActivation();
    void flyOver();
    void checkFirstPicture();
    void deployByHand();
    void addTransportByHand();
    void storeTurnAndQuitByHand();
    void fight();
    void reinforce();
    sample_fight::CleanEnd end() { return sample_fight::deactivate(game, *mCensus); }

    StagedGame game;
    BattlePlacer* placer = nullptr;
    sample_fight::Digests digests;

    void noteDigest(const std::string& when)
    {
        digests.emplace_back(static_cast<std::int32_t>(digests.size()), when + "\n" + game.level->battleDigest());
    }
    std::vector<std::string> listedAreas() const;
    std::vector<std::string> listedStock() const;

private:
    template <typename Activation> void start(Activation activation)
    {
        if (!game.ready())
        {
            ADD_FAILURE() << game.installation.log();
            return;
        }
        mCensus.emplace();
        game.overviewFlies = true;
        if (!activation())
        {
            ADD_FAILURE() << "the battle's tree cannot be read";
            return;
        }
        placer = game.level->getBattlePlacer();
        if (placer == nullptr)
            ADD_FAILURE() << "no battle placer";
        else
            noteDigest("after activation");
    }
    void aimAtTheZone();
    void pickArea(const std::string& name);
    TLUnit* unit(const std::string& name) const { return game.level->getUnitManager()->getUnit(name).get(); }
    TLArea* activeZone(int player) const { return theTLAreaManager->getArea(placer->getActiveZoneName(player)); }
    void expectShipsAtTheirSlots(int player) const;
    void expectNobodyTouches() const;
    Ogre::Vector2 onScreen(const Ogre::Vector3& point) const;
    void clickUnit(const TLUnit& target, std::initializer_list<SDL_Scancode> keys = {});
    void clickPoint(const Ogre::Vector3& point, Uint8 button);
    std::set<std::string> selectedNames() const;
    int linesShown(const std::string& text, int lineId = -2);
    void turnDivision(const std::vector<TLUnit*>& division);
    void openPanels();
    void checkSecondPicture(const std::vector<TLUnit*>& came);
    Ogre::Vector2 onMinimap(const Ogre::Vector3& point) const;
    void quitPlacer();

    std::optional<sample_fight::Census> mCensus;
};

inline std::string deployText(const char* key)
{
    return utf16ToUtf8(TLUnitHost::get()->getTacticalText(key));
}

inline Ogre::OverlayElement* deployOverlayElement(const char* name)
{
    return Ogre::OverlayManager::getSingleton().getOverlayElement(name);
}

// Each ship the placer created stands where its formation's slot puts it in
// its zone, and inside that zone: a carrier's is its side's active zone, the
// others' their side's area farthest from the rival's, the first.
inline void DeployBattlePlay::expectShipsAtTheirSlots(int player) const
{
    int checked = 0;
    for (const auto& [formation, placement] : placer->mUnits)
    {
        const TLUnit* made = placement->mUnit;
        if (made == nullptr || made->getPlayerId() != player || (made->Flags & TLUnit::UF_SHIP) == 0)
            continue;
        const TLArea* zone = theTLAreaManager->getArea(placement->mUnitZone);
        ASSERT_NE(nullptr, zone) << made->getName();
        const Ogre::Vector3 expected =
            BattlePlacer::getAreaPosition(*zone)
            + deployPlanar(placement->mRelativePosition + placer->getFormationOffset(formation));
        EXPECT_NEAR(expected.x, made->getPosition().x, 1.0f) << made->getName();
        EXPECT_NEAR(expected.z, made->getPosition().z, 1.0f) << made->getName();
        EXPECT_TRUE(zone->isInside(made->getPosition())) << made->getName();
        const std::string farthest = player == 0 ? "Attack1" : "Defend1";
        EXPECT_EQ(made->getName() == deploy_battle::CARRIER ? placer->getActiveZoneName(player) : farthest,
                  placement->mUnitZone)
            << made->getName();
        ++checked;
    }
    EXPECT_EQ(int(deploy_battle::forcesOf(player).ships.size()), checked) << "every ship has its placement";
}

// No two of the battle's ships and flying planes touch.
inline void DeployBattlePlay::expectNobodyTouches() const
{
    std::vector<TLUnit*> standing;
    for (int player : {0, 1})
    {
        const deploy_battle::Forces forces = deploy_battle::forcesOf(player);
        standing.insert(standing.end(), forces.ships.begin(), forces.ships.end());
        for (TLUnit* plane : forces.planes)
            if (plane->getPosition().y > 50.0f)
                standing.push_back(plane);
    }
    for (std::size_t a = 0; a < standing.size(); ++a)
        for (std::size_t b = a + 1; b < standing.size(); ++b)
            EXPECT_FALSE(
                theTLUnitManager->areUnitsIntersecting(standing[a], *standing[b], 0.0f, Ogre::Vector3::ZERO, true))
                << standing[a]->getName() << " touches " << standing[b]->getName();
}

inline std::vector<std::string> DeployBattlePlay::listedAreas() const
{
    std::vector<std::string> rows;
    for (int row = 0; row < placer->mAreasList->getItemCount(); ++row)
        rows.push_back(placer->mAreaNames[placer->mAreasList->getItem(row)]);
    return rows;
}

inline std::vector<std::string> DeployBattlePlay::listedStock() const
{
    std::vector<std::string> rows;
    for (int row = 0; row < placer->mUnitsList->getItemCount(); ++row)
        rows.push_back(placer->mUnitsListKeys[placer->mUnitsList->getItem(row)]);
    return rows;
}

inline Ogre::Vector2 DeployBattlePlay::onScreen(const Ogre::Vector3& point) const
{
    const Ogre::Vector2 place = player_hands::screenPlace(*game.level->getCamera(), point);
    return Ogre::Vector2(place.x * float(game.window().getWidth()), place.y * float(game.window().getHeight()));
}

// A click on the unit where the camera shows it, with the keys held.
inline void DeployBattlePlay::clickUnit(const TLUnit& target, std::initializer_list<SDL_Scancode> keys)
{
    const Ogre::Vector2 at = onScreen(target.getPosition());
    const player_hands::WindowHands hands(game.window());
    hands.hold(keys);
    ASSERT_TRUE(game.frame());
    hands.click(int(at.x), int(at.y));
    ASSERT_TRUE(game.frame());
    hands.letGo(keys);
    ASSERT_TRUE(game.frame());
}

inline void DeployBattlePlay::clickPoint(const Ogre::Vector3& point, Uint8 button)
{
    const Ogre::Vector2 at = onScreen(point);
    player_hands::WindowHands(game.window()).click(int(at.x), int(at.y), button);
    ASSERT_TRUE(game.frame());
    ASSERT_TRUE(game.frame());
}

inline std::set<std::string> DeployBattlePlay::selectedNames() const
{
    std::set<std::string> names;
    for (const auto& entry : game.level->getUnitManager()->getSelection(0).getMembers())
        names.insert(entry.first);
    return names;
}

// Lines of the text shown, on the given line or any.
inline int DeployBattlePlay::linesShown(const std::string& text, int lineId)
{
    int shown = 0;
    for (const TLMessage& record : game.level->getMessageLines().getLog())
        shown += record.text == utf8ToUtf16(text) && (lineId == -2 || record.lineId == lineId) ? 1 : 0;
    return shown;
}

// After activation, before any frame: both sides deployed within the
// single-play limits (10 ships and 30 planes: the local player gets half and
// one more, his rival half and the reinforcement minimum), the carrier's air
// group on its deck, the placer open for the first deployment, the battle
// paused.
inline void DeployBattlePlay::checkActivation()
{
    ASSERT_EQ(10, placer->getMaxShipsInPlacer());
    ASSERT_EQ(30, placer->getMaxPlanesInPlacer());
    const deploy_battle::Forces mine = deploy_battle::forcesOf(0);
    const deploy_battle::Forces theirs = deploy_battle::forcesOf(1);
    EXPECT_EQ(6u, mine.ships.size());
    EXPECT_EQ(10u, mine.planes.size()) << "the carrier's six and the squadron's four";
    EXPECT_EQ(8u, theirs.ships.size());
    EXPECT_EQ(5u, theirs.planes.size()) << "four fighters and the flying boat";
    EXPECT_EQ(1, placer->getUnitsQuantity(0, deploy_battle::TRANSPORT)) << "the transport sorted last waits";
    EXPECT_EQ(4, placer->getUnitsQuantity(1, deploy_battle::DESTROYER)) << "four destroyers wait";
    // The placer opens on the nearest pair of the sides' areas.
    EXPECT_EQ("Attack2", placer->getActiveZoneName(0));
    EXPECT_EQ("Defend2", placer->getActiveZoneName(1));
    for (int player : {0, 1})
    {
        SCOPED_TRACE("player " + std::to_string(player));
        expectShipsAtTheirSlots(player);
    }
    expectNobodyTouches();
    for (const std::vector<TLUnit*>* planes : {&mine.planes, &theirs.planes})
        for (const TLUnit* plane : *planes)
        {
            if (plane->TemplateName != "SampleFighter")
                continue;
            EXPECT_EQ(1, plane->getRackAirplane()) << plane->getName() << " flies the script's rack";
        }

    TLAirstripUnit* deck = sample_fight::deckOf(*game.level->getUnitManager(), deploy_battle::CARRIER);
    ASSERT_NE(nullptr, deck);
    std::vector<TLUnit*> parked;
    deck->collectParkedPlanes(parked, true, false);
    std::set<std::string> parkedNames;
    for (const TLUnit* plane : parked)
        parkedNames.insert(plane->getName());
    EXPECT_EQ((std::set<std::string>{"Unit_DeckFighter1", "Unit_DeckFighter2", "Unit_DeckFighter3", "Unit_DeckFighter4",
                                     "Unit_DeckFighter5", "Unit_DeckFighter6"}),
              parkedNames);
    const TLUnit* boat = unit("Unit_FlyingBoat");
    ASSERT_NE(nullptr, boat);
    const Ogre::Vector3 rivalCentre = BattlePlacer::getAreaPosition(*theTLAreaManager->getArea("Defend1"));
    bool atTemplate = false;
    for (const Ogre::Vector3& place : aircraftTemplatePlaces(int(theirs.planes.size())))
        atTemplate = atTemplate
                     || (std::abs(boat->getPosition().x - rivalCentre.x - place.x) < 1.0f
                         && std::abs(boat->getPosition().z - rivalCentre.z - place.z) < 1.0f);
    EXPECT_TRUE(atTemplate) << "the flying boat stands at " << boat->getPosition();

    EXPECT_TRUE(placer->isShown());
    EXPECT_TRUE(placer->mIsInitialDeploy);
    EXPECT_EQ((std::vector<std::string>{"Attack1", "Attack2"}), listedAreas());
    for (const char* name : {"Attack1", "Attack2"})
    {
        const TLArea& area = *theTLAreaManager->getArea(name);
        EXPECT_TRUE(area.isVisible()) << name;
        EXPECT_TRUE(area.isMinimapVisible()) << name;
        EXPECT_EQ(DEPLOY_RED_TINT, area.getAppearance()->getColour()) << name;
        EXPECT_EQ(DEPLOY_RED, area.getMinimapOutline()->getColour()) << name;
    }
    EXPECT_EQ(std::vector<std::string>{deploy_battle::TRANSPORT}, listedStock());
    EXPECT_TRUE(game.level->paused());
    for (const char* call : DEPLOY_LOAD_CALLS)
        EXPECT_NE("nil", deploy_battle::noted(call)) << call;
}

// The opening flight: eight keys over both sides' areas with the interface
// and the placer's overlays hidden; its end gives them back once, and the
// battle's script has its say.
inline void DeployBattlePlay::flyOver()
{
    TLGodViewCameraController* overview = game.level->getOverviewCamera();
    ASSERT_NE(nullptr, overview);
    EXPECT_EQ(8u, overview->getPathPoints().size());
    EXPECT_TRUE(game.level->isInterfaceDisabledByScript());
    for (const char* overlay : {"TL/Main", BattlePlacer::OVERLAY, BattlePlacer::UNITS_OVERLAY})
        EXPECT_FALSE(deploy_battle::overlayShown(overlay)) << overlay;
    ASSERT_EQ(0, deploy_battle::script().doString("deploy_interface_given = 0 "
                                                  "local give_back = enable_interface "
                                                  "function enable_interface () "
                                                  "  deploy_interface_given = deploy_interface_given + 1 "
                                                  "  give_back () "
                                                  "end"));
    EXPECT_EQ("nil", deploy_battle::noted("tl_test")) << "not before the flight's end";
    for (int flown = 0; game.level->isInterfaceDisabledByScript() && flown < 2000; ++flown)
        ASSERT_TRUE(game.step());
    ASSERT_FALSE(game.level->isInterfaceDisabledByScript()) << "the flight never ended";
    ASSERT_TRUE(game.frame());
    EXPECT_FALSE(overview->hasPath());
    EXPECT_EQ(1.0, deploy_battle::script().getGlobal("deploy_interface_given").getNumber());
    for (const char* overlay : {"TL/Main", BattlePlacer::OVERLAY, BattlePlacer::UNITS_OVERLAY})
        EXPECT_TRUE(deploy_battle::overlayShown(overlay)) << overlay;
    for (const char* call : DEPLOY_INTERFACE_CALLS)
        EXPECT_NE("nil", deploy_battle::noted(call)) << call;
    EXPECT_EQ("", deploy_battle::scriptErrors());
    EXPECT_EQ("nil", deploy_battle::noted("tl_get_all_objects")) << "the editor's functions exist only in the editor";
    // The script's message shows the key's text.
    const std::string task = deployText("IDS_SAMPLE_MISSION_TASK");
    EXPECT_NE("IDS_SAMPLE_MISSION_TASK", task) << "the tactical texts lack the key";
    EXPECT_EQ(1, linesShown(task));
    EXPECT_TRUE(game.level->paused());
    noteDigest("after the flight");
}

// Where a world point's pixel of the minimap shows, in window fractions: the
// panel draws its texture one texel to a pixel.
inline Ogre::Vector2 DeployBattlePlay::onMinimap(const Ogre::Vector3& point) const
{
    const TLUIMinimap& minimap = *game.level->getMinimap();
    Ogre::OverlayElement& panel = *deployOverlayElement(TLUIMinimap::PANEL);
    const float range = minimap.getRange();
    const float scale = minimap.getPixelsPerUnit();
    const float column = std::floor((point.x - minimap.getCentre().x + range) * scale) + 0.5f;
    const float row = std::floor((point.z - minimap.getCentre().z + range) * scale) + 0.5f;
    return Ogre::Vector2(panel._getDerivedLeft() + column / float(game.window().getWidth()),
                         panel._getDerivedTop() + row / float(game.window().getHeight()));
}

// M folds the minimap away: the placer's panels come in.
inline void DeployBattlePlay::openPanels()
{
    if (deployOverlayElement(BattlePlacer::UNITS_PANEL)->getLeft() == BattlePlacer::PANELS_OPEN_LEFT)
        return;
    player_hands::WindowHands(game.window()).tap(SDL_SCANCODE_M);
    ASSERT_TRUE(game.frame());
    ASSERT_TRUE(game.frame());
    EXPECT_FLOAT_EQ(BattlePlacer::PANELS_OPEN_LEFT, deployOverlayElement(BattlePlacer::UNITS_PANEL)->getLeft());
}

// What the player sees once the flight has ended, the camera beside his
// carrier: his attack area red on the minimap, the cruiser and the
// carrier's deck standing out of the tinted sea; then, the minimap folded
// away, the placer's panel and the units list's written row.
inline void DeployBattlePlay::checkFirstPicture()
{
    game.level->getCameraControllerManager()->deactivateActive();
    Ogre::Camera& camera = *game.level->getCamera();
    const TLUnit* carrier = unit(deploy_battle::CARRIER);
    const TLUnit* cruiser = unit("Unit_Cruiser1");
    ASSERT_NE(nullptr, carrier);
    ASSERT_NE(nullptr, cruiser);
    std::vector<TLUnit*> parked;
    sample_fight::deckOf(*game.level->getUnitManager(), deploy_battle::CARRIER)
        ->collectParkedPlanes(parked, true, false);
    ASSERT_FALSE(parked.empty());
    // The carrier stands in the active area, the cruiser in the fleet's:
    // each seen from the sea east of it, the carrier from high above for its
    // deck, the cruiser from low down, the island and the sky beyond it.
    const auto lookAt = [this, &camera](const TLUnit& ship, const Ogre::Vector3& from)
    {
        deployLook(camera, ship.getPosition() + from, ship.getPosition());
        return game.frame() && game.frame();
    };
    // Each against the sea beside its beam (the ships lie along the depth,
    // the next ship of a row 200 away).
    const auto seaBeside = [&camera](const Frame& shown, const TLUnit& ship)
    { return shown.at(camera, Ogre::Vector3(ship.getPosition().x + 120.0f, 0.0f, ship.getPosition().z)); };
    ASSERT_TRUE(lookAt(*carrier, Ogre::Vector3(1100.0f, 800.0f, 0.0f)));
    {
        const Frame deck(game.window());
        // The deck's fighters park at the carrier's own place; along the
        // deck from there its flight deck shows.  The area's tint lies over
        // the sea and the carrier alike, and the carrier must stand out.
        const Ogre::Vector3 onDeck = parked.front()->getPosition() + Ogre::Vector3(0.0f, 0.0f, 15.0f);
        const Ogre::ColourValue flightDeck = deck.at(camera, onDeck);
        EXPECT_TRUE(deployColoursDiffer(seaBeside(deck, *carrier), flightDeck))
            << "the flight deck " << flightDeck << " on the sea " << seaBeside(deck, *carrier);
    }
    ASSERT_TRUE(lookAt(*cruiser, Ogre::Vector3(1400.0f, 250.0f, 0.0f)));
    game.window().writeContentsToFile(sample_fight::picturePath(game, "deploy_battle_after_flight.png"));
    const Frame shown(game.window());
    // The minimap draws the areas' outlines: the middle of the attack
    // area's far edge, a pixel or two either way.
    const Ogre::Vector2 edge =
        onMinimap(BattlePlacer::getAreaPosition(*activeZone(0)) + Ogre::Vector3(0.0f, 0.0f, 550.0f));
    bool redEdge = false;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            redEdge =
                redEdge
                || deployColoursNear(DEPLOY_RED, shown.atScreen(edge.x + float(dx) / float(game.window().getWidth()),
                                                                edge.y + float(dy) / float(game.window().getHeight())));
    EXPECT_TRUE(redEdge) << "the attack area's outline on the minimap";
    const Ogre::ColourValue hull = shown.at(camera, cruiser->getPosition() + Ogre::Vector3(0.0f, 4.0f, 0.0f));
    EXPECT_TRUE(deployColoursDiffer(seaBeside(shown, *cruiser), hull))
        << "the cruiser's hull " << hull << " on the sea " << seaBeside(shown, *cruiser);
    std::set<std::uint32_t> colours;
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column)
        {
            const Ogre::ColourValue c = shown.atScreen((float(column) + 0.5f) / 8.0f, (float(row) + 0.5f) / 8.0f);
            colours.insert(std::uint32_t(c.r * 15.0f) << 8 | std::uint32_t(c.g * 15.0f) << 4
                           | std::uint32_t(c.b * 15.0f));
        }
    EXPECT_GE(colours.size(), 8u) << "neither flat nor empty";

    openPanels();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    game.window().writeContentsToFile(sample_fight::picturePath(game, "deploy_battle_panels.png"));
    const Frame panels(game.window());
    Ogre::OverlayElement& panel = *deployOverlayElement(BattlePlacer::PLACER_PANEL);
    const float width = float(game.window().getWidth());
    const float height = float(game.window().getHeight());
    // Just inside the panel's bottom right corner, clear of its buttons: the
    // panel's material.
    EXPECT_TRUE(shows(panels.atScreen(panel._getDerivedLeft() + panel._getWidth() - 4.0f / width,
                                      panel._getDerivedTop() + panel._getHeight() - 4.0f / height),
                      Ogre::ColourValue(0.1f, 0.15f, 0.3f)));
    ASSERT_EQ(1, placer->mUnitsList->getItemCount());
    Ogre::OverlayElement* row = placer->mUnitsList->getGuiElementByItemIndex(0);
    ASSERT_NE(nullptr, row) << "the units list's row is arranged";
    EXPECT_GT(deployInkIn(panels, *row, game.window()), 30) << "the row's text";
}

// The division selected turned with Ctrl+R and the mouse: every ship that
// stays in the zone turns about the group's centre.
inline void DeployBattlePlay::turnDivision(const std::vector<TLUnit*>& division)
{
    std::vector<Ogre::Vector3> before;
    std::vector<Ogre::Quaternion> headings;
    for (const TLUnit* ship : division)
    {
        before.push_back(ship->getPosition());
        headings.push_back(ship->getSceneNode()->getOrientation());
    }
    const Ogre::Vector3 centre = TLBattlePlacerView::getUnitsCentre(division);
    ASSERT_TRUE(turnWithControlR(game));
    const Ogre::Quaternion turn(Ogre::Radian(0.4f), Ogre::Vector3::UNIT_Y);
    int turned = 0;
    for (std::size_t i = 0; i < division.size(); ++i)
    {
        SCOPED_TRACE(division[i]->getName());
        const Ogre::Vector3 about = centre + turn * (before[i] - centre);
        // A ship the turn would take out of the zone stays as it is; one
        // that would touch another turns where it stands.
        if (!activeZone(0)->isInside(about))
        {
            EXPECT_LT(division[i]->getPosition().distance(before[i]), 1.0f);
            continue;
        }
        EXPECT_TRUE((turn * headings[i]).equals(division[i]->getSceneNode()->getOrientation(), Ogre::Radian(0.01f)));
        if (division[i]->getPosition().distance(before[i]) < 1.0f)
            continue;
        ++turned;
        EXPECT_NEAR(about.x, division[i]->getPosition().x, 1.0f);
        EXPECT_NEAR(about.z, division[i]->getPosition().z, 1.0f);
    }
    EXPECT_GT(turned, 0);
}

// "QuitPlacer": the screens and areas go, the minimap comes back, the
// rival's groups turn to face the player's, and the battle waits paused
// until a script resumes it.
inline void DeployBattlePlay::quitPlacer()
{
    std::vector<TLUnit*> mine;
    std::vector<TLUnit*> rivals;
    std::vector<Ogre::Quaternion> rivalHeadings;
    for (const auto& entry : placer->mUnits)
        if (TLUnit* made = entry.second->mUnit)
        {
            (made->isMine() ? mine : rivals).push_back(made);
            if (!made->isMine())
                rivalHeadings.push_back(made->getSceneNode()->getOrientation());
        }
    ASSERT_FALSE(rivals.empty());
    ASSERT_FALSE(mine.empty());
    const Ogre::Vector3 between = TLBattlePlacerView::getUnitsCentre(mine) - TLBattlePlacerView::getUnitsCentre(rivals);
    ASSERT_TRUE(dialog_hands::clickElement(game, deployOverlayElement(BattlePlacer::QUIT_BUTTON)));
    EXPECT_FALSE(placer->isShown());
    EXPECT_FALSE(deploy_battle::overlayShown(BattlePlacer::OVERLAY));
    EXPECT_FALSE(deploy_battle::overlayShown(BattlePlacer::UNITS_OVERLAY));
    for (const char* name : {"Attack1", "Attack2", "Defend1", "Defend2"})
    {
        EXPECT_FALSE(theTLAreaManager->getArea(name)->isVisible()) << name;
        EXPECT_FALSE(theTLAreaManager->getArea(name)->isMinimapVisible()) << name;
    }
    EXPECT_TRUE(deployOverlayElement(TLUIMinimap::PANEL)->isVisible()) << "the minimap as it was before the placer";
    // The turn that brings a bow along x onto the line to the player's groups.
    const Ogre::Quaternion face = Ogre::Vector3::UNIT_X.getRotationTo(
        Ogre::Vector3(between.x, 0.0f, between.z).normalisedCopy(), Ogre::Vector3::UNIT_Y);
    int faced = 0;
    for (std::size_t i = 0; i < rivals.size(); ++i)
        faced +=
            (face * rivalHeadings[i]).equals(rivals[i]->getSceneNode()->getOrientation(), Ogre::Radian(0.01f)) ? 1 : 0;
    EXPECT_GT(faced, 0) << "the rival's groups face the player's";
    EXPECT_TRUE(game.level->paused());
    noteDigest("after QuitPlacer");
    ASSERT_EQ(0, deploy_battle::script().doString("tl_set_paused (false)"));
    EXPECT_FALSE(game.level->paused());
}

// The camera held above the player's zone so that his clicks find his
// fleet, the placer's panels open.
inline void DeployBattlePlay::aimAtTheZone()
{
    game.level->getCameraControllerManager()->deactivateActive();
    const Ogre::Vector3 zoneCentre = BattlePlacer::getAreaPosition(*activeZone(0));
    deployLook(*game.level->getCamera(), zoneCentre + Ogre::Vector3(0.0f, 1900.0f, 1300.0f), zoneCentre);
    ASSERT_TRUE(game.frame());
    openPanels();
}

// The player's work in the placer's window.
inline void DeployBattlePlay::deployByHand()
{
    addTransportByHand();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    storeTurnAndQuitByHand();
}

// The area where the fleet stands picked in the areas list: the placer
// opened on the one nearest the rival's.
inline void DeployBattlePlay::pickArea(const std::string& name)
{
    const std::vector<std::string> areas = listedAreas();
    const auto row = std::find(areas.begin(), areas.end(), name);
    ASSERT_NE(areas.end(), row) << name;
    ASSERT_TRUE(dialog_hands::clickRow(game, *placer->mAreasList, int(row - areas.begin())));
    ASSERT_EQ(name, placer->getActiveZoneName(0));
}

// The waiting transport's row and "AddUnit": it joins the other in the zone
// and its row goes.
inline void DeployBattlePlay::addTransportByHand()
{
    aimAtTheZone();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    pickArea(FLEET_AREA);
    aimAtTheZone();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    ASSERT_EQ(std::vector<std::string>{deploy_battle::TRANSPORT}, listedStock());
    ASSERT_TRUE(dialog_hands::clickRow(game, *placer->mUnitsList, 0));
    EXPECT_TRUE(placer->mUnitsList->isItemSelected(0));
    ASSERT_TRUE(dialog_hands::clickElement(game, deployOverlayElement(BattlePlacer::ADD_BUTTON)));
    int transports = 0;
    for (const TLUnit* ship : deploy_battle::forcesOf(0).ships)
        if (ship->TemplateName == "SampleTransport")
        {
            ++transports;
            EXPECT_TRUE(activeZone(0)->isInside(ship->getPosition())) << ship->getName();
        }
    EXPECT_EQ(2, transports);
    EXPECT_EQ(0, placer->getUnitsQuantity(0, deploy_battle::TRANSPORT));
    EXPECT_TRUE(listedStock().empty());
    expectNobodyTouches();
    noteDigest("after AddUnit");
}

// A destroyer stored back, the rest of its division turned and refused a
// place outside the zone, and the placer quit.
inline void DeployBattlePlay::storeTurnAndQuitByHand()
{
    aimAtTheZone();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const Ogre::Vector3 zoneCentre = BattlePlacer::getAreaPosition(*activeZone(0));

    // A destroyer clicked on the map and "DelUnit": back in stock, gone from
    // the map.
    const TLUnit* stored = unit("Unit_Destroyer1");
    ASSERT_NE(nullptr, stored);
    clickUnit(*stored);
    ASSERT_EQ(std::set<std::string>{"Unit_Destroyer1"}, selectedNames());
    ASSERT_TRUE(dialog_hands::clickElement(game, deployOverlayElement(BattlePlacer::DELETE_BUTTON)));
    EXPECT_EQ(nullptr, unit("Unit_Destroyer1"));
    EXPECT_EQ(1, placer->getUnitsQuantity(0, deploy_battle::DESTROYER));
    EXPECT_EQ(std::vector<std::string>{deploy_battle::DESTROYER}, listedStock());
    noteDigest("after DelUnit");

    // The rest of the division selected with Shift and turned.
    const std::vector<std::string> divisionNames = {"Unit_Cruiser1", "Unit_Cruiser2", "Unit_Destroyer2"};
    std::vector<TLUnit*> division;
    for (const std::string& name : divisionNames)
    {
        division.push_back(unit(name));
        ASSERT_NE(nullptr, division.back()) << name;
        clickUnit(*division.back(), {SDL_SCANCODE_LSHIFT});
    }
    ASSERT_EQ(std::set<std::string>(divisionNames.begin(), divisionNames.end()), selectedNames());
    turnDivision(division);
    noteDigest("after the turn");

    // A right click on the sea south of the zone, where the group would
    // stand half outside: nothing moves, and the player is told why.
    const std::string outOfZone = deployText("IDS_MSG_CANNOT_SET_UNIT_OUT_OF_ZONE");
    const int refusals = linesShown(outOfZone);
    std::vector<Ogre::Vector3> placed;
    for (const TLUnit* ship : division)
        placed.push_back(ship->getPosition());
    clickPoint(Ogre::Vector3(zoneCentre.x, 0.0f, zoneCentre.z + 800.0f), SDL_BUTTON_RIGHT);
    for (std::size_t i = 0; i < division.size(); ++i)
        EXPECT_LT(division[i]->getPosition().distance(placed[i]), 0.01f) << division[i]->getName();
    EXPECT_GT(linesShown(outOfZone), refusals);
    noteDigest("after the refused move");
    quitPlacer();
}

// The fight: both sides hurt and a unit dead within 6000 steps, the death
// hook told its name and template as they are.
inline void DeployBattlePlay::fight()
{
    std::map<std::string, std::string> templates;
    std::map<std::string, int> sides;
    for (const auto& [name, each] : game.level->getUnitManager()->getUnits())
    {
        templates[name] = each->TemplateName;
        if (deploy_battle::isTopUnit(*each))
            sides[name] = each->getPlayerId();
    }
    // A unit of the side that took damage, or died and is gone.
    const auto hurt = [&sides](int player) {
        for (const auto& [name, side] : sides)
        {
            const TLUnitRef each = theTLUnitManager->getUnit(name);
            if (side == player && (!each || each->isDead() || each->getHealthFraction() < 1.0f))
                return true;
        }
        return false;
    };
    const auto deaths = [] { return deploy_battle::script().getGlobal("sample_deploy_deaths").getCount(); };
    for (int step = 1; step <= DEPLOY_FIGHT_STEPS; ++step)
    {
        ASSERT_TRUE(game.step()) << step;
        if (step % DEPLOY_DIGEST_STEPS == 0)
            noteDigest("fight step " + std::to_string(step));
    }
    EXPECT_TRUE(hurt(0));
    EXPECT_TRUE(hurt(1));
    ASSERT_GT(deaths(), 0);
    const LuaObject first = deploy_battle::script().getGlobal("sample_deploy_deaths").getField(1);
    const std::string dead = first.getField("name").getString();
    ASSERT_EQ(1u, templates.count(dead)) << dead;
    EXPECT_EQ(templates[dead], first.getField("template").getString());
}

// The test sinks the rival's ships: the destroyers that still wait after
// the fight come in, in formation in one of his areas, and the call is told
// once a unit.
inline void DeployBattlePlay::reinforce()
{
    // The fight may have brought some in already.
    const std::int32_t waiting = placer->countPlayerUnits(1, false, true);
    ASSERT_GT(waiting, 0) << "no destroyer waits after the fight";
    std::set<std::string> sunk;
    for (TLUnit* ship : deploy_battle::forcesOf(1).ships)
    {
        sunk.insert(ship->getName());
        ship->setHealthWithComponents(0.0f);
        ship->makeMeDead(false, "sunk by the test", -1, 0);
    }
    const std::string callText = deployText("IDS_AI_CALL_REINFORCEMENT");
    const int calls = linesShown(callText, DEPLOY_CALL_LINE);
    float waited = 0.0f;
    for (; waited < 7.0f && placer->countPlayerUnits(1, false, true) != 0; waited += StagedGame::FRAME_MS / 1000.0f)
        ASSERT_TRUE(game.step());
    std::vector<TLUnit*> came;
    for (TLUnit* ship : deploy_battle::forcesOf(1).ships)
        if (sunk.count(ship->getName()) == 0)
            came.push_back(ship);
    ASSERT_EQ(std::size_t(waiting), came.size()) << "after " << waited << " s";
    EXPECT_LE(waited, 5.0f);
    const TLArea* into = nullptr;
    for (const char* name : {"Defend1", "Defend2"})
        if (theTLAreaManager->getArea(name)->isInside(came.front()->getPosition()))
            into = theTLAreaManager->getArea(name);
    ASSERT_NE(nullptr, into);
    for (const TLUnit* ship : came)
        EXPECT_TRUE(into->isInside(ship->getPosition())) << ship->getName();
    expectNobodyTouches();
    // Each unit's call takes the same line: the log keeps one record of it.
    EXPECT_EQ(calls + 1, linesShown(callText, DEPLOY_CALL_LINE));
    noteDigest("after the reinforcements");
    checkSecondPicture(came);
}

// The new destroyers seen from the sea south of them, looking out to the
// horizon: each stands out of the sea beside it, and the script's fog
// greys the far sea more than the near.
inline void DeployBattlePlay::checkSecondPicture(const std::vector<TLUnit*>& came)
{
    Ogre::Camera& camera = *game.level->getCamera();
    const Ogre::Vector3 centre = TLBattlePlacerView::getUnitsCentre(came);
    const Ogre::Vector3 eye(centre.x, 150.0f, centre.z + 900.0f);
    deployLook(camera, eye, Ogre::Vector3(centre.x, 0.0f, centre.z));
    ASSERT_TRUE(game.frame());
    ASSERT_TRUE(game.frame());
    game.window().writeContentsToFile(sample_fight::picturePath(game, "deploy_battle_reinforcements.png"));
    const Frame shown(game.window());
    const Ogre::Vector3 right = camera.getDerivedRight();
    for (const TLUnit* ship : came)
    {
        const Ogre::Vector3 at = ship->getPosition();
        const Ogre::ColourValue hull = shown.at(camera, Ogre::Vector3(at.x, 4.0f, at.z));
        const Ogre::ColourValue sea = shown.at(camera, Ogre::Vector3(at.x, 0.0f, at.z) + right * 70.0f);
        EXPECT_TRUE(deployColoursDiffer(sea, hull)) << ship->getName() << ": " << hull << " on the sea " << sea;
    }
    const Ogre::ColourValue fog(0.7f, 0.75f, 0.8f);
    const auto towardsFog = [&fog](const Ogre::ColourValue& c)
    { return std::abs(c.r - fog.r) + std::abs(c.g - fog.g) + std::abs(c.b - fog.b); };
    const Ogre::ColourValue nearSea = shown.at(camera, Ogre::Vector3(eye.x + 150.0f, 0.0f, eye.z - 350.0f));
    const Ogre::ColourValue farSea = shown.at(camera, Ogre::Vector3(eye.x + 150.0f, 0.0f, eye.z - 13000.0f));
    EXPECT_LT(towardsFog(farSea), towardsFog(nearSea)) << "near " << nearSea << " far " << farSea;
}
// The tests of the battle need a display, and leave the AI's process-wide
// switches as they found them.
class DeployBattleFixture : public testing::Test
{
protected:
    void SetUp() override { SKIP_WITHOUT_DISPLAY(); }
    void TearDown() override
    {
        TLAISupervisor::registerUnitsInPlacer = false;
        TLAISupervisor::clearSideModifications();
    }
};
} // namespace deploy_play
