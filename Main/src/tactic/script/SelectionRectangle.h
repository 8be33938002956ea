#pragma once

#include <OgreHardwareVertexBuffer.h>
#include <OgreRenderOperation.h>

#include <memory>

// The drag-selection rectangle of the tactical level: an outline in screen
// units (-1 to 1 on both axes) drawn as one line strip of five points, the
// last closing the first edge.  The facade owns it and draws it after each
// frame of the main render target; the selection functions move it.  Without
// a hardware buffer manager (no render system yet) it keeps its corners but
// has nothing to draw.  Main thread only.
class SelectionRectangle
{
public:
    SelectionRectangle();
    ~SelectionRectangle();
    SelectionRectangle(const SelectionRectangle&) = delete;
    SelectionRectangle& operator=(const SelectionRectangle&) = delete;

    void setCorners(float x1, float y1, float x2, float y2);
    float getX1() const { return mX1; }
    float getY1() const { return mY1; }
    float getX2() const { return mX2; }
    float getY2() const { return mY2; }

    bool isVisible() const { return mVisible; }
    void setVisible(bool visible) { mVisible = visible; }

    bool hasGeometry() const { return mVertexData != nullptr; }
    // Null without geometry.
    Ogre::RenderOperation* getRenderOperation() { return hasGeometry() ? &mOperation : nullptr; }

private:
    static constexpr int VERTEX_COUNT = 5;

    Ogre::HardwareVertexBufferSharedPtr mBuffer;
    std::unique_ptr<Ogre::VertexData> mVertexData;
    Ogre::RenderOperation mOperation;
    bool mVisible = false;
    float mX1 = 0.0f;
    float mY1 = 0.0f;
    float mX2 = 0.0f;
    float mY2 = 0.0f;
};
