/*
 * Keeps one player's groups in a map ordered by id, which owns them until the manager is
 * destroyed. Groups are made in one place, getGroup with `create` set, which both load and the
 * automatic airfield groups go through. An airfield's id is computed from its player and name,
 * while getFreeGroupId searches the map for an unused one. Saving and loading carry only the
 * on-select scripts.
 */
#include "TLGroupManager.h"

#include "Log.h"
#include "TLAirstripUnit.h"
#include "TLGroup.h"
#include "TLUnitManager.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace
{
constexpr std::int32_t FREE_ID_CANDIDATES = 1000000;
// An airfield's automatic group id: player x PLAYER_STRIDE + AUTO_BASE +
// the bytes of its name.
constexpr std::uint32_t AUTO_GROUP_PLAYER_STRIDE = 98765;
constexpr std::uint32_t AUTO_GROUP_BASE = 11111;

// Takes the whole text or nothing: "12a" stops strtol at the 'a' and fails, and `id` keeps its old
// value on failure. errno is cleared first because strtol sets it on overflow but never resets it.
// The range test matters where long is wider than 32 bits.
bool parseGroupId(const std::string& text, std::int32_t& id)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value < INT32_MIN || value > INT32_MAX)
        return false;
    id = static_cast<std::int32_t>(value);
    return true;
}
}

std::int32_t TLGroupManager::autoGroupId(std::int32_t player, const std::string& name)
{
    // Unsigned arithmetic wraps as the id did on every machine: names of
    // any length give the same id everywhere.
    std::uint32_t id = static_cast<std::uint32_t>(player) * AUTO_GROUP_PLAYER_STRIDE + AUTO_GROUP_BASE;
    // Going through signed char makes a byte above 127 count as negative whether or not plain char
    // is signed: 0xE4 adds -28. Player 1 with the name "A" gives 98765 + 11111 + 65 = 109941.
    for (const char c : name)
        id += static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(c)));
    return static_cast<std::int32_t>(id);
}

void TLGroupManager::addUnitToAutoGroup(TLUnit& unit)
{
    if ((unit.Flags & TLUnit::UF_AIRSTRIP) == 0 || theTLUnitManager == nullptr)
        return;
    // A carrier's deck is chosen through its ship; a catapult has no hangar.
    if (unit.Parent != nullptr && unit.Parent->isShip())
        return;
    // A flagged unit of another class yields null here and still joins its group.
    auto* strip = dynamic_cast<TLAirstripUnit*>(&unit);
    if (strip != nullptr && strip->getBasingType() == TLAirstripUnit::AS_CATAPULT)
        return;
    TLGroupManager* manager = theTLUnitManager->getPlayerGroupManager(unit.getPlayerId());
    if (manager == nullptr)
        return;
    const std::int32_t id = autoGroupId(unit.getPlayerId(), unit.getName());
    manager->getGroup(id, true)->setAirstripGroup(true);
    unit.setGroupID(manager, id);
}

TLGroupManager::TLGroupManager(std::int32_t player) : mPlayer(player) { attachSharedButtons(); }

TLGroupManager::~TLGroupManager()
{
    // The listener is a member of this manager, so it has to come off the shared buttons while it
    // still exists.
    releaseSharedButtons(&mShowHideListener);
    mGroups.clear();
}

std::unique_ptr<TLGroup> TLGroupManager::makeGroup(std::int32_t id) { return std::make_unique<TLGroup>(id); }

TLGroup* TLGroupManager::getGroup(std::int32_t id, bool create)
{
    const auto found = mGroups.find(id);
    if (found != mGroups.end())
        return found->second.get();
    if (!create)
        return nullptr;
    return mGroups.emplace(id, makeGroup(id)).first->second.get();
}

std::int32_t TLGroupManager::getFreeGroupId(std::int32_t after) const
{
    // 64 bits keep base + 1000000 from overflowing near INT32_MAX. With `after` at 10000 and 10001
    // taken, the answer is 10002.
    const std::int64_t base = std::max(after, 0);
    for (std::int64_t candidate = base + 1; candidate <= base + FREE_ID_CANDIDATES && candidate <= INT32_MAX;
         ++candidate)
        if (mGroups.count(static_cast<std::int32_t>(candidate)) == 0)
            return static_cast<std::int32_t>(candidate);
    return -1;
}

bool TLGroupManager::save(const ObjectAttributeRef& section) const
{
    for (const auto& [id, group] : mGroups)
    {
        const AttributeRef child = getChildOrCreate(section, std::to_string(id), ATTR_STRING);
        if (child && child->typeCode() == ATTR_STRING)
            static_cast<StringAttribute*>(child.get())->setValue(group->getScriptOnSelect());
    }
    return true;
}

bool TLGroupManager::load(const ObjectAttributeRef& section)
{
    if (!section)
        return true;
    for (auto child = section->childrenBegin(); child != section->childrenEnd(); ++child)
    {
        std::int32_t id = 0;
        if (!parseGroupId(child->first, id) || child->second->typeCode() != ATTR_STRING)
        {
            logWarning("TLGroupManager::load", "group entry '" + child->first + "' is not an id with a script");
            continue;
        }
        // A group that exists already has its script replaced; a missing one is made first.
        getGroup(id, true)->setScriptOnSelect(static_cast<const StringAttribute*>(child->second.get())->readValue());
    }
    return true;
}

void TLGroupManager::unselectAll(std::int32_t player)
{
    for (auto& [id, group] : mGroups)
        group->unselectGroup(player);
}

void TLGroupManager::setScriptOnGroupSelect(const std::string& script)
{
    for (auto& [id, group] : mGroups)
        group->setScriptOnSelect(script);
}

void TLGroupManager::lightGroupIcons(bool on)
{
    for (auto& [id, group] : mGroups)
        group->setLighting(on);
}
