#pragma once

#include <string>

// Where the strategic world reads the player's map options ("HistoryMessagesOpt"):
// the strategic map installs itself while it exists.  Without one every option
// counts as off.  Main thread only.
class SLOptionSource
{
public:
    virtual ~SLOptionSource() = default;
    virtual bool getOption(const std::string& name) const = 0;

    // Not owned; null removes the source.
    static void install(const SLOptionSource* source) { msSource = source; }
    static const SLOptionSource* get() { return msSource; }
    // The option through the installed source; false without one.
    static bool isOptionOn(const std::string& name) { return msSource != nullptr && msSource->getOption(name); }

private:
    static inline const SLOptionSource* msSource = nullptr;
};
