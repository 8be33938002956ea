#pragma once

#include "OgreExt/ScreenProjection.h"

#include <OgreMatrix4.h>
#include <OgreVector.h>

#include <cstddef>
#include <cstdint>
#include <vector>

class NetDataChunk;
class TLUnit;

// One question "which units lie inside this rectangle on the screen": the
// camera's two matrices and right vector as they were when the rectangle was
// drawn, the rectangle in normalised screen coordinates and the unit flags of
// which a caught unit must carry one.  The unit manager answers it into
// `result`, in the order of its active list.
struct TLRectQuery
{
    Ogre::Matrix4 projection = Ogre::Matrix4::IDENTITY;
    Ogre::Matrix4 view = Ogre::Matrix4::IDENTITY;
    OgreExt::ScreenRect rect;
    std::uint32_t flagMask = 0;
    Ogre::Vector3 cameraRight = Ogre::Vector3::UNIT_X;
    std::vector<TLUnit*> result;
};

// The query's wire form (160 bytes): the projection and view matrices row by
// row, the rectangle's left, right, bottom and top, the flag mask and the
// camera's right vector.  The result does not travel.
constexpr std::size_t RECT_QUERY_WIRE_SIZE = 64 + 64 + 5 * 4 + 12;
// Appends the wire form; throws the engine's exception 4 when the chunk is
// too full for it.
void appendRectQuery(NetDataChunk& chunk, const TLRectQuery& query);
// Reads the wire form from the start of the payload into a query with an
// empty result; false when the payload is short.
bool readRectQuery(const NetDataChunk& chunk, TLRectQuery& query);
