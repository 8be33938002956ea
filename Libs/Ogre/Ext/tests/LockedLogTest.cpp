#include "OgreExt/EngineLog.h"
#include "OgreExt/LockedLog.h"

#include <OgreLogManager.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

// Every line of the file: it must be whole and stamped; the texts come back
// in a set, so that a line written twice or lost shows in the count.
std::vector<std::string> stampedTexts(const fs::path& file, std::set<std::string>& texts)
{
    const std::regex stamped("[0-2][0-9]:[0-5][0-9]:[0-6][0-9]: (.*)");
    std::vector<std::string> broken;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
    {
        std::smatch parts;
        if (std::regex_match(line, parts, stamped))
            texts.insert(parts[1]);
        else
            broken.push_back(line);
    }
    return broken;
}
}

// The game's loop, the network threads and the engine's own worker threads
// write the default log and the others at once, the engine without a lock:
// every line must come out whole, stamped, once, in its own log's file.
TEST(LockedLog, everyThreadsLinesComeOutWholeAndOnceInTheirOwnFiles)
{
    constexpr int THREADS = 4;
    constexpr int LINES = 1000;
    const fs::path folder = fs::temp_directory_path() / ("locked_log_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string mainName = (folder / "Game.log").string();
    const std::string otherName = (folder / "Client.log").string();
    {
        Ogre::LogManager logs;
        Ogre::Log* main = OgreExt::createLockedLog(logs, mainName, true);
        Ogre::Log* other = OgreExt::createLockedLog(logs, otherName, false);
        ASSERT_EQ(main, logs.getDefaultLog());
        std::vector<std::thread> writers;
        for (int t = 0; t < THREADS; ++t)
            writers.emplace_back([&, t] {
                for (int i = 0; i < LINES; ++i)
                {
                    const std::string text = std::to_string(t) + " " + std::to_string(i);
                    // Through the game's lock, straight into the engine as its
                    // threads write, and into another log of the same manager.
                    if (i % 3 == 0)
                        OgreExt::writeEngineLog("main " + text, 3);
                    else if (i % 3 == 1)
                        logs.logMessage("main " + text, Ogre::LML_CRITICAL);
                    else
                        other->logMessage("other " + text, Ogre::LML_CRITICAL);
                }
            });
        for (std::thread& writer : writers)
            writer.join();
    }
    std::set<std::string> mainTexts;
    std::set<std::string> otherTexts;
    EXPECT_EQ(std::vector<std::string>(), stampedTexts(mainName, mainTexts));
    EXPECT_EQ(std::vector<std::string>(), stampedTexts(otherName, otherTexts));
    std::size_t mainCount = 0;
    for (int t = 0; t < THREADS; ++t)
        for (int i = 0; i < LINES; ++i)
        {
            const std::string text = std::to_string(t) + " " + std::to_string(i);
            const bool inMain = i % 3 != 2;
            mainCount += inMain ? 1 : 0;
            EXPECT_EQ(1u, (inMain ? mainTexts : otherTexts).count((inMain ? "main " : "other ") + text)) << text;
        }
    EXPECT_EQ(mainCount, mainTexts.size());
    EXPECT_EQ(static_cast<std::size_t>(THREADS * LINES) - mainCount, otherTexts.size());
    fs::remove_all(folder);
}

// A log made again under its name starts its file anew, as the engine's do.
TEST(LockedLog, aLogMadeAgainEmptiesItsFile)
{
    const fs::path file = fs::temp_directory_path() / ("locked_again_" + std::to_string(::getpid()) + ".log");
    for (const char* text : {"first game", "second game"})
    {
        Ogre::LogManager logs;
        OgreExt::createLockedLog(logs, file.string(), true)->logMessage(text);
    }
    std::set<std::string> texts;
    EXPECT_EQ(std::vector<std::string>(), stampedTexts(file, texts));
    EXPECT_EQ(std::set<std::string>{"second game"}, texts);
    fs::remove(file);
}
