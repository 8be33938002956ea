#pragma once

#include "Attribute.h"

#include <OgreVector.h>

#include <cstdint>
#include <string>

class NetDataChunk;
class TLUnitHost;

// What the battle placer asks of the tactical level beyond what every unit
// asks of it (the local player, the players' AI records, deploy flags,
// texts, configuration, game parameters and the network): the battle's
// handed-over set-up, the strategic game mode, the placer-open flag of the
// message lines and the overview camera.  The level is the host for the placer's whole life,
// battle or none; a test lends a fake.  Main thread only.
class TLPlacerHost
{
public:
    virtual ~TLPlacerHost() = default;

    virtual TLUnitHost& getUnitHost() = 0;
    // The "CommonInfo" of the battle handed over; null in a plain battle.
    virtual const AttributeRef& getBattleInfo() const = 0;
    // 0 without a strategic game.
    virtual int getMode() const { return 0; }
    virtual void setPlacerShown(bool shown) { (void)shown; }
    // The overview camera goes to the position; nothing without one.
    virtual void moveOverviewCamera(const Ogre::Vector3& position) { (void)position; }
    // A line for the peers' comparison of their states; nothing without
    // network logging.
    virtual void sendSynchroString(const std::string& text, bool withRandom)
    {
        (void)text;
        (void)withRandom;
    }
    // The placer's own commands go through the battle's command table, which
    // runs them at once in single play and on every machine in their cycle
    // in a network game.  `payload` holds the player byte and the fields.
    // False when the level takes no commands: the placer runs it itself.
    virtual bool sendPlacerCommand(std::uint16_t kind, const NetDataChunk& payload)
    {
        (void)kind;
        (void)payload;
        return false;
    }
    // The local player ends his deployment; the battle waits paused after
    // it until he resumes it.  Nothing where there is no battle to pause.
    virtual void quitDeployment() {}
};
