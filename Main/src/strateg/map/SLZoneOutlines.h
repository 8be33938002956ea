#pragma once

#include <OgreVector.h>

#include <cstdint>
#include <string>
#include <vector>

class ObjParser;

// The zone outlines of the outline file and the border edges between them.
// The file lists vertex groups: "default" opens a list, a group naming a zone
// ("Z3"; the first named group by its first word, every later one by its
// second, as the exporter writes them) closes the list as that zone's
// outline.  Coordinates are in hundredths of map units.  A border shared by
// two zones is kept once.  Groups that name no zone of the campaign or come
// without an outline are skipped with a warning naming their line, so a
// broken file still shows the rest of the map.  Main thread only.
class SLZoneOutlines
{
public:
    struct Outline
    {
        std::int32_t zoneId;
        // Closed: the last point repeats the first.
        std::vector<Ogre::Vector3> points;
    };
    struct Edge
    {
        Ogre::Vector3 start;
        Ogre::Vector3 end;
    };

    // End points of two edges closer than this in every coordinate are one.
    static constexpr float SAME_POINT_TOLERANCE = 5.0f;
    static constexpr float FILE_UNIT = 100.0f;

    // Zone ids run from 0 to zoneCount − 1.
    void read(ObjParser& parser, std::int32_t zoneCount);

    // In the file's order.
    const std::vector<Outline>& getOutlines() const { return mOutlines; }
    const std::vector<Edge>& getEdges() const { return mEdges; }

private:
    void closeGroup(const std::string& groupText, std::int32_t line, std::int32_t zoneCount);
    void addEdges(const std::vector<Ogre::Vector3>& points);

    std::vector<Ogre::Vector3> mVertices;
    std::vector<Outline> mOutlines;
    std::vector<Edge> mEdges;
    bool mFirstNamedGroup = true;
};
