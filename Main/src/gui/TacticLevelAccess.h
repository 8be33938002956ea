#pragma once

#include "TextConvert.h"

#include <string>

// What the shared overlay services ask of the tactical level module: its
// pause, whether a network game runs, its text table and the map it is about
// to load.  The tactical module (or an adapter in the shell) installs itself;
// tests install a fake.  Without one the services act as on a screen without
// a tactical level: never paused, no network, no texts.
class TacticLevelAccess
{
public:
    virtual ~TacticLevelAccess() = default;
    virtual bool isPaused() const = 0;
    // The pause command (through the lock-step queue in a network game).
    virtual void sendSetPause(bool pause) = 0;
    // True while a network client exists.
    virtual bool isNetworkGame() const = 0;
    virtual bool hasText(const std::string& key) const = 0;
    virtual StringW getText(const std::string& key) const = 0;
    // The map path last given to the level's setMapToLoad; empty when none.
    virtual std::string getMapToLoad() const = 0;
};

// Not owned; null uninstalls.
void setTacticLevelAccess(TacticLevelAccess* access);
TacticLevelAccess* getTacticLevelAccess();
