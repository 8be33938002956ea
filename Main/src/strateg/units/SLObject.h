#pragma once

#include "ObjectAttribute.h"
#include "TextConvert.h"

#include <cstdint>
#include <string>

// Activities an object may be asked to start (`SLObject::canPerform`).
enum SLActivityKind : std::uint32_t
{
    ActivityRest = 1,
    ActivityTheoryTraining = 2,
    ActivityShootingTraining = 3,
    ActivityHardTraining = 4,
    ActivityAmmoChange = 5,
    ActivityModificationChange = 6,
    ActivityCargoLoading = 7,
    ActivityCargoUnloading = 8
};

// State flags of a unit, kept in "Problems".
enum SLUnitProblem : std::uint32_t
{
    ProblemCrewShortage = 0x01,
    ProblemAmmoChange = 0x02,
    ProblemScouting = 0x10,
    ProblemModificationChange = 0x20,
    ProblemNoFreePlaces = 0x40,
    ProblemDocking = 0x100
};

// What units and formations share: the owner, the state flags, the name the
// player gave and the type node in the game parameters.  Destroyed only as
// its concrete class.
class SLObject
{
public:
    static constexpr std::uint8_t NO_PLAYER = 255;

    SLObject() = default;
    SLObject(const SLObject&) = delete;
    SLObject& operator=(const SLObject&) = delete;

    virtual bool canPerform(std::uint32_t activity) const = 0;

    const ObjectAttributeRef& getTypeNode() const { return mTypeNode; }
    // The type node's "Type" as text; empty without one.
    std::string getTypeName() const;
    std::uint8_t getPlayerId() const { return mPlayerId; }
    std::uint32_t getProblems() const { return mProblems; }
    void setProblem(std::uint32_t flag, bool on) { mProblems = on ? (mProblems | flag) : (mProblems & ~flag); }
    const StringW& getUserName() const { return mUserName; }
    void setUserName(const StringW& name) { mUserName = name; }

    // Copies "PlayerId", "Problems" and "UserName" between the members and
    // `node` (`load`: into the members); a missing child is made with its
    // type's default, which loading then takes.
    void bindAttributes(const ObjectAttributeRef& node, bool load);

protected:
    ~SLObject() = default;

    ObjectAttributeRef mTypeNode;
    std::uint8_t mPlayerId = NO_PLAYER;
    std::uint32_t mProblems = 0;
    StringW mUserName;
};
