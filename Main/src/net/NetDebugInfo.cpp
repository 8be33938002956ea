/*
 * Writes a block of state to the engine's log when a scope is entered and again when it is left,
 * so that the logs of two machines can be compared phase by phase. Constructor and destructor each
 * ask isActive, then write a heading and call dump. The registered switch is shared by every
 * scope.
 */
#include "NetDebugInfo.h"

#include "NetClient.h"
#include "OgreExt/EngineLog.h"
#include "OgreExt/Math.h"
#include "QMCC.h"

#include <OgreSceneNode.h>
#include <OgreStringConverter.h>

#include <atomic>

namespace
{
std::atomic<const NetDebugSwitch*> gSwitch{nullptr};
// The game's error level: the engine's critical one.
constexpr int DEBUG_DUMP_LEVEL = 3;
}

NetDebugInfo::NetDebugInfo(const std::string& name, const NetDebugUnitView* unit, const Ogre::SceneNode* node)
    : mName(name), mUnit(unit), mNode(node)
{
    if (!isActive())
        return;
    write("========== NetDebugInfo: entering " + mName + " ==========");
    dump();
}

NetDebugInfo::~NetDebugInfo()
{
    // Asked afresh rather than remembered from the constructor: if logging is turned on or off
    // within the scope, only one of the two blocks appears.
    if (!isActive())
        return;
    write("========== NetDebugInfo: leaving " + mName + " ==========");
    dump();
}

void NetDebugInfo::setSwitch(const NetDebugSwitch* debugSwitch)
{
    gSwitch = debugSwitch;
}

bool NetDebugInfo::isActive()
{
    // One load into a local, so that the null test and both calls use the same pointer even if
    // setSwitch replaces it meanwhile.
    const NetDebugSwitch* debugSwitch = gSwitch;
    return theNetClient != nullptr && debugSwitch != nullptr && debugSwitch->isNetworkLogging() &&
           !debugSwitch->isMainMenuActive();
}

void NetDebugInfo::dump() const
{
    using Ogre::StringConverter;
    // dump is public and does not ask isActive itself, so the client may be null here; the cycle
    // then reads 0.
    const std::int32_t cycle = theNetClient ? theNetClient->getCurrentCycle() : 0;
    int uniqueNames = 0;
    QMCC::makeUniqueName(QMCC::NEXT_NAME, true, &uniqueNames);
    write("Cycle: " + std::to_string(cycle) + "      Random: " + std::to_string(OgreExt::Math::GetRandomPos()) +
          "      UniqStr: " + std::to_string(uniqueNames));
    if (mUnit)
    {
        write("");
        write("---------- Unit info ----------");
        write("Name: " + mUnit->getName() + " templ: " + mUnit->getTemplateName() +
              " pos: " + StringConverter::toString(mUnit->getNodePosition()) +
              " or: " + StringConverter::toString(mUnit->getNodeOrientation()) +
              " heal: " + StringConverter::toString(mUnit->getHealth()));
    }
    if (mNode)
    {
        write("");
        write("---------- Node info ----------");
        write("Node name        : " + mNode->getName());
        write("Node position    : " + StringConverter::toString(mNode->getPosition()));
        write("Node orientation : " + StringConverter::toString(mNode->getOrientation()));
    }
}

// The game's loop writes the dumps while the network threads log: the same
// locked way into the engine's log as theirs.
void NetDebugInfo::write(const std::string& line)
{
    OgreExt::writeEngineLog(line, DEBUG_DUMP_LEVEL);
}
