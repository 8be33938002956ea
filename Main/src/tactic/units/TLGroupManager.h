#pragma once

#include "ObjectAttribute.h"

#include "OgreExt/ActionListener.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class TLGroup;
class TLUnit;

namespace OgreExt
{
class ActionEvent;
}

// One player's unit groups by id (owned).  The unit manager keeps one per
// player and saves them; units join and leave through AIUnit::setGroupID.
// The local side's manager lays out the groups panel once per logic step;
// the panel is local interface and changes nothing the battle reads.
// Main thread only.
class TLGroupManager
{
public:
    static constexpr const char* HIDE_BUTTON_TEMPLATE = "TL/Main/GroupShowHideIcon";
    static constexpr const char* SHOW_BUTTON_TEMPLATE = "TL/Main/GroupShowShowIcon";

    // The first manager made finds or makes the panel's shared show and
    // hide buttons and listens to them; the first destroyed destroys them.
    explicit TLGroupManager(std::int32_t player);
    virtual ~TLGroupManager();
    TLGroupManager(const TLGroupManager&) = delete;
    TLGroupManager& operator=(const TLGroupManager&) = delete;

    // Lays the local side's group buttons out in columns, ship groups
    // first, and sizes the panel; any other manager hides the panel.
    virtual void refresh();

    // An airfield joins the automatic group of its player and name, whose
    // button opens its hangar; a carrier's deck, a catapult and any unit
    // that is no airstrip are left alone.
    static void addUnitToAutoGroup(TLUnit& unit);
    static std::int32_t autoGroupId(std::int32_t player, const std::string& name);

    // Null for a missing group unless `create`.
    TLGroup* getGroup(std::int32_t id, bool create);
    // The first id above max(after, 0) without a group; -1 when the million
    // ids after it are all taken.  Makes no group.
    std::int32_t getFreeGroupId(std::int32_t after) const;
    // Every group, in id order, hears that `player` dropped his selection.
    void unselectAll(std::int32_t player);
    std::int32_t getPlayer() const { return mPlayer; }
    std::size_t getGroupCount() const { return mGroups.size(); }
    // Every group runs the script once it was selected.
    void setScriptOnGroupSelect(const std::string& script);
    // Every group button pulses while on.
    void lightGroupIcons(bool on);
    // The cockpit views take the whole screen.
    static void hidePanel();
    static void showPanel();
    bool areGroupsShown() const { return mGroupsShown; }
    // The group buttons show from the next refresh on, the hide button with
    // them and the show button while they do not.
    void setGroupsShown(bool shown);
    // A click on the show or hide button; the local side's manager shows
    // or hides its groups from the next refresh on.
    void onShowHideAction(const OgreExt::ActionEvent* event);

    // One string child per group, named by its id, holding its on-select
    // script; membership is saved by the units.  Both return true; a child
    // whose name is no id or whose value is no text is logged and skipped.
    bool save(const ObjectAttributeRef& section) const;
    bool load(const ObjectAttributeRef& section);

protected:
    // How the groups are made; the tests lay out groups of their own.
    virtual std::unique_ptr<TLGroup> makeGroup(std::int32_t id);

private:
    class ShowHideListener : public OgreExt::ActionListener
    {
    public:
        explicit ShowHideListener(TLGroupManager& manager) : mManager(manager) {}
        void actionPerformed(OgreExt::ActionEvent* event) override { mManager.onShowHideAction(event); }

    private:
        TLGroupManager& mManager;
    };
    struct Column;

    void attachSharedButtons();
    static void releaseSharedButtons(ShowHideListener* listener);
    void placeGroups(Column& column, bool ships);

    std::int32_t mPlayer;
    std::map<std::int32_t, std::unique_ptr<TLGroup>> mGroups;
    bool mGroupsShown = true;
    ShowHideListener mShowHideListener{*this};
};
