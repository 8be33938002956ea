#pragma once

#include "ObjectAttribute.h"
#include "TLSelectionListener.h"
#include "TLUIElement.h"
#include "TLUIPanelRecords.h"
#include "TextConvert.h"

#include "OgreExt/ActionListener.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace OgreExt
{
class ActionEvent;
class ButtonGuiElement;
class GuiElement;
}

class AIUnit;
class TLGroup;
class TLUnit;
class TLUIActionUnits;

// The block of command buttons at the bottom of the battle screen: nine grid
// buttons whose content follows the units the local player commands, and
// seven fixed buttons above them for the units' stance and engagement
// distance and for the attack-priority menu.  It reads the local player's
// units and changes nothing the battle's logic reads.  Registered in the
// interface registry as "ActionPanel"; listens to the unit manager's
// selection changes while it lives.  Main thread only.
class TLUIActionPanel : public TLUIElement, public TLSelectionListener
{
public:
    static constexpr const char* ELEMENT_NAME = "ActionPanel";
    static constexpr const char* CONTAINER = "TL/Main/ActionButtons";
    static constexpr int SLOT_COUNT = 9;
    // The grid's elements, in position order (top left to bottom right).
    static const std::array<const char*, SLOT_COUNT> GRID_BUTTONS;
    // Activity (passive, stop, active), distance (far, middle, near) and the
    // attack priorities.
    static const std::array<const char*, 7> FIXED_BUTTONS;
    // The unit classes of the attack priorities, in priority index order.
    static const std::array<const char*, 8> PRIORITY_CLASSES;
    // The command kinds of the panel.
    static constexpr std::uint16_t ACTION_KIND = 5;
    static constexpr std::uint16_t ACTIVITY_KIND = 6;
    static constexpr std::uint16_t DISTANCE_KIND = 7;
    static constexpr std::uint16_t PRIORITY_KIND = 8;
    static constexpr std::uint16_t TAKEOFF_KIND = 9;
    // The hangar shows at most this many aircraft types.
    static constexpr int HANGAR_TYPES = 8;

    TLUIActionPanel();
    ~TLUIActionPanel() override;

    // The configuration is not read.
    void init(const AttributeRef& config) override;
    // Rebuilds the buttons when the selection or the panel's state changed
    // since the last rebuild.
    void update() override;
    bool isShown() const override { return true; }

    // An airfield's or carrier's group icon was selected (`group`) or its
    // selection dropped (null); only an airstrip group is kept.  Not owned.
    virtual void setAirstripGroup(TLGroup* group);
    bool hasAirstripGroup() const;

    void onSelectionChanged() override { mRefreshNeeded = true; }

    // Puts the grid button of `position` (0 to 8) into the first empty slot.
    void addButton(int position);
    // Null for an empty slot, and (logged) for a slot outside 0 to 8.
    OgreExt::ButtonGuiElement* getGUIElement(int slot) const;
    // What the grid button of that element name stands for; empty for none.
    std::string getButtonAction(const std::string& elementName) const;

    bool isHangarMode() const { return mHangarMode; }
    bool isPriorityMode() const { return mPriorityMode; }
    // The menu of attack priorities replaces the grid's actions.
    void setPriorityMode(bool on);

    // Clicks (TLUIActionPanelClick.cpp).  A click never changes a unit on
    // this machine: it becomes a command for the local player.
    // `modifiers` are the click event's (its mouse button).
    void onClick(const std::string& elementName, int modifiers);
    void onStanceButton(const std::string& elementName);
    // A mission's script on an action, run when the action's command runs;
    // `keys` ("shift", "ctrl" or both joined by "|") must be held at the
    // click.  An empty action name is not stored.
    void setActionScript(const std::string& action, const std::string& script, const std::string& keys);
    // Empty for an action without a script or key text.
    std::string getActionScript(const std::string& action) const;
    std::string getActionKeys(const std::string& action) const;
    // The scripts as a saved battle keeps them: one child per action with a
    // script, named by the action, holding the strings "action", "func" and
    // "keys".
    void saveActionScripts(const ObjectAttributeRef& object) const;
    // Sets the script of each child's action; a child with an empty "action"
    // is skipped, and actions without a child keep their scripts.
    void loadActionScripts(const ObjectAttributeRef& object);

    // Executors (TLUIActionPanelCommands.cpp), on every machine, for the
    // player recorded in the command and the units he owns.  Messages, modes
    // and the refresh happen only on that player's machine.
    void actionPerformedFromNet(const TLUIActionRecord& record);
    void setActivityType(std::int32_t player, std::uint32_t value);
    void setDistanceType(std::int32_t player, std::uint32_t value);
    // Nothing for a null unit, one the player does not own, or (logged) a
    // class index outside 0 to 7.  Always true.
    bool changePriority(std::int32_t player, TLUnit* unit, std::uint32_t classIndex, std::int32_t step);
    // Every owned aircraft of the set.
    void setKamikaze(std::int32_t player, const std::vector<TLUnit*>& set, bool on);
    // With `landNow` every owned aircraft is sent home at once instead.
    void setAutolanding(std::int32_t player, const std::vector<TLUnit*>& set, bool on, bool landNow = false);
    // Every airstrip of the player's owned units has automatic take-off on
    // (true when there are none).
    bool isAutotakeoffOn(std::int32_t player, const std::vector<TLUnit*>& set) const;
    // Switches every airstrip of the set, owned or not, to the opposite of
    // isAutotakeoffOn.  Always true.
    bool toggleAutotakeoff(std::int32_t player, const std::vector<TLUnit*>& set);

    // A hangar button: `count` aircraft of the template leave the airstrips
    // of the selection and of the airstrip group.  In a network game the
    // take-off travels as a command and counts as handled; else it runs at
    // once and answers whether such an aircraft was parked.
    bool tryToAirplaneTakeoff(const std::string& templateName, std::uint32_t count);
    // The take-off on every machine: the first parked aircraft of the
    // template, airstrip by airstrip, `count` times.  True when one was
    // found.
    bool tryToAirplaneTakeoffFromNet(std::int32_t player, const std::string& templateName, std::uint32_t count,
                                     const std::string& groupUnitName);

    // Reads a received command of the panel's kinds into what runs it; a
    // null action, with `error` saying why, for a payload no sender writes
    // or another kind.  The action acts through the registry's panel when it
    // runs, and does nothing without one.
    static std::function<void()> readCommand(std::uint16_t kind, const NetDataChunk& chunk, std::string& error);

private:
    // Hears the panel's buttons.
    class MyEventListener : public OgreExt::ActionListener
    {
    public:
        explicit MyEventListener(TLUIActionPanel& panel) : mPanel(panel) {}
        void actionPerformed(OgreExt::ActionEvent* event) override;

    private:
        TLUIActionPanel& mPanel;
    };

    // The sender rule: through the level's commands, else at once.
    void sendAction(const TLUIActionRecord& record);
    void sendTakeoff(const TLUITakeoffRecord& record);
    void sendStance(std::uint16_t kind, std::uint32_t value);
    void sendPriorityChange(const TLUnit& unit, std::uint32_t classIndex, std::int32_t step);
    template <class Record>
    void sendRecord(std::uint16_t kind, const Record& record);
    void sendPayload(std::uint16_t kind, const NetDataChunk& payload);
    void setStance(std::int32_t player, std::uint32_t value, std::int32_t AIUnit::*stance, std::uint32_t fallback,
                   const std::array<const char*, 3>& keys, int line);
    void applyAction(const std::string& action, std::int32_t player, TLUnit& unit, bool messages);
    void applyMode(const std::string& action);
    bool applyToSet(const std::string& action, std::int32_t player, const std::vector<TLUnit*>& set,
                    bool messages);
    // Runs the action's script when the record's keys allow it.
    void runActionScript(const TLUIActionRecord& record) const;
    void clickAction(TLUIActionRecord& record, int modifiers);
    void sendPriorityChanges(const std::vector<TLUnit*>& set, std::uint32_t classIndex,
                             const TLUIActionRecord& record, int modifiers);

    struct Dressing
    {
        Dressing(int slot_, std::string action_, std::string hintKey_, int firstCount_ = 0, bool prefix_ = true,
                 StringW hintText_ = StringW())
            : slot(slot_),
              action(std::move(action_)),
              hintKey(std::move(hintKey_)),
              firstCount(firstCount_),
              prefix(prefix_),
              hintText(std::move(hintText_))
        {
        }
        int slot = 0;
        std::string action;
        std::string hintKey;
        int firstCount = 0;
        bool prefix = true;
        StringW hintText;
        int secondCount = 0;
    };

    void showActionButton(const Dressing& dressing);
    void dressMaterials(OgreExt::ButtonGuiElement& button, const std::string& base);
    void dressHintAndCaption(OgreExt::ButtonGuiElement& button, const Dressing& dressing);
    void attachListener(OgreExt::GuiElement* element);
    void detachListener(OgreExt::GuiElement* element);

    void hideGridButtons();
    // Returns whether the container shows; none when it keeps its state.
    std::optional<bool> refreshWithoutUnits();
    std::optional<bool> refreshWithUnits(const std::vector<TLUnit*>& set);
    bool commandsSet(const std::vector<TLUnit*>& set) const;
    // The airstrip group's first unit is still in the battle and the local
    // player's (any unit under the debug controls).
    bool commandsGroupLeader(const TLUnit* leader) const;
    void refreshStanceButtons(const std::vector<TLUnit*>& set);
    void showCommonButtons(const TLUIActionUnits& units);
    void showShipButtons(const TLUIActionUnits& units);
    void showAircraftButtons(const TLUIActionUnits& units);
    void showPriorityButtons(const std::vector<TLUnit*>& set);
    // The carrier buttons, or the hangar in hangar mode and with a group.
    void showCarrierButtons(const TLUIActionUnits& units);
    void showHangarPanel(const std::vector<TLUnit*>& owned);
    void showAutotakeoffButton(int slot, const std::vector<TLUnit*>& owned);
    void dressHangarPlane(int slot, const TLUnit& plane, int parked);
    // The airstrip group's first unit while it is in the battle; else null.
    TLUnit* groupLeader() const;
    // A click in the hangar, or on an airstrip group's page, that was
    // handled as a take-off or an autotakeoff switch.
    bool clickHangar(const TLUIActionRecord& record, bool unitsSelected);
    void markHangarScript(TLUIActionRecord& record) const;
    // The autotakeoff message of the action on the commanding machine.
    void announceAutotakeoff(const std::string& action) const;
    void dressPriorityButton(int index, int lowest, int highest);
    void forgetAirstripGroup();

    // The overlay shows the panel as it was drawn; the first update dresses
    // or hides it for what the player commands.
    bool mRefreshNeeded = true;
    TLGroup* mAirstripGroup = nullptr;
    bool mHangarMode = false;
    bool mPriorityMode = false;
    std::array<OgreExt::ButtonGuiElement*, SLOT_COUNT> mSlots{};
    std::map<std::string, std::string> mButtonActions;
    std::map<std::string, std::string> mActionScripts;
    std::map<std::string, std::string> mActionKeys;
    MyEventListener mListener{*this};
};
