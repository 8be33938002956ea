#pragma once

#include "NetPlayerPayload.h"

#include <string>
#include <vector>

// One airplane a player brings to the simulator game: the type's name and the
// rack variant it carries.
class NetPlaneEntry
{
public:
    NetPlaneEntry() = default;
    NetPlaneEntry(std::string typeName, std::uint8_t rack) : mTypeName(std::move(typeName)), mRack(rack) {}

    const std::string& getTypeName() const { return mTypeName; }
    std::uint8_t getRack() const { return mRack; }
    void setRack(std::uint8_t rack) { mRack = rack; }

    bool operator==(const NetPlaneEntry& other) const
    {
        return mTypeName == other.mTypeName && mRack == other.mRack;
    }

private:
    std::string mTypeName;
    std::uint8_t mRack = 0;
};

// A player's planes in the simulator game, in the order he chose them.
class NetPlaneList : public NetPlayerPayload
{
public:
    std::vector<NetPlaneEntry>& getEntries() { return mEntries; }
    const std::vector<NetPlaneEntry>& getEntries() const { return mEntries; }

    std::uint8_t* write(std::uint8_t* out) override;
    // Appends the received entries; null when the block is malformed.
    const std::uint8_t* read(const std::uint8_t* in, const std::uint8_t* end) override;
    std::size_t getSize() override;
    int getKind() const override { return NPK_PLANES; }

private:
    std::vector<NetPlaneEntry> mEntries;
};
