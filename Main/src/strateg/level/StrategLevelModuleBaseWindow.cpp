/*
 * Works the base window from outside and sends a base to the tactical level. The window lives from
 * createEnvironment to destroyEnvironment, so the methods that use it test mBaseWindow first and
 * do nothing without it. Opening, stepping to a neighbouring base and refreshing end in calls on
 * the window itself, while renaming goes to the formation tree. showBaseOnTacticLevel takes
 * another path: it packs the base into an attribute tree, leaves that with the application and
 * sets a request that frameStarted acts on.
 */
#include "StrategLevelModule.h"

#include "Log.h"
#include "ObjectAttribute.h"
#include "Profile.h"
#include "QMCC.h"
#include "QuillmarApplication.h"
#include "SLBase.h"
#include "SLBaseGui.h"
#include "SLBaseManager.h"
#include "SLDateTime.h"
#include "SLFormationManager.h"
#include "SLFormationTree.h"
#include "SLMainAI.h"
#include "SLMainScreen.h"
#include "ScriptContext.h"
#include "ScriptManager.h"
#include "TextConvert.h"

#include <algorithm>
#include <vector>

namespace
{
const char* const BASE_WINDOW = "StrategLevelModule::baseWindow";
const char* const TACTIC_VIEW_FILE = "../data/modules/sl/battleInfik.xml";
const char* const COMMON_INFO_TEMPLATE = "StrategLevel.ObjectAttributeTemplates.BattleCommonInfo";

// A child the node lacks is passed over silently, so a template without "Date" merely loses that
// text. Nothing is created here, unlike the createChild calls in showBaseOnTacticLevel.
void setChildText(const ObjectAttributeRef& node, const std::string& name, const std::string& text)
{
    if (const AttributeRef& child = node->getChild(name))
        child->fromString(text);
}

// The player's bases without a battle, in the base manager's order.
std::vector<std::int32_t> ownBasesInPeace()
{
    // Stays empty when either manager is missing, which cycleOwnBase treats like a player without
    // a free base.
    std::vector<std::int32_t> ids;
    if (theSLBaseManager == nullptr || theSLMainAI == nullptr)
        return ids;
    for (const auto& [id, base] : theSLBaseManager->getBases())
        if (base->getPlayerId() == theSLMainAI->getMyPlayerId() && base->getBattleId() == -1)
            ids.push_back(base->getId());
    return ids;
}
}

void StrategLevelModule::openBaseWindow(std::int32_t baseId, const std::string& page)
{
    if (mBaseWindow)
        mBaseWindow->updateMainPanel(baseId, page);
}

void StrategLevelModule::baseFormationsChanged(std::int32_t baseId)
{
    // A change in a base other than the one on show needs no redraw, nor does one behind a hidden
    // window.
    if (mBaseWindow && mBaseWindow->isVisible() && mBaseWindow->getBaseId() == baseId)
        mBaseWindow->updateFormationsInfo();
}

// Answers true once per name and profile: the flag is cleared before returning, so the next call
// gets false. Without a profile the answer is false and nothing is recorded.
bool StrategLevelModule::takeFirstVisit(const std::string& name)
{
    Profile* profile = theQMApp != nullptr ? theQMApp->getCurrentProfile() : nullptr;
    if (profile == nullptr || !profile->isFirstEnterIn(name))
        return false;
    profile->setFirstEnterIn(name, false);
    return true;
}

void StrategLevelModule::callBaseWindowFunction(const std::string& name)
{
    ScriptManager* scripts = ScriptManager::getSingletonPtr();
    if (scripts == nullptr || !mBaseWindow)
        return;
    // The name is looked up at each call, and the Lua function receives the window's script object
    // as its argument.
    const LuaObject function = scripts->getCurrentContext()->getGlobal(name);
    if (function.isFunction())
        scripts->getCurrentContext()->callFunction(function, mBaseWindow->getScriptObject());
    else
        logWarning(BASE_WINDOW, "no Lua function '" + name + "'");
}

void StrategLevelModule::renameInBaseWindow()
{
    if (!mBaseWindow || !mBaseWindow->isVisible() || theSLFormationManager == nullptr)
        return;
    // These pages, and a window with no page, are turned away before the formation tree is asked
    // to rename.
    const std::string& page = mBaseWindow->getCurrentPage();
    if (page.empty() || page == "Building" || page == "Info")
        return;
    if (SLFormationTree* tree = theSLFormationManager->getFormationTree())
        tree->beginRename();
}

void StrategLevelModule::cycleOwnBase(bool backward)
{
    if (!mBaseWindow)
        return;
    closePopupMenu();
    // Read before hide() below, since the visibility test decides between the base on show and the
    // last one shown.
    const std::int32_t current = mBaseWindow->isVisible() ? mBaseWindow->getBaseId() : mBaseWindow->getLastBaseId();
    mBaseWindow->hide();
    const std::vector<std::int32_t> ids = ownBasesInPeace();
    // The window is hidden by now and stays so when no base is free.
    if (ids.empty())
        return;
    std::int32_t chosen = current;
    // The list wraps at both ends. With ids 3, 7, 9, forward from 9 gives 3 and backward from 3
    // gives 9. A current base that is not listed, say 5 because it is in battle, starts at 3
    // forward or at 9 backward.
    auto at = std::find(ids.begin(), ids.end(), current);
    if (at == ids.end())
        chosen = backward ? ids.back() : ids.front();
    else if (backward)
        chosen = at == ids.begin() ? ids.back() : *(at - 1);
    else
        chosen = at + 1 == ids.end() ? ids.front() : *(at + 1);
    mBaseWindow->updateMainPanel(chosen, std::string());
}

bool StrategLevelModule::showBaseOnTacticLevel(SLBase& base)
{
    const ObjectAttributeRef info(new ObjectAttribute("BattleInfo"));
    const ObjectAttributeRef common = AttributeDetail::checked<ObjectAttribute>(getConfigValue(COMMON_INFO_TEMPLATE),
                                                                                COMMON_INFO_TEMPLATE);
    // Leaves before the hand-over tree and the frame request are touched, so a false result means
    // the campaign simply goes on.
    if (!common)
    {
        logError(BASE_WINDOW, std::string("the configuration has no object '") + COMMON_INFO_TEMPLATE
                                  + "'; the base is not shown on the tactical level");
        return false;
    }
    const std::string commonName = "CommonInfo";
    const ObjectAttributeRef commonCopy =
        AttributeDetail::checked<ObjectAttribute>(common->share(&commonName, true), commonName);
    info->addChild(commonCopy);
    if (theSLDateTime != nullptr)
    {
        setChildText(commonCopy, "Date", utf16ToUtf8(theSLDateTime->getDateText()));
        setChildText(commonCopy, "Time", utf16ToUtf8(theSLDateTime->getTimeText()));
    }
    setChildText(commonCopy, "BaseName", base.getName());
    setChildText(commonCopy, "BasePlayer", "Player_" + std::to_string(base.getPlayerId()));
    base.save(AttributeDetail::checked<ObjectAttribute>(info->createChild(ATTR_OBJECT, "Base"), "Base"));
    info->createChild(ATTR_STRING, "ActivationMode")->fromString("FromBase");
    if (theQMApp != nullptr)
        theQMApp->getInterModuleData() = AttributeRef(info);
    // The tactical level reads the tree it is handed; the file is a copy for
    // looking at, and a read-only installation only loses that.
    if (!QMCC::saveTree(TACTIC_VIEW_FILE, AttributeRef(info)))
        logError(BASE_WINDOW, std::string("could not write ") + TACTIC_VIEW_FILE
                                  + "; the tactical level takes the base from memory");
    // Only a request: frameStarted activates the tactical module when it next reads it, so the
    // tree must already be handed over here. A failed file write does not stop the switch.
    mNextFrameRequest = REQUEST_BATTLE;
    return true;
}
