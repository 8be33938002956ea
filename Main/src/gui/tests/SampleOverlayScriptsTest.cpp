#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// The engine's script compiler drops a whole top-level block it cannot read
// with one log line, and the game then finds no overlay of that name: the
// interface piece simply never shows.  Reading the files' outer level here
// catches such a block before a player misses it.
namespace
{
std::string trimmed(const std::string& line)
{
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return std::string();
    const auto last = line.find_last_not_of(" \t\r");
    return line.substr(first, last - first + 1);
}

bool startsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

bool isOuterEntry(const std::string& line)
{
    // An element outside any overlay is a template.
    return line == "{" || line == "}" || startsWith(line, "//") || startsWith(line, "overlay ") ||
           startsWith(line, "overlay_element ") || startsWith(line, "abstract ") || startsWith(line, "import ");
}

// "file:line: text" for every line at brace depth 0 that opens no overlay,
// template or import.  The engine still reads the older "template" and
// "element Type(name)" forms, with a warning each: every start wrote
// hundreds of them.
std::vector<std::string> strayOuterLines(const std::filesystem::path& file)
{
    std::vector<std::string> stray;
    std::ifstream in(file);
    std::string raw;
    int depth = 0;
    for (int number = 1; std::getline(in, raw); ++number)
    {
        const std::string line = trimmed(raw);
        if (depth == 0 && !line.empty() && !isOuterEntry(line))
            stray.push_back(file.filename().string() + ":" + std::to_string(number) + ": " + line);
        for (char c : line)
            depth += c == '{' ? 1 : c == '}' ? -1 : 0;
    }
    if (depth != 0)
        stray.push_back(file.filename().string() + ": braces do not close");
    return stray;
}
}

TEST(SampleOverlayScripts, everyOuterBlockIsAnOverlayOrATemplate)
{
    const std::filesystem::path folder = std::filesystem::path(QM_DATA_DIR) / "arch0000" / "gui";
    int files = 0;
    std::vector<std::string> stray;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
    {
        if (entry.path().extension() != ".overlay")
            continue;
        ++files;
        for (const std::string& line : strayOuterLines(entry.path()))
            stray.push_back(line);
    }
    ASSERT_GT(files, 0) << folder;
    EXPECT_EQ(std::vector<std::string>(), stray);
}

TEST(SampleOverlayScripts, everyElementIsWrittenInTheEnginesCurrentForm)
{
    const std::filesystem::path folder = std::filesystem::path(QM_DATA_DIR) / "arch0000" / "gui";
    std::vector<std::string> old;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
    {
        if (entry.path().extension() != ".overlay")
            continue;
        std::ifstream in(entry.path());
        std::string raw;
        for (int number = 1; std::getline(in, raw); ++number)
        {
            const std::string line = trimmed(raw);
            if (startsWith(line, "template ") || startsWith(line, "element ") || startsWith(line, "container "))
                old.push_back(entry.path().filename().string() + ":" + std::to_string(number) + ": " + line);
        }
    }
    EXPECT_EQ(std::vector<std::string>(), old);
}
