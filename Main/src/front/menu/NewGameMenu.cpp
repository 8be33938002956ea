/*
 * Runs the single-player set-up screen and keeps its choices as three indices for game type,
 * nation and difficulty. List and button events arrive in actionPerformed, which updates the
 * indices and the controls that depend on them. refreshFromProfile puts the stored choices back
 * into the controls, and start writes the indices to the profile before it acts on the game type.
 * Training switches nation and difficulty off. A campaign start runs through dialogClosed, as if a
 * later menu had reported it, and closes this menu with its own START.
 */
#include "NewGameMenu.h"

#include "GuiTextLocalizer.h"
#include "Log.h"
#include "MenuElements.h"
#include "MainMenuModule.h"
#include "MediaCenter.h"
#include "OverlayAccess.h"
#include "Profile.h"
#include "QuillmarApplication.h"
#include "TacticLevelModule.h"

#include <OgreExt/ActionEvent.h>
#include <OgreExt/ButtonElement.h>
#include <OgreOverlay.h>
#include <OgreOverlayElement.h>
#include <QMGuiCtrls/CListBoxGuiElementNew.h>

namespace
{
// The game types in list order.
struct GameType
{
    const char* caption;
    const char* picture;
    const char* description;
    const char* startRequest;
};
// The row number is the game type itself: the list index, the value of mGameType and the "Type" in
// the profile. Moving a row means changing the GAME_ constants below as well, and it gives
// profiles already saved another meaning.
const GameType GAME_TYPES[NewGameMenu::TYPE_COUNT] = {
    {"NewGame_Type_TrainGame", "traning", "IDS_MENU_GAMETYPE_TUTORIAL", "MissionSelect"},
    {"NewGame_Type_FreeCampaign", "historic_mission", "IDS_MENU_GAMETYPE_FREE_CAMPAIGN", ""},
    {"NewGame_Type_StrategLevel", "free_mission", "IDS_MENU_GAMETYPE_HISTORY_CAMPAIGN", ""},
    {"NewGame_Type_Tactic", "taktics_missions", "IDS_MENU_GAMETYPE_TACTIC_MISSIONS", "MissionSelect"},
    {"NewGame_Type_Planner", "maker_taktics", "IDS_MENU_GAMETYPE_PLANER", ""}};
const int GAME_TRAINING = 0;
const int GAME_TACTIC_MISSIONS = 3;
const int GAME_PLANNER = 4;
const char* const NATIONS[] = {"NewGame_PlayerID_Name_USA", "NewGame_PlayerID_Name_Japan"};
const char* const FLAGS[] = {"usa_flag", "japan_flag"};
// The index here is mDifficulty and the profile's "Difficult": 0 easy, 1 medium, 2 hard.
const char* const LEVELS[] = {NewGameMenu::EASY, NewGameMenu::MEDIUM, NewGameMenu::HARD};
const char* const NEW_GAME_MATERIALS = "QM/NewGame/";
const Ogre::ColourValue NEW_GAME_ROW_COLOUR(0.21f, 0.04f, 0.0f, 1.0f);

OgreExt::ButtonElement* levelButton(const char* name)
{
    return dynamic_cast<OgreExt::ButtonElement*>(findOverlayElement(name));
}

void addRow(QM::CListBoxGuiElementNew& list, const char* key)
{
    list.setItemColour(list.addItem(u"\n" + getGuiText(key)), NEW_GAME_ROW_COLOUR);
}
}

NewGameMenu::NewGameMenu() : ModalOverlay(true)
{
    listenTo(START, this);
    addCloseButton(CANCEL);
    if (QM::CListBoxGuiElementNew* types = listOf(TYPE_LIST))
    {
        types->setMultipleSelect(false);
        listenTo(TYPE_LIST, this);
        types->removeAll();
        for (const GameType& type : GAME_TYPES)
            addRow(*types, type.caption);
        types->setSelectIndex(0);
    }
    if (QM::CListBoxGuiElementNew* nations = listOf(NATION_LIST))
    {
        nations->setMultipleSelect(false);
        listenTo(NATION_LIST, this);
        fillNations();
        nations->setSelectIndex(0);
    }
    for (const char* level : LEVELS)
        listenTo(level, this);
    // Comes after the lists are filled, so this text replaces a description that selecting row 0
    // may have written through gameTypeChosen.
    setMenuCaption(DESCRIPTION, menuMissionsText("_beginmission1"));
}

NewGameMenu::~NewGameMenu()
{
    // CANCEL is not among these names because the constructor handed it to addCloseButton and not
    // to listenTo.
    for (const char* name : {START, TYPE_LIST, NATION_LIST, EASY, MEDIUM, HARD})
        stopListening(name, this);
}

Ogre::Overlay* NewGameMenu::getOverlay()
{
    return findOverlay(OVERLAY);
}

QM::CListBoxGuiElementNew* NewGameMenu::listOf(const char* name)
{
    return dynamic_cast<QM::CListBoxGuiElementNew*>(findOverlayElement(name));
}

void NewGameMenu::fillNations()
{
    if (QM::CListBoxGuiElementNew* nations = listOf(NATION_LIST))
    {
        nations->removeAll();
        for (const char* nation : NATIONS)
            addRow(*nations, nation);
    }
}

// Sets the controls from the current profile and replaces values it does not hold or that are out
// of range. Without a profile everything stays as it was.
void NewGameMenu::refreshFromProfile()
{
    Profile* profile = menuProfile();
    if (profile == nullptr)
        return;
    setMenuCaption(PLAYER_NAME, profile->getName());
    const std::int32_t nation = profile->getUserValue("Nation", std::int32_t(-1));
    QM::CListBoxGuiElementNew* nations = listOf(NATION_LIST);
    // The profile counts nations from 1 and the list from 0: a stored 1 selects row 0, a stored 2
    // selects row 1. The default -1 means nothing is stored and leaves the selection alone.
    if (nation != -1 && nations != nullptr)
        nations->setSelectIndex(nation == 1 ? 0 : 1);
    std::int32_t type = profile->getUserValue("Type", std::int32_t(-1));
    // Valid types are 0 to 4, so a missing value (-1) or a 5 falls back to training.
    if (type < 0 || type >= TYPE_COUNT)
        type = GAME_TRAINING;
    if (QM::CListBoxGuiElementNew* types = listOf(TYPE_LIST))
        types->setSelectIndex(type);
    mGameType = type;
    enableNations(type != GAME_TRAINING);
    enableDifficulty(type != GAME_TRAINING);
    std::int32_t difficulty = profile->getUserValue("Difficult", std::int32_t(1));
    if (difficulty < 0 || difficulty > 2)
        difficulty = 1;
    // For training the level is only remembered, since its buttons have just been switched off and
    // none should look pressed.
    if (type != GAME_TRAINING)
        selectDifficulty(LEVELS[difficulty]);
    else
        mDifficulty = difficulty;
}

void NewGameMenu::actionPerformed(OgreExt::ActionEvent* event)
{
    if (event == nullptr)
        return;
    ModalOverlay::actionPerformed(event);
    const std::string command = event->getActionCommand();
    MainMenuModule* module = findMainMenuModule();
    // Tested before isConsumed, so the start request is cleared even if the base class has already
    // consumed the event.
    if (command == CANCEL)
    {
        if (module != nullptr)
            module->setStartRequest(std::string());
        return;
    }
    if (event->isConsumed())
        return;
    // Lists and levels are matched by substring, so a command may carry more text around the
    // element's name. START has to match exactly.
    if (command.find(TYPE_LIST) != std::string::npos)
        gameTypeChosen();
    else if (command.find(NATION_LIST) != std::string::npos)
    {
        QM::CListBoxGuiElementNew* nations = listOf(NATION_LIST);
        mNation = nations != nullptr ? nations->getSelectIndex() : 0;
        showNationFlag();
    }
    else if (command.find("NewGame/Level") != std::string::npos)
        selectDifficulty(command);
    else if (command == START)
        start();
}

// Takes over the selected row and brings picture, description, the dependent controls and the
// module's start request in line with it. Row 3, for example, enables nation and difficulty and
// requests "MissionSelect", while row 1 sets an empty request.
void NewGameMenu::gameTypeChosen()
{
    QM::CListBoxGuiElementNew* types = listOf(TYPE_LIST);
    const int row = types != nullptr ? types->getSelectIndex() : -1;
    if (row < 0 || row >= TYPE_COUNT)
        return;
    mGameType = row;
    enableNations(mGameType != GAME_TRAINING);
    enableDifficulty(mGameType != GAME_TRAINING);
    const GameType& type = GAME_TYPES[mGameType];
    setMenuMaterial(PICTURE, std::string(NEW_GAME_MATERIALS) + type.picture);
    setMenuCaption(DESCRIPTION, menuMissionsText(type.description));
    if (MainMenuModule* module = findMainMenuModule())
        module->setStartRequest(type.startRequest);
}

// Stores the choices first, whatever the type. Types 0, 3 and 4 then only write to the log and the
// menu stays open; types 1 and 2 close it as a campaign start.
void NewGameMenu::start()
{
    storeChoices();
    if (mGameType == GAME_TRAINING || mGameType == GAME_TACTIC_MISSIONS)
        notYetAvailable("the mission list");
    else if (mGameType == GAME_PLANNER)
        notYetAvailable("the battle planner");
    else
        dialogClosed("NewCamp/Start");
}

void NewGameMenu::notYetAvailable(const std::string& what)
{
    // insert reports true only for a new entry, so repeated clicks log each text once per menu
    // object.
    if (mReported.insert(what).second)
        logInfo("NewGameMenu::actionPerformed", what + " opens in a later version");
}

void NewGameMenu::storeChoices()
{
    Profile* profile = menuProfile();
    const StringW name = profile != nullptr ? profile->getName() : StringW();
    setMenuCaption(PLAYER_SHADOW, name);
    setMenuCaption(PLAYER_NAME, name);
    // Chosen before the profile test below, so the music follows the nation even when there is no
    // profile to save to.
    if (theQMApp != nullptr && theQMApp->getMediaCenter() != nullptr)
        theQMApp->getMediaCenter()->setPlaylist(theQMApp->getConfigValue(
            mNation == 1 ? "Loader.Media.BackgroundMusic.Japan" : "Loader.Media.BackgroundMusic.USA"));
    if (profile == nullptr)
        return;
    // The reverse of the mapping in refreshFromProfile: row 0 is stored as 1 and row 1 as 2. Both
    // places must change together.
    profile->putUserValue("Nation", std::int32_t(mNation == 1 ? 2 : 1));
    profile->putUserValue("Difficult", std::int32_t(mDifficulty));
    profile->putUserValue("Type", std::int32_t(mGameType));
    profile->save();
}

// Needs the exact button name: "NewGame/Level/Medium" gives level 1, presses that button and
// releases the other two. An unknown name changes neither the buttons nor mDifficulty.
void NewGameMenu::selectDifficulty(const std::string& name)
{
    for (int level = 0; level < 3; ++level)
        if (name == LEVELS[level])
        {
            for (int other = 0; other < 3; ++other)
                if (OgreExt::ButtonElement* found = levelButton(LEVELS[other]))
                    found->setPressState(other == level);
            mDifficulty = level;
        }
}

// Switching on selects the row of mNation again. Switching off blanks the flag and rebuilds the
// rows. The flag is not restored here; showNationFlag does that when a command of the nation list
// arrives.
void NewGameMenu::enableNations(bool on)
{
    QM::CListBoxGuiElementNew* nations = listOf(NATION_LIST);
    if (nations == nullptr)
        return;
    if (on)
    {
        nations->setEnabled(true);
        nations->setCmdCanSelectItems("true");
        nations->setSelectIndex(mNation);
        return;
    }
    setMenuMaterial(FLAG, "SL/GUI/Empty");
    nations->setEnabled(false);
    nations->setCmdCanSelectItems("false");
    fillNations();
}

// Switching off releases all three buttons but leaves mDifficulty alone, so switching on can press
// the same level again.
void NewGameMenu::enableDifficulty(bool on)
{
    for (const char* level : LEVELS)
    {
        OgreExt::ButtonElement* found = levelButton(level);
        if (found != nullptr && !on)
            found->setPressState(false);
        if (Ogre::OverlayElement* element = findOverlayElement(level))
            element->setEnabled(on);
    }
    if (on && mDifficulty >= 0 && mDifficulty <= 2)
        selectDifficulty(LEVELS[mDifficulty]);
}

void NewGameMenu::showNationFlag()
{
    // Guards the index into the two-entry FLAGS. Another value, such as a negative index, becomes
    // 0 and the flag's material is left as it is.
    if (mNation != 0 && mNation != 1)
    {
        mNation = 0;
        return;
    }
    setMenuMaterial(FLAG, std::string(NEW_GAME_MATERIALS) + FLAGS[mNation]);
}

// Both campaign and battle starts become START for this menu's listener. "BPMenu/Start" and an
// empty command pass on unchanged, and other commands leave the menu open.
void NewGameMenu::dialogClosed(const std::string& command)
{
    if (command == "NewCamp/Start" || command == "NewIBat/Start")
        close(START);
    else if (command == "BPMenu/Start" || command.empty())
        close(command);
}
