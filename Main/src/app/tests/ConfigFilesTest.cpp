/*
 * Checks how the configuration and the mod list are read from disk, using files written into a
 * temporary folder. TempDir makes that folder, hands out paths in it for present and absent files,
 * and removes it at the end of its scope. The configuration tests give loadConfiguration a current
 * and a default path and look up Depth, whose value tells which file was read. The mod tests check
 * which entries readActiveMods returns and in which order.
 */
#include "ConfigFiles.h"

#include "ConfigValues.h"
#include "Log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <stdlib.h>
#include <unistd.h>

namespace
{
class TempDir
{
public:
    TempDir()
    {
        // mkdtemp: a folder left by a crashed run under a recycled process id
        // would hand this run its files.
        std::string pattern = (std::filesystem::temp_directory_path() / "qm_configfiles_XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a folder for the test in " + pattern);
        path = pattern;
    }
    ~TempDir()
    {
        // The overload with an error code reports a failed removal there instead of throwing,
        // since an exception leaving a destructor would end the whole test program.
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
    std::string write(const std::string& name, const std::string& text) const
    {
        const std::filesystem::path file = path / name;
        // The stream is a temporary that closes at the end of this statement, so the text is
        // written out before the caller gets the path.
        std::ofstream(file) << text;
        return file.string();
    }
    std::string file(const std::string& name) const { return (path / name).string(); }
    std::filesystem::path path;
};

std::string treeWithDepth(int depth)
{
    return "<root><object name=\"\"><integer name=\"Depth\" value=\"" + std::to_string(depth) + "\" /></object></root>";
}
}

TEST(ConfigFiles, configurationFallbackCases)
{
    struct Case
    {
        const char* name;
        const char* current;   // null: no such file
        const char* defaults;
        int expectedDepth;     // 0: no tree
    };
    // Named strings, because the cases keep only the pointers from c_str(), which would dangle if
    // they came from temporaries.
    const std::string current = treeWithDepth(16);
    const std::string defaults = treeWithDepth(32);
    const Case cases[] = {
        {"current wins", current.c_str(), defaults.c_str(), 16},
        {"defaults without current", nullptr, defaults.c_str(), 32},
        {"defaults when current is corrupt", "<root><object", defaults.c_str(), 32},
        {"defaults when current is no object", "<root><integer name=\"x\" value=\"1\" /></root>", defaults.c_str(), 32},
        {"neither", nullptr, nullptr, 0},
    };
    for (const Case& c : cases)
    {
        TempDir dir;
        const std::string currentPath = c.current ? dir.write("currentcfg.xgz", c.current) : dir.file("currentcfg.xgz");
        const std::string defaultPath = c.defaults ? dir.write("gamecfg.xml", c.defaults) : dir.file("gamecfg.xml");
        const AttributeRef config = loadConfiguration(currentPath, defaultPath);
        // A failed lookup yields the fallback 0, which differs from both 16 and 32, so it cannot
        // pass for either file.
        if (c.expectedDepth == 0)
            EXPECT_TRUE(config.isNull()) << c.name;
        else
            EXPECT_EQ(getIntValue(findConfigValue(config, "Depth"), 0), c.expectedDepth) << c.name;
    }
}

// A first start has no current configuration: that is no fault to warn of.
TEST(ConfigFiles, aMissingCurrentConfigurationIsReadFromTheDefaultsWithoutAWarning)
{
    struct Lines : LogSink
    {
        // Takes over the log on construction; the destructor puts the earlier sink back, so later
        // tests do not log into a dead object.
        Lines() : previous(getLogSink()) { setLogSink(this); }
        ~Lines() override { setLogSink(previous); }
        void write(const std::string& line, int) override { text += line + '\n'; }
        LogSink* previous;
        std::string text;
    } log;
    TempDir dir;
    const AttributeRef config = loadConfiguration(dir.file("currentcfg.xgz"), dir.write("gamecfg.xml", treeWithDepth(32)));
    EXPECT_EQ(getIntValue(findConfigValue(config, "Depth"), 0), 32);
    EXPECT_EQ(std::string::npos, log.text.find("WARNING")) << log.text;
}

TEST(ConfigFiles, activeModsInNameOrder)
{
    TempDir dir;
    // Only Alpha and Zeta qualify: Beta is inactive, Gamma has no Path, Delta has no Active and
    // NotAMod is no object. Zeta stands first in the file, so getting Alpha first shows the
    // sorting.
    const std::string list = dir.write("modscfg.xml", R"(<root><object name="">
  <object name="Zeta"><boolean name="Active" value="true" /><string name="Type" value="QMA" /><string name="Path" value="../mods/z" /></object>
  <object name="Alpha"><boolean name="Active" value="true" /><string name="Type" value="FileSystem" /><string name="Path" value="../mods/a" /></object>
  <object name="Beta"><boolean name="Active" value="false" /><string name="Type" value="QMA" /><string name="Path" value="../mods/b" /></object>
  <object name="Gamma"><boolean name="Active" value="true" /><string name="Type" value="QMA" /></object>
  <object name="Delta"><string name="Type" value="QMA" /><string name="Path" value="../mods/d" /></object>
  <integer name="NotAMod" value="1" />
</object></root>)");
    const std::vector<ModLocation> mods = readActiveMods(list);
    ASSERT_EQ(mods.size(), 2u);
    EXPECT_EQ(mods[0].name, "Alpha");
    EXPECT_EQ(mods[0].type, "FileSystem");
    EXPECT_EQ(mods[0].path, "../mods/a");
    EXPECT_EQ(mods[1].name, "Zeta");
    EXPECT_EQ(mods[1].path, "../mods/z");
}

TEST(ConfigFiles, missingModListGivesNoMods)
{
    TempDir dir;
    EXPECT_TRUE(readActiveMods(dir.file("modscfg.xml")).empty());
}
