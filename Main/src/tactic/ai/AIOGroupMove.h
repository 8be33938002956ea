#pragma once

#include "AIOrder.h"

#include <OgreVector.h>

#include <cstdint>
#include <string>
#include <vector>

// Sends several units to one point as a group: the first unit to join a
// group leads it straight to the point, every further one follows the
// leader at an offset its place and the formation type give.  The orders of
// one send-to-point command share a group number; they end when the leader
// arrives, or at the next update after it died or left the battle.
class AIOGroupMove : public AIOrderEx
{
public:
    // Formation types: 0 a line abreast to the left, 1 a line abreast to
    // both sides, 2 and 3 columns behind and ahead, 4 the battalion file's
    // places, 5 the present offsets, 6 those offsets stepped in height,
    // 7 all on the leader, 8 the battalion in three layers, 9 a diagonal.
    AIOGroupMove() = default;
    // Joins the group of the counter's current number.
    AIOGroupMove(const Ogre::Vector3& targetPos, std::int32_t type);

    // Added: joins the group and queues the unit's commands.
    int onEvent(int event) override;
    int update() override;
    const std::string& getName() const override;
    bool save(const ObjectAttributeRef& node) const override;
    bool load(const ObjectAttributeRef& node) override;

    std::uint32_t getGroupId() const { return mCurrentId; }
    const Ogre::Vector3& getRelativePos() const { return mRelativePos; }

    // The number of the next send-to-point command's group: each such
    // command increases it once before it makes its orders.  It only grows,
    // so a later command never joins an old group.
    static std::uint32_t getGroupCounter();
    static void increaseGroupCounter();
    // The names of the units that joined the group, the leader first.
    static const std::vector<std::string>& getGroupMembers(std::uint32_t group);
    // A new battle starts without groups.
    static void clearGroups();

    // The offset of the unit at place `place` (1 for the leader) of a group
    // of formation `type`; `present` is the unit's offset from the leader now.
    static Ogre::Vector3 formationOffset(std::int32_t type, std::int32_t place, const Ogre::Vector3& present);

private:
    void join();

    std::uint32_t mCurrentId = 0;
    Ogre::Vector3 mTargetPos = Ogre::Vector3::ZERO;
    Ogre::Vector3 mRelativePos = Ogre::Vector3::ZERO;
    std::int32_t mType = 0;
};
