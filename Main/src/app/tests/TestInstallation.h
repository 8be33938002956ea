#pragma once

// A throw-away installation for starting the game program: bin/ holds links
// to the staged programs and libraries, data/ links to the staged archives
// (a copy of the modules' folder, which the game writes into),
// config/ copies of the staged configuration that a test may change.  The
// program runs in it with QM_NONINTERACTIVE and the null sound device, and
// its exit code, standard error and log are read back.  The program needs a
// display (xvfb-run); without one `hasDisplay` is false and the tests skip
// (fail under CI=true, see WindowTestSkip.h).

#include "WindowTestSkip.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

class TestInstallation
{
public:
    struct Outcome
    {
        int exitCode = 0;       // as the program returned it (-1, not 255)
        std::string errors;     // standard error
        std::string output;     // standard output
    };

    TestInstallation()
    {
        std::string pattern = (fs::temp_directory_path() / "qm-install-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        const fs::path stage = QM_STAGE_DIR;
        fs::create_directories(root / "bin");
        for (const auto& entry : fs::directory_iterator(stage / "bin"))
            fs::create_symlink(entry.path(), root / "bin" / entry.path().filename());
        fs::create_directories(root / "data");
        for (const auto& entry : fs::directory_iterator(stage / "data"))
        {
            // The game writes into its modules' folder: a copy keeps the
            // stage as it was built.
            if (entry.path().filename() == "modules")
                fs::copy(entry.path(), root / "data" / "modules", fs::copy_options::recursive);
            else
                fs::create_symlink(entry.path(), root / "data" / entry.path().filename());
        }
        fs::copy(stage / "config", root / "config", fs::copy_options::recursive);
    }

    ~TestInstallation()
    {
        std::error_code error;
        fs::remove_all(root, error);
    }

    static bool hasDisplay() { return std::getenv("DISPLAY") != nullptr; }

    fs::path path(const std::string& relative) const { return root / relative; }

    // Replaces the first occurrence of `from` in a configuration file.
    void editConfig(const std::string& file, const std::string& from, const std::string& to) const
    {
        std::string text = read(root / "config" / file);
        const std::size_t at = text.find(from);
        ASSERT_NE(std::string::npos, at) << from;
        text.replace(at, from.size(), to);
        write(root / "config" / file, text);
    }

    // The initialisation script becomes this Lua text.
    void setInitScript(const std::string& lua) const
    {
        write(root / "config" / "test_init.lua", lua);
        editConfig("gamecfg.xml", "res://init.lua", "../config/test_init.lua");
    }

    // `environment`: "NAME=value" entries that replace the defaults; a bare
    // "NAME" leaves that variable out.
    Outcome run(const std::vector<std::string>& arguments, const std::string& program = "qm_testmodule",
                const std::vector<std::string>& environment = {}) const
    {
        return finish(start(arguments, program, environment));
    }

    // The program started and left running (to be signalled); finish waits
    // for it.  -1 (and a test failure) when it cannot start.
    pid_t start(const std::vector<std::string>& arguments, const std::string& program = "qm_testmodule",
                const std::vector<std::string>& environment = {}) const
    {
        std::vector<std::string> args{(root / "bin" / program).string()};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);

        std::vector<std::string> env = environment;
        for (const char* fallback : {"QM_NONINTERACTIVE=1", "ALSOFT_DRIVERS=null"})
            env.emplace_back(fallback);
        for (char** e = environ; *e != nullptr; ++e)
            env.emplace_back(*e);
        // The first entry of a name wins.
        std::vector<std::string> unique;
        std::vector<std::string> seenNames;
        for (const std::string& entry : env)
        {
            const std::size_t equals = entry.find('=');
            const std::string name = entry.substr(0, equals) + "=";
            bool seen = false;
            for (const std::string& kept : seenNames)
                seen = seen || kept == name;
            if (seen)
                continue;
            seenNames.push_back(name);
            if (equals != std::string::npos)
                unique.push_back(entry);
        }
        env = unique;
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, errorsFile().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 1, outputFile().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t child = 0;
        const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
        {
            ADD_FAILURE() << "cannot start " << argv[0];
            return -1;
        }
        return child;
    }

    Outcome finish(pid_t child) const
    {
        Outcome outcome;
        if (child <= 0)
            return outcome;
        int status = 0;
        ::waitpid(child, &status, 0);
        if (!WIFEXITED(status))
            ADD_FAILURE() << "the program did not exit normally (signal " << WTERMSIG(status) << ")";
        outcome.exitCode = static_cast<signed char>(WEXITSTATUS(status));
        outcome.errors = read(errorsFile());
        outcome.output = read(outputFile());
        return outcome;
    }

    // True once the program has ended; it is left to `finish` to collect.
    static bool hasEnded(pid_t child)
    {
        siginfo_t ended = {};
        return ::waitid(P_PID, id_t(child), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == child;
    }

    // `finish`, but a program still running after `wait` (one that hangs) is
    // killed and reported as a test failure instead of waited for.
    Outcome finishWithin(pid_t child, std::chrono::seconds wait) const
    {
        const auto end = std::chrono::steady_clock::now() + wait;
        while (child > 0 && !hasEnded(child) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (child > 0 && !hasEnded(child))
        {
            ADD_FAILURE() << "the game did not end; killed";
            ::kill(child, SIGKILL);
        }
        return finish(child);
    }

    std::string log() const { return read(root / "Quillmar.log"); }
    fs::path errorsFile() const { return root / "stderr.txt"; }
    fs::path outputFile() const { return root / "stdout.txt"; }

    static std::string read(const fs::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static void write(const fs::path& file, const std::string& text)
    {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    }

    fs::path root;
};

#define SKIP_WITHOUT_DISPLAY()                                      \
    if (!TestInstallation::hasDisplay())                            \
    {                                                               \
        reportWindowUnavailable("no DISPLAY");                      \
        GTEST_SKIP() << "needs a display: run under xvfb-run";      \
    }
