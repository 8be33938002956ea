#pragma once

#include <string>
#include <vector>

// Holds each plug-in that a plugins.cfg names open from before the engine
// root loads them.  A plug-in that throws while the root's constructor loads
// it is unloaded again as the constructor unwinds, and the exception's code
// (its destructor, its description) lives in that plug-in: the handler that
// catches it needs the library still mapped.  The libraries stay mapped to
// the end of the process; the engine still starts and stops the plug-ins.
// Names that cannot be opened are passed over; the root reports them itself.
class PluginPins
{
public:
    explicit PluginPins(const std::string& pluginsConfig);
    ~PluginPins();
    PluginPins(const PluginPins&) = delete;
    PluginPins& operator=(const PluginPins&) = delete;

    std::size_t count() const { return mHandles.size(); }

private:
    std::vector<void*> mHandles;
};
