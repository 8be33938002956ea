#pragma once

#include "Attribute.h"

#include <OgreVector.h>

#include <cstdint>
#include <string>
#include <vector>

class NetDataChunk;
class TLUnitHost;

// One key of the overview camera's flight: where it stands, where it looks,
// and the camera's duration value of the way to the next key.
struct TLOverviewPathPoint
{
    Ogre::Vector3 position;
    Ogre::Vector3 direction;
    std::uint32_t duration;
};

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
    // The minimap or its tab shown, with what follows the switch (the
    // panel below it, the scripts' hook, the placer's panels while the local
    // player deploys); nothing without the script functions.
    virtual void showMinimap(bool show) { (void)show; }
    // The battle interface hidden (a camera flight) or given back.
    virtual void setInterfaceDisabled(bool disabled) { (void)disabled; }
    // The overview camera flies the keys and then runs the script; false,
    // with nothing done, without that camera.
    virtual bool playOverviewPath(const std::vector<TLOverviewPathPoint>& points, const std::string& endScript)
    {
        (void)points;
        (void)endScript;
        return false;
    }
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
