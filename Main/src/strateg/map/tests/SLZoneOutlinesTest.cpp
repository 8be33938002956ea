/*
 * Feeds small OBJ texts to the outline reader and checks which zones, closed outlines and border
 * edges come out. Each text goes through a real file and an ObjParser, as the map's own file does.
 * Vertices collect until a group line names their zone; an edge that two zones share is kept once.
 * The last test runs the same reader over the sample board, where that is available.
 */
#include "SLZoneOutlines.h"

#include "ObjParser.h"
#include "SLMapTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace
{
// One OBJ text with its expected result. The entries of `zoneIds` and `pointCounts` belong
// together by position, one pair for each outline.
struct OutlineCase
{
    const char* what;
    const char* file;
    std::int32_t zoneCount;
    std::vector<std::int32_t> zoneIds;
    std::vector<std::size_t> pointCounts;
    std::size_t edgeCount;
};

SLZoneOutlines readOutlineText(const std::string& text, std::int32_t zoneCount)
{
    MapFilesFolder folder;
    // The temporary stream is closed at the end of this statement, so the text is completely
    // written before the parser opens the file.
    const std::filesystem::path path = folder.root / "S_map.obj";
    std::ofstream(path) << text;
    ObjParser parser(path.string());
    SLZoneOutlines outlines;
    outlines.read(parser, zoneCount);
    return outlines;
}
}

// Names count from 1 and ids from 0, so "Z3" gives zone 2. Three vertices give four points because
// the outline is closed. In the shared-edge case 1.04 becomes 104, 4 away from 100 and within the
// tolerance, so 3 + 3 - 1 = 5 edges remain; with 1.06 the distance is 6 and all 6 edges stay.
// Groups that yield no outline add no edges either.
TEST(SLZoneOutlines, groupsNameTheirZonesAndSharedEdgesAreKeptOnce)
{
    const OutlineCase cases[] = {
        {"a triangle", "g default\nv 0 0 0\nv 1 0 0\nv 0 0 1\ng Z3\n", 3, {2}, {4}, 3},
        {"a shared edge within 5", "g default\nv 0 0 0\nv 1 0 0\nv 0 0 1\ng Z1\n"
                                   "g default\nv 1.04 0 0\nv 1 0 1\nv 0 0 1.04\ng x Z2\n",
         2, {0, 1}, {4, 4}, 5},
        {"an edge 6 apart", "g default\nv 0 0 0\nv 1 0 0\nv 0 0 1\ng Z1\n"
                            "g default\nv 1.06 0 0\nv 1 0 1\nv 0 0 1\ng x Z2\n",
         2, {0, 1}, {4, 4}, 6},
        {"first word, then second", "v 0 0 0\nv 1 0 0\nv 0 0 1\ng Z1\ng default\nv 5 0 5\nv 6 0 5\nv 5 0 6\ng Z1 Z2\n",
         2, {0, 1}, {4, 4}, 6},
        {"a group before any vertex and a zone beyond the campaign",
         "g Z1\ng default\nv 0 0 0\nv 1 0 0\nv 0 0 1\ng x Z9\ng default\nv 5 0 5\nv 6 0 5\nv 5 0 6\ng x Z2\n", 3, {1},
         {4}, 3},
        {"zone 0 and a one-point outline", "v 0 0 0\nv 1 0 0\ng Z0\ng default\nv 3 0 3\ng x Z1\n", 3, {}, {}, 0},
    };
    for (const OutlineCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        const SLZoneOutlines outlines = readOutlineText(c.file, c.zoneCount);
        std::vector<std::int32_t> ids;
        std::vector<std::size_t> counts;
        for (const SLZoneOutlines::Outline& outline : outlines.getOutlines())
        {
            ids.push_back(outline.zoneId);
            counts.push_back(outline.points.size());
            // Checks that the reader closes the outline itself, since none of the texts repeats
            // its first vertex.
            EXPECT_EQ(outline.points.front(), outline.points.back());
        }
        EXPECT_EQ(c.zoneIds, ids);
        EXPECT_EQ(c.pointCounts, counts);
        EXPECT_EQ(c.edgeCount, outlines.getEdges().size());
    }
}

// The file's units are multiplied by 100. The first edge runs from the second point back to the
// first, which matters to code that relies on an edge's direction.
TEST(SLZoneOutlines, verticesAreInHundredthsAndEdgesRunBackAlongTheOutline)
{
    const SLZoneOutlines outlines = readOutlineText("g default\nv 1 0 0\nv 2 0 0\nv 2 0 3\ng Z1\n", 1);
    ASSERT_EQ(1u, outlines.getOutlines().size());
    EXPECT_EQ(Ogre::Vector3(200, 0, 300), outlines.getOutlines()[0].points[2]);
    ASSERT_EQ(3u, outlines.getEdges().size());
    EXPECT_EQ(Ogre::Vector3(200, 0, 0), outlines.getEdges()[0].start);
    EXPECT_EQ(Ogre::Vector3(100, 0, 0), outlines.getEdges()[0].end);
}

#ifdef QM_STRATEG_SAMPLE_DIR
// Built only when the sample directory is defined. The macro must be a string literal, because the
// path is joined to it by literal concatenation.
TEST(SLZoneOutlines, theSampleBoardsThreeZonesShareTheirBordersOnce)
{
    ObjParser parser(QM_STRATEG_SAMPLE_DIR "/../graphics/strategic_level/map/misc/S_map.obj");
    SLZoneOutlines outlines;
    outlines.read(parser, 3);
    ASSERT_EQ(3u, outlines.getOutlines().size());
    // Indexing by zone id also checks that the outlines come in the order of their zones.
    for (std::int32_t zoneId = 0; zoneId < 3; ++zoneId)
        EXPECT_EQ(zoneId, outlines.getOutlines()[std::size_t(zoneId)].zoneId);
    EXPECT_EQ(Ogre::Vector3(2700, 0, 0), outlines.getOutlines()[0].points[0]);
    // 5 + 5 + 6 edges, of which two are shared by zones 0 and 2 and two by 1
    // and 2; zones 0 and 1 do not meet.
    EXPECT_EQ(12u, outlines.getEdges().size());
}
#endif
