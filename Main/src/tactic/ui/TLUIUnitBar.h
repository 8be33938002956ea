#pragma once

#include "TLGuiElementHandle.h"
#include "TLSelectionListener.h"
#include "TLUIElement.h"
#include "TLUIUnitStatusIcon.h"

#include "OgreExt/ActionListener.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace OgreExt
{
class ActionEvent;
}

class TLUnit;

// The strip at the bottom of the battle screen that shows what the local
// player has selected: the information panel for one unit, else a row of
// unit buttons (picture, status icons, fuel, ammunition and health bars,
// experience star) ordered by template.  A click on a button narrows the
// selection, drops the unit from it or singles it out as the focused unit.
// The level makes one bar per player index (0 to 7 and -1) under the name
// "UnitBar" + index; only the local player's bar ever acts.  It changes
// overlay elements and selection marks only: the selection itself changes
// through the unit manager's commands.  Main thread only.
class TLUIUnitBar : public TLUIElement, public TLSelectionListener, public OgreExt::ActionListener
{
public:
    static constexpr const char* UNIT_PANEL = "TL/Main/UnitPanel";
    static constexpr const char* FOCUS_MARKER = "TL/Main/UnitPanel/PS";
    static constexpr const char* UNIT_INFO = "TL/Main/UnitInfo";
    static constexpr const char* MORE_UNIT_INFO = "TL/Main/MoreUnitInfo";
    static constexpr const char* MORE_UNIT_INFO_TEXT = "TL/Main/MoreUnitInfo/Text";
    static constexpr const char* RETREAT_BUTTON = "TL/Main/UnitInfo/RetreatUnit";
    static constexpr const char* BUTTON_TEMPLATE = "TL/Main/UnitButton";
    // Calls between two rebuilds when nothing asks for one sooner.
    static constexpr int REBUILD_PERIOD = 50;
    // The information panel's level rows: health, ammunition, fuel, each a
    // red background with a green level over it.
    enum InfoRow
    {
        HEALTH_ROW = 0,
        AMMO_ROW = 1,
        FUEL_ROW = 2,
    };
    static constexpr float INFO_ROWS_Y[] = {15.0f, 28.0f, 41.0f};
    static constexpr float INFO_BAR_LEFT = 149.0f;
    static constexpr float INFO_BAR_WIDTH = 59.0f;

    explicit TLUIUnitBar(int playerId);
    ~TLUIUnitBar() override;
    TLUIUnitBar(const TLUIUnitBar&) = delete;
    TLUIUnitBar& operator=(const TLUIUnitBar&) = delete;

    // The configuration is not read.
    void init(const AttributeRef& config) override { (void)config; }
    void update() override { update(false); }
    bool isShown() const override { return true; }

    void onSelectionChanged() override { mNeedsRebuild = true; }
    // Refreshes the bar; rebuilds it when forced, when a selection or focus
    // change asked for it, or every REBUILD_PERIOD calls.
    void update(bool force);
    // A click on a unit button's picture.
    void actionPerformed(OgreExt::ActionEvent* event) override;
    // The information panel of one selected unit (TLUIUnitInfo.cpp): icon,
    // type, status icons, the first two kinds of ammunition, stars, the
    // three level rows, then the text beside it.
    void fillUnitInfo(TLUnit& unit);
    // The text panel beside it (TLUIUnitInfoText.cpp), written only when its
    // text changed and only while the panel is shown.
    void updateMoreUnitInfo(TLUnit& unit);

    // Marks the unit's selection mark white (the previous focus's mark goes
    // back to its side's colour).  Null clears the focus.
    void setFocusedUnit(TLUnit* unit, bool markRebuild);
    // Null when there is no focus, and once the focused unit has left the
    // unit manager.
    TLUnit* getFocusedUnit() const;
    // The unit a current button's picture stands for; null for another
    // element and for a unit gone since the rebuild.
    TLUnit* getButtonUnit(const std::string& pictureName) const;
    int getPlayerId() const { return mPlayerId; }
    bool needsRebuild() const { return mNeedsRebuild; }

    // The one-unit branch also shows the information text while this is on
    // (the script's "tl_show_more_unit_info").  Shared by every bar.
    static void setMoreUnitInfoShown(bool shown) { msMoreUnitInfoShown = shown; }
    static bool isMoreUnitInfoShown() { return msMoreUnitInfoShown; }
    // Overlay elements the pools ever made, all bars together.
    static int getCreatedElementCount() { return msCreatedElements; }


private:
    // Pools and buttons (TLUIUnitBarButtons.cpp).
    enum class Pool
    {
        BUTTON,
        RED_BAR,
        GREEN_BAR,
        STAR,
    };
    struct PoolKind
    {
        const char* templateName;
        const char* namePrefix;
    };
    static const PoolKind& poolKind(Pool pool);
    std::vector<TLGuiElementHandle>& freeList(Pool pool);
    // Detached from any parent; made from its template when the pool is
    // empty.
    OgreExt::GuiElement* take(Pool pool);
    // Detaches the element and returns it to the pool its name tells.
    void giveBack(OgreExt::GuiElement& element);
    void releaseUsedElements();
    void destroyPools();
    void placeOnPanel(OgreExt::GuiElement& element, float x, float y);
    void buildButtons(const std::vector<TLUnit*>& units);
    void createUnitButton(TLUnit& unit, std::size_t column, std::size_t count);
    void showFocusMarker(float x);
    void dressPicture(OgreExt::GuiElement& button, TLUnit& unit, const std::string& icon);
    void addLevelRow(float x, int row, float fraction, int percent, const char* textId);
    void addStar(TLUnit& unit, float x);

    // The rebuild's steps (TLUIUnitBar.cpp).
    void rebuild(const std::vector<TLUnit*>& selection);
    void showInfoPanel(std::size_t count);
    // False when the rebuild stops there (an empty selection).
    bool applyActionPanel(std::size_t count);
    bool isLocalBar() const;
    void createInfoBars();
    void destroyInfoBars();
    std::vector<TLUnit*> selectedUnits() const;
    void restoreMark(TLUnit* unit) const;
    void onButtonClick(TLUnit& unit, int modifiers);

    // The information panel's parts (TLUIUnitInfo.cpp).
    void fillInfoIcon(const TLUnit& unit);
    void fillInfoType(const TLUnit& unit);
    void fillInfoWeapons(TLUnit& unit);
    void fillInfoStars(const TLUnit& unit);
    // `percent` and `full` are the level as its hint reads it, `width` the
    // share of the row the green level covers (0 to 1).
    void fillInfoRow(InfoRow row, float width, int percent, bool full, const char* textId);

    const int mPlayerId;
    bool mNeedsRebuild = false;
    TLGuiElementHandle mUnitPanel;
    TLGuiElementHandle mFocusMarker;
    // Every element the last rebuild placed on the unit panel.
    std::vector<TLGuiElementHandle> mUsedElements;
    std::vector<TLGuiElementHandle> mInfoRedBars;
    std::vector<TLGuiElementHandle> mInfoGreenBars;
    // The information panel's two ammunition slots: icon and count.
    TLGuiElementHandle mWeaponIcons[2];
    TLGuiElementHandle mWeaponCounts[2];
    // A button's picture name → the unit's name: a unit that goes away
    // meanwhile is not found, so its button's click does nothing.
    std::map<std::string, std::string> mButtonUnits;
    std::vector<TLGuiElementHandle> mFreeButtons;
    std::vector<TLGuiElementHandle> mFreeRedBars;
    std::vector<TLGuiElementHandle> mFreeGreenBars;
    std::vector<TLGuiElementHandle> mFreeStars;
    std::vector<std::unique_ptr<TLUIUnitStatusIcon>> mStatusIcons;
    // By name, for the same reason as the buttons' units.
    std::string mFocusedUnit;

    static inline int msRebuildCounter = 0;
    static inline bool msMoreUnitInfoShown = false;
    static inline int msElementCounter = 0;
    static inline int msCreatedElements = 0;
};
