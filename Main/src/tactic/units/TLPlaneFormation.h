#pragma once

#include <OgreQuaternion.h>
#include <OgreVector.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TLUnit;

// Builds the aircraft formations that scripts ask for.  While a builder runs
// for the local player the planes it makes join one new group, whose id is
// held here for the script functions' unit creation; -1 at other times.
// Every plane flies off along the formation's line of flight, which is
// against the given direction.  Draws nothing itself.  Main thread only.
class TLPlaneFormation
{
public:
    using UnitList = std::vector<TLUnit*>;
    // Makes one plane of the template for the player at the point; null
    // when it cannot.
    using PlaneMaker =
        std::function<TLUnit*(const std::string& templateName, std::int32_t player, const Ogre::Vector3& point)>;

    std::int32_t getCurrentGroupId() const { return mCurrentGroupId; }
    void setCurrentGroupId(std::int32_t id) { mCurrentGroupId = id; }
    void setPlaneMaker(PlaneMaker maker) { mMaker = std::move(maker); }

    // `direction` need not be normalised; `spacing` lies between the planes
    // and `move` is the length of each plane's first leg.  The planes made
    // are appended to `list` when one is given.  The simple builders answer
    // the planes' orientation.
    Ogre::Quaternion addTriangle(const std::string& templateName, std::int32_t player, const Ogre::Vector3& anchor,
                                 const Ogre::Vector3& direction, float spacing, float move, UnitList* list);
    Ogre::Quaternion addRomb(const std::string& templateName, std::int32_t player, const Ogre::Vector3& anchor,
                             const Ogre::Vector3& direction, float spacing, float move, UnitList* list);
    void addNine(const std::string& templateName, std::int32_t player, const Ogre::Vector3& anchor,
                 const Ogre::Vector3& direction, float spacing, float move, UnitList* list);
    // With `ownGroups` the sub-formations of the local player form groups
    // of their own.
    void addThreeNines(const std::string& templateName, std::int32_t player, const Ogre::Vector3& anchor,
                       const Ogre::Vector3& direction, float spacing, float move, bool ownGroups, UnitList* list);
    void addThreeRombsAndTwo(const std::string& templateName, std::int32_t player, const Ogre::Vector3& anchor,
                             const Ogre::Vector3& direction, float spacing, float move, bool ownGroups,
                             UnitList* list);
    // The pair of `pairTemplate`, the triangles of `triangleTemplate`.
    void addTwoTrianglesAndPair(const std::string& pairTemplate, const std::string& triangleTemplate,
                                std::int32_t player, const Ogre::Vector3& anchor, const Ogre::Vector3& direction,
                                float spacing, float move, bool ownGroups, UnitList* list);
    // Triangles of the first template, a three-nines of the second and two
    // nines of the third.
    void addSixNines(const std::string& first, const std::string& second, const std::string& third,
                     std::int32_t player, const Ogre::Vector3& anchor, const Ogre::Vector3& direction, float spacing,
                     float move, bool ownGroups, UnitList* list);
    // Two nines of the first template above a three-nines of the second,
    // which lies above a three-nines of the third.
    void addEightNines(const std::string& first, const std::string& second, const std::string& third,
                       std::int32_t player, const Ogre::Vector3& anchor, const Ogre::Vector3& direction,
                       float spacing, float move, bool ownGroups, UnitList* list);

private:
    // The line of flight is -along; `across` is level and square to it.
    struct Frame
    {
        Ogre::Vector3 along;
        Ogre::Vector3 across;
        Ogre::Quaternion orientation;
    };
    static Frame frameOf(const Ogre::Vector3& direction);
    void makePlane(const std::string& templateName, std::int32_t player, const Ogre::Vector3& point,
                   const Frame& frame, float move, UnitList* list);
    // True when this builder opened the local player's group.
    bool openGroup(std::int32_t player);
    void closeGroup(bool opened);
    void takeNewGroup(std::int32_t player);
    void leaveGroupForNext(bool ownGroups);
    static void restartLoadingBar(int planes);

    std::int32_t mCurrentGroupId = -1;
    PlaneMaker mMaker;
};
