#pragma once

#include <OgreVector.h>

#include <cstdint>
#include <vector>

class LineBatch;

// One vertex of the line sets, as the shared line buffers hold it (24 bytes):
// position, colour packed for the running render system, texture coordinate.
struct LineVertex
{
    Ogre::Vector3 position;
    std::uint32_t colour;
    float u;
    float v;
};
static_assert(sizeof(LineVertex) == 24, "the line buffers' vertex declaration assumes packed vertices");

// A line drawn by a `LineBatch`: it computes its own vertices, and the batch
// copies them into its part of a shared vertex buffer.  Lines belong to whoever
// creates them; a batch only points at the lines added to it.  Main thread only.
class LineShape
{
public:
    LineShape() = default;
    // Leaves the batch it is still in, so the batch never draws a dead line.
    virtual ~LineShape();
    LineShape(const LineShape&) = delete;
    LineShape& operator=(const LineShape&) = delete;

    // Recomputes the vertices from the line's own data.
    virtual void rebuild() = 0;

    const std::vector<LineVertex>& getVertices() const { return mVertices; }
    // The batch the line is in, or null.
    LineBatch* getOwner() const { return mOwner; }
    // Kept by the batch as lines are added and removed; nobody else sets it.
    void setOwner(LineBatch* owner) { mOwner = owner; }

protected:
    std::vector<LineVertex> mVertices;

private:
    LineBatch* mOwner = nullptr;
};
