// How mission scripts stock airfields and carriers, choose what aircraft of
// a type get when they are made, and how the mission editor's dialogs list
// airstrips and unit types and add units.  Stocking and the plane choices
// change the battle: every machine runs the same mission script, so none of
// them sends a command.  The editor's dialogs act on one machine.
#include "TLScriptFunctions.h"

#include "AINode.h"
#include "Log.h"
#include "OverlayAccess.h"
#include "TLAISupervisor.h"
#include "TLAirstripUnit.h"
#include "TLCameraControllerManager.h"
#include "TLPlayerAIData.h"
#include "TLScriptAirstrips.h"
#include "TLScriptHost.h"
#include "TLUnitCockpitManager.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TextConvert.h"
#include "ValueText.h"

#include "OgreExt/EngineUtil.h"

#include <OgreCamera.h>
#include <OgreOverlayElement.h>
#include <OgreStringConverter.h>
#include <QMGuiCtrls/CListBoxGuiElementNew.h>

#include <algorithm>
#include <exception>
#include <map>
#include <string>
#include <vector>

namespace
{
constexpr const char* ADD_PLANE_LIST = "tl_gui_addplane_unit_list";
constexpr const char* ADD_PLANE_COUNT = "tl_gui_addplane_count_text";
constexpr const char* SHIP_LIST = "tl_gui_ship_unit_list";
constexpr const char* AIRPLANE_LIST = "tl_gui_airplane_unit_list";
constexpr const char* CURRENT_PLAYER = "tl_gui_editor_current_player_value";
constexpr const char* ADD_PLANE_DIALOG = "TL/Editor/AddPlaneAirstripDialog";
// How far ahead of the camera the editor puts a new unit.
constexpr float NEW_UNIT_DISTANCE = 100.0f;
// More aircraft of one type than any airfield parks: a mistyped count would
// otherwise keep the game making aircraft for minutes or until memory ends.
constexpr std::int32_t MAX_PLANES_PER_TYPE = 1000;
// Players run 0 to 7; -1 stocks for the airstrip's own.
constexpr int MAX_PLAYER = 7;

// Tells by the flag alone, not by the class, so a caller that needs a TLAirstripUnit still has to
// cast. It also serves as the filter handed to getAllSubUnits.
bool isAirstrip(const TLUnit& unit)
{
    return (unit.Flags & TLUnit::UF_AIRSTRIP) != 0;
}

// The pieces of both texts, paired by position; empty when their counts
// differ.
using Pairs = std::vector<std::pair<std::string, std::string>>;
// Keys "A|B" with values "4|6" give (A, 4) and (B, 6), while "A|B" with "4" gives no pairs at all.
// The pieces stay text here; each caller parses them in its own way.
Pairs pairUp(const std::string& keys, const std::string& values)
{
    const Ogre::StringVector names = OgreExt::split(keys, "|");
    const Ogre::StringVector texts = OgreExt::split(values, "|");
    Pairs pairs;
    // Pairing as far as the shorter text reaches would let one forgotten piece give the later
    // types a neighbour's value, so a mismatch drops the whole call.
    if (names.size() != texts.size())
        return pairs;
    for (std::size_t i = 0; i < names.size(); ++i)
        pairs.emplace_back(names[i], texts[i]);
    return pairs;
}

// Writes straight into the table it is given. Types that are not named keep what an earlier call
// set, a type named twice ends with its last value, and texts of unequal length change nothing.
template <class Value, class Parse>
void fillPlaneChoices(std::map<std::string, Value>& table, const std::string& types, const std::string& values,
                      Parse parse)
{
    for (const auto& [type, text] : pairUp(types, values))
        table[type] = parse(text);
}

// Null when the element is missing or is no list box.
QM::CListBoxGuiElementNew* findListBox(const std::string& name)
{
    // The cast of a null pointer is null as well, so a missing element and one of another kind
    // take the same way out in the callers.
    return dynamic_cast<QM::CListBoxGuiElementNew*>(findOverlayElement(name));
}

std::string captionOf(const char* name)
{
    const Ogre::OverlayElement* element = findOverlayElement(name);
    return element != nullptr ? element->getCaption().asUTF8() : std::string();
}

// Replaces the rows instead of adding to them, so a dialog can be filled again each time it opens.
// Names are UTF-8 in the game and UTF-16 in the list box, and chosenType turns them back.
void fillList(QM::CListBoxGuiElementNew& list, const std::vector<std::string>& names)
{
    list.removeAll();
    for (const std::string& name : names)
        list.addItem(utf8ToUtf16(name));
}

// The game parameters' types of one kind, in name order.
void fillTypeList(const std::string& listName, const char* kind)
{
    QM::CListBoxGuiElementNew* list = findListBox(listName);
    if (list == nullptr)
        return;
    const TLUnitHost* host = TLUnitHost::get();
    // Each missing link, be it the host, its parameters or the kind, gives an empty reference, and
    // the list then ends up empty instead of keeping rows from an earlier filling.
    const ObjectAttributeRef params = host != nullptr ? host->getGameParams() : ObjectAttributeRef();
    const ObjectAttributeRef types = params ? getChildObject(params, kind, false) : ObjectAttributeRef();
    std::vector<std::string> names;
    if (types)
        for (auto child = types->childrenBegin(); child != types->childrenEnd(); ++child)
            names.push_back(child->first);
    fillList(*list, names);
}

// The first chosen caption; empty when nothing is chosen.
std::string chosenType(const char* listName)
{
    // The number of selected captions is tested before front() is called, as front() on an empty
    // vector is undefined. Where several rows are chosen, the others are ignored.
    const QM::CListBoxGuiElementNew* list = findListBox(listName);
    std::vector<OgreExt::StringW> captions;
    if (list == nullptr || list->getSelectedCaptions(captions) == 0)
        return std::string();
    return utf16ToUtf8(captions.front());
}
}

// Two filters follow each other: the flag picks the candidates among the sub-units, then the cast
// drops those that are not TLAirstripUnit objects. The result holds plain pointers that the caller
// does not own.
std::vector<TLAirstripUnit*> scriptAirstripsOf(TLUnit& unit)
{
    std::vector<TLUnit*> found;
    unit.getAllSubUnits(found, isAirstrip);
    std::vector<TLAirstripUnit*> strips;
    for (TLUnit* strip : found)
        if (auto* airstrip = dynamic_cast<TLAirstripUnit*>(strip))
            strips.push_back(airstrip);
    return strips;
}

// Lets a script name either the strip itself or the ship that carries it. A unit that has the flag
// is never searched further, so if its cast fails the answer is null. With several decks, the
// first one that getAllSubUnits found is taken.
TLAirstripUnit* scriptAirstripOf(TLUnit& unit)
{
    if (isAirstrip(unit))
        return dynamic_cast<TLAirstripUnit*>(&unit);
    const std::vector<TLAirstripUnit*> strips = scriptAirstripsOf(unit);
    return strips.empty() ? nullptr : strips.front();
}

// Compares the entry's name with the spellings scripts use and binds the matching method. The
// match is exact, and a name that belongs to another group registers nothing and returns false, so
// the caller can go on looking.
bool TLScriptFunctions::bindAirstripFunction(const TLScriptRegistration& entry)
{
    using F = TLScriptFunctions;
    const std::string name = entry.name;
    if (name == "tl_add_airplane_to_airstrip")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::addAirplaneToAirstrip);
    else if (name == "tl_add_airplane_to_airstrip_player")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::addAirplaneToAirstripPlayer);
    else if (name == "tl_set_plane_rack")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::setPlaneRack);
    else if (name == "tl_set_plane_kamikadze")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::setPlaneKamikaze);
    else if (name == "tl_set_plane_auto_reload")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::setPlaneAutoReload);
    else if (name == "tl_add_list_airstrip")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::addListAirstrip);
    else if (name == "tl_add_list_airplanes")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::addListAirplanes);
    else if (name == "tl_add_list_ships")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::addListShips);
    else if (name == "tl_add_plane_airstrip_dlg_ok")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::addPlaneAirstripDialogOk);
    else if (name == "tl_add_unit_ok")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::addUnitOk);
    else if (name == "tl_player_to_plane")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::playerToPlane);
    else
        return false;
    return true;
}

// Puts the local player in direct control of the named plane and, if asked, picks a cockpit.
// Everything is tested before the first click is sent, so an unknown name, a unit that is no plane
// or a missing camera controller leaves the present control as it was.
void TLScriptFunctions::playerToPlane(const std::string& name, int cockpitId)
{
    TLUnitHost* level = TLUnitHost::get();
    TLUnit* plane = theTLUnitManager != nullptr ? theTLUnitManager->getUnit(name, false).get() : nullptr;
    if (level == nullptr || plane == nullptr || (plane->Flags & TLUnit::UF_IS_PLANE) == 0
        || theTLCameraControllerManager == nullptr || theTLCameraControllerManager->getActiveController() == nullptr)
        return;
    const int me = level->getMyPlayerNum();
    // With the camera already in a plane, a click with no unit goes out before the one for the new
    // plane. In the other order the empty click would be the last one sent.
    if (TLCameraControllerManager::activeControllerName() == "CCPlane")
        level->sendUnitDirectControlClick(me, nullptr);
    level->sendUnitDirectControlClick(me, plane);
    // An id the plane has no cockpit of leaves its current cockpit.
    if (cockpitId >= 0)
    {
        // A negative id skips this step altogether, which lets a script hand over control without
        // touching the cockpit.
        TLUnitCockpitManager* cockpits = plane->getCockpitManager(true);
        cockpits->setCurrentCockpit(cockpits->findCockpit(cockpitId));
    }
}

void TLScriptFunctions::addAirplaneToAirstrip(const std::string& strip, const std::string& names,
                                              const std::string& counts)
{
    // The -1 passes the range test of the longer form and reaches the airstrip unchanged.
    addAirplaneToAirstripPlayer(strip, names, counts, -1);
}

// All or nothing: the strip, the pairs, the player and the counts are checked first, and a single
// call at the end makes the aircraft. With names "A|B" and counts "4|1001" no aircraft of type A
// is made either.
void TLScriptFunctions::addAirplaneToAirstripPlayer(const std::string& strip, const std::string& names,
                                                    const std::string& counts, int player)
{
    // The reference stays in scope to the end of the method, because the plain airstrip pointer
    // below is taken from this unit or its sub-units.
    const TLUnitRef unit = theTLUnitManager != nullptr ? theTLUnitManager->getUnit(strip) : TLUnitRef();
    TLAirstripUnit* airstrip = unit ? scriptAirstripOf(*unit) : nullptr;
    if (airstrip == nullptr)
        return;
    const Pairs pairs = pairUp(names, counts);
    if (pairs.empty())
        return;
    // Accepts -1 to 7, so -2 and 8 are refused with a log line. Texts that do not pair up have
    // already left without one.
    if (player < -1 || player > MAX_PLAYER)
    {
        logError("TLScriptFunctions::addAirplaneToAirstripPlayer",
                 "no player " + std::to_string(player) + " to stock '" + strip + "' for: none is made");
        return;
    }
    // A type named twice keeps its last count and is not summed: "A|A" with "3|5" asks for 5.
    std::map<std::string, std::int32_t> types;
    for (const auto& [type, count] : pairs)
        types[type] = parseInt(count);
    // Runs over the merged counts in a loop of its own, before anything is made. 1000 still passes
    // and 1001 refuses the whole order; a large count that a later piece replaced no longer
    // matters.
    for (const auto& [type, count] : types)
        if (count > MAX_PLANES_PER_TYPE)
        {
            logError("TLScriptFunctions::addAirplaneToAirstripPlayer",
                     std::to_string(count) + " aircraft of type '" + type + "' for '" + strip
                         + "' are more than an airfield parks: none is made");
            return;
        }
    airstrip->addAirplanesToMe(types, player);
}

// Types "A|B" with racks "2|0" store 2 for A and 0 for B. Text that is no number is parsed as 0,
// so it cannot be told from a written 0.
void TLScriptFunctions::setPlaneRack(const std::string& types, const std::string& racks)
{
    fillPlaneChoices(TLAISupervisor::planeRackVariants(), types, racks,
                     [](const std::string& text) { return Ogre::StringConverter::parseInt(text); });
}

// Ogre reads "true", "yes" and "1" as true; unreadable text counts as false and is stored as such,
// replacing an earlier true.
void TLScriptFunctions::setPlaneKamikaze(const std::string& types, const std::string& values)
{
    fillPlaneChoices(TLAISupervisor::planeKamikazeFlags(), types, values,
                     [](const std::string& text) { return Ogre::StringConverter::parseBool(text); });
}

// Parses like the kamikaze flags but fills a table of its own, so one setting can change without
// the other.
void TLScriptFunctions::setPlaneAutoReload(const std::string& types, const std::string& values)
{
    fillPlaneChoices(TLAISupervisor::planeAutoReloadFlags(), types, values,
                     [](const std::string& text) { return Ogre::StringConverter::parseBool(text); });
}

// Walks all units in name order. A strip adds itself, any other unit adds the strips below it, so
// a deck stands at the place of whichever is met first. With ship "A" carrying deck "Z" and an
// airfield "M", the rows are Z, then M.
void TLScriptFunctions::addListAirstrip(const std::string& listName)
{
    QM::CListBoxGuiElementNew* list = findListBox(listName);
    if (list == nullptr)
        return;
    std::vector<std::string> names;
    auto add = [&names](const TLUnit& strip) {
        // A deck is a unit of the battle too and is reached through its ship
        // as well: listed once.
        if (std::find(names.begin(), names.end(), strip.getNameRef()) == names.end())
            names.push_back(strip.getNameRef());
    };
    // Without a unit manager the names stay empty and the list is still cleared below, so it shows
    // no strips of an earlier battle.
    if (theTLUnitManager != nullptr)
        for (TLUnit* unit : theTLUnitManager->getUnitsInNameOrder())
        {
            if (isAirstrip(*unit))
                add(*unit);
            else
                for (const TLAirstripUnit* strip : scriptAirstripsOf(*unit))
                    add(*strip);
        }
    fillList(*list, names);
}

void TLScriptFunctions::addListAirplanes(const std::string& listName)
{
    // The word is the key of the child object looked up in the game parameters, and the names of
    // its children become the rows.
    fillTypeList(listName, "Airplanes");
}

void TLScriptFunctions::addListShips(const std::string& listName)
{
    fillTypeList(listName, "Ships");
}

// Turns the dialog's choice into the same texts a mission script would pass. Rows A and B with the
// count 5 become "A|B" and "5|5", which pairUp splits back into equal numbers of pieces.
void TLScriptFunctions::addPlaneAirstripDialogOk()
{
    const QM::CListBoxGuiElementNew* list = findListBox(ADD_PLANE_LIST);
    const TLUnitSelection* selection =
        theTLUnitManager != nullptr ? &theTLUnitManager->getSelection(getMyPlayer()) : nullptr;
    std::vector<OgreExt::StringW> captions;
    // The order of these tests matters: the null checks come before the uses, and begin() is read
    // only once the selection is known to hold exactly one member. Its key is the unit name that
    // the stocking call looks up.
    if (list != nullptr && selection != nullptr && selection->getMembers().size() == 1
        && !selection->getMembers().begin()->first.empty() && list->getSelectedCaptions(captions) > 0)
    {
        const std::string count = captionOf(ADD_PLANE_COUNT);
        std::string names;
        std::string counts;
        for (const OgreExt::StringW& caption : captions)
        {
            // The separator goes in front of each piece but the first. Both texts grow in the same
            // pass, which keeps names and counts paired by position.
            names += (names.empty() ? "" : "|") + utf16ToUtf8(caption);
            counts += (counts.empty() ? "" : "|") + count;
        }
        addAirplaneToAirstrip(selection->getMembers().begin()->first, names, counts);
    }
    // Closes the dialog whether or not anything was stocked.
    hideOverlayByName(ADD_PLANE_DIALOG);
}

// Works in two modes. With create set it only fills the two type lists and makes nothing; without
// it, it makes one unit of the chosen type in front of the camera and selects it.
void TLScriptFunctions::addUnitOk(bool create)
{
    if (create)
    {
        addListShips(SHIP_LIST);
        addListAirplanes(AIRPLANE_LIST);
        return;
    }
    // The row is the game parameters' own name of the type, which is what
    // finds its template; spelt otherwise the template would not be found.
    std::string type = chosenType(SHIP_LIST);
    // A chosen ship wins: the aircraft list is asked only when the ship list has no selection.
    if (type.empty())
        type = chosenType(AIRPLANE_LIST);
    const TLUnitHost* unitHost = TLUnitHost::get();
    const Ogre::Camera* camera = unitHost != nullptr ? unitHost->getMainCamera() : nullptr;
    // The new unit's AI node goes under the roots of record 0, whichever player the unit is made
    // for.
    TLPlayerAIData* record = mHost != nullptr ? mHost->getPlayerAIData(0) : nullptr;
    if (type.empty() || camera == nullptr || record == nullptr || theTLUnitManager == nullptr)
        return;
    // The derived values are in world space, so this also holds for a camera attached to a moving
    // node. A camera at (0, 50, 0) looking along (0, 0, -1) puts the unit at (0, 50, -100).
    const Ogre::Vector3 position =
        camera->getDerivedPosition() + camera->getDerivedDirection() * NEW_UNIT_DISTANCE;
    const int player = parseInt(captionOf(CURRENT_PLAYER));
    // Stricter than stocking: -1 is refused here, since there is no airstrip whose owner could
    // stand in.
    if (player < 0 || player > MAX_PLAYER)
    {
        logError("TLScriptFunctions::addUnitOk", "no player " + std::to_string(player) + " to make a unit for");
        return;
    }
    TLUnit* unit = nullptr;
    // A failure while the unit is made ends in the log and leaves the selection alone, and a
    // standard exception does not travel on into the script that called.
    try
    {
        unit = TLAISupervisor::createDefaultUnitModification(std::string(), type,
                                                             player, appendNewAINode(record->aiRoots), position,
                                                             true, std::string(), std::string());
    }
    catch (const std::exception& error)
    {
        logError("TLScriptFunctions::addUnitOk", error.what());
        return;
    }
    // The selection belongs to the local player, even when the unit was made for another one.
    if (unit != nullptr)
        theTLUnitManager->selectUnitByName(getMyPlayer(), unit->getNameRef());
}

// Accepts the strip or the ship carrying it, like stocking. A later call replaces the script, and
// a name that leads to no strip changes nothing.
void TLScriptFunctions::setScriptOnLanding(const std::string& unitName, const std::string& script)
{
    const TLUnitRef unit = theTLUnitManager != nullptr ? theTLUnitManager->getUnit(unitName) : TLUnitRef();
    if (TLAirstripUnit* strip = unit ? scriptAirstripOf(*unit) : nullptr)
        strip->ScriptOnLandingUser = script;
}
