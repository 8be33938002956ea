// The landing sample's carrier, cruiser and fighters, with an airfield laid
// on the island, as mission scripts and the mission editor's dialogs work on
// them: stocking decks and airfields, the per-type choices for aircraft made
// later, the landing script, the editor's lists and its two dialogs, and the
// weapons' and aircraft's unit methods.

#include "TLSampleFightSupport.h"
#include "TLDialogHands.h"
#include "TLSceneChecks.h"

#include "AINode.h"
#include "OverlayAccess.h"
#include "TLAISupervisor.h"
#include "TLAirUnit.h"
#include "TLAirstripUnit.h"
#include "TLCannonUnit.h"
#include "TLPlaneUnitData.h"
#include "TLPlayerInterface.h"
#include "ScriptManager.h"
#include "TLUnitAmmo.h"
#include "TLUnitTemplateInfo.h"
#include "TLUnitSelection.h"
#include "TextConvert.h"

#include <OgreExt/WideText.h>
#include <OgreCamera.h>
#include <OgreOverlay.h>
#include <OgreOverlayElement.h>
#include <QMGuiCtrls/CListBoxGuiElementNew.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

// Named apart: the test programs compile their sources in batches.
namespace airstrip_script
{
using namespace sample_fight;

// Both the fixture's battle and the second battle that one test starts use this seed.
constexpr std::uint32_t SEED = 515;

// Runs each test on a battle of its own: googletest builds a new fixture object per test, so a
// deck stocked in one test is not seen by the next. The helpers turn parked aircraft, list rows
// and script results into plain maps, vectors and strings, which the tests compare with literal
// expectations.
class TacticLevelAirstripScriptTest : public testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so the tests use the deck without
    // testing it for null again.
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        ASSERT_TRUE(battle.started());
        ASSERT_TRUE(game().frame());
        deck = deckOf(units(), "Carrier1");
        ASSERT_NE(nullptr, deck);
    }

    StagedGame& game() { return battle.game; }
    TLUnitManager& units() { return *game().level->getUnitManager(); }
    // The pointer is borrowed and keeps nothing alive, so it may be used only while the unit
    // manager still holds the unit.
    TLUnit* unit(const std::string& name) { return units().getUnit(name).get(); }
    // The airfield laid on the island for player 0.
    TLAirstripUnit* layIslandAirfield()
    {
        TLAISupervisor::createDefaultUnitModification("Island", "sample_airstrip", 0,
                                                      appendNewAINode(game().level->getPlayerData(0).aiRoots),
                                                      Ogre::Vector3(0, 0, 0), false, "", "");
        // The cast also gives null when the name finds no airstrip unit, so callers assert on the
        // result before they use it.
        return dynamic_cast<TLAirstripUnit*>(unit("Island"));
    }
    // The parked aircraft by type, with their players.
    static std::map<std::string, std::vector<std::int32_t>> parked(const TLAirstripUnit& strip)
    {
        // The key is the template's icon where the unit has template parameters, else the template
        // name. That is why the expectations say "Fighter" although the scripts ask for
        // "SampleFighter". A type's vector has one player number per aircraft, so {0, 0} means two
        // aircraft of player 0, and an empty strip gives an empty map.
        std::vector<TLUnit*> planes;
        strip.collectParkedPlanes(planes, false, true);
        std::map<std::string, std::vector<std::int32_t>> byType;
        for (const TLUnit* plane : planes)
            byType[plane->getTemplateParams() != nullptr ? plane->getTemplateParams()->Icon : plane->TemplateName]
                .push_back(plane->getPlayerId());
        return byType;
    }
    // Collects with the same flags as parked(), so both see the same aircraft. A parked unit that
    // is no air unit would stay in the result as a null entry and still count towards its size.
    static std::vector<TLAirUnit*> parkedPlanes(const TLAirstripUnit& strip)
    {
        std::vector<TLUnit*> planes;
        strip.collectParkedPlanes(planes, false, true);
        std::vector<TLAirUnit*> out;
        for (TLUnit* plane : planes)
            out.push_back(dynamic_cast<TLAirUnit*>(plane));
        return out;
    }
    static QM::CListBoxGuiElementNew& list(const char* name)
    {
        // The element must exist and be a list box, because a reference is returned. The check is
        // an EXPECT since googletest's ASSERT macros cannot be used in a function that returns a
        // value.
        auto* found = dynamic_cast<QM::CListBoxGuiElementNew*>(findOverlayElement(name));
        EXPECT_NE(nullptr, found) << name;
        return *found;
    }
    // Captions come in row order, so comparing the result with another vector checks the order of
    // the rows as well as their text.
    static std::vector<std::string> captions(const QM::CListBoxGuiElementNew& box)
    {
        std::vector<std::string> out;
        for (int i = 0; i < box.getItemCount(); ++i)
            out.push_back(utf16ToUtf8(box.getItemCaption(i)));
        return out;
    }
    // The first row with the caption wins, and -1 means there is none. Callers assert a row of at
    // least 0 before they click it.
    static int rowOf(const QM::CListBoxGuiElementNew& box, const std::string& caption)
    {
        for (int i = 0; i < box.getItemCount(); ++i)
            if (utf16ToUtf8(box.getItemCaption(i)) == caption)
                return i;
        return -1;
    }
    // The game parameters' children of one kind, in the order the tree keeps.
    std::vector<std::string> typesOf(const char* kind) const
    {
        const ObjectAttributeRef types = getChildObject(battle.game.level->getGameParams(), kind, false);
        std::vector<std::string> names;
        for (auto child = types->childrenBegin(); child != types->childrenEnd(); ++child)
            names.push_back(child->first);
        return names;
    }
    // Evaluates a Lua expression and returns its value as text, so true, -1 and nil come back as
    // "true", "-1" and "nil". The inner parentheses cut the expression to exactly one value: a
    // call that returns nothing becomes nil, where tostring without an argument would raise an
    // error. The result passes through the global r, which the next call overwrites.
    std::string eval(const std::string& expression)
    {
        player_hands::runScript("r = tostring((" + expression + "))");
        return ScriptManager::getSingleton().getCurrentContext()->getGlobal("r").getString();
    }

    SampleBattleRun battle{SEED, "sample_landing.mis"};
    // Borrowed from the first battle's level. A test that starts another battle has to look the
    // deck up again.
    TLAirstripUnit* deck = nullptr;
};

// The cases run in order on one battle and their effects add up, so the expected maps give the
// whole stock after each call, not what that call added.
TEST_F(TacticLevelAirstripScriptTest, scriptsStockTheCarriersDeckAndTheIslandsAirfieldOnlyWithPairedLists)
{
    TLAirstripUnit* island = layIslandAirfield();
    ASSERT_NE(nullptr, island);
    struct Case
    {
        const char* call;
        std::map<std::string, std::vector<std::int32_t>> deck;
        std::map<std::string, std::vector<std::int32_t>> island;
    };
    const std::map<std::string, std::vector<std::int32_t>> stocked = {{"Bomber", {0}}, {"Fighter", {0, 0}}};
    // The first call pairs SampleFighter with 2 and SampleBomber with 1. The next two leave
    // everything as it was: the cruiser is no airstrip, and two types with a single count do not
    // pair up. The fourth names player 1, so the island's fighter carries 1 instead of 0, and a
    // count of 0 in the last adds no bomber.
    const Case cases[] = {
        {"tl_add_airplane_to_airstrip('Carrier1', 'SampleFighter|SampleBomber', '2|1')", stocked, {}},
        {"tl_add_airplane_to_airstrip('Cruiser1', 'SampleFighter', '2')", stocked, {}},
        {"tl_add_airplane_to_airstrip('Carrier1', 'A|B', '2')", stocked, {}},
        {"tl_add_airplane_to_airstrip_player('Island', 'SampleFighter', '1', 1)", stocked, {{"Fighter", {1}}}},
        {"tl_add_airplane_to_airstrip('Island', 'SampleBomber', '0')", stocked, {{"Fighter", {1}}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        player_hands::runScript(c.call);
        // Both strips are compared after every call, so aircraft that land on the wrong one are
        // noticed too.
        EXPECT_EQ(c.deck, parked(*deck));
        EXPECT_EQ(c.island, parked(*island));
    }
    expectCleanEnd(battle.end());
}

TEST_F(TacticLevelAirstripScriptTest, planeChoicesApplyToAircraftMadeLaterAndANewBattleForgetsThem)
{
    // A type no script chose for gets rack 1 and no dive.
    player_hands::runScript("tl_add_airplane_to_airstrip('Carrier1', 'SampleFighter', '1')");
    ASSERT_EQ(1u, parkedPlanes(*deck).size());
    // The reference is to the aircraft itself, not to an element of the temporary vector, so it
    // stays valid while more aircraft are added to the deck.
    const TLAirUnit& unchosen = *parkedPlanes(*deck).front();
    EXPECT_EQ(1, unchosen.getRackAirplane());
    EXPECT_FALSE(unchosen.IsKamikadzeEnabled);

    // The choices differ between the two types on purpose: rack 2 and auto reload for the bomber,
    // rack 0 and the dive for the fighter. A choice applied to the wrong type therefore shows. The
    // aircraft are added last, because the choices have to be in place before they are made.
    player_hands::runScript("tl_set_plane_rack('SampleBomber|SampleFighter', '2|0')"
                            " tl_set_plane_kamikadze('SampleFighter', 'true')"
                            " tl_set_plane_auto_reload('SampleBomber', 'true')"
                            " tl_add_airplane_to_airstrip('Carrier1', 'SampleFighter|SampleBomber', '1|1')");
    std::map<std::string, const TLAirUnit*> later;
    // The earlier fighter has the same icon as the new one and would share its key in the map, so
    // it is left out by its address.
    for (const TLAirUnit* plane : parkedPlanes(*deck))
        if (plane != &unchosen)
            later[plane->getTemplateParams()->Icon] = plane;
    ASSERT_EQ(2u, later.size());
    const TLAirUnit& bomber = *later.at("Bomber");
    EXPECT_EQ(2, bomber.getRackAirplane());
    EXPECT_TRUE(bomber.AutoReloadGuns);
    EXPECT_FALSE(bomber.IsKamikadzeEnabled);
    // Rack 0 is not applied: no rack is built onto the fighter's flight data.
    const TLAirUnit& fighter = *later.at("Fighter");
    EXPECT_EQ(0, fighter.getRackAirplane());
    EXPECT_TRUE(fighter.IsKamikadzeEnabled);
    EXPECT_FALSE(fighter.AutoReloadGuns);
    EXPECT_FALSE(unchosen.IsKamikadzeEnabled) << "an aircraft made before keeps its own";
    // The running battle is put down before the next one starts. The deck and the aircraft found
    // so far belong to it and are not used below.
    game().deactivate();

    // The next battle starts without the choices.
    startMission(game(), "sample_landing.mis", SEED);
    ASSERT_TRUE(game().frame());
    TLAirstripUnit* nextDeck = deckOf(units(), "Carrier1");
    ASSERT_NE(nullptr, nextDeck);
    player_hands::runScript("tl_add_airplane_to_airstrip('Carrier1', 'SampleFighter', '1')");
    ASSERT_EQ(1u, parkedPlanes(*nextDeck).size());
    // The last choices for this type were rack 0 and the dive, so rack 1 without a dive can only
    // come from the defaults.
    EXPECT_FALSE(parkedPlanes(*nextDeck).front()->IsKamikadzeEnabled);
    EXPECT_EQ(1, parkedPlanes(*nextDeck).front()->getRackAirplane());
    expectCleanEnd(battle.end());
}

TEST_F(TacticLevelAirstripScriptTest, theLandingScriptIsKeptByTheCarriersDeckAndNotByTheCruiser)
{
    player_hands::runScript("tl_set_script_on_landing('Carrier1', 'f') tl_set_script_on_landing('Cruiser1', 'g')");
    EXPECT_EQ("f", deck->ScriptOnLandingUser);
    // The cruiser itself is not an airstrip unit and has no such field to read, so the test looks
    // through the other airstrips of the battle for the cruiser's script.
    for (const auto& [name, each] : units().getUnits())
    {
        const auto* strip = dynamic_cast<const TLAirstripUnit*>(each.get());
        if (strip != nullptr && strip != deck)
        {
            EXPECT_NE("g", strip->ScriptOnLandingUser) << name;
        }
    }
    expectCleanEnd(battle.end());
}

TEST_F(TacticLevelAirstripScriptTest, theEditorsListsAndDialogsWorkOnTheSampleOverlays)
{
    TLAirstripUnit* island = layIslandAirfield();
    ASSERT_NE(nullptr, island);
    Ogre::Overlay* dialog = findOverlay("TL/Editor/AddPlaneAirstripDialog");
    ASSERT_NE(nullptr, dialog) << "the editor's sample overlay is loaded";
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(findOverlay("TL/Editor/AddUnitDialog")->isVisible());

    player_hands::runScript("tl_add_list_airstrip('tl_gui_addplane_unit_list') tl_add_unit_ok(true)");
    // Each airfield once: the deck is a unit of its own and also the ship's.
    std::vector<std::string> strips = captions(list("tl_gui_addplane_unit_list"));
    std::sort(strips.begin(), strips.end());
    // The carrier's deck appears under the name of the deck unit, not as 'Carrier1'. Both sides
    // are sorted because the order of the airfields does not matter here.
    std::vector<std::string> expectedStrips = {deck->Name, "Island"};
    std::sort(expectedStrips.begin(), expectedStrips.end());
    EXPECT_EQ(expectedStrips, strips);
    // These lists are compared unsorted: their rows must follow the order in which the parameter
    // tree keeps the types.
    EXPECT_EQ(typesOf("Ships"), captions(list("tl_gui_ship_unit_list")));
    EXPECT_EQ(typesOf("Airplanes"), captions(list("tl_gui_airplane_unit_list")));

    // Aircraft for the one selected carrier: two of each type the player
    // picks, the second with Ctrl held, and OK clicked.
    QM::CListBoxGuiElementNew& addPlanes = list("tl_gui_addplane_unit_list");
    // This list box held airfields a moment ago and is now filled with aircraft types, so the rows
    // are looked up after this script. Clearing the selection first leaves the carrier as the one
    // unit that OK will stock.
    player_hands::runScript("tl_add_list_airplanes('tl_gui_addplane_unit_list')"
                            " tl_unselect_all(0) tl_select_unit(0, 'Carrier1')"
                            " show_overlay('TL/Editor/AddPlaneAirstripDialog', false)");
    ASSERT_TRUE(dialog->isVisible());
    ASSERT_TRUE(game().frame());
    const int fighterRow = rowOf(addPlanes, "SampleFighter");
    const int bomberRow = rowOf(addPlanes, "SampleBomber");
    ASSERT_GE(fighterRow, 0);
    ASSERT_GE(bomberRow, 0);
    ASSERT_TRUE(dialog_hands::clickRow(game(), addPlanes, fighterRow));
    // Without Ctrl this click could replace the first choice; the two checks below show that both
    // rows are selected.
    ASSERT_TRUE(dialog_hands::clickRow(game(), addPlanes, bomberRow, {SDL_SCANCODE_LCTRL}));
    EXPECT_TRUE(addPlanes.isItemSelected(fighterRow));
    EXPECT_TRUE(addPlanes.isItemSelected(bomberRow));
    ASSERT_TRUE(dialog_hands::typeText(game(), findOverlayElement("tl_gui_addplane_count_text"), "2"));
    // Asserted before OK is clicked, so that a failure in typing is not mistaken for one in
    // stocking the deck.
    ASSERT_EQ("2", OgreExt::WideText::toNarrow(
                       OgreExt::WideText::fromDisplay(findOverlayElement("tl_gui_addplane_count_text")->getCaption())));
    ASSERT_TRUE(dialog_hands::clickElement(game(), findOverlayElement("TL/Editor/AddPlaneAirstripDialog/OK")));
    EXPECT_FALSE(dialog->isVisible());
    // The deck was empty until now, so a count of 2 for two chosen types gives exactly two bombers
    // and two fighters.
    const std::map<std::string, std::vector<std::int32_t>> two = {{"Bomber", {0, 0}}, {"Fighter", {0, 0}}};
    EXPECT_EQ(two, parked(*deck));

    // A ship chosen (and an aircraft too, which is not read): made ahead of
    // the camera for the dialog's player and selected for the local one.
    QM::CListBoxGuiElementNew& ships = list("tl_gui_ship_unit_list");
    QM::CListBoxGuiElementNew& planes = list("tl_gui_airplane_unit_list");
    Ogre::Overlay* addUnit = findOverlay("TL/Editor/AddUnitDialog");
    player_hands::runScript("tl_unselect_all(0) show_overlay('TL/Editor/AddUnitDialog', false)");
    ASSERT_TRUE(addUnit->isVisible());
    ASSERT_TRUE(game().frame());
    const int destroyerRow = rowOf(ships, "SampleDestroyer");
    const int planeRow = rowOf(planes, "SampleFighter");
    ASSERT_GE(destroyerRow, 0);
    ASSERT_GE(planeRow, 0);
    ASSERT_TRUE(dialog_hands::clickRow(game(), ships, destroyerRow));
    ASSERT_TRUE(dialog_hands::clickRow(game(), planes, planeRow));
    EXPECT_TRUE(ships.isItemSelected(destroyerRow));
    // The dialog's player is 1 while the local player is 0, which lets the checks below tell the
    // new ship's owner from the one it is selected for.
    ASSERT_TRUE(dialog_hands::typeText(game(), findOverlayElement("tl_gui_editor_current_player_value"), "1"));
    // The camera looks over open water west of the cruiser, where nothing
    // stands in the new ship's way.
    Ogre::Camera& camera = *game().level->getCamera();
    look(camera, Ogre::Vector3(-3000, 200, 7500), Ogre::Vector3(-2000, 0, 7500));
    // The view direction is (1000, -200, 0) scaled to length 1, about (0.98, -0.20, 0). A hundred
    // units along it from (-3000, 200, 7500) is about (-2902, 180, 7500). That point is high above
    // the water, so only x and z are compared with the ship's position.
    const Ogre::Vector3 ahead = camera.getDerivedPosition() + camera.getDerivedDirection() * 100.0f;
    // The names are taken before OK is clicked, since the new ship is recognised by a name that
    // was not there before.
    const std::set<std::string> before = [this] {
        std::set<std::string> names;
        for (const auto& [name, each] : units().getUnits())
            names.insert(name);
        return names;
    }();
    ASSERT_TRUE(dialog_hands::clickElement(game(), findOverlayElement("TL/Editor/AddUnitDialog/OK")));
    EXPECT_FALSE(addUnit->isVisible());
    std::vector<TLUnit*> made;
    // A ship's parts are units of their own with a parent. Leaving them out makes one new ship
    // count as one, however many parts it brings.
    for (const auto& [name, each] : units().getUnits())
        if (before.count(name) == 0 && each->Parent == nullptr)
            made.push_back(each.get());
    ASSERT_EQ(1u, made.size());
    EXPECT_TRUE(made.front()->isShip());
    EXPECT_EQ(1, made.front()->getPlayerId());
    EXPECT_NEAR(ahead.x, made.front()->getPosition().x, 1.0f);
    EXPECT_NEAR(ahead.z, made.front()->getPosition().z, 1.0f);
    EXPECT_TRUE(made.front()->isSelected(0));

    // Cancel closes either dialog and makes nothing, whatever is chosen.
    const std::size_t count = units().getUnits().size();
    const auto parkedNow = parked(*deck);
    for (const char* name : {"TL/Editor/AddUnitDialog", "TL/Editor/AddPlaneAirstripDialog"})
    {
        SCOPED_TRACE(name);
        player_hands::runScript(std::string("show_overlay('") + name + "', false)");
        ASSERT_TRUE(findOverlay(name)->isVisible());
        ASSERT_TRUE(dialog_hands::clickElement(game(), findOverlayElement(std::string(name) + "/Cancel")));
        EXPECT_FALSE(findOverlay(name)->isVisible());
        EXPECT_EQ(count, units().getUnits().size());
        EXPECT_EQ(parkedNow, parked(*deck));
    }
    expectCleanEnd(battle.end());
}

TEST_F(TacticLevelAirstripScriptTest, weaponAndAircraftMethodsActOnTheSamplesUnits)
{
    TLAISupervisor::createDefaultUnitModification("Bomber9", "SampleBomber", 0,
                                                  appendNewAINode(game().level->getPlayerData(0).aiRoots),
                                                  Ogre::Vector3(-2000, 600, 4000), false, "", "");
    auto* bomber = dynamic_cast<TLAirUnit*>(unit("Bomber9"));
    ASSERT_NE(nullptr, bomber);
    ASSERT_NE(nullptr, bomber->getPlaneData());
    // These are Lua globals, so the later scripts and eval() calls can use them by name.
    player_hands::runScript("bomber = tl_get_unit('Bomber9') fighter = tl_get_unit('Fighter1')"
                            " carrier = tl_get_unit('Carrier1') cruiser = tl_get_unit('Cruiser1')");
    // A unit that is no aircraft answers -1 for the rack and, below, false for the bays, where the
    // bomber gives its real values.
    EXPECT_EQ("-1", eval("carrier:get_rack_airplane()"));
    EXPECT_EQ(std::to_string(bomber->getPlaneData()->rackVariant), eval("bomber:get_rack_airplane()"));
    EXPECT_EQ("false", eval("carrier:open_bays(true)"));
    EXPECT_EQ("true", eval("bomber:open_bays(true)"));
    EXPECT_EQ(1.0f, bomber->getPlaneData()->bays);

    // The bombs go in salvoes of the current type; once the type is used up
    // nothing more is released.
    TLUnitAmmo& ammo = *bomber->getAmmo();
    ASSERT_FALSE(ammo.CurrentAvailableBomb.empty());
    // Copied, because the current type may change as bombs are released, while the counts below
    // must keep following this one.
    const std::string type = ammo.CurrentAvailableBomb;
    const std::int32_t before = ammo.getAmmoCount(type);
    ASSERT_GT(before, 0);
    std::set<std::string> namesBefore;
    for (const auto& [name, each] : units().getUnits())
        namesBefore.insert(name);
    player_hands::runScript("bomb = bomber:drop_available_bomb()");
    const std::int32_t released = before - ammo.getAmmoCount(type);
    TLPlaneUnitData& data = *bomber->getPlaneData();
    // A salvo releases one bomb per port of the type, and at least one; without salvo a single
    // bomb goes. The number left is the limit: with 4 ports, 6 bombs release 4, but 3 bombs
    // release 3.
    const std::int32_t salvo = data.salvo ? std::max(1, data.getAmmoPortCount(type)) : 1;
    EXPECT_EQ(std::min(before, salvo), released);
    // Every released bomb becomes a unit of its own, so the unit count grows by exactly the number
    // released.
    EXPECT_EQ(namesBefore.size() + std::size_t(released), units().getUnits().size());
    const std::string bombName = eval("bomb:get_name()");
    EXPECT_EQ(0u, namesBefore.count(bombName)) << "the object is of a unit just released";
    EXPECT_NE(nullptr, unit(bombName));
    // The loop ends only because each call lowers the count of this type.
    while (ammo.getAmmoCount(type) > 0)
        player_hands::runScript("bomber:drop_available_bomb()");
    // A copy of the counts of all the types, so the comparison below also shows that no other type
    // was released in place of the used-up one.
    const std::map<std::string, std::int32_t> left = ammo.availableBombs;
    const std::size_t unitsLeft = units().getUnits().size();
    EXPECT_EQ("nil", eval("bomber:drop_available_bomb()"));
    EXPECT_EQ(left, ammo.availableBombs);
    EXPECT_EQ(unitsLeft, units().getUnits().size());

    // Fighters sent to land: on the named airfield; for a name no unit has,
    // on the airfield the fighter keeps, else on the nearest of its player
    // (the carrier, nearer than the island's).
    ASSERT_NE(nullptr, layIslandAirfield());
    // Its first step lays the airfield's landing rings.
    ASSERT_TRUE(game().step());
    struct Landing
    {
        // The fighter, the airfield name it keeps beforehand, the method call made on it, and the
        // airfield it must end up heading for.
        const char* fighter;
        const char* kept;
        const char* call;
        std::string strip;
    };
    // The three rows cover the choice in turn: no match and nothing kept gives the nearest, which
    // is the deck; no match with "Island" kept gives the island; a name that matches is taken
    // directly. Each row has a fighter of its own, so no order to land carries over to the next.
    const Landing landings[] = {
        {"Fighter1", "", ":send_to_landing('nobody')", deck->Name},
        {"Fighter2", "Island", ":send_to_landing('nobody')", "Island"},
        {"Fighter3", "", ":send_to_landing('Island')", "Island"},
    };
    for (const Landing& l : landings)
    {
        SCOPED_TRACE(l.fighter);
        auto* fighter = dynamic_cast<TLAirUnit*>(unit(l.fighter));
        ASSERT_NE(nullptr, fighter);
        fighter->MyAirstripUnitName = l.kept;
        const std::string object = std::string("tl_get_unit('") + l.fighter + "')";
        EXPECT_EQ("true", eval(object + ":is_in_air()"));
        player_hands::runScript(object + l.call + " " + object + ":set_flying_height(150, 450)");
        // No step is run after the script, so this is the state the call itself sets: the landing
        // has begun while the fighter still counts as in the air.
        EXPECT_EQ(1, fighter->LandingStatus);
        EXPECT_EQ(l.strip, fighter->AirstripName);
        EXPECT_EQ("true", eval(object + ":is_in_air()"));
        EXPECT_EQ(150.0f, fighter->FlyingHeightMin);
        EXPECT_EQ(450.0f, fighter->FlyingHeightMax);
    }

    // The cruiser's own guns take the type where they have one.
    std::map<const TLCannonUnit*, std::int32_t> expected;
    for (TLUnit* sub : unit("Cruiser1")->SubUnits)
        if (auto* gun = dynamic_cast<TLCannonUnit*>(sub))
            expected[gun] = gun->getAmmoTypeCount() > 1 ? 1 : gun->mCurrentAmmo;
    // Without a gun in the map the loop below would pass without checking anything.
    ASSERT_FALSE(expected.empty());
    player_hands::runScript("cruiser:set_current_ammo(1)");
    for (const auto& [gun, index] : expected)
        EXPECT_EQ(index, gun->mCurrentAmmo) << gun->Name;
    expectCleanEnd(battle.end());
}
} // namespace airstrip_script
