/*
 * Checks a parser that is driven line by line: each read reports the kind of line, and the group
 * name and vertex are then asked of the state it left behind. One text with mixed line endings is
 * walked through to its end, with all three answers compared after every read.
 */
#include "ObjParser.h"

#include <OgreExt/Exception.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace
{
// The process id keeps test runs side by side from sharing a file; a second call in one process
// overwrites the first. Binary mode keeps "\r\n" as written, and the temporary stream closes at
// the end of its statement, so the text is complete before the path is used.
std::string writeTemp(const std::string& text)
{
    const std::string path = (std::filesystem::temp_directory_path()
                              / ("objparser_" + std::to_string(::getpid()) + ".obj")).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
}
}

TEST(ObjParser, handsOutGroupAndVertexLines)
{
    const std::string path = writeTemp("# zones\r\ng Zone 12\r\nv 1.5 -2 3\n\nv 4 5 6\ng\nvt 1 2\n");
    ObjParser parser(path);
    // The lines are read after the file is removed, so the parser must not need the path again
    // once it is constructed.
    std::filesystem::remove(path);

    struct Step { int kind; const char* groupName; bool vertex; Ogre::Vector3 expected; };
    const Step steps[] = {
        {ObjParser::LK_OTHER, nullptr, false, {}},
        {ObjParser::LK_GROUP, "Zone 12", false, {}},
        {ObjParser::LK_VERTEX, nullptr, true, {1.5f, -2, 3}},
        {ObjParser::LK_NONE, nullptr, true, {1.5f, -2, 3}},   // empty line: the previous vertex stays
        {ObjParser::LK_VERTEX, nullptr, true, {4, 5, 6}},
        {ObjParser::LK_GROUP, "", false, {}},                 // "g" alone does not swallow the next line
        {ObjParser::LK_OTHER, nullptr, false, {}},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.kind);
        ASSERT_FALSE(parser.eof());
        EXPECT_EQ(step.kind, parser.readLine());
        std::string name = "unchanged";
        EXPECT_EQ(step.groupName != nullptr, parser.getGroupName(name));
        if (step.groupName)
        {
            EXPECT_EQ(step.groupName, name);
        }
        // A value that no line contains, which shows that a refused request leaves the caller's
        // vector alone.
        Ogre::Vector3 vertex(9, 9, 9);
        EXPECT_EQ(step.vertex, parser.getVertex(vertex));
        EXPECT_EQ(step.vertex ? step.expected : Ogre::Vector3(9, 9, 9), vertex);
    }
    EXPECT_TRUE(parser.eof());
    // Reading past the end gives the same kind as an empty line, so only eof() tells the two
    // apart.
    EXPECT_EQ(ObjParser::LK_NONE, parser.readLine());
}

TEST(ObjParser, missingFileThrowsEight)
{
    try
    {
        OgreExt::ScopedSilentMode quiet;
        ObjParser parser("/nonexistent/zones.obj");
        FAIL() << "constructed";
    }
    catch (const Ogre::Exception& e)
    {
        EXPECT_EQ(8, OgreExt::exceptionNumber(e));
        EXPECT_EQ("ObjParser '/nonexistent/zones.obj' not found", e.getDescription());
    }
}
