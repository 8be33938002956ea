#pragma once

#include <OgreQuaternion.h>
#include <OgreVector.h>

#include <string>

namespace Ogre
{
class SceneNode;
}

// What a debug scope reads of a unit; the unit class implements it.
class NetDebugUnitView
{
public:
    virtual ~NetDebugUnitView() = default;
    virtual std::string getName() const = 0;
    virtual std::string getTemplateName() const = 0;
    virtual Ogre::Vector3 getNodePosition() const = 0;
    virtual Ogre::Quaternion getNodeOrientation() const = 0;
    virtual float getHealth() const = 0;
};

// Whether the tactical level wants the trail: its network logging switch, and
// whether the main menu is the active module (its background battle is not a
// network game).  The tactical module registers itself.
class NetDebugSwitch
{
public:
    virtual ~NetDebugSwitch() = default;
    virtual bool isNetworkLogging() const = 0;
    virtual bool isMainMenuActive() const = 0;
};

// Marks a phase of the tactical logic in the main log: on entering and on
// leaving, the cycle, the synchronised random table's position and the
// unique-name counter, and a unit's and a node's state.  Comparing two
// machines' logs shows the first cycle and phase in which they differ.
// Writes nothing unless a network client exists, a switch is registered,
// network logging is on and the main menu is not active.  Main thread only.
class NetDebugInfo
{
public:
    // unit and node may be null; both must outlive the scope.
    NetDebugInfo(const std::string& name, const NetDebugUnitView* unit = nullptr,
                 const Ogre::SceneNode* node = nullptr);
    ~NetDebugInfo();
    NetDebugInfo(const NetDebugInfo&) = delete;
    NetDebugInfo& operator=(const NetDebugInfo&) = delete;

    void dump() const;

    // Not owned; null unregisters.
    static void setSwitch(const NetDebugSwitch* debugSwitch);
    static bool isActive();

private:
    static void write(const std::string& line);

    std::string mName;
    const NetDebugUnitView* mUnit;
    const Ogre::SceneNode* mNode;
};
