/*
 * Takes the program from its arguments to its exit code. runGame parses the command line, takes
 * the one-copy lock, checks the main archive, sets the application up and hands it to
 * runApplication, which picks the first module from the options. Each stage can end the run early,
 * and the order decides which message the player sees. Once the application exists, the paths that
 * return from runGame delete it through deleteApplication, and where an error box follows, the
 * deletion comes first.
 */
#include "GameEntry.h"

#include "CloseRequest.h"
#include "CommandLine.h"
#include "GameModule.h"
#include "GameModuleManager.h"
#include "InstanceLock.h"
#include "Log.h"
#include "MachineValues.h"
#include "QuillmarApplication.h"
#include "SystemMessageBox.h"
#include "TextConvert.h"

#include "OgreExt/Display.h"
#include "OgreExt/Exception.h"

#include <SDL.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <memory>

namespace
{
const char* const LOCK_FILE = "../config/Corvane_DuplicateCheck.lock";
const char* const MACHINE_VALUES_FILE = "../config/machine-values.txt";
const char* const PID_KEY = "SOFTWARE\\Orvenholt\\Corvane\\PID";
const char* const MAIN_ARCHIVE = "../data/arch0000.qma";
const char* const EXCEPTION_CAPTION = "An exception has occured!";
// The usage text's first words: the program as the player starts it.
const char* const USAGE_PREFIX = "Usage: qm";

// Looks at presence, file type and size only; the contents are not read. stat follows links, so a
// linked archive is judged by its target, while a folder of that name fails.
bool mainArchiveIsIntact()
{
    struct stat info;
    if (::stat(MAIN_ARCHIVE, &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    // Only the low 32 bits count, as the game has always compared them.
    return (static_cast<unsigned long long>(info.st_size) & 0xFFFFFFFFull) == MAIN_ARCHIVE_SIZE;
}

// The game's options in the game's order.
struct GameOptions
{
    CommandLine line;
    CommandLine::OptionRef fullScreen, windowed, console, editor, makeCache, help;
    CommandLine::ParamOptionRef activate, environment;
    CommandLine::ParameterRef moduleName, environmentName;

    GameOptions()
    {
        line.addSwitch("n", "nocheck", "Disable system checking.", false);
        fullScreen = line.addSwitch("f", "fullscreen", "Run in fullscreen mode regardless of configuration settings.",
                                    false);
        windowed = line.addSwitch("w", "windowed", "Run in windowed mode regardless of configuration settings.",
                                  false);
        console = line.addSwitch("c", "console", "Run with console support.", false);
        activate = line.addParamOption("a", "activate", "Select the game module to be activated first.", false);
        moduleName = activate->addParameter("module_name", true);
        editor = line.addSwitch("e", "editor", "Run in editor mode. Now working for tactic level only. Sorry.", false);
        makeCache = line.addSwitch("m", "makeCache", "Create cache for all the tactic maps.", false);
        environment = line.addParamOption("", "environment",
                                          "Select the environment to be loaded when tactic level starts.", false);
        environmentName = environment->addParameter("environment_name", true);
        help = line.addSwitch("h", "help", "Print this text and end.", false);
    }

    // An option given without its value counts as not given.
    bool valueOf(const CommandLine::ParamOptionRef& option, const CommandLine::ParameterRef& parameter,
                 std::string& value) const
    {
        // On false the value is left untouched, so a caller's earlier setting survives.
        if (!line.isSet(option) || parameter->getValueCount() == 0)
            return false;
        value = parameter->getValue(0);
        return true;
    }
};

// What the handlers do to the window before a box may cover it: a full-screen
// window would hide the box.
void leaveFullScreen()
{
    // Both pointers are checked because the failure may have come before the display or its window
    // existed.
    OgreExt::Display* display = OgreExt::Display::getSingletonPtr();
    if (display != nullptr && display->getSdlWindow() != nullptr)
        SDL_SetWindowFullscreen(display->getSdlWindow(), 0);
}

void deleteApplication(std::unique_ptr<QuillmarApplication>& application)
{
    // The destructor runs first and the global pointer is cleared after it, so nothing can reach
    // the deleted application through theQMApp.
    application.reset();
    theQMApp = nullptr;
}

int runApplication(QuillmarApplication& application, GameOptions& options)
{
    std::string first;
    // The order of the tests is the precedence: makeCache beats editor, and editor beats activate.
    // With both makeCache and editor given, only the cache run takes place.
    if (options.line.isSet(options.makeCache))
    {
        application.makeCacheMode = true;
        g_DefaultModuleName.clear();
        application.run("TacticLevel");
        // The only branch with its own exit code: 1 tells the caller that the cache was not made.
        // The others return 0 unless an exception leaves run.
        return application.isCacheCreated() ? 0 : 1;
    }
    else if (options.line.isSet(options.editor))
    {
        application.setEditorMode(true);
        g_DefaultModuleName = "MainMenu";
        application.run("TacticLevel");
    }
    else if (options.valueOf(options.activate, options.moduleName, first))
    {
        // The tactical level is not made its own default: "TacticLevel" starts that level and
        // leaves "MainMenu" as the place for switches with an empty name. Any other name given
        // becomes both the first module and the default.
        g_DefaultModuleName = first == "TacticLevel" ? std::string("MainMenu") : first;
        application.run(first);
    }
    else
        application.run(std::string());
    return 0;
}
}

// For example, the arguments -a and Main Menu become -a "Main Menu", with single spaces between
// arguments and none at the ends.
std::string joinArguments(int argc, const char* const* argv)
{
    std::string text;
    for (int i = 1; i < argc; ++i)
    {
        // Building a std::string from a null pointer is undefined, so a null entry is treated as
        // an empty argument.
        const std::string argument = argv[i] != nullptr ? argv[i] : "";
        if (i > 1)
            text += ' ';
        // Every blank the parser splits at is quoted, line breaks included.
        if (!argument.empty() && argument.find_first_of(" \t\n\r\v\f\"") == std::string::npos)
        {
            text += argument;
            continue;
        }
        // An empty argument also comes here and becomes a pair of quotes, so it keeps its place in
        // the line.
        text += '"';
        for (char c : argument)
            if (c != '"')
                text += c;
        text += '"';
    }
    return text;
}

int runGame(const std::string& commandLine, const std::function<void(QuillmarApplication&)>& registerModules)
{
    // Asking for the usage needs neither the main archive nor the one-copy check.
    GameOptions options;
    // A bad command line is not reported yet: the result is kept until the lock and the archive
    // have been checked, so a second copy with a wrong option gets the second-copy message and -1.
    const CommandLine::ResultRef result = options.line.parse(commandLine);
    if (result->kind == CommandLine::ParseOk && options.line.isSet(options.help))
    {
        std::printf("%s%s", USAGE_PREFIX, options.line.usage().c_str());
        return 0;
    }
    // Before the window layer starts, which then keeps these handlers.
    installCloseSignalHandlers();
    // Without the hint SDL would install its own handlers for SIGINT and SIGTERM and turn them
    // into quit events.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");

    // Declared before the application, so it is destroyed after it, and the lock object lives
    // until runGame returns.
    InstanceLock lock;
    // Only a lock held elsewhere stops the start; with any other result the game goes on.
    if (lock.acquire(LOCK_FILE) == InstanceLockResult::HeldElsewhere)
    {
        SystemMessageBox::show(utf16ToUtf8(QuillmarApplication::getCommonMessage("IDS_CANNOT_START_TWICE_CAPTION")),
                               utf16ToUtf8(QuillmarApplication::getCommonMessage("IDS_CANNOT_START_TWICE")),
                               MessageBoxIcon::Information);
        return -1;
    }
    // Written after the lock test, so a refused second copy does not overwrite the running game's
    // number.
    MachineValues(MACHINE_VALUES_FILE).setValue(PID_KEY, static_cast<std::uint32_t>(::getpid()));

    if (!mainArchiveIsIntact())
    {
        SystemMessageBox::show("Error", "Game archive is corrupted!", MessageBoxIcon::Error);
        return -1;
    }

    // ParseNotGiven is let through like ParseOk; the other kinds show the usage and become the
    // exit code.
    if (result->kind != CommandLine::ParseOk && result->kind != CommandLine::ParseNotGiven)
    {
        const std::string text = CommandLine::describe(*result) + "\n\n" + USAGE_PREFIX + options.line.usage();
        SystemMessageBox::show("Usage info", text, MessageBoxIcon::Information);
        return result->kind;
    }

    auto application = std::make_unique<QuillmarApplication>();
    // Full screen wins when both switches are given.
    if (options.line.isSet(options.fullScreen))
        application->fullScreenOption = true;
    else if (options.line.isSet(options.windowed))
        application->windowedOption = true;
    if (options.line.isSet(options.editor))
        application->setEditorMode(true);
    if (options.line.isSet(options.console))
        application->consoleSupport = true;
    // The return value is not needed: without a usable value, environmentOption keeps what the
    // application's constructor gave it.
    options.valueOf(options.environment, options.environmentName, application->environmentOption);

    bool ready = false;
    try
    {
        ready = application->setup(true);
        if (ready)
            registerModules(*application);
    }
    catch (const Ogre::Exception& failure)
    {
        // A set-up that throws ends like one that fails; the log has the reason.
        logError("runGame", "set-up stopped: " + failure.getFullDescription());
    }
    catch (const std::exception& failure)
    {
        logError("runGame", std::string("set-up stopped: ") + failure.what());
    }
    if (!ready)
    {
        // The application goes before the box appears, so its window can't cover the message.
        deleteApplication(application);
        SystemMessageBox::show("Ouch!", "An error has encountered while setting up the application.\nSee log for details.",
                               MessageBoxIcon::Warning);
        return -1;
    }

    int exitCode = 0;
    try
    {
        exitCode = runApplication(*application, options);
    }
    catch (const Ogre::Exception& failure)
    {
        // Ogre::Exception derives from std::exception, so this handler has to stand before the
        // next one, which would otherwise catch engine errors and return -77 for them.
        leaveFullScreen();
        const int number = OgreExt::exceptionNumber(failure);
        // The log has the engine's full text, with the source file and line.
        logError("runGame", failure.getFullDescription());
        const std::string description = OgreExt::playerDescription(failure);
        deleteApplication(application);
        SystemMessageBox::show(EXCEPTION_CAPTION, description, MessageBoxIcon::Error);
        return number;
    }
    catch (const std::exception& failure)
    {
        leaveFullScreen();
        // Logged through the application, so this must come before it is deleted.
        application->logMessage(std::string("std error: ") + failure.what());
        deleteApplication(application);
        SystemMessageBox::show(EXCEPTION_CAPTION, failure.what(), MessageBoxIcon::Error);
        return -77;
    }
    catch (...)
    {
        // Nothing is known about the thrown object, so this path only logs and shows no box.
        leaveFullScreen();
        logError("WinMain", "UNKNOWN EXCEPTION CAUGHT!!!");
        deleteApplication(application);
        return -80;
    }
    deleteApplication(application);
    return exitCode;
}
