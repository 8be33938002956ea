#pragma once

#include <OgreVector.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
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

// A read-only view of a line's vertices, valid until the line rebuilds.
class LineVertexRange
{
public:
    LineVertexRange(const LineVertex* first, std::size_t count) : mFirst(first), mCount(count) {}

    const LineVertex* begin() const { return mFirst; }
    const LineVertex* end() const { return mFirst + mCount; }
    const LineVertex* data() const { return mFirst; }
    std::size_t size() const { return mCount; }
    bool empty() const { return mCount == 0; }
    const LineVertex& front() const { return mFirst[0]; }
    const LineVertex& operator[](std::size_t i) const { return mFirst[i]; }

private:
    const LineVertex* mFirst;
    std::size_t mCount;
};

// A line drawn by a `LineBatch`: it computes its own vertices, and the batch
// copies them into its part of a shared vertex buffer.  Lines belong to whoever
// creates them; a batch only points at the lines added to it.  Main thread only.
class LineShape
{
public:
    // Thin lines (2 vertices) and bands (6) keep their vertices in the line
    // itself: a batch's fill reads a line's count and vertices from one block
    // instead of following a pointer to a second, and a rebuild allocates
    // nothing.
    static constexpr std::size_t INLINE_VERTICES = 6;

    LineShape() = default;
    // Leaves the batch it is still in, so the batch never draws a dead line.
    virtual ~LineShape();
    LineShape(const LineShape&) = delete;
    LineShape& operator=(const LineShape&) = delete;

    // Recomputes the vertices from the line's own data.
    virtual void rebuild() = 0;

    LineVertexRange getVertices() const { return LineVertexRange(getVertexData(), mVertexCount); }
    std::size_t getVertexCount() const { return mVertexCount; }
    const LineVertex* getVertexData() const { return getVertexData(mVertexCount); }
    // For a caller that knows the present count: it saves reading it again.
    const LineVertex* getVertexData(std::size_t count) const
    {
        return count <= INLINE_VERTICES ? mInline : mOverflow.data();
    }
    // The batch the line is in, or null.
    LineBatch* getOwner() const { return mOwner; }
    // Kept by the batch as lines are added and removed; nobody else sets it.
    // The owner is told of every change of the line's vertices.
    void setOwner(LineBatch* owner) { mOwner = owner; }

protected:
    void clearVertices();
    void appendVertices(std::initializer_list<LineVertex> vertices);

private:
    // Up to INLINE_VERTICES the vertices are in mInline, beyond all of them are
    // in mOverflow.
    std::uint32_t mVertexCount = 0;
    alignas(16) LineVertex mInline[INLINE_VERTICES];
    LineBatch* mOwner = nullptr;
    std::vector<LineVertex> mOverflow;
};
