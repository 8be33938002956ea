/*
 * Keeps up to six vertices in the line itself and a longer set wholly in the vector, telling the
 * owning batch the new count.
 */
#include "LineShape.h"

#include "LineBatch.h"

#include <algorithm>

LineShape::~LineShape()
{
    if (mOwner != nullptr)
        mOwner->forgetLine(this);
}

void LineShape::clearVertices()
{
    mVertexCount = 0;
    if (mOwner != nullptr)
        mOwner->lineChanged(this, 0);
    // Its capacity stays for the next rebuild of a long line.
    mOverflow.clear();
}

void LineShape::appendVertices(std::initializer_list<LineVertex> vertices)
{
    const std::size_t total = mVertexCount + vertices.size();
    if (total <= INLINE_VERTICES)
        std::copy(vertices.begin(), vertices.end(), mInline + mVertexCount);
    else
    {
        // Taken only by the append that crosses the limit: with 4 held and 6 added, the 4 move
        // over first.
        if (mVertexCount <= INLINE_VERTICES)
            mOverflow.assign(mInline, mInline + mVertexCount);
        mOverflow.insert(mOverflow.end(), vertices);
    }
    mVertexCount = std::uint32_t(total);
    if (mOwner != nullptr)
        mOwner->lineChanged(this, total);
}
