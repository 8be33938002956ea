#pragma once

#include <OgreRay.h>
#include <OgreVector.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class NetDataChunk;
class TLUnit;

// The player's "go there" order as the commanding machine saw it: the keys,
// the action panel's pending order, the ray from its camera through the
// clicked point, where that ray met the sea and the terrain, and the units
// under its cursor.  Everything that depends on one machine is captured here
// once, so that every machine gives the same orders from it.  Lives for one
// call; the units are not owned.
struct TLSendToPointCommand
{
    // Bytes of a payload without unit names: six flags, the ray, two hits,
    // the point and three presence bytes.
    static constexpr std::size_t FIXED_PAYLOAD_SIZE = 6 + 28 + 8 + 8 + 12 + 3;

    std::int32_t player = 0;
    bool attack = false;
    bool protect = false;
    bool ctrlHeld = false;
    bool shiftHeld = false;
    bool worldPoint = false;
    bool rotate = false;
    Ogre::Ray pickRay{Ogre::Vector3::ZERO, Ogre::Vector3::ZERO};
    bool seaHit = false;
    float seaDistance = 0.0f;
    bool terrainHit = false;
    float terrainDistance = 0.0f;
    // Screen x and y in 0..1 from the top left, or a world position.
    Ogre::Vector3 point = Ogre::Vector3::ZERO;
    // The unit clicked: otherUnit when there is one, else ownUnit.
    TLUnit* subjectUnit = nullptr;
    // Under the cursor, of another player than the commander / of his own.
    TLUnit* otherUnit = nullptr;
    TLUnit* ownUnit = nullptr;

    // Whether the click found anything to send the units to.
    bool hasTarget() const { return worldPoint || seaHit || terrainHit || subjectUnit != nullptr; }

    // Appends the payload after what the chunk holds; throws the engine's
    // exception 4 when it would not fit, leaving a part written.
    void append(NetDataChunk& chunk) const;
    // The same, answering false instead of throwing.
    bool write(NetDataChunk& chunk) const;

    // Finds a unit by the name a peer sent; null when there is none.
    using UnitFinder = std::function<TLUnit*(const std::string&)>;
    // Fills the record from the chunk's payload; `player` from its player
    // byte, sign-extended.  False when the payload runs short (the fields
    // read so far stay filled, the rest keep their values).
    bool read(const NetDataChunk& chunk, const UnitFinder& findUnit);
};
