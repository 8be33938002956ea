// The game's command line: the input is the text after the program's name,
// parsed against the options the game declares.

#include "CommandLine.h"
#include "FuzzSupport.h"

#include <string>

namespace
{
// The game's own option set, declared in the game's order.
struct GameOptions
{
    CommandLine line;
    // Handles are kept only for the two options that take a parameter, since readValues needs both
    // the option and its parameter; the switches are declared and not read back.
    CommandLine::ParamOptionRef activate, environment;
    CommandLine::ParameterRef moduleName, environmentName;

    GameOptions()
    {
        line.addSwitch("n", "nocheck", "Disable system checking.", false);
        line.addSwitch("f", "fullscreen", "Run in fullscreen mode regardless of configuration settings.", false);
        line.addSwitch("w", "windowed", "Run in windowed mode regardless of configuration settings.", false);
        line.addSwitch("c", "console", "Run with console support.", false);
        activate = line.addParamOption("a", "activate", "Select the game module to be activated first.", false);
        // The parameter is added through the handle addParamOption has just returned, so the
        // option has to be declared first.
        moduleName = activate->addParameter("module_name", true);
        line.addSwitch("e", "editor", "Run in editor mode.", false);
        line.addSwitch("m", "makeCache", "Create cache for all the tactic maps.", false);
        environment = line.addParamOption("", "environment",
                                          "Select the environment to be loaded when tactic level starts.", false);
        environmentName = environment->addParameter("environment_name", true);
        line.addSwitch("h", "help", "Print this text and end.", false);
    }
};

// Reads each value the parse stored for the parameter and drops it: the reading itself is what is
// exercised. An option that is not set is passed over, and a count of zero reads nothing.
void readValues(const CommandLine& line, const CommandLine::ParamOptionRef& option,
                const CommandLine::ParameterRef& parameter)
{
    if (line.isSet(option))
        for (std::size_t i = 0; i < parameter->getValueCount(); ++i)
            parameter->getValue(i);
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Built anew for each input, so that no value parsed from one text is still set when the next
    // is read.
    GameOptions options;
    // The length is passed along, so zero bytes inside the input reach the parser too.
    const CommandLine::ResultRef result =
        options.line.parse(std::string(reinterpret_cast<const char*>(data), size));
    // The result is dereferenced unchecked, so parse must return one for every text, even one it
    // refuses.
    CommandLine::describe(*result);
    readValues(options.line, options.activate, options.moduleName);
    readValues(options.line, options.environment, options.environmentName);
    options.line.usage();
    return 0;
}
