/*
 * Runs the Lua functions for plane choices, landing scripts, stocking and the editor's unit
 * dialogs, then looks for their effect in the units, the list boxes, the log and TLAISupervisor.
 * Plane choices are kept on that class and overlay elements in Ogre's singleton manager, so the
 * fixture clears both to keep tests apart. Units are added to the manager and can also hang under
 * a carrier, which forms the tree that is searched for airstrips. Most tests go through a table of
 * calls in order, and in some of them a later call builds on what an earlier one left.
 */
#include "TLScriptFunctions.h"

#include "TLAISupervisor.h"
#include "TLAirstripUnit.h"
#include "TLUnitSelection.h"
#include "TextConvert.h"
#include "UnitScriptTestSupport.h"

#include <OgreOverlay.h>
#include <OgreOverlayManager.h>
#include <QMGuiCtrls/CListBoxGuiElementNew.h>
#include <QMGuiCtrls/QuillmarGuiPlugin.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{
// Gives the rows in list order, turned into UTF-8 so that they compare with plain string literals.
std::vector<std::string> captions(const QM::CListBoxGuiElementNew& list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list.getItemCount(); ++i)
        out.push_back(utf16ToUtf8(list.getItemCaption(i)));
    return out;
}

// Hand-made units, airstrips among them, and the editor's elements made in
// code: the two dialogs' list boxes and fields, and the add-planes overlay.
class TLScriptFunctionsAirstripsTest : public UnitScriptFixture
{
protected:
    TLScriptFunctionsAirstripsTest() { TLAISupervisor::clearPlaneChoices(); }
    // Elements outlive the test in Ogre's manager, and creating a second one under the same name
    // throws, so all are destroyed here.
    ~TLScriptFunctionsAirstripsTest() override
    {
        TLAISupervisor::clearPlaneChoices();
        Ogre::OverlayManager::getSingleton().destroyAllOverlayElements();
        Ogre::OverlayManager::getSingleton().destroyAll();
    }

    // With a carrier, the unit is both in the manager and a sub-unit of the carrier; tests rely on
    // this double membership.
    TLUnit& unit(const std::string& name, TLUnit* carrier = nullptr)
    {
        TLUnitRef made = addUnit(name);
        if (carrier != nullptr)
            carrier->addSubUnit(made.get());
        return *made;
    }
    TLAirstripUnit& strip(const std::string& name, TLUnit* carrier = nullptr)
    {
        // The raw pointer goes into one reference, which the manager receives; the carrier and the
        // caller only get at the unit through plain pointers and references. The flags are set
        // first, so the unit already counts as an airstrip when it is added.
        auto* made = new TLAirstripUnit(name, makeObjectAttribute("hand_made"), unitRoot, false);
        made->Flags = TLUnit::UF_AIRSTRIP | TLUnit::UF_UPDATEABLE | TLUnit::UF_SELECTABLE;
        manager->add(TLUnitRef(made));
        if (carrier != nullptr)
            carrier->addSubUnit(made);
        return *made;
    }
    QM::CListBoxGuiElementNew& listBox(const std::string& name, std::initializer_list<const char*> items = {})
    {
        // "ListBox" is an element type of the plug-in, so the plug-in is initialised before the
        // manager is asked for one.
        QM::QuillmarGuiPlugin().initialise();
        auto* list = dynamic_cast<QM::CListBoxGuiElementNew*>(
            Ogre::OverlayManager::getSingleton().createOverlayElement("ListBox", name));
        for (const char* item : items)
            list->addItem(utf8ToUtf16(item));
        return *list;
    }
    Ogre::OverlayElement& field(const std::string& name, const std::string& caption)
    {
        Ogre::OverlayElement* made = Ogre::OverlayManager::getSingleton().createOverlayElement("TextArea", name);
        made->setCaption(caption);
        return *made;
    }
};
}

TEST_F(TLScriptFunctionsAirstripsTest, planeChoicesAreKeptPerTypeOnlyWhenBothListsPair)
{
    // Each row holds the full content of all three maps after its call, including what earlier
    // rows left there.
    struct Case
    {
        const char* call;
        std::map<std::string, std::int32_t> racks;
        std::map<std::string, bool> kamikaze;
        std::map<std::string, bool> autoReload;
    };
    // Two types with one value change nothing, not even T1, and neither do empty lists or the
    // value x, which is no number. The value 3 then replaces only T2's 0. For the flags, "yes" and
    // "1" count as true, and a type is stored as it is spelled, so sampleBomber and SampleBomber
    // are different keys.
    const Case cases[] = {
        {"tl_set_plane_rack('T1|T2', '2|0')", {{"T1", 2}, {"T2", 0}}, {}, {}},
        {"tl_set_plane_rack('T1|T3', '5')", {{"T1", 2}, {"T2", 0}}, {}, {}},
        {"tl_set_plane_rack('', '')", {{"T1", 2}, {"T2", 0}}, {}, {}},
        {"tl_set_plane_rack('T2', 'x')", {{"T1", 2}, {"T2", 0}}, {}, {}},
        {"tl_set_plane_rack('T2', '3')", {{"T1", 2}, {"T2", 3}}, {}, {}},
        {"tl_set_plane_kamikadze('SampleFighter|sampleBomber', 'true|yes')", {{"T1", 2}, {"T2", 3}},
         {{"SampleFighter", true}, {"sampleBomber", true}}, {}},
        {"tl_set_plane_kamikadze('SampleFighter', 'false')", {{"T1", 2}, {"T2", 3}},
         {{"SampleFighter", false}, {"sampleBomber", true}}, {}},
        {"tl_set_plane_auto_reload('SampleFighter|SampleBomber', 'true')", {{"T1", 2}, {"T2", 3}},
         {{"SampleFighter", false}, {"sampleBomber", true}}, {}},
        {"tl_set_plane_auto_reload('SampleFighter|SampleBomber', '1|0')", {{"T1", 2}, {"T2", 3}},
         {{"SampleFighter", false}, {"sampleBomber", true}}, {{"SampleBomber", false}, {"SampleFighter", true}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        run(c.call);
        // All three maps are compared after each call, so a value stored in the wrong one is
        // noticed.
        EXPECT_EQ(c.racks, TLAISupervisor::planeRackVariants());
        EXPECT_EQ(c.kamikaze, TLAISupervisor::planeKamikazeFlags());
        EXPECT_EQ(c.autoReload, TLAISupervisor::planeAutoReloadFlags());
    }
}

TEST_F(TLScriptFunctionsAirstripsTest, theLandingScriptGoesToTheUnitsFirstAirstripDepthFirst)
{
    TLAirstripUnit& field = strip("field");
    TLUnit& carrier = unit("carrier");
    // The island is added to the carrier before the upper deck, and the expected result for the
    // carrier depends on that order.
    TLUnit& island = unit("island", &carrier);
    TLAirstripUnit& upper = strip("upper_deck", &carrier);
    TLAirstripUnit& lower = strip("lower_deck", &island);
    unit("cruiser");
    struct Case
    {
        const char* call;
        const TLAirstripUnit* keeper;
        const char* script;
    };
    // An airstrip named directly takes the script itself. A unit without one, or a name no unit
    // has, leaves every strip as it was.
    const Case cases[] = {
        {"tl_set_script_on_landing('field', 'onField')", &field, "onField"},
        // The island is visited before the upper deck, and the deck below
        // it before the island itself.
        {"tl_set_script_on_landing('carrier', 'onCarrier')", &lower, "onCarrier"},
        {"tl_set_script_on_landing('upper_deck', 'onUpper')", &upper, "onUpper"},
        {"tl_set_script_on_landing('cruiser', 'onCruiser')", nullptr, ""},
        {"tl_set_script_on_landing('nobody', 'onNobody')", nullptr, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        // Scripts from earlier rows stay in place, so each strip is compared with its state just
        // before the call; only the expected keeper may change.
        std::map<const TLAirstripUnit*, std::string> before;
        for (const TLAirstripUnit* s : {&field, &upper, &lower})
            before[s] = s->ScriptOnLandingUser;
        run(c.call);
        for (const TLAirstripUnit* s : {&field, &upper, &lower})
            EXPECT_EQ(s == c.keeper ? std::string(c.script) : before[s], s->ScriptOnLandingUser) << s->Name;
    }
}

TEST_F(TLScriptFunctionsAirstripsTest, stockingNeedsAnAirstripAndListsOfOneLength)
{
    // What would be stocked fails before a plane is made: no airstrip, or
    // lists of two lengths.  The strip stays empty.
    TLAirstripUnit& field = strip("field");
    unit("cruiser");
    // Player 1 in the third call is a valid player, so that call has to fail over its two lists,
    // and the log check after the loop confirms it.
    for (const char* call : {"tl_add_airplane_to_airstrip('cruiser', 'SampleFighter', '2')",
                             "tl_add_airplane_to_airstrip('field', 'A|B', '2')",
                             "tl_add_airplane_to_airstrip_player('field', 'A', '1|2', 1)",
                             "tl_add_airplane_to_airstrip('nobody', 'A', '1')"})
    {
        SCOPED_TRACE(call);
        run(call);
        EXPECT_TRUE(field.ControlledUnits.empty());
    }
    EXPECT_FALSE(level.env.log.contains("PlayerID not 0 or 1"));
    // A count no airfield parks is refused before anything is made.
    run("tl_add_airplane_to_airstrip('field', 'A|B', '1|1000000000')");
    // The single plane of type A would fit, but the strip is still empty at the end: the counts
    // are checked for the whole list before the first plane is made.
    EXPECT_TRUE(level.env.log.contains("1000000000 aircraft of type 'B' for 'field' are more than an airfield parks"));
    run("tl_add_airplane_to_airstrip_player('field', 'A', '1', 8)");
    EXPECT_TRUE(level.env.log.contains("no player 8 to stock 'field' for"));
    EXPECT_TRUE(field.ControlledUnits.empty());
}

TEST_F(TLScriptFunctionsAirstripsTest, listBoxesAreRefilledWithAirstripsAndTheGameParametersTypes)
{
    // The old rows must be gone afterwards, which shows that the boxes are cleared and not just
    // added to.
    QM::CListBoxGuiElementNew& strips = listBox("strips", {"old row"});
    QM::CListBoxGuiElementNew& ships = listBox("ships", {"old row"});
    QM::CListBoxGuiElementNew& planes = listBox("planes");
    TLUnit& carrier = unit("b_carrier");
    strip("b_deck", &carrier);
    strip("a_field");
    unit("c_cruiser");
    // The catapult sits two levels below the tender, on a mount that is no airstrip, so only a
    // search through the whole tree finds it.
    TLUnit& tender = unit("d_tender");
    TLUnit& mount = unit("d_mount", &tender);
    strip("d_catapult", &mount);
    unitHost.gameParams = makeObjectAttribute("GameParams");
    for (const char* kind : {"Ships", "Airplanes"})
        getChildObject(unitHost.gameParams, kind, true);
    // Added out of alphabetical order, while the list box is expected to show the types sorted.
    for (const char* type : {"SampleCruiser", "SampleCarrier", "SampleDestroyer"})
        getChildObject(getChildObject(unitHost.gameParams, "Ships", false), type, true);
    getChildObject(getChildObject(unitHost.gameParams, "Airplanes", false), "SampleFighter", true);

    // No list box is called "nolist", so the last three calls have nothing to fill.
    run("tl_add_list_airstrip('strips') tl_add_list_ships('ships') tl_add_list_airplanes('planes')"
        " tl_add_list_airstrip('nolist') tl_add_list_ships('nolist') tl_add_list_airplanes('nolist')");
    // A deck is listed once, though the battle holds it as a unit of its own.
    EXPECT_EQ((std::vector<std::string>{"a_field", "b_deck", "d_catapult"}), captions(strips));
    EXPECT_EQ((std::vector<std::string>{"SampleCarrier", "SampleCruiser", "SampleDestroyer"}), captions(ships));
    EXPECT_EQ((std::vector<std::string>{"SampleFighter"}), captions(planes));
}

TEST_F(TLScriptFunctionsAirstripsTest, theEditorsDialogsDoNothingWithoutAChoiceAndTheAddPlanesDialogAlwaysCloses)
{
    // The dialog functions take no element names from the script, so these boxes and fields carry
    // the names the functions look for.
    QM::CListBoxGuiElementNew& addPlanes = listBox("tl_gui_addplane_unit_list", {"SampleFighter", "SampleBomber"});
    QM::CListBoxGuiElementNew& ships = listBox("tl_gui_ship_unit_list", {"SampleCruiser"});
    QM::CListBoxGuiElementNew& planes = listBox("tl_gui_airplane_unit_list", {"SampleFighter"});
    field("tl_gui_addplane_count_text", "2");
    field("tl_gui_editor_current_player_value", "1");
    Ogre::Overlay* dialog = Ogre::OverlayManager::getSingleton().create("TL/Editor/AddPlaneAirstripDialog");
    for (const char* name : {"first", "second"})
        unit(name).Flags |= TLUnit::UF_SELECTABLE;
    unitHost.gameParams = makeObjectAttribute("GameParams");
    // The types differ from the rows already in the boxes, so a refill can be told from boxes left
    // alone.
    getChildObject(getChildObject(unitHost.gameParams, "Ships", true), "SampleCarrier", true);
    getChildObject(getChildObject(unitHost.gameParams, "Airplanes", true), "SampleBomber", true);

    // Two units selected: the chosen types go nowhere.
    addPlanes.setSelectIndex(0);
    manager->selectUnitByName(0, "first");
    manager->selectUnitByName(0, "second");
    // Checked first because with one unit or none selected the call below would test another case.
    ASSERT_EQ(2u, manager->getSelection(0).getMembers().size());
    // Shown before the call, so that the check for a closed dialog has something to observe.
    dialog->show();
    run("tl_add_plane_airstrip_dlg_ok()");
    EXPECT_FALSE(dialog->isVisible());

    // Nothing chosen in either type list: no unit is made.
    const std::size_t units = manager->getUnitsInNameOrder().size();
    // Both boxes have rows but no selected one, so there is no type to make a unit of.
    run("tl_add_unit_ok(false)");
    EXPECT_EQ(units, manager->getUnitsInNameOrder().size());
    // Creating the dialog refills both lists from the game parameters.
    run("tl_add_unit_ok(true)");
    EXPECT_EQ((std::vector<std::string>{"SampleCarrier"}), captions(ships));
    EXPECT_EQ((std::vector<std::string>{"SampleBomber"}), captions(planes));
    EXPECT_EQ(units, manager->getUnitsInNameOrder().size());
}

TEST_F(TLScriptFunctionsAirstripsTest, wrongCallsAreRefusedByName)
{
    // Covers missing arguments, a table or nil in place of a string, a player that is no number,
    // and one argument too many.
    const char* const calls[] = {
        "tl_add_airplane_to_airstrip('a', 'b')",
        "tl_add_airplane_to_airstrip_player('a', 'b', 'c')",
        "tl_add_airplane_to_airstrip_player('a', 'b', 'c', 'd')",
        "tl_set_plane_rack('a')",
        "tl_set_plane_kamikadze({}, 'true')",
        "tl_set_plane_auto_reload('a', nil)",
        "tl_add_list_airstrip()",
        "tl_add_list_airplanes({})",
        "tl_add_list_ships(nil)",
        "tl_add_plane_airstrip_dlg_ok(1)",
        "tl_add_unit_ok()",
        "tl_set_script_on_landing('a')",
        "tl_set_script_on_landing('a', {})",
    };
    for (const char* call : calls)
    {
        SCOPED_TRACE(call);
        // The text before the bracket is the function's name: "tl_set_plane_rack('a')" gives
        // "tl_set_plane_rack", which the alert has to contain.
        const std::string name = std::string(call).substr(0, std::string(call).find('('));
        EXPECT_NE(0, level.context->doString(call));
        EXPECT_NE(std::string::npos, level.alerts().find(name));
    }
    // The refused rack call must not have stored a choice for its type.
    EXPECT_TRUE(TLAISupervisor::planeRackVariants().empty());
}
