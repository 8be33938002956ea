#pragma once

#include "SLFish.h"

#include <memory>

class AbstractFormation;
class BatchLine;

// The marker of a formation.  Besides its body it carries a cone on the
// formation's true position, a disc of the formation's visible range, a
// disc while it is selected, and a line to the true position when it had to
// stand aside: formation markers never overlap the visible markers around
// them.  It finds its formation by id for every use (the formation may be
// gone).  Sub-entity 0 of its mesh is the body, sub-entity 1 the stand; the
// first letter of their materials names the owner player.  Main thread only.
class SLFormationFish : public SLFish
{
public:
    static constexpr const char* KIND = "formation";
    static constexpr const char* CONE_MESH = "Cone.mesh";
    static constexpr const char* RANGE_MESH = "SL/VisibleRange";
    static constexpr const char* SELECTION_MESH = "SL/Selection";
    // The discs' meshes are 64 across; a scale of range/31 gives a disc a
    // little wider than the range.
    static constexpr float RANGE_DIVISOR = 31.0f;

    SLFormationFish(std::int32_t id, const std::string& mesh);
    ~SLFormationFish() override;

    void prepareLook() override;
    void show() override;
    void hide() override;
    void updateLook() override;
    // Stands on `point` when there is room there; else, on the map, beside it
    // on the first free spot of a widening ring, linked to `point`.  False
    // when neither is possible.
    bool setPosition(const Ogre::Vector2& point) override;
    void restoreLook() override;
    void startBlink(float step) override;
    void startFade(float opacity) override;

    // Takes the owner's colours from the formation.
    void setFormation(std::int32_t formationId);
    std::int32_t getFormationId() const { return mFormationId; }
    // The formation moved: the cone follows at once, the marker at the next
    // placement.  Not while fading out.
    void setRealPosition(const Ogre::Vector2& point);
    // Once a frame: puts a moved marker where it overlaps no other.
    void placeMarker();
    // Whether this marker standing on `point` would overlap a visible marker.
    bool isOverlapping(const Ogre::Vector2& point) const;
    // A point on the map near `point` where the marker overlaps nothing;
    // false when the search passed the map's diagonal without one.
    bool findFreeSpot(const Ogre::Vector2& point, Ogre::Vector2& spot) const;
    // How far the marker at `marker` can go toward `truePosition` before it
    // meets another marker; false when it cannot move at all.
    bool findSpotOnSegment(Ogre::Vector2& spot, const Ogre::Vector3& truePosition,
                           const Ogre::Vector3& marker) const;
    void setLink(const Ogre::Vector3& from, const Ogre::Vector3& to);
    void removeLink();
    const BatchLine* getLink() const { return mLink.get(); }
    void select();
    void deselect();
    bool isSelected() const { return mSelected; }
    void showVisibleRange();
    void hideVisibleRange();
    bool isRangeShown() const { return mRangeShown; }
    // `range` in map units.
    void setVisibleRange(float range);
    // The formation popup, filled by the script's "make_formation_popup".
    bool showPopup();
    // The icons over the marker show the formation's orders and problems as
    // they are now; nothing while the icons are not shown.
    void rebuildIcons();
    // Identity, then turned a quarter about the vertical as the mesh needs.
    void resetHeading();

    Ogre::SceneNode* getPointNode() const { return mPointNode; }
    Ogre::Entity* getConeEntity() const { return mCone; }
    Ogre::SceneNode* getRangeNode() const { return mRangeNode; }
    bool isPlaced() const { return mPlaced; }

    // The popup's switches: each character enables an item; the fifth is
    // founding a base.
    static std::string makePopupMask(bool baseFounding);

private:
    AbstractFormation* findFormation() const;
    void hidePanels();
    // Places the marker and its panels above it.
    void placeWithPanels(const Ogre::Vector2& point);
    float formationCourse() const;
    void moveLinkedTo(const Ogre::Vector2& point, const Ogre::Vector2& spot);
    // The part of the base material before its first "_": the owner's prefix.
    std::string materialPrefix() const;

    std::int32_t mFormationId = -1;
    Ogre::SceneNode* mRangeNode = nullptr;
    Ogre::Entity* mRangeEntity = nullptr;
    Ogre::SceneNode* mPointNode = nullptr;
    Ogre::Entity* mCone = nullptr;
    Ogre::MaterialPtr mConeLook;
    Ogre::MaterialPtr mStandLook;
    std::unique_ptr<BatchLine> mLink;
    bool mRangeShown = false;
    bool mSelected = false;
    bool mPlaced = false;
};
