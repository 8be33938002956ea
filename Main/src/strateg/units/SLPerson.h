#pragma once

#include "ObjectAttribute.h"
#include "TextConvert.h"
#include "TrackingTarget.h"

#include <cstdint>
#include <string>

// A named commander of the campaign.  Its ratings, picture, rank key and
// country live in its data node (a child of the game parameters' "Persons",
// or the copy a loaded game brought); the unit and formation it serves and
// its grade are its own.  Owned by the person manager; units, bases and
// formations only track it, so they let go when it is removed.  Main thread
// only.
class SLPerson final : public TrackingTarget
{
public:
    // `key` orders the sets that hold persons (the manager's serial number).
    SLPerson(const ObjectAttributeRef& data, int key);
    ~SLPerson() override;

    int getTrackingKey() const override { return mKey; }

    // The data node's own name.
    std::string getName() const;
    const ObjectAttributeRef& getDataNode() const { return mData; }
    // The data node's "Type": "Airplanes" for a commander of aircraft.
    std::string getTypeName() const;
    // An integer child of the data node ("Charisma", "Country"…); 0 when
    // missing.
    int getRating(const std::string& name) const;
    // The rank's text, a blank and the name's one-line text.
    StringW getRankName() const;

    // An object named after the person under `section`, with the members and
    // the data node.
    bool save(const ObjectAttributeRef& section) const;
    // False (nothing changes) when `section` has nothing of this person; a
    // saved entry without its data node keeps the current one.
    bool load(const ObjectAttributeRef& section);

    // The unit the person serves on and its formation; -1 for none.
    std::int32_t getUnitId() const { return mUnitId; }
    void setUnitId(std::int32_t id) { mUnitId = id; }
    std::int32_t getFormationId() const { return mFormationId; }
    void setFormationId(std::int32_t id) { mFormationId = id; }
    // 0 for a new person, 4 for a general commander.
    std::uint8_t getRank() const { return mRank; }
    void setRank(std::uint8_t rank) { mRank = rank; }

private:
    void bindMembers(const ObjectAttributeRef& node, bool load);

    ObjectAttributeRef mData;
    int mKey;
    std::int32_t mUnitId = -1;
    std::int32_t mFormationId = -1;
    std::uint8_t mRank = 0;
};
