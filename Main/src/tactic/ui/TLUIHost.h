#pragma once

#include <OgreRay.h>

#include "TextConvert.h"

#include <cstdint>
#include <string>
#include <utility>

namespace Ogre
{
class RenderTarget;
class SceneManager;
}

class NetGameDescription;
class TLArea;
class TLBattleOnBase;
class TLUnit;

// What the battle screen's interface asks of the tactical level beyond what
// the units ask (TLUnitHost).  The level installs itself while a battle
// runs; without a host every operation answers its neutral default, so the
// interface's elements also live in tests and tools without a level.  Main
// thread only.
class TLUIHost
{
public:
    virtual ~TLUIHost() = default;

    // The visibility flag of what the interface draws in the scene that the
    // sea must not mirror; the level's reflection leaves it out.
    static constexpr std::uint32_t NOT_MIRRORED = 0x80000000u;

    // Scene: the battle's scene manager and the window the battle is drawn
    // into; null without a battle.
    virtual Ogre::SceneManager* getSceneManager() const { return nullptr; }
    virtual Ogre::RenderTarget* getMainRenderTarget() const { return nullptr; }
    // The area "BattleZone" that bounds the battle; null without one.
    virtual TLArea* getBattleZone() const { return nullptr; }

    // Minimap: its top view is drawn under a light of its own, so that the
    // terrain shows the same whatever the battle's time of day.
    virtual void applyMinimapLighting() {}
    virtual void restoreMinimapLighting() {}

    // Ground: the highest terrain under (x, z), -1000 where there is none;
    // the nearest hit of a ray on the terrain (hit, distance along the ray).
    virtual float getGroundHeight(float x, float z) const
    {
        (void)x;
        (void)z;
        return -1000.0f;
    }
    virtual std::pair<bool, Ogre::Real> intersectGround(const Ogre::Ray& ray) const
    {
        (void)ray;
        return {false, 0.0f};
    }
    // The unit the local player's aircraft aims at; null when he flies
    // none or it aims at nothing.
    virtual TLUnit* getAimedUnit() const { return nullptr; }
    // The rules of the network game this machine plays; false, with `out`
    // untouched, without a network client.
    virtual bool getNetworkGameDescription(NetGameDescription& out) const
    {
        (void)out;
        return false;
    }
    // A script has taken the interface away (or the chat line has the keys).
    virtual bool isInterfaceDisabledByScript() const { return false; }

    // Input: the left mouse button is held (the engine's input reader).
    virtual bool isLeftMouseButtonDown() const { return false; }
    // Camera: the overview camera follows the unit from its next frame on;
    // nothing without an overview camera.
    virtual void setGodViewTarget(TLUnit* unit) { (void)unit; }

    // Battle flow: pauses or resumes the battle, through the host's command
    // in network play.
    virtual void sendSetPause(bool pause) { (void)pause; }
    // Players: how many the battle has, and the last round trip (in
    // milliseconds) the network client measured to one of them; 0 for a
    // player the client does not know and without a network game.
    virtual int getPlayerCount() const { return 0; }
    virtual std::uint32_t getPlayerPing(int player) const
    {
        (void)player;
        return 0;
    }

    // The battle fought for a base; null in any other battle.
    virtual TLBattleOnBase* getBattleOnBase() const { return nullptr; }
    // The base changes hands; with `writeBasePlayer` the battle's
    // information keeps the new owner for the campaign.
    virtual void setBaseOwner(int owner, bool removeMarkedUnits, bool writeBasePlayer)
    {
        (void)owner;
        (void)removeMarkedUnits;
        (void)writeBasePlayer;
    }
    // The outcome the campaign reads when the battle hands back.
    virtual void setReturnStatus(const std::string& status) { (void)status; }
    // The campaign handed this battle over and waits for its end.
    virtual bool isBattleHandedOverByCampaign() const { return false; }
    // A question with Yes and No buttons captioned by the keys; `actions`
    // pairs each button with the script it runs.
    virtual void askQuestion(const StringW& text, const std::string& actions, const std::string& yesKey,
                             const std::string& noKey)
    {
        (void)text;
        (void)actions;
        (void)yesKey;
        (void)noKey;
    }
    // The local player's nation: 1 the United States, 2 Japan.
    virtual int getMyNation() const { return 1; }

    // Not owned; null removes the host.
    static void install(TLUIHost* host) { msHost = host; }
    // Never null: the neutral host stands in while none is installed.
    static TLUIHost& get()
    {
        static TLUIHost neutral;
        return msHost != nullptr ? *msHost : neutral;
    }

private:
    static inline TLUIHost* msHost = nullptr;
};
