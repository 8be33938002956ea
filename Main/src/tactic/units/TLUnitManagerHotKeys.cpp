// The players' shortcuts over selections: everything (or everything alike)
// at a key's press, named lists of units to select again, and the voice that
// acknowledges a selection.

#include "ConfigValues.h"
#include "Log.h"
#include "ScriptContext.h"
#include "StringUtils.h"
#include "TLUnit.h"
#include "TLUnitHost.h"
#include "TLUnitList.h"
#include "TLUnitManager.h"
#include "TLUnitTemplateInfo.h"

#include <OgreCamera.h>

#include <cstdlib>

namespace
{
// Builds selections from shortcuts and from stored lists, and plays the voice that answers them.
// selectAll and selectSameTypes first gather the names of matching units, then select them by name
// and end in finishHotKeySelection, which runs the configured script and then the sound. The unit
// lists are kept per player slot in mUnitLists and are filled from that player's current
// selection. playSelectionSound serves both paths and speaks only for the local player's
// selection. EVERY_PLAYER is a special argument and not a slot, so it must not be used as an
// index.
constexpr std::int32_t EVERY_PLAYER = 100;

bool onScreen(const TLUnit& unit)
{
    const TLUnitHost* host = TLUnitHost::get();
    const Ogre::Camera* camera = host != nullptr ? host->getMainCamera() : nullptr;
    // Only the unit's position is tested, so a large unit whose centre lies outside the view does
    // not count even if part of it shows. Without a camera nothing is on screen.
    return camera != nullptr && camera->isVisible(unit.getPosition());
}

bool listPlayerInRange(std::int32_t player) { return player >= 0 && player < TLUnitManager::PLAYER_SLOTS; }

AttributeRef hotKeyConfig(const std::string& path)
{
    const TLUnitHost* host = TLUnitHost::get();
    // An empty reference when there is no host; the value readers here are given a default for
    // that case.
    return host != nullptr ? host->getConfigValue(path) : AttributeRef();
}

// The configuration entry of the unit's class; empty for a unit that is
// neither plane nor ship.
std::string soundClassEntry(const TLUnit& unit)
{
    const TLUnitTemplateInfo* info = unit.getTemplateParams();
    const std::string icon = info != nullptr ? toLowerAscii(info->Icon) : std::string();
    if ((unit.Flags & TLUnit::UF_IS_PLANE) != 0)
        return "SndCountPlane";
    if (!unit.isShip())
        return std::string();
    // Ground installations also answer true to isShip, so they are sorted out before the real
    // ships.
    if (unit.isGround())
        return icon == "bunker" ? "SndArtillery" : icon == "flak" ? "SndAAGun" : "SndMissile";
    return icon == "submarine" ? "SndCountShipSub" : "SndCountShip";
}

// False when the configuration has no voice for the unit.
bool selectionVoice(const TLUnit& unit, std::string& name, std::int32_t& count)
{
    const TLUnitTemplateInfo* info = unit.getTemplateParams();
    // A voice in the unit's own template wins over the configured voice of its nation and class.
    if (info != nullptr && !info->SndSelect.empty())
    {
        name = info->SndSelect;
        count = info->SndSelCount;
        return true;
    }
    const std::string nation = unit.Country == 2 ? "Japan." : "USA.";
    const std::string base = "Loader.Media.SoundFX." + nation + "Select";
    const AttributeRef config = hotKeyConfig(base);
    const std::string path = getStringValue(hotKeyConfig(base + ".Path"), std::string());
    if (!config || config->typeCode() != ATTR_OBJECT || path.empty())
        return false;
    const std::string entry = soundClassEntry(unit);
    // A unit without a class entry gets the bare path as its name and a count of 1.
    count = entry.empty() ? 1 : getIntValue(hotKeyConfig(base + "." + entry + ".SndCount"), 1);
    name = path + (entry.empty() ? std::string() : getStringValue(hotKeyConfig(base + "." + entry + ".SndName"), ""));
    return true;
}
}

bool TLUnitManager::qualifiesForHotKey(const TLUnit& unit, bool onlyOnScreen) const
{
    return unit.isSelectable() && (!onlyOnScreen || onScreen(unit));
}

// Replaces the player's selection with the units that match. With planes and ships both false
// there is no filter by kind; with both true, ground installations are still left out.
void TLUnitManager::selectAll(std::int32_t player, bool onlyOnScreen, bool planes, bool ships)
{
    if (player == EVERY_PLAYER)
        for (std::int32_t i = 0; i < PLAYER_SLOTS; ++i)
            unselectAll(i);
    else
        unselectAll(player);
    const TLUnitHost* host = TLUnitHost::get();
    // In a cooperative game the units looked for are those of player 0, while the selection itself
    // is still made for the calling player.
    const std::int32_t owner = host != nullptr && host->isCooperativeGame() ? 0 : player;
    // Selecting may run commands at once; the names are taken first.
    std::vector<std::string> chosen;
    for (const auto& [name, unit] : mUnits)
    {
        if ((player != EVERY_PLAYER && unit->getPlayerId() != owner) || !qualifiesForHotKey(*unit, onlyOnScreen))
            continue;
        const bool plane = (unit->Flags & TLUnit::UF_IS_PLANE) != 0;
        // Needed because isShip is also true for ground installations.
        const bool ship = unit->isShip() && !unit->isGround();
        if ((planes && plane) || (ships && ship) || (!planes && !ships))
            chosen.push_back(name);
    }
    for (const std::string& name : chosen)
        selectUnitByName(player, name);
    if (!chosen.empty())
        finishHotKeySelection();
}

// Adds to the present selection and does not clear it: a unit joins when its owner already has one
// of the same TemplateName selected.
void TLUnitManager::selectSameTypes(std::int32_t player, bool onlyOnScreen)
{
    // The owner is kept with each name because with EVERY_PLAYER the units found may belong to
    // different players.
    std::vector<std::pair<std::int32_t, std::string>> chosen;
    for (const auto& [name, unit] : mUnits)
    {
        if (unit->isSelected(player) || (player != EVERY_PLAYER && unit->getPlayerId() != player)
            || !qualifiesForHotKey(*unit, onlyOnScreen))
            continue;
        const std::int32_t owner = unit->getPlayerId();
        for (const auto& [selectedName, selected] : getSelection(owner).getMembers())
            if (selected->TemplateName == unit->TemplateName)
            {
                chosen.emplace_back(owner, name);
                // One match is enough; going on would enter the same name once for every selected
                // unit of its type.
                break;
            }
    }
    for (const auto& [owner, name] : chosen)
        selectUnitByName(owner, name);
    if (!chosen.empty())
        finishHotKeySelection();
}

void TLUnitManager::finishHotKeySelection()
{
    const TLUnitHost* host = TLUnitHost::get();
    ScriptContext* script = host != nullptr ? host->getScriptContext() : nullptr;
    // The script runs before the sound, so the voice is chosen from the selection as the script
    // leaves it.
    if (!ScriptOnSelectByHotKey.empty() && script != nullptr)
        script->doString(ScriptOnSelectByHotKey);
    playSelectionSound();
}

ObjectAttributeRef TLUnitManager::playerListNode(std::int32_t player) const
{
    return getChildObject(mGroups, std::to_string(player), true);
}

void TLUnitManager::storeUnitList(std::int32_t player, const std::string& name)
{
    // A negative player means the last slot. getUnitList does no such mapping, so a list stored
    // this way is read back with PLAYER_SLOTS - 1.
    const std::int32_t slot = player < 0 ? PLAYER_SLOTS - 1 : player;
    if (!listPlayerInRange(slot))
    {
        logWarning("TLUnitManager::storeUnitList", "no lists for player " + std::to_string(player));
        return;
    }
    // The map lets go of an older list of this name before the new one is made on the same player
    // node.
    removeUnitList(slot, name);
    SharedRef<TLUnitList> list(new TLUnitList(slot, name, playerListNode(slot)));
    mUnitLists[slot][name] = list;
    for (const auto& [unitName, unit] : getSelection(slot).getMembers())
        list->addUnit(unit);
}

void TLUnitManager::selectUnitList(std::int32_t player, const std::string& name)
{
    const SharedRef<TLUnitList> list = getUnitList(player, name);
    if (!list)
        return;
    // Adds the list's units to what is already selected; a caller who wants only the list must
    // clear the selection first. The local reference keeps the list alive while selecting runs.
    for (const TLUnitRef& unit : list->getUnits())
        selectUnitByName(player, unit->getNameRef());
    const TLUnitHost* host = TLUnitHost::get();
    if (!list->getUnits().empty() && player == (host != nullptr ? host->getMyPlayerNum() : 0))
        playSelectionSound();
}

// The reference points into the stored list, so it must not be kept after that list is removed or
// stored anew. An unknown list gives a shared empty vector.
const std::vector<TLUnitRef>& TLUnitManager::getUnitListUnits(std::int32_t player, const std::string& name) const
{
    static const std::vector<TLUnitRef> NONE;
    const SharedRef<TLUnitList> list = getUnitList(player, name);
    return list ? list->getUnits() : NONE;
}

SharedRef<TLUnitList> TLUnitManager::getUnitList(std::int32_t player, const std::string& name) const
{
    if (!listPlayerInRange(player))
    {
        logWarning("TLUnitManager::getUnitList", "no lists for player " + std::to_string(player) + ", list '"
                                                     + name + "'");
        return SharedRef<TLUnitList>();
    }
    const auto found = mUnitLists[player].find(name);
    return found != mUnitLists[player].end() ? found->second : SharedRef<TLUnitList>();
}

void TLUnitManager::removeUnitList(std::int32_t player, const std::string& name)
{
    const std::int32_t slot = player < 0 ? PLAYER_SLOTS - 1 : player;
    if (listPlayerInRange(slot))
        mUnitLists[slot].erase(name);
}

void TLUnitManager::playSelectionSound()
{
    TLUnitHost* host = TLUnitHost::get();
    if (host == nullptr || !host->isLevelActivated())
        return;
    // The last unit in the selection that belongs to the local player's side gives the voice;
    // units of other owners are passed over.
    const TLUnit* chosen = nullptr;
    for (const auto& [name, unit] : getSelection(host->getMyPlayerNum()).getMembers())
        if (unit->getPlayerId() == host->getMySidePlayerNum())
            chosen = unit.get();
    std::string name;
    std::int32_t count = 0;
    if (chosen == nullptr || !selectionVoice(*chosen, name, count))
        return;
    // Only what is heard: peers may hear different variants.
    if (count > 0)
        name += "_" + std::to_string(std::rand() % count + 1);
    const float volume = static_cast<float>(
        getFloatValue(hotKeyConfig("Loader.Media.TacticLevelAttenuations.Misc.OnSelect"), 0.7));
    host->playSound2D(name, volume);
}
