#pragma once

#include <OgreVector.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Ogre
{
class SubEntity;
}

// The map's drawing of one zone: its outline in the map plane (x and z; the
// last point repeats the first), the outline's bounds and centre, which part
// of the zone mesh "Zones" draws it (coloured by owner or highlighted) and
// its name label.  Main thread only.
class SLZoneDrawing
{
public:
    static constexpr const char* ZONES_ENTITY = "Zones";
    static constexpr const char* SELECTED_MATERIAL = "SL/SelectedZone";

    // Opens the map's pass grid under the zone's base and makes the zone's
    // name label (when the map and the label manager exist).
    explicit SLZoneDrawing(std::int32_t zoneId);
    virtual ~SLZoneDrawing() = default;

    // Bounds and centre come from all points but the closing one.
    void setOutline(const std::vector<Ogre::Vector3>& points);
    // The crossing test: an edge counts when exactly one of its ends lies
    // beyond the point in z and it passes beyond the point in x.  Fewer than
    // two points contain nothing.  The bounds are not looked at.
    bool contains(const Ogre::Vector3& point) const;
    bool isInBounds(const Ogre::Vector3& point) const;

    std::int32_t getZoneId() const { return mZoneId; }
    const std::vector<Ogre::Vector3>& getOutline() const { return mOutline; }
    const Ogre::Vector3& getMinCorner() const { return mMinCorner; }
    const Ogre::Vector3& getMaxCorner() const { return mMaxCorner; }
    const Ogre::Vector3& getCentre() const { return mCentre; }
    std::int32_t getSubEntityIndex() const { return mSubEntityIndex; }
    void setSubEntityIndex(std::int32_t index) { mSubEntityIndex = index; }
    // "Zone" and the zone id + 1: the zone's configuration node and the key
    // of its label text.
    std::string getConfigName() const { return "Zone" + std::to_string(mZoneId + 1); }
    bool isSelected() const { return mSelected; }
    // The label manager's number of the name label; 0 without one.
    int getLabel() const { return mLabel; }

    // Highlights the zone's part of the mesh.
    void select();
    // The owner's colour (player 0 and 1); any other id hides the part.
    void showOwner(std::int32_t playerId);
    // Back to the owner's colour.
    void unselect();

private:
    Ogre::SubEntity* findSubEntity() const;
    void openBaseCell() const;
    void makeLabel();

    Ogre::Vector3 mMinCorner = Ogre::Vector3::ZERO;
    Ogre::Vector3 mMaxCorner = Ogre::Vector3::ZERO;
    std::vector<Ogre::Vector3> mOutline;
    std::int32_t mSubEntityIndex = 0;
    Ogre::Vector3 mCentre = Ogre::Vector3::ZERO;
    std::int32_t mZoneId;
    bool mSelected = false;
    int mLabel = 0;
};
