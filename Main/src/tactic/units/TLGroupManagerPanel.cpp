// The groups panel: the local side's group buttons in columns and the
// shared button that hides and shows them.

#include "TLGroupManager.h"

#include "Log.h"
#include "QMCC.h"
#include "TLGroup.h"
#include "TLGuiElementHandle.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"

#include "OgreExt/ActionEvent.h"
#include "OgreExt/GuiManager.h"

#include <OgreOverlayContainer.h>
#include <OgreOverlayManager.h>

#include <algorithm>
#include <vector>

namespace
{
constexpr float BUTTON_WIDTH = 64.0f;
constexpr float BUTTON_HEIGHT = 32.0f;
constexpr float FIRST_X = 6.0f;
constexpr float FIRST_Y = 46.0f;
constexpr float ROW_STEP = 36.0f;
constexpr float COLUMN_STEP = 68.0f;
constexpr float PANEL_BOTTOM = 600.0f;
// Beyond the third column no button fits.
constexpr float LAST_COLUMN_X = 150.0f;
// The top row's top and a button's height.
constexpr float SHORT_PANEL_HEIGHT = 38.0f;
// The airfields' buttons stand in a row along the top, right of the
// show/hide button.
constexpr float AIRSTRIP_ROW_X = 74.0f;
constexpr float AIRSTRIP_ROW_Y = 6.0f;
constexpr float INITIAL_PANEL_SIZE = 70.0f;

// Shared by the nine managers: the first one made finds or makes them, the
// first one destroyed destroys the buttons.
struct SharedGroupPanel
{
    TLGuiElementHandle panel;
    TLGuiElementHandle hideButton;
    TLGuiElementHandle showButton;
    // A full-screen view asked for the panel to stay away.
    bool suppressed = false;
};

SharedGroupPanel& sharedGroupPanel()
{
    static SharedGroupPanel shared;
    return shared;
}

StringW groupPanelText(const std::string& key)
{
    const TLUnitHost* host = TLUnitHost::get();
    return host != nullptr ? host->getTacticalText(key) : utf8ToUtf16(key);
}

TLGuiElementHandle makeSharedGroupButton(const char* templateName, const std::string& name, const char* hint)
{
    try
    {
        OgreExt::GuiElement* button =
            OgreExt::GuiManager::getSingleton().createGuiElementFromTemplate(templateName, "", name);
        button->setToolTip(groupPanelText(hint));
        return TLGuiElementHandle(button);
    }
    catch (const std::exception& failure)
    {
        logError("TLGroupManager::TLGroupManager", std::string("cannot make the button ") + name + ": " +
                                                       failure.what());
        return TLGuiElementHandle();
    }
}

// Hangs the button into the panel unless it is there already; the manager
// that hangs it listens to it.
void adoptSharedGroupButton(Ogre::OverlayContainer& panel, OgreExt::GuiElement& button,
                            OgreExt::ActionListener& listener)
{
    Ogre::OverlayElement* element = button.getOverlayElement();
    if (element->getParent() == &panel)
        return;
    button.addActionListener(&listener);
    panel.addChild(element);
}

void destroySharedGroupButton(TLGuiElementHandle& handle, Ogre::OverlayElement* panel,
                              OgreExt::ActionListener& listener)
{
    if (OgreExt::GuiElement* button = handle.get())
    {
        Ogre::OverlayElement* element = button->getOverlayElement();
        if (panel != nullptr && element->getParent() == panel)
            static_cast<Ogre::OverlayContainer*>(panel)->removeChild(element->getName());
        button->removeActionListener(&listener);
        OgreExt::GuiManager::getSingleton().destroyGuiElement(button);
    }
    handle.reset();
}

void setGroupElementVisible(Ogre::OverlayElement* element, bool visible)
{
    if (element == nullptr)
        return;
    if (visible)
        element->show();
    else
        element->hide();
}
}

// Where the next button of a pass goes.
struct TLGroupManager::Column
{
    float x = FIRST_X;
    float y = FIRST_Y;
    bool full = false;
    bool placedAny = false;
    bool wrapped = false;
    // The lowest edge of the buttons placed.
    float bottom = 0.0f;
    // Airstrip groups met on the way, for the row along the top.
    std::vector<TLGroup*> airstrips;
};

void TLGroupManager::attachSharedButtons()
{
    if (Ogre::OverlayManager::getSingletonPtr() == nullptr)
        return;
    SharedGroupPanel& shared = sharedGroupPanel();
    OgreExt::GuiElement* panel = OgreExt::GuiManager::getSingleton().findGuiElement(TLGroup::PANEL);
    auto* container = panel != nullptr ? dynamic_cast<Ogre::OverlayContainer*>(panel->getOverlayElement()) : nullptr;
    if (container == nullptr)
        return;
    shared.panel = TLGuiElementHandle(panel);
    const std::string name = "GroupShowHideIcon_" + QMCC::makeUniqueNumberedName();
    if (shared.hideButton.get() == nullptr)
        shared.hideButton = makeSharedGroupButton(HIDE_BUTTON_TEMPLATE, name, "IDS_HINT_SHOWHIDE_GROUPBUTTON");
    if (shared.showButton.get() == nullptr)
        shared.showButton = makeSharedGroupButton(SHOW_BUTTON_TEMPLATE, name + "Show", "IDS_HINT_SHOWSHOW_GROUPBUTTON");
    OgreExt::GuiElement* hide = shared.hideButton.get();
    OgreExt::GuiElement* show = shared.showButton.get();
    if (hide != nullptr && show != nullptr)
    {
        adoptSharedGroupButton(*container, *hide, mShowHideListener);
        adoptSharedGroupButton(*container, *show, mShowHideListener);
        show->getOverlayElement()->hide();
    }
    container->setDimensions(INITIAL_PANEL_SIZE, INITIAL_PANEL_SIZE);
    container->show();
}

void TLGroupManager::releaseSharedButtons(ShowHideListener* listener)
{
    SharedGroupPanel& shared = sharedGroupPanel();
    Ogre::OverlayElement* panel = shared.panel.overlayElement();
    destroySharedGroupButton(shared.hideButton, panel, *listener);
    destroySharedGroupButton(shared.showButton, panel, *listener);
    shared.panel.reset();
}

void TLGroupManager::refresh()
{
    Ogre::OverlayElement* panel = sharedGroupPanel().panel.overlayElement();
    const TLUnitHost* host = TLUnitHost::get();
    const std::int32_t mySide = host != nullptr ? host->getMySidePlayerNum() : 0;
    if (mPlayer != mySide || mGroups.empty())
    {
        setGroupElementVisible(panel, false);
        return;
    }
    for (auto& [id, group] : mGroups)
        group->update();
    Column ships;
    placeGroups(ships, true);
    Column others;
    if (ships.placedAny)
        others.x += COLUMN_STEP;
    placeGroups(others, false);
    float x = AIRSTRIP_ROW_X;
    for (const Column* column : {&ships, &others})
        for (TLGroup* airstrip : column->airstrips)
        {
            airstrip->placeButton(x, AIRSTRIP_ROW_Y, BUTTON_WIDTH, BUTTON_HEIGHT, !mGroupsShown);
            x += COLUMN_STEP;
        }
    if (panel == nullptr)
        return;
    panel->setPosition(0.0f, 0.0f);
    // The engine finds no click outside a container: the panel reaches
    // down to its lowest button.
    const float height = std::max({SHORT_PANEL_HEIGHT, ships.bottom, others.bottom});
    // ... and right to the last airfield of the row.
    const float width = std::max(others.x + BUTTON_WIDTH, x - COLUMN_STEP + BUTTON_WIDTH);
    panel->setDimensions(width, others.wrapped ? PANEL_BOTTOM : height);
    // Groups may come after a step that found none and hid the panel.
    setGroupElementVisible(panel, !sharedGroupPanel().suppressed);
}

void TLGroupManager::placeGroups(Column& column, bool ships)
{
    for (auto& [id, group] : mGroups)
    {
        if (group->hasShip() != ships)
            continue;
        if (column.full || group->getUnitsCount() == 0)
        {
            group->placeButton(column.x, column.y, BUTTON_WIDTH, BUTTON_HEIGHT, true);
            continue;
        }
        if (group->isAirstripGroup())
        {
            column.airstrips.push_back(group.get());
            continue;
        }
        group->placeButton(column.x, column.y, BUTTON_WIDTH, BUTTON_HEIGHT, !mGroupsShown);
        column.placedAny = true;
        column.bottom = std::max(column.bottom, column.y + BUTTON_HEIGHT);
        column.y += ROW_STEP;
        if (column.y + BUTTON_HEIGHT > PANEL_BOTTOM)
        {
            column.x += COLUMN_STEP;
            column.y = FIRST_Y;
            column.wrapped = true;
            column.full = column.x > LAST_COLUMN_X;
        }
    }
}

void TLGroupManager::onShowHideAction(const OgreExt::ActionEvent* event)
{
    const TLUnitHost* host = TLUnitHost::get();
    if (event == nullptr || host == nullptr || theTLUnitManager == nullptr)
        return;
    TLGroupManager* local = theTLUnitManager->getPlayerGroupManager(host->getMySidePlayerNum());
    const int buttons = OgreExt::InputEvent::BUTTON0_MASK | OgreExt::InputEvent::BUTTON1_MASK;
    if (local == nullptr || (event->getModifiers() & buttons) == 0)
        return;
    local->setGroupsShown(!local->mGroupsShown);
}

void TLGroupManager::setGroupsShown(bool shown)
{
    mGroupsShown = shown;
    SharedGroupPanel& shared = sharedGroupPanel();
    setGroupElementVisible(shared.hideButton.overlayElement(), shown);
    setGroupElementVisible(shared.showButton.overlayElement(), !shown);
}

void TLGroupManager::hidePanel()
{
    sharedGroupPanel().suppressed = true;
    setGroupElementVisible(sharedGroupPanel().panel.overlayElement(), false);
}

void TLGroupManager::showPanel()
{
    sharedGroupPanel().suppressed = false;
    setGroupElementVisible(sharedGroupPanel().panel.overlayElement(), true);
}
