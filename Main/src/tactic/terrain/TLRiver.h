#pragma once

#include "ScriptTarget.h"
#include "TLSimpleRenderable.h"

#include <OgreHardwareVertexBuffer.h>
#include <OgreSimpleSpline.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace Ogre
{
class BillboardSet;
class SceneNode;
}
namespace OgreExt
{
struct ScreenRect;
}

// One river of the battle's map: a textured ribbon between two bank curves
// that follow a spline through the control points the mission editor places,
// each point with its own width or the river's default.  Every change only
// marks the river dirty; the strip is built again when the engine next
// queues or draws it.  In editor mode the river shows its control points,
// and the selected ones, as markers while it is selected.  Rivers are
// scenery: no battle logic reads them.  Owned by the river manager through
// SharedRef; scripts reach it through its script life.  Main thread only.
class TLRiver : public TLSimpleRenderable, public ScriptTarget
{
public:
    static constexpr float DEFAULT_WIDTH = 250.0f;
    static constexpr float DEFAULT_SEGMENT_LENGTH = 25.0f;
    // Control points are indexed by 16 bits in the spline and in the widths.
    static constexpr std::size_t MAX_POINTS = 0xFFFF;
    static constexpr const char* MATERIAL = "TL/TestRiver";

    // With `markerNode` the editor's two marker sets are made through its
    // scene manager and hang on it (not owned).
    TLRiver(const std::string& name, Ogre::SceneNode* markerNode);
    ~TLRiver() override;
    TLRiver(const TLRiver&) = delete;
    TLRiver& operator=(const TLRiver&) = delete;

    std::size_t getNumPoints() const { return mControlPoints.getNumPoints(); }
    const Ogre::Vector3& getPoint(std::size_t index) const;

    // False (nothing changes) once the river holds MAX_POINTS.
    bool addPoint(const Ogre::Vector3& point);
    void removeLastPoint();

    // The default width for an index without its own width.
    float getWidth(int index) const;
    // A negative index sets every selected control point.
    void setWidth(int index, float width);
    void changeWidth(int index, float delta);
    // True when the point has a width of its own.
    bool hasOwnWidth(std::size_t index) const;

    float getDefaultWidth() const { return mDefaultWidth; }
    void setDefaultWidth(float width);
    float getSegmentLength() const { return mSegmentLength; }
    // The caller refuses lengths not above 0; the mesh would divide by them.
    void setSegmentLength(float length);

    // This river becomes the only selected river of the manager.
    void select();
    void unselect();
    bool isSelected() const { return mSelected; }
    // Points whose projection through the main camera lies strictly inside
    // the rectangle and in front of the camera; without `add` they replace
    // the selection.  Without a camera only the replacement happens.
    void selectByRect(const OgreExt::ScreenRect& rect, bool add);
    const std::set<std::uint16_t>& getSelectedPoints() const { return mSelectedPoints; }
    void moveSelectionBy(const Ogre::Vector3& offset);
    // Puts the point (every selected point for a negative index) `height`
    // above the first terrain hit straight below it, or at `height` where
    // there is no terrain.
    void alignToTerrain(int index, float height);

    bool isDirty() const { return mDirty; }
    // Rebuilds the strip and the markers; normally left to the engine.
    void buildMesh();
    // The capacity of the vertex buffer, in segments.
    int getBufferCapacity() const { return mBufferCapacity; }
    const Ogre::HardwareVertexBufferSharedPtr& getVertexBuffer() const { return mVertexBuffer; }
    Ogre::BillboardSet* getPointMarkers() const { return mPointMarkers; }
    Ogre::BillboardSet* getSelectedMarkers() const { return mSelectedMarkers; }

    Ogre::Real getBoundingRadius() const override { return mBoundingRadius; }
    void _updateRenderQueue(Ogre::RenderQueue* queue) override;
    void getRenderOperation(Ogre::RenderOperation& operation) override;

private:
    // A negative index stands for every selected point.
    template <class Change>
    void forPoints(int index, Change change);
    void setPoint(std::size_t index, const Ogre::Vector3& point);
    void clearRenderOperation();
    void buildBanks();
    void updateMarkers();
    void ensureCapacity(int segments);
    void writeStrip(int segments);
    Ogre::BillboardSet* createMarkers(const std::string& suffix, const char* material, float size);
    void destroyMarkers(Ogre::BillboardSet*& markers);

    Ogre::SimpleSpline mControlPoints;
    Ogre::SimpleSpline mLeftBank;
    Ogre::SimpleSpline mRightBank;
    std::map<std::uint16_t, float> mWidths;
    bool mDirty = true;
    Ogre::HardwareVertexBufferSharedPtr mVertexBuffer;
    int mBufferCapacity = 0;
    std::unique_ptr<Ogre::VertexData> mVertexData;
    float mSegmentLength = DEFAULT_SEGMENT_LENGTH;
    float mDefaultWidth = DEFAULT_WIDTH;
    float mBoundingRadius = 0.0f;
    bool mSelected = false;
    Ogre::SceneNode* mMarkerNode = nullptr;
    Ogre::BillboardSet* mPointMarkers = nullptr;
    Ogre::BillboardSet* mSelectedMarkers = nullptr;
    std::set<std::uint16_t> mSelectedPoints;
};
