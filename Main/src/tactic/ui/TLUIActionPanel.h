#pragma once

#include "TLSelectionListener.h"
#include "TLUIElement.h"
#include "TextConvert.h"

#include "OgreExt/ActionListener.h"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace OgreExt
{
class ButtonGuiElement;
class GuiElement;
}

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

private:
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
    bool commandsGroupLeader() const;
    void refreshStanceButtons(const std::vector<TLUnit*>& set);
    void showCommonButtons(const TLUIActionUnits& units);
    void showShipButtons(const TLUIActionUnits& units);
    void showAircraftButtons(const TLUIActionUnits& units);
    void showPriorityButtons(const std::vector<TLUnit*>& set);
    void dressPriorityButton(int index, int lowest, int highest);
    void forgetAirstripGroup();

    bool mRefreshNeeded = false;
    TLGroup* mAirstripGroup = nullptr;
    bool mHangarMode = false;
    bool mPriorityMode = false;
    std::array<OgreExt::ButtonGuiElement*, SLOT_COUNT> mSlots{};
    std::map<std::string, std::string> mButtonActions;
    // Clicks are heard here; acting on them belongs to the panel's commands.
    OgreExt::ActionListener mListener;
};
