#pragma once

#include "TLGuiElementHandle.h"
#include "TextConvert.h"

#include "OgreExt/ActionListener.h"

#include <cstdint>
#include <string>
#include <vector>

class AIUnit;
class TLUnit;

namespace OgreExt
{
class ActionEvent;
}

// One numbered group of a player's units, in the order they joined, with
// its button in the groups panel: the button selects the group's units at
// once, focuses the camera on them or unselects them.  Owned by the
// player's TLGroupManager; the units are the unit manager's.  The button
// is local interface: it reads the groups and selections and changes the
// battle only through the units' selection commands.  Main thread only.
class TLGroup
{
public:
    static constexpr const char* PANEL = "TL/Main/GroupsPanel";
    static constexpr const char* BUTTON_TEMPLATE = "TL/Main/GroupOneButton";
    static constexpr const char* DEFAULT_ICON = "TL_GUI_Mixed";
    // The highlight's pulse, in milliseconds.
    static constexpr unsigned long LIGHT_PERIOD = 500;

    // Makes the group's button, hidden, in the panel when the overlays hold
    // both the panel and the button's template.
    explicit TLGroup(std::int32_t id);
    TLGroup(const TLGroup&) = delete;
    TLGroup& operator=(const TLGroup&) = delete;

    // Chooses the icon from the units it holds.
    virtual void updateIconName();
    // The active camera controller looks along the first living unit from
    // behind it; nothing without one.
    virtual void focusCamera();
    virtual ~TLGroup();
    virtual void update() { updateIconName(); }
    // The units that are active, still in the battle and selectable.
    virtual std::int32_t getUnitsCount() const;
    // The count in decimal; empty at 0.
    virtual StringW getCaption() const;
    // False when the unit is already in the group.
    virtual bool addUnit(AIUnit* unit);
    // False when the unit is not in the group; the others keep their order.
    virtual bool removeUnit(AIUnit* unit);
    virtual void selectGroup() { select(); }
    // The player dropped his selection: the group's units he had selected
    // are unselected by name.
    virtual void unselectGroup(std::int32_t player) { unselect(player); }
    // The local player selects the group's units, in their order; an
    // airstrip group is opened instead, through a command in a network game.
    virtual void select();
    // Opens an airstrip group for the local player: the action panel shows
    // its hangar.  Logged for any other group.
    virtual void selectFromNetForAirstripGroup();
    virtual void unselect(std::int32_t player);
    // Every living, active, selectable unit is selected by the local
    // player, and there is at least one; an airstrip group while it is open.
    virtual bool isSelected() const;
    // Shows the button at (x, y) in the panel's pixels, in the looks of
    // the icon, or hides it.
    virtual void placeButton(float x, float y, float width, float height, bool hidden);

    // A click on the button: left selects (Shift adds), a second left
    // focuses, Shift-left unselects; right focuses.
    void onButtonAction(const OgreExt::ActionEvent* event);

    std::int32_t getId() const { return mId; }
    const std::vector<AIUnit*>& getUnits() const { return mUnits; }
    // Some living, active unit of the group is a ship, as of the last join
    // or leave.
    bool hasShip() const { return mHasShip; }
    bool isAirstripGroup() const { return mIsAirstripGroup; }
    void setAirstripGroup(bool airstrip) { mIsAirstripGroup = airstrip; }
    // Script text run after the group was selected; empty for none.
    const std::string& getScriptOnSelect() const { return mScriptOnSelect; }
    void setScriptOnSelect(const std::string& script) { mScriptOnSelect = script; }
    // The base name of the button's materials.
    const std::string& getIconName() const { return mIconName; }
    // Null when the overlays have no panel or no button template.
    OgreExt::GuiElement* getButton() const { return mButton.get(); }
    void setLighting(bool on);

private:
    class ButtonListener : public OgreExt::ActionListener
    {
    public:
        explicit ButtonListener(TLGroup& group) : mGroup(group) {}
        void actionPerformed(OgreExt::ActionEvent* event) override { mGroup.onButtonAction(event); }

    private:
        TLGroup& mGroup;
    };

    void updateHasShip();
    void setAirstripSelected(bool selected);
    // The airstrip's first unit has aircraft parked.
    bool hasParkedPlanes() const;
    void createButton();
    void destroyButton();
    void setButtonLooks(OgreExt::GuiElement& button);
    StringW getHint() const;
    // The group's unit that the panel and the selection look at, or null.
    static TLUnit* livingUnit(AIUnit* member);
    void markGroupMoveLeader() const;
    void runScriptOnSelect() const;

    std::int32_t mId;
    std::vector<AIUnit*> mUnits;
    bool mIsAirstripGroup = false;
    bool mAirstripSelected = false;
    std::string mScriptOnSelect;
    bool mHasShip = false;
    std::string mIconName = DEFAULT_ICON;
    TLGuiElementHandle mPanel;
    TLGuiElementHandle mButton;
    ButtonListener mListener{*this};
};
