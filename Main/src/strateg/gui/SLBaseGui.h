#pragma once

#include "LuaObject.h"
#include "SLFormationTree.h"
#include "SLGuiPage.h"
#include "ScriptClass.h"
#include "ScriptTarget.h"

#include <OgreExt/ActionListener.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Ogre
{
class Overlay;
}
class SLBase;
class SLBaseControlGUIScriptClass;

// The base window "SL/BaseControlGUI": the main panel (flag, base name,
// date), the tree of the base's formations and the page shown.  Most of
// what a click does is the scripts' business: every button runs the Lua
// function of its name with the window's script object, and the scripts
// switch pages through that object.  The module makes the one window right
// after the base manager and deletes it right before; `theSLBaseControlGUI`
// reaches it meanwhile.  Main thread only.
class SLBaseControlGUI : public SLGuiPage,
                         public OgreExt::ActionListener,
                         public SLFormationTreeListener,
                         public ScriptTarget
{
public:
    static constexpr const char* OVERLAY = "SL/BaseControlGUI";
    static constexpr const char* MAIN_PANEL = "SL/MainPanel";
    static constexpr const char* FLAG_ELEMENT = "SL/Base/MainPanel/Flag";
    static constexpr const char* NAME_ELEMENT = "SL/Base/MainPanel/Name/String";
    static constexpr const char* DATE_ELEMENT = "SL/Base/MainPanel/DateTime";
    static constexpr const char* INFO_LIST = "SL/Base/FormationsInfo/List";

    SLBaseControlGUI();
    ~SLBaseControlGUI() override;
    SLBaseControlGUI(const SLBaseControlGUI&) = delete;
    SLBaseControlGUI& operator=(const SLBaseControlGUI&) = delete;

    // Opens the window on the base with the page (empty: the last one); does
    // nothing while access is off, for a base in a battle, for no base, or,
    // outside debug mode, for another player's base.
    void updateMainPanel(std::int32_t baseId, const std::string& page);
    // Closes the window and brings the map and its main panel back.
    void hide() override;
    // True once after a tactical view of the base, with the window shown
    // again as it was.
    bool reopenAfterTactic();
    // Null while closed or when the base is gone.
    SLBase* getCurrentBase() const;
    void updateFormationsInfo();
    void updateSelectionInfo();
    void clearSelection();
    // Null when nothing is selected.
    FormationTreeRowId* getFirstSelectedRow();
    void setBasesAccessEnabled(bool enabled) { mBasesAccessEnabled = enabled; }
    bool isBasesAccessEnabled() const { return mBasesAccessEnabled; }

    void actionPerformed(OgreExt::ActionEvent* event) override;
    void onRowsSelected(const std::vector<FormationTreeRowId*>& rows, std::int32_t modifiers) override;

    // The pages join the window here; the window owns them.  Until a page of
    // a name is added, switching to it only records the name.
    void addPage(const std::string& name, std::unique_ptr<SLGuiPage> page);
    void setActivePage(const std::string& name);
    // The current page's help text in a message box.
    void showHelp();
    void recordActionFunction(const std::string& action, const std::string& function);
    // Hands the base over to the tactical level for a look at it.
    void goToTactic();

    std::int32_t getBaseId() const { return mBaseId; }
    std::int32_t getLastBaseId() const { return mLastBaseId; }
    const std::string& getCurrentPage() const { return mCurrentPage; }
    const std::vector<FormationTreeRowId>& getSelection() const { return mSelection; }

    // The one script object of the window, handed to every function it calls.
    LuaObject getScriptObject() const;
    // The button of a page: the function the scripts show it with.
    static std::string pageButton(const std::string& page);

private:
    void listenToButtons(bool listen);
    void registerGlobals();
    void fillMainPanel(const SLBase& base);
    void callScriptFunction(const std::string& name);
    void pauseRunningCalendar();
    int metropolyButton();
    int setBasesAccessForScript(std::int32_t enabled);
    int goToTacticForScript();
    LuaObject getScriptObjectForScript();

    std::int32_t mBaseId = -1;
    std::int32_t mLastBaseId = -1;
    Ogre::Overlay* mOverlay = nullptr;
    std::vector<FormationTreeRowId> mSelection;
    std::string mCurrentPage;
    std::map<std::string, std::unique_ptr<SLGuiPage>> mPages;
    std::map<std::string, std::string> mActionFunctions;
    bool mBasesAccessEnabled = true;
    bool mReopenAfterTactic = false;
    bool mTreeEventsEnabled = true;
    std::unique_ptr<SLBaseControlGUIScriptClass> mScriptClass;
    LuaObject mScriptObject;
};

// The window's methods for scripts, on tables holding it in "_ptr".
class SLBaseControlGUIScriptClass : public ScriptClass<SLBaseControlGUI>
{
public:
    explicit SLBaseControlGUIScriptClass(const ScriptContextRef& context);

private:
    int hideImpl(LuaObject self);
    int showImpl(LuaObject self, std::string page);
    int setActivePageImpl(LuaObject self, std::string page);
    int onSelectUpdateImpl(LuaObject self);
    int updateFormationTreeImpl(LuaObject self);
    int showHelpImpl(LuaObject self);
    int setFuncOnActionImpl(LuaObject self, std::string action, std::string function);
    std::int32_t getSelectedFormationImpl(LuaObject self);
};

// The main panel's national flag: the material of the country ("usa" and
// "japan" have their own, any other country's name is its material).
void setCountryFlag(const std::string& element, const std::string& country);

extern SLBaseControlGUI* theSLBaseControlGUI;
