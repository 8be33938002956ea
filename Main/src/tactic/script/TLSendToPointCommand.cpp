/*
 * Packs a send-to-point order into a network chunk and unpacks it again. append and read walk the
 * same fields in the same order with no tags between them, so a field added, dropped or moved on
 * one side must change on the other too. Units travel as a presence flag and a name, which the
 * receiver's finder turns back into its own unit. write and read turn the engine's exceptions into
 * false.
 */
#include "TLSendToPointCommand.h"

#include "NetDataChunk.h"
#include "TLUnit.h"

#include "OgreExt/Exception.h"

namespace
{
class PayloadWriter
{
public:
    // The cursor starts behind the bytes the chunk already holds, so nothing else may append to
    // the chunk while this writer is in use.
    explicit PayloadWriter(NetDataChunk& chunk) : mChunk(chunk), mCursor(chunk.data + chunk.size) {}

    template <class T>
    void put(const T& value)
    {
        mCursor = mChunk.putValue(mCursor, value);
    }
    void putFlag(bool value) { put(static_cast<std::uint8_t>(value ? 1 : 0)); }
    void putVector(const Ogre::Vector3& value)
    {
        put(value.x);
        put(value.y);
        put(value.z);
    }
    // Hit byte, three bytes of padding, the distance.
    void putHit(bool hit, float distance)
    {
        putFlag(hit);
        // With the flag and the distance this makes 1 + 3 + 4 = 8 bytes; the zeros keep undefined
        // stack bytes out of the payload.
        const std::uint8_t padding[3] = {0, 0, 0};
        mCursor = mChunk.putData(mCursor, padding, sizeof(padding));
        put(distance);
    }
    void putUnit(const TLUnit* unit)
    {
        putFlag(unit != nullptr);
        if (unit != nullptr)
            mCursor = mChunk.putString(mCursor, unit->getNameRef());
    }

private:
    NetDataChunk& mChunk;
    std::uint8_t* mCursor;
};

// Reads from the start of the payload; the chunk reports a read past its
// size, and throws past its buffer.
class PayloadReader
{
public:
    explicit PayloadReader(const NetDataChunk& chunk) : mChunk(chunk), mCursor(chunk.data) {}

    template <class T>
    T get()
    {
        T value{};
        mCursor = mChunk.getValue(mCursor, value);
        return value;
    }
    bool getFlag() { return get<std::uint8_t>() != 0; }
    Ogre::Vector3 getVector()
    {
        Ogre::Vector3 value;
        value.x = get<float>();
        value.y = get<float>();
        value.z = get<float>();
        return value;
    }
    void getHit(bool& hit, float& distance)
    {
        hit = getFlag();
        std::uint8_t padding[3];
        mCursor = mChunk.getData(mCursor, padding, sizeof(padding));
        distance = get<float>();
    }
    TLUnit* getUnit(const TLSendToPointCommand::UnitFinder& findUnit)
    {
        if (!getFlag())
            return nullptr;
        std::string name;
        mCursor = mChunk.getString(mCursor, name);
        // A name that ran past the payload may be incomplete, so it is not looked up; an empty
        // finder also gives null.
        return isShort() || !findUnit ? nullptr : findUnit(name);
    }
    bool isShort() const { return mChunk.hasReadPastSize(); }

private:
    const NetDataChunk& mChunk;
    const std::uint8_t* mCursor;
};
}

void TLSendToPointCommand::append(NetDataChunk& chunk) const
{
    PayloadWriter out(chunk);
    for (bool flag : {attack, protect, ctrlHeld, shiftHeld, worldPoint, rotate})
        out.putFlag(flag);
    // The ray's leading word stands for the sender's own ray object and means
    // nothing to a receiver: no memory of this process leaves it.
    out.put(std::uint32_t(0));
    out.putVector(pickRay.getOrigin());
    out.putVector(pickRay.getDirection());
    out.putHit(seaHit, seaDistance);
    out.putHit(terrainHit, terrainDistance);
    out.putVector(point);
    out.putUnit(subjectUnit);
    out.putUnit(otherUnit);
    out.putUnit(ownUnit);
}

bool TLSendToPointCommand::write(NetDataChunk& chunk) const
{
    try
    {
        append(chunk);
    }
    catch (const Ogre::Exception&)
    {
        return false;
    }
    return true;
}

bool TLSendToPointCommand::read(const NetDataChunk& chunk, const UnitFinder& findUnit)
{
    player = static_cast<std::int8_t>(chunk.player);
    // Refused before any read, because the size comes with the chunk and the reader measures
    // against it; the player is already set by then.
    if (chunk.size > NetDataChunk::MAX_DATA)
        return false;
    PayloadReader in(chunk);
    try
    {
        bool* const flags[] = {&attack, &protect, &ctrlHeld, &shiftHeld, &worldPoint, &rotate};
        for (bool* flag : flags)
            *flag = in.getFlag();
        // The leading word must still be read, or every later field would be taken four bytes too
        // early.
        in.get<std::uint32_t>();
        const Ogre::Vector3 origin = in.getVector();
        const Ogre::Vector3 direction = in.getVector();
        pickRay = Ogre::Ray(origin, direction);
        in.getHit(seaHit, seaDistance);
        in.getHit(terrainHit, terrainDistance);
        point = in.getVector();
        subjectUnit = in.getUnit(findUnit);
        otherUnit = in.getUnit(findUnit);
        ownUnit = in.getUnit(findUnit);
    }
    catch (const Ogre::Exception&)
    {
        return false;
    }
    // A read past the size but inside the buffer does not throw, so the shortfall has to be asked
    // for once all fields are read.
    return !in.isShort();
}
