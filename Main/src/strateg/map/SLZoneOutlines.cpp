/*
 * Turns the grouped vertices of an outline file into closed zone outlines and a list of border
 * edges. Reading gathers scaled vertices until a group line arrives; a "default" group empties the
 * gathered list, while another group turns it into an outline. That outline's edges are then
 * compared with those of the outlines before it. The gathered vertices and the first-group flag
 * are members, so they carry over from one line to the next.
 */
#include "SLZoneOutlines.h"

#include "Log.h"
#include "ObjParser.h"

#include <OgreMath.h>

#include <cstdlib>
#include <sstream>

namespace
{
const char* const OUTLINES_READ = "SLZoneOutlines::read";

std::vector<std::string> splitOutlineWords(const std::string& text)
{
    std::istringstream words(text);
    std::vector<std::string> pieces;
    for (std::string word; words >> word;)
        pieces.push_back(word);
    return pieces;
}

bool sameOutlinePoint(const Ogre::Vector3& a, const Ogre::Vector3& b)
{
    const float tolerance = SLZoneOutlines::SAME_POINT_TOLERANCE;
    return Ogre::Math::RealEqual(a.x, b.x, tolerance) && Ogre::Math::RealEqual(a.y, b.y, tolerance)
           && Ogre::Math::RealEqual(a.z, b.z, tolerance);
}

void skipOutlineGroup(std::int32_t line, const std::string& text, const std::string& reason)
{
    logWarning(OUTLINES_READ, "the zone outline group \"" + text + "\" of line " + std::to_string(line)
                                  + " is skipped: " + reason);
}
}

void SLZoneOutlines::read(ObjParser& parser, std::int32_t zoneCount)
{
    std::int32_t line = 0;
    while (!parser.eof())
    {
        const int kind = parser.readLine();
        ++line;
        Ogre::Vector3 vertex;
        std::string text;
        if (kind == ObjParser::LK_VERTEX && parser.getVertex(vertex))
            mVertices.push_back(vertex * FILE_UNIT);
        else if (kind == ObjParser::LK_GROUP && parser.getGroupName(text))
        {
            const std::vector<std::string> words = splitOutlineWords(text);
            if (!words.empty() && words.front() == "default")
                mVertices.clear();
            else
                closeGroup(text, line, zoneCount);
        }
    }
}

void SLZoneOutlines::closeGroup(const std::string& groupText, std::int32_t line, std::int32_t zoneCount)
{
    const std::vector<std::string> words = splitOutlineWords(groupText);
    const std::size_t wordIndex = mFirstNamedGroup ? 0 : 1;
    // The flag drops before the checks, so a first group that is then skipped still makes the
    // later ones use their second word.
    mFirstNamedGroup = false;
    if (words.size() <= wordIndex || words[wordIndex].size() < 2)
        return skipOutlineGroup(line, groupText, "it names no zone");
    // The leading letter is passed over and the file counts from 1, so "Z3" gives zone 2. Text
    // without digits gives 0 from atoi, hence -1, which the range check refuses.
    const std::int32_t zoneId = std::atoi(words[wordIndex].c_str() + 1) - 1;
    if (zoneId < 0 || zoneId >= zoneCount)
        return skipOutlineGroup(line, groupText,
                                "the campaign has no zone " + words[wordIndex].substr(1) + " (it has "
                                    + std::to_string(zoneCount) + ")");
    if (mVertices.size() < 2)
        return skipOutlineGroup(line, groupText, "its outline has fewer than two points");
    Outline outline{zoneId, mVertices};
    outline.points.push_back(mVertices.front());
    addEdges(outline.points);
    mOutlines.push_back(std::move(outline));
}

void SLZoneOutlines::addEdges(const std::vector<Ogre::Vector3>& points)
{
    // The count is taken before adding, so an outline is compared only with earlier outlines and
    // never with its own edges.
    const std::size_t known = mEdges.size();
    for (std::size_t i = 1; i < points.size(); ++i)
    {
        bool drawn = false;
        // A shared border matches in either direction, since two neighbours may list its ends in
        // opposite order.
        for (std::size_t j = 0; j < known && !drawn; ++j)
            drawn = (sameOutlinePoint(mEdges[j].start, points[i]) && sameOutlinePoint(mEdges[j].end, points[i - 1]))
                    || (sameOutlinePoint(mEdges[j].start, points[i - 1]) && sameOutlinePoint(mEdges[j].end, points[i]));
        if (!drawn)
            mEdges.push_back(Edge{points[i], points[i - 1]});
    }
}
