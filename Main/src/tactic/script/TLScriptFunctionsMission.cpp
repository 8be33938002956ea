// How the mission editor loads and writes mission files and fills its
// mission-text dialog, and how scripts build the mission information that
// the briefing window shows.  The editor's functions run on one machine and
// only write files; the mission information is a text only its window shows.
#include "TLScriptFunctions.h"

#include "CommonToolTip.h"
#include "GuiTextLocalizer.h"
#include "Log.h"
#include "OverlayAccess.h"
#include "ScriptManager.h"
#include "TLAirstripUnit.h"
#include "TLBattleFlowHost.h"
#include "TLMissionFileHost.h"
#include "TLUnitManager.h"
#include "TextConvert.h"
#include "TextTable.h"
#include "XmlValues.h"

#include <OgreExt/WideText.h>
#include <OgreOverlayElement.h>
#include <QMGuiCtrls/CComboBoxGuiElement.h>

#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace
{
namespace fs = std::filesystem;

// These names go to logError as the reporting function. The shared helpers below take them as a
// parameter, so an entry names the operation that called them and not the helper.
const char* const LOAD_MISSION = "TLScriptFunctions::loadMission";
const char* const SAVE_UNITS = "TLScriptFunctions::saveAllUnitsForMission";
const char* const SAVE_INFO = "TLScriptFunctions::saveMissionInfo";

// A path relative to the working directory. It ends with a slash because file names are joined to
// it directly: "midway" becomes "../data/templates/midway.mis".
const char* const TEMPLATES_FOLDER = "../data/templates/";
const char* const PROMPT_OVERLAY = "TL/Prompt";
const char* const PROMPT_TEXT = "tl_gui_prompt_text";

const char* const TEXT_MISSION = "TL/Editor/TextMission";
const char* const FUNC_LIST = "TL/Editor/FuncList";
const char* const BEGIN_LIST = "TL/Editor/BeginMission";
const char* const END_LIST = "TL/Editor/EndMission";
const char* const WIN_LIST = "TL/Editor/WinMission";
const char* const NEXT_LIST = "TL/Editor/NextMission";
const char* const INFO_OVERLAY = "TL/MissionInfo";
const char* const INFO_TEXT = "TL/MissionInfo/TextMission";
const char* const DIALOG_PANEL = "GUI/DlgPanel";

// The prefixes sort the keys of the mission texts into the dialog's lists, and they are cut off or
// put on to get from one name to another: "_beginMidway" gives the mission name "Midway", and with
// the nation's name the task key "_taskMidwayUSA".
const std::string BEGIN_PREFIX = "_begin";
const std::string END_PREFIX = "_end";
const std::string WIN_PREFIX = "_win";
const std::string TASK_PREFIX = "_task";

// More tabs than any window shows: a script's wrong count must not make the
// text grow by gigabytes.
constexpr int MAX_TABS = 64;

// compare() clamps the range to the text's length, so a text shorter than the prefix is simply
// unequal: "_be" does not start with "_begin".
bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool endsWithNoCase(const std::string& text, const char* suffix)
{
    // The length test must come first, because stepping back from end() by more than the text's
    // size would leave the string.
    const std::size_t length = std::char_traits<char>::length(suffix);
    if (text.size() < length)
        return false;
    // The casts to unsigned char are needed because tolower is undefined for negative values,
    // which a plain char holds for bytes of 0x80 and above on many platforms.
    return std::equal(text.end() - static_cast<std::ptrdiff_t>(length), text.end(), suffix, [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

// A name joined into the templates folder must stay in it.
bool isPlainMissionName(const std::string& name)
{
    // Refuses both slashes, the colon of a drive, and ".." anywhere in the name, so "a..b" is
    // turned down as well as "../a".
    return name.find_first_of("/\\:") == std::string::npos && name.find("..") == std::string::npos;
}

QM::CComboBoxGuiElement* findComboBox(const char* name)
{
    // The cast gives null for a missing element as well as for one of another class, so a caller
    // needs only one test before it uses the list.
    return dynamic_cast<QM::CComboBoxGuiElement*>(findOverlayElement(name));
}

StringW selectedTitle(const char* comboName)
{
    // A negative index means that nothing is selected. A missing list and a list without a
    // selection both give an empty title, and callers take that as "not chosen".
    const QM::CComboBoxGuiElement* combo = findComboBox(comboName);
    return combo != nullptr && combo->getSelectIndex() >= 0 ? combo->getSelectedCaption() : StringW();
}

std::string selectedText(const char* comboName)
{
    // List captions are UTF-16, while text keys and the mission file's strings are handled as
    // UTF-8 std::string.
    return utf16ToUtf8(selectedTitle(comboName));
}

void emptyComboBox(const char* name)
{
    if (QM::CComboBoxGuiElement* combo = findComboBox(name))
        combo->removeAll();
}

// The name typed into the editor's prompt, which closes; false (logged)
// without the prompt's text.
bool readPromptName(const char* function, std::string& name)
{
    // Hidden before the text is looked up, so the prompt closes on the failing path too.
    hideOverlayByName(PROMPT_OVERLAY);
    const Ogre::OverlayElement* text = findOverlayElement(PROMPT_TEXT);
    if (text == nullptr)
    {
        logError(function, std::string("cann`t get gui element ") + PROMPT_TEXT);
        return false;
    }
    name = OgreExt::WideText::toNarrow(OgreExt::WideText::fromDisplay(text->getCaption()));
    return true;
}

// The file of the given name or, for nil, of the prompt's; false (logged)
// when there is none or the name would leave the templates folder.
bool missionFilePath(const char* function, const char* given, std::string& path)
{
    // The prompt is read, and closed, only for a null name; a name passed by the script leaves it
    // alone. An empty string is not null and so does not fall back to the prompt.
    std::string name;
    if (given != nullptr)
        name = given;
    else if (!readPromptName(function, name))
        return false;
    // Built before the check so that the error below can name the path. After a false return the
    // path is filled in all the same and must not be used.
    path = TEMPLATES_FOLDER + name + ".mis";
    if (isPlainMissionName(name))
        return true;
    logError(function, "cann`t create xml file " + path);
    return false;
}

// The file's root, or a new document's when there is no file; null (logged)
// for a file that is no mission file.
TiXmlElement* openMissionDocument(const char* function, const std::string& path, TiXmlDocument& document)
{
    // exists() returns false both for a missing file and for a failed query, and only the second
    // sets the error. A failed query therefore goes on to the load below, so that a file which may
    // be there is not replaced by a new, empty document.
    std::error_code error;
    if (!fs::exists(path, error) && !error)
        return newXmlDocument(document);
    // The element belongs to the document, so the caller must keep the document alive for as long
    // as it uses the root.
    TiXmlElement* root = loadXmlDocument(path, document);
    if (root == nullptr)
        logError(function, "cann`t create xml file " + path);
    return root;
}

// Written beside the file and moved over it, so that a failed write leaves
// the old file whole.
void saveMissionDocument(const char* function, TiXmlDocument& document, const std::string& path)
{
    // The result of creating the folder is not tested: if there is no folder to write to, SaveFile
    // fails and leads to the log entry below.
    std::error_code error;
    fs::create_directories(TEMPLATES_FOLDER, error);
    const std::string temporary = path + ".tmp";
    if (document.SaveFile(temporary.c_str()))
    {
        // Replaces an existing file of that name. The call sets or clears the error itself, so
        // nothing left over from create_directories can be mistaken for its result.
        fs::rename(temporary, path, error);
        if (!error)
            return;
    }
    // Reached when either the write or the move failed. The removal takes away a partial temporary
    // file, and its own result is ignored because there may be nothing to remove.
    fs::remove(temporary, error);
    logError(function, "Cannot save file " + path);
}

void removeFirstChild(TiXmlElement& parent, const char* name)
{
    // RemoveChild also deletes the element, so the pointer is dead afterwards. Without such a
    // child nothing happens, and the parent's other children stay as they are.
    if (TiXmlElement* old = parent.FirstChildElement(name))
        parent.RemoveChild(old);
}

// Three kinds of unit go into the file: ships that do not count as ground units, planes, and
// airstrips without a parent. An airstrip that has a Parent is left out, unless the unit qualifies
// by one of the other two tests.
bool isWrittenToMission(const TLUnit& unit)
{
    const bool plane = (unit.Flags & TLUnit::UF_IS_PLANE) != 0;
    const bool landAirfield = (unit.Flags & TLUnit::UF_AIRSTRIP) != 0 && unit.Parent == nullptr;
    return (!unit.isGround() && unit.isShip()) || plane || landAirfield;
}

// What the file reader takes for an element's name; any other text would
// make the whole file unreadable.
bool isXmlName(const std::string& text)
{
    // Bytes from 0x80 up are accepted so that UTF-8 letters pass. Digits, "-" and "." count only
    // after the first character: "U-47" is a name, "7th" is not, and "Yamato 1" fails on its
    // space.
    auto nameChar = [](unsigned char c, bool first) {
        return std::isalpha(c) || c == '_' || c >= 0x80 || (!first && (std::isdigit(c) || c == '-' || c == '.'));
    };
    // The test for an empty text protects both text[0] and the begin() + 1 of the return below.
    if (text.empty() || !nameChar(static_cast<unsigned char>(text[0]), true))
        return false;
    return std::all_of(text.begin() + 1, text.end(),
                       [&nameChar](char c) { return nameChar(static_cast<unsigned char>(c), false); });
}

// Adds one element for the unit under the given parent, which owns it from then on. The element's
// tag is only a readable label; the real name is in the "Name" child, whatever characters it
// holds.
void writeMissionUnit(const TLUnit& unit, TiXmlElement& units)
{
    // The reader goes by "Name": a name that is no element name still loads.
    TiXmlElement* element = addXmlChildElement(isXmlName(unit.Name) ? unit.Name : std::string("Unit"), &units);
    writeXmlChildString(element, "Name", unit.Name, true);
    writeXmlChildString(element, "Template", TLUnitManager::getCanonicalTypeName(unit), true);
    writeXmlChildString(element, "Status", unit.UntiStatusString, true);
    writeXmlChildInt(element, "PlayerID", unit.getPlayerId(), true);
    writeXmlVector3(element, "Position", unit.getPosition(), true);
    const Ogre::Quaternion& orientation = unit.getOrientation();
    writeXmlChildFloat(element, "OrientationX", orientation.x, true);
    writeXmlChildFloat(element, "OrientationY", orientation.y, true);
    writeXmlChildFloat(element, "OrientationZ", orientation.z, true);
    writeXmlChildFloat(element, "OrientationW", orientation.w, true);
    // Decided by the object's class and not by UF_AIRSTRIP, since only this class has strip points
    // to write.
    if (const auto* strip = dynamic_cast<const TLAirstripUnit*>(&unit))
        strip->writeStripPointsXml(element);
}

const TextTable& emptyTexts()
{
    // One shared table that lives until the program ends, so a reference to it stays valid.
    // Callers without a mission host then look up texts the usual way instead of testing for null
    // at each step.
    static const TextTable none;
    return none;
}

// "\n" + the GUI's label + ": " + the text, for a chosen entry.
StringW previewLine(const char* label, const StringW& text)
{
    // The line break leads the line, so entries can be appended one after another and no break is
    // left at the end.
    return u"\n" + getGuiText(label) + u": " + text;
}
}

// Registers the entry if its name belongs to this group and returns true. False means only that
// the name is not handled here; nothing has been registered then. Script and member names differ
// in places: "tl_save_mission_info_ok" runs saveMissionInfo.
bool TLScriptFunctions::bindMissionFunction(const TLScriptRegistration& entry)
{
    using F = TLScriptFunctions;
    const std::string name = entry.name;
    if (name == "tl_load_mission_from_file")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::loadMissionFromFile);
    else if (name == "tl_save_units_for_mission")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::saveUnitsForMission);
    else if (name == "tl_save_mission_info_ok")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::saveMissionInfo);
    else if (name == "tl_create_mission_info")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::createMissionInfo);
    else if (name == "tl_add_to_mission_info")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::addToMissionInfo);
    else if (name == "tl_show_mission_info")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::showMissionInfo);
    else
        return false;
    return true;
}

bool TLScriptFunctions::loadMissionFromFile()
{
    std::string name;
    if (!readPromptName(LOAD_MISSION, name))
        return false;
    // Uses the same folder and ending as saving does, so a mission is loaded under the name it was
    // saved with. The result is false without a host as well as when the host's load fails.
    return mMissionHost != nullptr && mMissionHost->loadMission(TEMPLATES_FOLDER + name + ".mis");
}

// Replaces the "Units" element under the given one and returns whether at least one unit was
// written. The callers treat false differently: saveUnitsForMission then saves nothing, while
// saveMissionInfo logs it and saves the rest.
bool TLScriptFunctions::writeUnitsToXml(TiXmlElement* element)
{
    if (element == nullptr)
        return false;
    // The old list goes first; otherwise each further save would add another "Units" element to
    // the same file.
    removeFirstChild(*element, "Units");
    TiXmlElement* units = addXmlChildElement("Units", element);
    bool written = false;
    if (theTLUnitManager != nullptr && units != nullptr)
        for (const TLUnit* unit : theTLUnitManager->getUnitsInNameOrder())
            if (isWrittenToMission(*unit))
            {
                writeMissionUnit(*unit, *units);
                written = true;
            }
    return written;
}

void TLScriptFunctions::saveUnitsForMission(const char* name)
{
    std::string path;
    if (!missionFilePath(SAVE_UNITS, name, path))
        return;
    // The existing file is read in whole and only its units are exchanged, so a "MissionInfo"
    // saved earlier survives. If no unit qualifies, the change stays in memory and the file on
    // disk is untouched.
    TiXmlDocument document;
    TiXmlElement* root = openMissionDocument(SAVE_UNITS, path, document);
    if (root != nullptr && writeUnitsToXml(root))
        saveMissionDocument(SAVE_UNITS, document, path);
}

// The list of first missions shows titles, not keys, so the key has to be found again through the
// map that fillMissionTextLists builds. A title not in the map is taken as the key itself, and an
// empty title that is not mapped gives an empty key.
std::string TLScriptFunctions::beginMissionKeyOf(const StringW& title) const
{
    const auto found = mBeginMissionKeys.find(title);
    return found != mBeginMissionKeys.end() ? found->second : utf16ToUtf8(title);
}

void TLScriptFunctions::saveMissionInfo(const char* name)
{
    std::string path;
    if (!missionFilePath(SAVE_INFO, name, path))
        return;
    TiXmlDocument document;
    TiXmlElement* root = openMissionDocument(SAVE_INFO, path, document);
    if (root == nullptr)
        return;
    // Both required choices are read and tested before the document is changed or saved, so a
    // refused save leaves the file as it was.
    const std::string function = selectedText(FUNC_LIST);
    const std::string beginKey = beginMissionKeyOf(selectedTitle(BEGIN_LIST));
    if (beginKey.empty())
    {
        logError(SAVE_INFO, "Can't select first mission!");
        return;
    }
    if (function.empty())
    {
        logError(SAVE_INFO, "Can't select function name!");
        return;
    }
    // Cuts the six characters of "_begin": "_beginMidway" becomes "Midway". A key no longer than
    // the prefix gives an empty name, and the size test keeps substr within the text.
    const std::string missionName = beginKey.size() > BEGIN_PREFIX.size() ? beginKey.substr(BEGIN_PREFIX.size()) : "";
    // The side is read from the end of the function's name, in any case of letters: "MidwayUSA"
    // gives 1, "midway_jap" gives 2, anything else 0.
    const int nation = endsWithNoCase(function, "usa") ? 1 : endsWithNoCase(function, "jap") ? 2 : 0;
    // Indexed by the number above, so its order must match those values. With mission "Midway" and
    // nation 2 the task key becomes "_taskMidwayJap".
    const char* const NATION_NAMES[] = {"Neutral", "USA", "Jap"};
    removeFirstChild(*root, "MissionInfo");
    TiXmlElement* info = addXmlChildElement("MissionInfo", root);
    writeXmlChildString(info, "MissionName", missionName, true);
    writeXmlChildString(info, "MapName", mMissionHost != nullptr ? mMissionHost->getMapName() : "", true);
    writeXmlChildString(info, "BeginMissionKey", beginKey, true);
    // The end and win lists show the keys themselves, so their captions are written without a
    // lookup. Unlike the first mission and the function, they may be left unselected and then give
    // an empty text.
    writeXmlChildString(info, "EndMissionKey", selectedText(END_LIST), true);
    writeXmlChildString(info, "WinMissionKey", selectedText(WIN_LIST), true);
    writeXmlChildString(info, "LuaFunctionName", function, true);
    writeXmlChildString(info, "NextMission", selectedText(NEXT_LIST), true);
    writeXmlChildString(info, "MissionTask", TASK_PREFIX + missionName + NATION_NAMES[nation], true);
    writeXmlChildInt(info, "Nation", nation, true);
    // The units go into the same document before the single save. Having none is logged but does
    // not stop the save, because the mission information is still wanted.
    if (!writeUnitsToXml(root))
        logError(SAVE_INFO, "Cannot save units to file " + path);
    saveMissionDocument(SAVE_INFO, document, path);
}

void TLScriptFunctions::createMissionInfo(int action, const char* key)
{
    // Made on the first call and then kept, because the lists hold a plain pointer to it as their
    // tooltip source. releaseMissionInfoDialog takes those pointers back before destroying it.
    if (!mMissionInfoDialog)
        mMissionInfoDialog = std::make_unique<CommonToolTip>(DIALOG_PANEL);
    // Done on each call, even for an unknown action, and before the switch: the preview shows the
    // selections as they are before action 0 empties the lists.
    updateMissionPreview();
    const std::string text = key != nullptr ? key : "";
    const TextTable& texts = mMissionHost != nullptr ? mMissionHost->getMissionTexts() : emptyTexts();
    auto setToolTip = [this](const char* name, const StringW& tip) {
        if (QM::CComboBoxGuiElement* combo = findComboBox(name))
        {
            combo->setToolTip(tip);
            combo->setToolTipSource(mMissionInfoDialog.get());
        }
    };
    switch (action)
    {
    case 0:
        fillMissionTextLists();
        break;
    case 1:
        listMissionFunctions(text);
        break;
    case 2:
        // The list shows only the raw key, so the tooltip supplies the text behind it.
        setToolTip(END_LIST, texts.getText(text));
        break;
    case 3:
        setToolTip(WIN_LIST, texts.getText(text));
        break;
    case 4:
        // A function's text is stored under the task prefix: for "MidwayUSA" the key looked up is
        // "_taskMidwayUSA".
        setToolTip(FUNC_LIST, texts.getText(TASK_PREFIX + text));
        break;
    default:
        break;
    }
}

void TLScriptFunctions::updateMissionPreview()
{
    Ogre::OverlayElement* element = findOverlayElement(TEXT_MISSION);
    if (element == nullptr)
        return;
    const TextTable& texts = mMissionHost != nullptr ? mMissionHost->getMissionTexts() : emptyTexts();
    const StringW begin = selectedTitle(BEGIN_LIST);
    // The other lists hold keys, but this one holds a title, which must be turned back into its
    // key before the text can be found.
    StringW preview = begin.empty() ? StringW() : texts.getText(beginMissionKeyOf(begin));
    if (const std::string win = selectedText(WIN_LIST); !win.empty())
        preview += previewLine("WinMission", texts.getText(win));
    if (const std::string end = selectedText(END_LIST); !end.empty())
        preview += previewLine("EndMission", texts.getText(end));
    if (const std::string function = selectedText(FUNC_LIST); !function.empty())
        preview += previewLine("FuncMission", texts.getText(TASK_PREFIX + function));
    // The caption is rebuilt whole from the current selections, so a choice that was taken back
    // also disappears from it.
    element->setCaption(OgreExt::WideText::toDisplay(preview));
}

void TLScriptFunctions::fillMissionTextLists()
{
    // Emptied before the refill, so that calling action 0 again does not list the entries twice.
    for (const char* name : {BEGIN_LIST, END_LIST, WIN_LIST})
        emptyComboBox(name);
    QM::CComboBoxGuiElement* begin = findComboBox(BEGIN_LIST);
    QM::CComboBoxGuiElement* end = findComboBox(END_LIST);
    QM::CComboBoxGuiElement* win = findComboBox(WIN_LIST);
    const TextTable& texts = mMissionHost != nullptr ? mMissionHost->getMissionTexts() : emptyTexts();
    for (const std::string& key : texts.getKeys())
    {
        if (startsWith(key, BEGIN_PREFIX))
        {
            // This list shows the readable title, while the end and win lists below show keys. The
            // map entry leads back from title to key and is made even when the list itself is
            // missing; of two keys with the same title the later one is kept.
            const StringW title = texts.getString(key);
            mBeginMissionKeys[title] = key;
            if (begin != nullptr)
                begin->addItem(title);
        }
        else if (startsWith(key, END_PREFIX) && end != nullptr)
            end->addItem(utf8ToUtf16(key));
        else if (startsWith(key, WIN_PREFIX) && win != nullptr)
            win->addItem(utf8ToUtf16(key));
    }
    // The functions depend on the chosen first mission, so their list stays empty and hidden until
    // listMissionFunctions fills and shows it.
    if (QM::CComboBoxGuiElement* functions = findComboBox(FUNC_LIST))
    {
        functions->removeAll();
        functions->hide();
    }
}

void TLScriptFunctions::listMissionFunctions(const std::string& beginKey)
{
    QM::CComboBoxGuiElement* functions = findComboBox(FUNC_LIST);
    // Emptied before the early return, so a key that is too short does not leave the previous
    // mission's functions on show.
    if (functions != nullptr)
        functions->removeAll();
    ScriptManager* manager = ScriptManager::getSingletonPtr();
    // The size test also protects the substr below, which throws when it starts beyond the end of
    // the text.
    if (beginKey.size() < BEGIN_PREFIX.size() || functions == nullptr || manager == nullptr)
        return;
    const ScriptContextRef context = manager->getCurrentContext();
    // A mission script without functions must not list the last one's.
    context->setGlobal("Functions_list", LuaObject());
    context->setGlobal("CountFuncs", LuaObject());
    if (context->execScript("res://" + beginKey.substr(BEGIN_PREFIX.size()) + ".lua") != 0)
    {
        functions->hide();
        return;
    }
    const LuaObject list = context->getGlobal("Functions_list");
    if (!list.isTable())
        return;
    functions->show();
    const double count = context->getGlobal("CountFuncs").getNumber();
    // The list ends at its first gap: a count beyond it would only add
    // empty rows, a wrong huge one for ever.
    for (int i = 1; i <= count; ++i)
    {
        // Lua lists start at 1. The shorter of count and list decides: a count of 3 with two
        // entries gives two rows, a count of 1 gives one.
        const LuaObject entry = list.getField(i);
        if (entry.isNil())
            break;
        functions->addItem(utf8ToUtf16(entry.getString()));
    }
}

void TLScriptFunctions::addToMissionInfo(const LuaObject& message, int tabs)
{
    if (!message.isString() || mMissionHost == nullptr)
        return;
    const std::string text = message.getString();
    const TextTable& texts = mMissionHost->getMissionTexts();
    // The script may pass either a key of the mission texts or the line itself; what is not a key
    // is shown literally.
    const StringW line = texts.hasKey(text) ? texts.getText(text) : utf8ToUtf16(text);
    if (line.empty())
        return;
    if (tabs > MAX_TABS)
        logError("TLScriptFunctions::addToMissionInfo",
                 std::to_string(tabs) + " tabs are more than a line takes: " + std::to_string(MAX_TABS) + " are used");
    // Out-of-range counts are pulled to the nearest limit and the line is still added: 100 becomes
    // 64, which is logged, and -3 becomes 0 without a log entry.
    mMissionHost->addToMissionInfo(line, std::clamp(tabs, 0, MAX_TABS));
}

void TLScriptFunctions::showMissionInfo()
{
    // A battle with a net client is not paused. Without any battle the pause is still set, and the
    // state remembered is "not paused".
    if (mBattle == nullptr || !mBattle->hasNetClient())
    {
        // Must be read before setPaused, which would otherwise make the remembered state always
        // paused.
        mWasPaused = mBattle != nullptr && mBattle->isPaused();
        setPaused(true, true);
    }
    // The pause and this flag come before the mode test, so they also take effect in modes where
    // this window is not shown.
    mModalDialogVisible = true;
    if (mMissionHost == nullptr || mMissionHost->getMode() != 0)
        return;
    if (Ogre::OverlayElement* text = findOverlayElement(INFO_TEXT))
        text->setCaption(OgreExt::WideText::toDisplay(mMissionHost->getMissionInfoText()
                                                      + mMissionHost->getBattleConditionsText()));
    showOverlayByName(INFO_OVERLAY);
}

void TLScriptFunctions::releaseMissionInfoDialog()
{
    if (!mMissionInfoDialog)
        return;
    // The same three lists that createMissionInfo gives a tooltip source; a list added there must
    // be added here too. Only a source that is still this dialog is cleared, so one set by someone
    // else stays.
    for (const char* name : {END_LIST, WIN_LIST, FUNC_LIST})
    {
        QM::CComboBoxGuiElement* combo = findComboBox(name);
        if (combo != nullptr && combo->getToolTipSource() == mMissionInfoDialog.get())
            combo->setToolTipSource(nullptr);
    }
    // Last, because until the loop has run the lists may still point to the dialog.
    mMissionInfoDialog.reset();
}
