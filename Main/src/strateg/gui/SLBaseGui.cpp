/*
 * Runs the base window: opens it on one base, fills its panel and formation tree, and turns button
 * clicks into Lua calls. A click arrives in actionPerformed, which calls the script function of
 * that name with the window's script object; the script comes back through the script class at the
 * end to switch pages, hide the window or refresh the tree. mBaseId is -1 while the window is
 * closed, but the page name survives a close, so the next opening can use it again. Pages are
 * looked up by name, and a name without a page is accepted.
 */
#include "SLBaseGui.h"

#include "Log.h"
#include "OverlayAccess.h"
#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLDateTime.h"
#include "SLFormation.h"
#include "SLFormationManager.h"
#include "SLLevelHost.h"
#include "SLMainAI.h"
#include "SLMapStateMachine.h"
#include "SLRoute.h"
#include "SLStrategMap.h"
#include "ScriptContext.h"
#include "ScriptManager.h"
#include "TextConvert.h"
#include "TreeGuiElement.h"

#include <OgreExt/ActionEvent.h>
#include <OgreExt/GuiElement.h>
#include <OgreExt/GuiManager.h>
#include <OgreExt/GuiSystem.h>

#include <QMGuiCtrls/CListBoxGuiElementNew.h>

#include <OgreMaterialManager.h>
#include <OgreOverlay.h>
#include <OgreOverlayElement.h>

#include <algorithm>
#include <cctype>

SLBaseControlGUI* theSLBaseControlGUI = nullptr;

namespace
{
const char* const WINDOW_BUTTONS[] = {"sl_base_close_btn",     "sl_base_help_btn",
                                      "SL/Base/BasePeople/TransferBtn", "SL/Base/UnitPeople/TransferBtn",
                                      "sl_base_formations_btn", "sl_base_materials_btn",
                                      "sl_base_people_btn",     "sl_base_building_btn",
                                      "sl_base_info_btn",       "sl_base_tactic_btn",
                                      "sl_base_metropoly_btn",  "sl_base_options_btn"};
const char* const HELP_KEY_PREFIX = "IDS_STRATEG_INTERFACE_BASE_HELP_";

// Null when there is no script manager, so callers can skip their script work.
ScriptContext* windowScriptContext()
{
    ScriptManager* scripts = ScriptManager::getSingletonPtr();
    return scripts != nullptr ? scripts->getCurrentContext().get() : nullptr;
}

void runLua(const std::string& code)
{
    if (ScriptContext* context = windowScriptContext())
        context->doString(code);
}

OgreExt::GuiElement* findButton(const char* name)
{
    if (OgreExt::GuiSystem::getSingletonPtr() == nullptr)
        return nullptr;
    return OgreExt::GuiManager::getSingleton().findGuiElement(name);
}

void setCaption(const char* name, const StringW& text)
{
    // A GUI element takes the wide caption as it is; a plain overlay element gets the same text
    // converted to UTF-8.
    if (OgreExt::GuiElement* element = OgreExt::GuiElement::from(findOverlayElement(name)))
        element->setCaptionW(text);
    else if (Ogre::OverlayElement* plain = findOverlayElement(name))
        plain->setCaption(utf16ToUtf8(text));
}

bool calendarRuns()
{
    // A missing calendar counts as stopped, just like one with scale 0.
    return theSLDateTime != nullptr && theSLDateTime->getScale() != 0;
}

std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}
}

void setCountryFlag(const std::string& element, const std::string& country)
{
    Ogre::OverlayElement* flag = findOverlayElement(element);
    if (flag == nullptr)
        return;
    const std::string name = lowerCase(country);
    // Only the two special names are matched without regard to case. "Japan" gives
    // QM/BP/bp_jap_flag, while "Italy" looks for a material spelled exactly Italy.
    const std::string material = name == "usa" ? "QM/BP/bp_us_flag" : name == "japan" ? "QM/BP/bp_jap_flag" : country;
    // When the material does not exist, the flag keeps the one it has.
    if (Ogre::MaterialManager::getSingletonPtr() == nullptr ||
        !Ogre::MaterialManager::getSingleton().resourceExists(material, Ogre::RGN_DEFAULT))
    {
        if (SLLevelHost::get()->firstTelling("flag " + material))
            logWarning("setCountryFlag", "no material " + material + " for the flag of " + country);
        return;
    }
    flag->setMaterialName(material);
}

SLBaseControlGUI::SLBaseControlGUI()
{
    theSLBaseControlGUI = this;
    // The script object has to exist before buttons and globals are hooked up below, since both
    // hand it to scripts.
    if (ScriptManager* scripts = ScriptManager::getSingletonPtr())
    {
        mScriptClass = std::make_unique<SLBaseControlGUIScriptClass>(scripts->getCurrentContext());
        mScriptObject = mScriptClass->makeScriptObject(this);
    }
    SLRoute::makePictureMesh();
    listenToButtons(true);
    registerGlobals();
    // The first opening with an empty page name lands on this page.
    mCurrentPage = "Formations";
}

SLBaseControlGUI::~SLBaseControlGUI()
{
    // Detached first, so that no click arrives while the members below are being torn down. The
    // script object then goes before the class that made it.
    listenToButtons(false);
    mPages.clear();
    mScriptObject = LuaObject();
    mScriptClass.reset();
    // If another window has taken over the pointer, it is left alone.
    if (theSLBaseControlGUI == this)
        theSLBaseControlGUI = nullptr;
}

void SLBaseControlGUI::listenToButtons(bool listen)
{
    for (const char* name : WINDOW_BUTTONS)
        if (OgreExt::GuiElement* button = findButton(name))
        {
            // Removing before adding leaves one registration even if this runs twice, and lets the
            // destructor use the same loop.
            button->removeActionListener(this);
            if (listen)
                button->addActionListener(this);
        }
}

void SLBaseControlGUI::registerGlobals()
{
    ScriptContext* context = windowScriptContext();
    if (context == nullptr)
        return;
    // This name is also one of the window's buttons: a click looks the global up in
    // callScriptFunction and so comes back to metropolyButton.
    context->registerFunction("sl_base_metropoly_btn", this, &SLBaseControlGUI::metropolyButton,
                              ScriptArgs{"sl_base_metropoly_btn", "-"});
    context->registerFunction("sl_set_bases_access_enable", this, &SLBaseControlGUI::setBasesAccessForScript,
                              ScriptArgs{"sl_set_bases_access_enable", "n"});
    context->registerFunction("sl_base_tactic_btn_go", this, &SLBaseControlGUI::goToTacticForScript,
                              ScriptArgs{"sl_base_tactic_btn_go", "-"});
    context->registerFunction("get_base_gui_interface", this, &SLBaseControlGUI::getScriptObjectForScript,
                              ScriptArgs{"get_base_gui_interface", "-"});
}

LuaObject SLBaseControlGUI::getScriptObject() const
{
    return mScriptObject;
}

std::string SLBaseControlGUI::pageButton(const std::string& page)
{
    if (page == "Formations")
        return "sl_base_formations_btn";
    if (page == "Store")
        return "sl_base_materials_btn";
    if (page == "People")
        return "sl_base_people_btn";
    if (page == "Building")
        return "sl_base_building_btn";
    // Any name not listed above ends up at the info button.
    return "sl_base_info_btn";
}

void SLBaseControlGUI::updateMainPanel(std::int32_t baseId, const std::string& page)
{
    if (!mBasesAccessEnabled || theSLBaseManager == nullptr)
        return;
    SLBase* base = theSLBaseManager->getBase(baseId);
    if (base == nullptr || base->getBattleId() != -1)
        return;
    if (theSLStrategMap != nullptr)
        theSLStrategMap->deselectAll();
    SLLevelHost* host = SLLevelHost::get();
    // Without a main AI no base counts as own, and only debug mode gets past the next test.
    const bool own = theSLMainAI != nullptr && base->getPlayerId() == theSLMainAI->getMyPlayerId();
    if (!host->isDebugMode() && !own)
        return;
    hideOverlayByName(MAIN_PANEL);
    if (theSLStrategMap != nullptr)
    {
        // A click on the map opens the window from inside the state's own
        // handler, which must not be replaced under it: only another state
        // goes.
        if (theSLStrategMap->getMapMode() != "Starting")
            theSLStrategMap->setState(backToStarting());
        theSLStrategMap->showMap(false);
    }
    mSelection.clear();
    // updateFormationsInfo finds its base through this id, so it must be set before the tree is
    // filled below.
    mBaseId = baseId;
    if (!page.empty())
        mCurrentPage = page;
    // setActivePage shows a page only in a visible window, so this has to come before the page's
    // script function is called.
    setVisible(true);
    host->setScreen(1);
    mOverlay = findOverlay(OVERLAY);
    fillMainPanel(*base);
    // Set ahead of the call below, so the page's function already finds base_page as the current
    // page.
    if (ScriptManager* scripts = ScriptManager::getSingletonPtr())
        scripts->setGlobal("current_page", scripts->getGlobal("base_page"));
    // The page itself is brought up by the script: "Store", for example, calls
    // sl_base_materials_btn, which can come back through setActivePage.
    callScriptFunction(pageButton(mCurrentPage));
    // Filling the tree selects its first row. With the flag off, onRowsSelected still records that
    // selection but does not refresh the page for it.
    mTreeEventsEnabled = false;
    updateFormationsInfo();
    mTreeEventsEnabled = true;
    if (theSLFormationManager != nullptr && theSLFormationManager->getFormationTree() != nullptr)
        theSLFormationManager->getFormationTree()->refreshRows();
    if (mOverlay != nullptr)
        mOverlay->show();
    pauseRunningCalendar();
    if (base->isMainBase())
        host->setTutorialFlag("go_to_main_base", true);
}

void SLBaseControlGUI::fillMainPanel(const SLBase& base)
{
    SLLevelHost* host = SLLevelHost::get();
    // This is the flag of the host's nation, not of the base's owner; the two can differ when
    // debug mode opens another player's base.
    setCountryFlag(FLAG_ELEMENT, host->getNation());
    setCaption(NAME_ELEMENT, base.getDisplayName());
    if (theSLDateTime != nullptr)
        setCaption(DATE_ELEMENT, theSLDateTime->getDateText() + u"\n" + theSLDateTime->getTimeText());
}

void SLBaseControlGUI::callScriptFunction(const std::string& name)
{
    ScriptContext* context = windowScriptContext();
    if (context == nullptr)
        return;
    const LuaObject function = context->getGlobal(name);
    // A name that no script defines costs a warning and nothing more.
    if (function.isNil())
    {
        logWarning("SLBaseControlGUI", "no script function " + name);
        return;
    }
    context->callFunction(function, mScriptObject);
}

void SLBaseControlGUI::pauseRunningCalendar()
{
    // With the calendar already stopped the script is not called, so opening help over a paused
    // window does not press the pause button again.
    if (calendarRuns())
        runLua("sl_main_pausebtn()");
}

void SLBaseControlGUI::hide()
{
    // Without this return a second call would copy the -1 in mBaseId over mLastBaseId.
    if (!isVisible())
        return;
    SLLevelHost* host = SLLevelHost::get();
    host->setScreen(0);
    if (theSLStrategMap != nullptr)
        theSLStrategMap->showMap(true);
    mLastBaseId = mBaseId;
    mBaseId = -1;
    if (Ogre::Overlay* overlay = findOverlay(OVERLAY))
        overlay->hide();
    setVisible(false);
    // The page is hidden but mCurrentPage is kept; updateMainPanel falls back on it when given an
    // empty page name.
    auto page = mPages.find(mCurrentPage);
    if (page != mPages.end())
        page->second->hide();
    showOverlayByName(MAIN_PANEL);
}

bool SLBaseControlGUI::reopenAfterTactic()
{
    if (!mReopenAfterTactic)
        return false;
    mReopenAfterTactic = false;
    // Showing the overlay is enough, because goToTactic left the base id, the page and the visible
    // state untouched.
    if (Ogre::Overlay* overlay = findOverlay(OVERLAY))
        overlay->show();
    return true;
}

SLBase* SLBaseControlGUI::getCurrentBase() const
{
    if (mBaseId == -1 || theSLBaseManager == nullptr)
        return nullptr;
    return theSLBaseManager->getBase(mBaseId);
}

void SLBaseControlGUI::updateFormationsInfo()
{
    if (auto* list = dynamic_cast<QM::CListBoxGuiElementNew*>(OgreExt::GuiElement::from(findOverlayElement(INFO_LIST))))
        list->removeAll();
    mSelection.clear();
    SLFormationTree* tree = theSLFormationManager != nullptr ? theSLFormationManager->getFormationTree() : nullptr;
    SLBase* base = getCurrentBase();
    if (tree == nullptr)
        return;
    // The window is handed over as listener before any row is added, so that selections made below
    // can reach onRowsSelected.
    tree->attach(SLFormationTree::DEFAULT_CONTAINER, this);
    if (base == nullptr)
        return;
    const std::vector<SLFormation*> formations = base->getFormations().getTargetsAs<SLFormation>();
    bool first = true;
    for (SLFormation* formation : formations)
    {
        TreeGuiItem* row = tree->addRootFormation(*formation);
        if (row == nullptr)
            continue;
        // The flag is cleared only after a row was made: if the first formation gets no row, the
        // next one that does is selected.
        if (first)
            row->select(true);
        // This counts the base's formations, not the rows made. Of two formations where one gets
        // no row, the other is selected but stays unexpanded.
        if (formations.size() == 1)
            tree->getTreeElement().expandItem(row, true, false);
        tree->updateRowProblems(row);
        first = false;
    }
}

void SLBaseControlGUI::updateSelectionInfo()
{
    if (!isVisible())
        return;
    clearSelection();
    // For these two pages the call only clears the selection; other pages are refreshed as well.
    if (mCurrentPage != "Building" && mCurrentPage != "Formations")
    {
        auto page = mPages.find(mCurrentPage);
        if (page != mPages.end())
            page->second->refresh();
    }
}

void SLBaseControlGUI::clearSelection()
{
    mSelection.clear();
    SLFormationTree* tree = theSLFormationManager != nullptr ? theSLFormationManager->getFormationTree() : nullptr;
    if (tree == nullptr)
        return;
    // The selected items are gathered into a separate vector first, so that deselecting them does
    // not change the list being walked.
    std::vector<TreeGuiItem*> items;
    tree->getTreeElement().getSelectedItems(items);
    for (TreeGuiItem* item : items)
        item->select(false);
}

FormationTreeRowId* SLBaseControlGUI::getFirstSelectedRow()
{
    // The pointer leads into mSelection and is invalid after the next selection change, which
    // empties the vector.
    return mSelection.empty() ? nullptr : &mSelection.front();
}

void SLBaseControlGUI::actionPerformed(OgreExt::ActionEvent* event)
{
    if (event == nullptr)
        return;
    std::string name = event->getActionCommand();
    // A slash cannot be part of a Lua identifier, so the button "SL/Base/UnitPeople/TransferBtn"
    // calls SL_Base_UnitPeople_TransferBtn.
    std::replace(name.begin(), name.end(), '/', '_');
    callScriptFunction(name);
}

void SLBaseControlGUI::onRowsSelected(const std::vector<FormationTreeRowId*>& rows, std::int32_t modifiers)
{
    mSelection.clear();
    // The row ids are copied, so the pointers passed in are not needed after this call.
    for (const FormationTreeRowId* row : rows)
        if (row != nullptr)
            mSelection.push_back(*row);
    // The selection is stored by now in any case. A refresh also needs tree events on, at least
    // one row, and modifiers that are non-zero without bit 0x20: 0x10 refreshes the page, 0x30
    // does not.
    if (modifiers == 0 || !mTreeEventsEnabled)
        return;
    if ((modifiers & 0x20) == 0 && !mSelection.empty())
    {
        auto page = mPages.find(mCurrentPage);
        if (page != mPages.end())
            page->second->refresh();
    }
}

void SLBaseControlGUI::addPage(const std::string& name, std::unique_ptr<SLGuiPage> page)
{
    // Adding a page under a name already in use destroys the earlier page.
    mPages[name] = std::move(page);
}

void SLBaseControlGUI::setActivePage(const std::string& name)
{
    // The old page goes even if no page exists under the new name.
    if (mCurrentPage != name)
    {
        auto shown = mPages.find(mCurrentPage);
        if (shown != mPages.end())
            shown->second->hide();
    }
    auto page = mPages.find(name);
    // In a closed window only the name is recorded at the end; the next opening then calls that
    // page's script function.
    if (isVisible() && page != mPages.end() && !page->second->isVisible())
    {
        page->second->show();
        // Set before the help script runs, because showHelp builds its text key from this name.
        mCurrentPage = name;
        SLLevelHost* host = SLLevelHost::get();
        // The mission test comes first, so a visit during a mission does not use up the page's
        // first visit.
        if (!host->isMissionMode() && host->takeFirstVisit(name))
            runLua("sl_base_help_btn()");
    }
    mCurrentPage = name;
}

void SLBaseControlGUI::showHelp()
{
    if (!isVisible() || mCurrentPage.empty())
        return;
    SLLevelHost* host = SLLevelHost::get();
    // The page name completes the key: "Store" gives IDS_STRATEG_INTERFACE_BASE_HELP_Store. The
    // long text is tried first and the plain string is the fallback; the message box is told which
    // of the two it got.
    const std::string key = HELP_KEY_PREFIX + mCurrentPage;
    StringW text = host->getLongText(key);
    const bool tactical = !text.empty();
    if (!tactical)
        text = host->getString(key);
    host->showPictureMessageBox(text, std::string(), Ogre::ColourValue::White, tactical);
    pauseRunningCalendar();
}

void SLBaseControlGUI::recordActionFunction(const std::string& action, const std::string& function)
{
    mActionFunctions[action] = function;
}

void SLBaseControlGUI::goToTactic()
{
    SLBase* base = getCurrentBase();
    if (base == nullptr)
        return;
    // If the host declines, the window stays open and nothing is remembered.
    if (!SLLevelHost::get()->showBaseOnTacticLevel(*base))
        return;
    // Only the overlay is hidden here. Calling hide() would reset mBaseId and bring the map back,
    // and reopenAfterTactic could no longer restore the window.
    if (Ogre::Overlay* overlay = findOverlay(OVERLAY))
        overlay->hide();
    mReopenAfterTactic = true;
}

int SLBaseControlGUI::metropolyButton()
{
    // Closed first, so the map and the main panel are back before the script runs.
    hide();
    runLua("sl_main_control_btn()");
    return 0;
}

int SLBaseControlGUI::setBasesAccessForScript(std::int32_t enabled)
{
    // This affects later openings only; a window that is already open stays open.
    setBasesAccessEnabled(enabled != 0);
    return 0;
}

int SLBaseControlGUI::goToTacticForScript()
{
    goToTactic();
    return 0;
}

LuaObject SLBaseControlGUI::getScriptObjectForScript()
{
    return mScriptObject;
}

SLBaseControlGUIScriptClass::SLBaseControlGUIScriptClass(const ScriptContextRef& context) : ScriptClass(context)
{
    using C = SLBaseControlGUIScriptClass;
    // The second argument gives the parameters after the object: "-" for none, "s" for one string,
    // "ss" for two. It must match the method's signature.
    registerMethod("hide", "-", &C::hideImpl);
    registerMethod("show", "s", &C::showImpl);
    registerMethod("set_active_page", "s", &C::setActivePageImpl);
    registerMethod("on_select_update", "-", &C::onSelectUpdateImpl);
    registerMethod("update_formation_tree", "-", &C::updateFormationTreeImpl);
    registerMethod("show_help", "-", &C::showHelpImpl);
    registerMethod("set_func_on_action", "ss", &C::setFuncOnActionImpl);
    registerMethod("get_selected_formation", "-", &C::getSelectedFormationImpl);
}

int SLBaseControlGUIScriptClass::hideImpl(LuaObject self)
{
    getPtr(self)->hide();
    return 0;
}

int SLBaseControlGUIScriptClass::showImpl(LuaObject self, std::string page)
{
    SLBaseControlGUI* window = getPtr(self);
    // The id is passed by value, so updateMainPanel can clear the map's selection without losing
    // it.
    if (theSLStrategMap != nullptr && theSLStrategMap->getSelectedBaseId() != -1)
        window->updateMainPanel(theSLStrategMap->getSelectedBaseId(), page);
    return 0;
}

int SLBaseControlGUIScriptClass::setActivePageImpl(LuaObject self, std::string page)
{
    getPtr(self)->setActivePage(page);
    return 0;
}

int SLBaseControlGUIScriptClass::onSelectUpdateImpl(LuaObject self)
{
    getPtr(self)->updateSelectionInfo();
    return 0;
}

int SLBaseControlGUIScriptClass::updateFormationTreeImpl(LuaObject self)
{
    getPtr(self)->updateFormationsInfo();
    return 0;
}

int SLBaseControlGUIScriptClass::showHelpImpl(LuaObject self)
{
    getPtr(self)->showHelp();
    return 0;
}

int SLBaseControlGUIScriptClass::setFuncOnActionImpl(LuaObject self, std::string action, std::string function)
{
    getPtr(self)->recordActionFunction(action, function);
    return 0;
}

std::int32_t SLBaseControlGUIScriptClass::getSelectedFormationImpl(LuaObject self)
{
    getPtr(self);
    return -1;
}
