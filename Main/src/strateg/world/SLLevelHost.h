#pragma once

#include "Attribute.h"
#include "LuaObject.h"
#include "ObjectAttribute.h"
#include "TextConvert.h"

#include <OgreColourValue.h>
#include <OgreVector.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class QMIndicatorManager;
class SLBase;
class SLWeightGrid;

namespace Ogre
{
class Image;
class RenderTarget;
class SceneManager;
class SceneNode;
}

// What the campaign's module lends the strategic world: the configuration and
// the game parameters, the texts of its tables, the tutorial flags of the
// running mission and the module's switches.  The module installs itself
// while it exists; without it `get` gives a host whose every answer is
// neutral (no configuration, keys as their own texts, an arcade campaign of
// the USA on the map screen), so world classes run in tests without a module.
// Main thread only.
class SLLevelHost
{
public:
    virtual ~SLLevelHost() = default;

    // The stored value at a dotted path ("StrategLevel.InitScript"), or null.
    virtual AttributeRef getConfigValue(const std::string& path) const;
    // The root of the game parameters, or null.
    virtual ObjectAttributeRef getGameParams() const;

    // The main string table's text of the key; the key itself when the entry
    // is missing or empty, so a non-empty key never gives an empty text.
    virtual StringW getString(const std::string& key) const;
    // getString for a key written in the code.
    virtual StringW getText(const char* key) const;
    // The text table's block text of the key; empty when there is none.
    virtual StringW getLongText(const std::string& key) const;
    // The special table's text (message templates); empty when missing.
    virtual StringW getSpecText(const char* key) const;
    // Whether the text table holds a block or a one-line text for the key.
    virtual bool hasText(const std::string& key) const;
    // The text table's one-line text of the key; empty when there is none.
    virtual StringW getTextString(const std::string& key) const;
    // Opens the historic message of a calendar day (a modal panel that pauses
    // the game and also lands in the message list); nothing without a module.
    virtual void showHistoricMessage(const StringW& title, const StringW& text)
    {
        (void)title;
        (void)text;
    }

    // Hands the media layer's play list the track names of the configuration
    // value at the path; nothing without a module.
    virtual void setMusicPlaylist(const std::string& configPath) { (void)configPath; }
    // The page the main menu opens when it is next shown ("Credits"); nothing
    // without a module.
    virtual void requestMainMenuPage(const std::string& page) { (void)page; }

    // The tutorial flags of the running mission; outside a mission every
    // operation does nothing and every read gives nil.
    virtual void setTutorialFlag(const std::string& name, bool value);
    virtual void setTutorialNumber(const std::string& name, std::int32_t value, bool add);
    virtual void setTutorialString(const std::string& name, const std::string& text);
    virtual LuaObject getTutorialFlag(const std::string& name) const;
    virtual LuaObject getTutorialHandler(const std::string& name) const;

    // A mission or tutorial runs.
    virtual bool isMissionMode() const { return false; }
    virtual bool isDebugMode() const { return false; }
    // Every formation at sea shows on the map, whoever sees it (a debugging
    // aid).
    virtual bool isAllSeeing() const { return false; }
    // The main menu, not a campaign, is the active module (the battle planner
    // and the network lobby make units there).
    virtual bool isMainMenuActive() const { return false; }
    // "arcade" or "real".
    virtual std::string getGameType() const { return "arcade"; }
    // The local player's nation, "USA" or "Japan".
    virtual std::string getNation() const { return "USA"; }
    // The current user profile: whether there is one, its "Difficult" value
    // (0 when unset), its nation number (1 the USA, 2 Japan) and its name.
    virtual bool hasProfile() const { return false; }
    virtual std::int32_t getProfileDifficulty() const { return 0; }
    virtual std::int32_t getProfileNation() const { return 0; }
    virtual StringW getProfileName() const { return StringW(); }
    // Which screen has the input: 0 the map, 1 the base window, 2 the
    // home-country window.
    virtual std::int32_t getScreen() const { return 0; }
    virtual void setScreen(std::int32_t screen) { (void)screen; }
    // The share of its maximum fuel a new unit starts with outside debug mode.
    virtual float getFuelFactor() const { return 0.01f; }
    // The campaign was just loaded from a save (until the next frame).
    virtual bool isLoadedFromSave() const { return false; }
    // Between the end of one campaign and the start of the next.
    virtual bool isGameDestroyed() const { return false; }
    // The computer's routines also act for the human player's side.
    virtual bool isHomeCountryAIEnabled() const { return false; }
    // The player's formations may attack markers and foreign bases.
    virtual bool isAttackEnabled() const { return true; }
    // The sound file of a strategic sound event ("BaseClick"); empty when the
    // configuration names none.
    virtual std::string getSoundName(const std::string& event) const;
    // The window the strategic screens are drawn in; null when there is none
    // (then the GUI helpers measure the viewport the GUI system last drew).
    virtual Ogre::RenderTarget* getRenderWindow() const { return nullptr; }
    // The debug layer's picture of a weight grid; false when the host draws
    // none (no module, no pictures).
    virtual bool drawWeightGrid(const SLWeightGrid& grid, Ogre::Image& image) const
    {
        (void)grid;
        (void)image;
        return false;
    }
    // How large map objects are drawn for the camera's height; 1 without a
    // camera.
    virtual float getMapObjectScale() const { return 1.0f; }
    // The pixel of a world point in the strategic view (z unused); (-1, -1)
    // without a camera.
    virtual Ogre::Vector3 projectToScreen(const Ogre::Vector3& point) const
    {
        (void)point;
        return Ogre::Vector3(-1.0f, -1.0f, 0.0f);
    }
    // The strategic scene and the node the map's objects hang on; null
    // without a module (then nothing is drawn).
    virtual Ogre::SceneManager* getSceneManager() const { return nullptr; }
    virtual Ogre::SceneNode* getMapRootNode() const { return nullptr; }
    // Fills the popup menu with the Lua filler (given the menu and the
    // argument) and opens it at the cursor; false when it did not open (no
    // module, or a failing filler, logged).
    virtual bool openPopupMenu(const std::string& filler, const std::string& argument)
    {
        (void)filler;
        (void)argument;
        return false;
    }
    // Moves the camera over the ground point (x, 0, z); nothing without a
    // module.
    virtual void centerCameraOnGround(float x, float z)
    {
        (void)x;
        (void)z;
    }

    // A line of the application's message log, which the console echoes; the
    // log alone (as an error line) without a module.
    virtual void logMessage(const std::string& text);

    // The production page of the home-country window refreshes itself when
    // it is shown; nothing without it.
    virtual void refreshProductionPage() {}
    // The technology page of the home-country window: redrawn after a
    // finished technology, its research queue box refilled after each day's
    // research, hidden when a game is loaded; nothing without the page.
    virtual void refreshTechnologyPage() {}
    virtual void refillResearchQueue() {}
    virtual void hideTechnologyPage() {}
    // The name the production page gives a product ("Ships.X.Prototype");
    // empty without the page.
    virtual StringW getProductDisplayName(const std::string& product) const
    {
        (void)product;
        return StringW();
    }

    // The base window lists the base's formations anew when it shows that
    // base; nothing without the window.
    virtual void baseFormationsChanged(std::int32_t baseId) { (void)baseId; }
    // Opens the base window on the base with the page (empty: the page it
    // showed last); nothing without a window.
    virtual void openBaseWindow(std::int32_t baseId, const std::string& page)
    {
        (void)baseId;
        (void)page;
    }
    // True once for each name per user profile: the profile's first visit
    // of a page; false without a profile or a module.
    virtual bool takeFirstVisit(const std::string& name)
    {
        (void)name;
        return false;
    }
    // Hands the base to the tactical level for a look at it, starting the
    // level with the next frame; false when it could not (no module).
    virtual bool showBaseOnTacticLevel(SLBase& base)
    {
        (void)base;
        return false;
    }

    // The base window's join state: 0 none, 1 a formation on the base is
    // joined, 2 airplanes are joined for transport; -1 without a base window.
    virtual std::int32_t getBaseJoinMode() const { return -1; }
    // Why the formation may not take part in the join ("IDS_JoinCheck_"
    // plus it is the text key); empty when the base window keeps nothing.
    virtual std::string getJoinProblem(std::int32_t formationId) const
    {
        (void)formationId;
        return std::string();
    }
    // A rename box has the keys: the module passes only Escape on and keeps
    // the camera keys off.  Without a module nothing is typed into.
    virtual void setNameEditing(bool editing) { (void)editing; }
    virtual bool isNameEditing() const { return false; }

    // The level's on-screen markers; null without a module.
    virtual QMIndicatorManager* getIndicatorManager() const { return nullptr; }
    // Plays a sound file once at full share; nothing without a module.
    virtual void playSoundFile(const std::string& file) { (void)file; }

    // The map's input: the cursor's look (a material name) and the last one
    // set, whether a key (the engine's key code) is down, whether the cursor
    // is over the interface rather than the board, and whether a modal panel
    // has the input.  Without a module no key is down and nothing is shown.
    virtual void setCursor(const std::string& material) { (void)material; }
    // The mouse cursor's offset from the screen centre in frustum units, as
    // the map's picking takes it; the centre without a module.
    virtual std::pair<float, float> getCursorOffset() const { return {0.0f, 0.0f}; }
    virtual std::string getCursorName() const { return std::string(); }
    virtual bool isKeyDown(int keyCode) const
    {
        (void)keyCode;
        return false;
    }
    virtual bool isCursorOverInterface() const { return false; }
    virtual bool isModalOverlayShown() const { return false; }
    // The line of the main panel under the map ("SL/Main/MiscInfo").
    virtual void setMiscInfoText(const StringW& text, const Ogre::ColourValue& colour)
    {
        (void)text;
        (void)colour;
    }
    virtual void hideOverlay(const std::string& name) { (void)name; }
    // The program's message box with the text alone; logged without a module.
    virtual void showMessageBox(const StringW& text);
    // The message box with a picture (empty: the default one), a text colour
    // and centred text or not, without button actions; logged without a
    // module.
    virtual void showPictureMessageBox(const StringW& text, const std::string& picture,
                                       const Ogre::ColourValue& colour, bool centred)
    {
        (void)picture;
        (void)colour;
        (void)centred;
        showMessageBox(text);
    }
    // Whether the message box is open, and text appended to its text area;
    // no box without a module.
    virtual bool isMessageBoxOpen() const { return false; }
    virtual void appendToMessageBox(const StringW& text) { (void)text; }
    // Lights a main-screen element for the milliseconds given (or puts its
    // light out); nothing without a module.
    virtual void setElementLighting(const std::string& element, bool on, std::int32_t milliseconds)
    {
        (void)element;
        (void)on;
        (void)milliseconds;
    }

    // True the first time a fault of the configuration or the data is named to
    // this host: such faults are told once per campaign, not at every refresh,
    // and a new campaign (a new host) tells them again.
    bool firstTelling(const std::string& fault);

    // Not owned; null removes the host.
    static void install(SLLevelHost* host) { msHost = host; }
    // The installed host, or the neutral one; never null.
    static SLLevelHost* get();
    // A module has installed itself.
    static bool isInstalled() { return msHost != nullptr; }

private:
    static inline SLLevelHost* msHost = nullptr;
    std::vector<std::string> mToldFaults;
};
