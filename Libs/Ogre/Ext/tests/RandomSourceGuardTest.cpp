// Gameplay randomness must come from the layer's synchronised table: a call to
// the engine's own random functions anywhere outside the layer would draw from
// the non-networked stream (the engine's provider) and split a network game.
// This check scans the project's sources for such calls.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace
{
// The pattern is compiled once and reused for the lines of the scan. Its first half needs the
// exact prefix Ogre::Math::, so OgreExt::Math:: does not match. The second half wants an opening
// bracket after randomDeviant, with optional spaces, so longer names such as randomDeviantSync
// pass.
const std::regex& forbiddenCall()
{
    static const std::regex pattern(
        R"(Ogre::Math::(UnitRandom|RangeRandom|SymmetricRandom)\b|(\.|->|Vector3::)\s*randomDeviant\s*\()");
    return pattern;
}

bool isForbidden(const std::string& line)
{
    return std::regex_search(line, forbiddenCall());
}

bool isSource(const fs::path& path)
{
    const std::string ext = path.extension().string();
    return ext == ".cpp" || ext == ".h" || ext == ".hpp" || ext == ".cc" || ext == ".inl";
}

// The layer itself implements the streams; build folders hold no sources of ours.
bool isExempt(const fs::path& relative)
{
    // rfind from position 0 can match only at the start, which makes these prefix tests: "build"
    // also covers a folder called build-debug. The generic form has forward slashes on every
    // platform.
    const std::string text = relative.generic_string();
    return text.rfind("Libs/Ogre/Ext/", 0) == 0 || text.rfind("build", 0) == 0
        || text.rfind(".git", 0) == 0;
}
}

TEST(RandomSourceGuard, recognisesEngineRandomCalls)
{
    struct Case { const char* line; bool forbidden; };
    // The cases marked false are near misses: the layer's own functions with similar names and a
    // harmless engine call.
    const Case cases[] = {
        {"float f = Ogre::Math::UnitRandom();", true},
        {"x = Ogre::Math::RangeRandom(0, 1);", true},
        {"x = Ogre::Math::SymmetricRandom();", true},
        {"dir = up.randomDeviant(angle);", true},
        {"dir = ptr->randomDeviant (angle, axis);", true},
        {"auto f = &Ogre::Vector3::randomDeviant(", true},
        {"float f = OgreExt::Math::UnitRandom();", false},
        {"float f = Math::RangeRandomNoNet(0, 1);", false},
        {"dir = OgreExt::Math::randomDeviantNoNet(v, a);", false},
        {"dir = OgreExt::Math::randomDeviantSync(v, a, up);", false},
        {"Ogre::Math::Sqrt(2.0f);", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(c.forbidden, isForbidden(c.line));
    }
}

TEST(RandomSourceGuard, noCodeOutsideTheLayerCallsTheEnginesRandomFunctions)
{
    const fs::path root = fs::weakly_canonical(QM_SOURCE_ROOT);
    // A wrong root would offer nothing to scan and the test would pass for no reason, so a known
    // folder has to exist first.
    ASSERT_TRUE(fs::exists(root / "Libs/Ogre/Ext")) << root;
    std::vector<std::string> offenders;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
    {
        const fs::path relative = fs::relative(it->path(), root);
        // This test's own folder is exempt as well, which matters because the sample lines above
        // would otherwise be reported.
        if (it->is_directory() && isExempt(relative))
        {
            // Skipping the entry alone would still let the iterator descend into the folder.
            it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file() || !isSource(it->path()))
            continue;
        std::ifstream in(it->path());
        std::string line;
        // Lines count from 1, as editors do, so an entry such as Game/a.cpp:12 leads straight to
        // the call. Offenders are gathered first so that one run lists them together.
        for (int number = 1; std::getline(in, line); ++number)
            if (isForbidden(line))
                offenders.push_back(relative.generic_string() + ":" + std::to_string(number));
    }
    std::ostringstream list;
    for (const std::string& offender : offenders)
        list << offender << "\n";
    EXPECT_TRUE(offenders.empty()) << "use OgreExt::Math instead at:\n" << list.str();
}
