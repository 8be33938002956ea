#pragma once

#include "Attribute.h"

#include <string>

class MediaCenter;
class Profile;

namespace OgreExt
{
class InputReader;
}

// What the tactical level module asks of the application shell: its
// configuration, the player's profile, whether the main menu is the active
// module and the input reader.  The game's shell is TLApplicationShell; tests
// give their own.  Main thread only.
class TLModuleShell
{
public:
    virtual ~TLModuleShell() = default;

    // The stored value at a dotted path; null when it is missing.
    virtual AttributeRef getConfigValue(const std::string& path) const = 0;
    // Null when no profile was chosen.
    virtual Profile* getCurrentProfile() const = 0;
    virtual bool isMainMenuActive() const = 0;
    virtual bool isEditorMode() const = 0;
    // The root of the game parameters; null when they were not loaded.
    virtual AttributeRef getGameParams() const = 0;
    // Null when the shell has no input.
    virtual OgreExt::InputReader* getInputReader() const = 0;
    // Null when the game runs without media.
    virtual MediaCenter* getMediaCenter() const = 0;
    // The battle-info tree another module handed over; null when none was.
    virtual AttributeRef getInterModuleData() const { return AttributeRef(); }
    // A line of the mission log.
    virtual void logMissionMessage(const std::string& /*text*/) {}
    // The strategic level plays a campaign whose battle this is.
    virtual bool isCampaignRunning() const { return false; }
    // The module a switch with an empty name goes to next.
    virtual void setNextModuleName(const std::string& /*name*/) {}
};

// The shell of the running game (`theQMApp`); before the application exists
// it answers as a shell with nothing set up.
class TLApplicationShell : public TLModuleShell
{
public:
    AttributeRef getConfigValue(const std::string& path) const override;
    Profile* getCurrentProfile() const override;
    bool isMainMenuActive() const override;
    bool isEditorMode() const override;
    AttributeRef getGameParams() const override;
    OgreExt::InputReader* getInputReader() const override;
    MediaCenter* getMediaCenter() const override;
    AttributeRef getInterModuleData() const override;
    void logMissionMessage(const std::string& text) override;
    bool isCampaignRunning() const override;
    void setNextModuleName(const std::string& name) override;
};
