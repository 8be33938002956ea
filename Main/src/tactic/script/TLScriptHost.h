#pragma once

#include "ObjectAttribute.h"
#include "TextConvert.h"

#include <OgreColourValue.h>
#include <OgreVector.h>

#include <cstdint>
#include <string>

class CProgressBar;
class PGParameters;
class TLMinimapView;
struct TLPlayerAIData;

namespace Ogre
{
class RenderTarget;
class SceneManager;
class SceneNode;
}

// What the tactical script facade needs of the tactical level module: the
// withdrawing directions that scripts set (the module saves them), the main
// render target over whose frames the selection rectangle is drawn, and the
// scene manager that draws it, and where units and their texts live.  The
// module implements it.  Main thread only.
class TLScriptHost
{
public:
    virtual ~TLScriptHost() = default;

    virtual Ogre::Vector3 getAttackersWithdrawingDirection() const = 0;
    virtual void setAttackersWithdrawingDirection(const Ogre::Vector3& direction) = 0;
    virtual Ogre::Vector3 getDefendersWithdrawingDirection() const = 0;
    virtual void setDefendersWithdrawingDirection(const Ogre::Vector3& direction) = 0;

    // Null while the module has none.
    virtual Ogre::RenderTarget* getMainRenderTarget() const = 0;
    virtual Ogre::SceneManager* getSceneManager() const = 0;

    // Units: the node under which scripts' units are made (null between
    // battles), and the tactical level's texts that name them.
    virtual Ogre::SceneNode* getUnitRoot() const = 0;
    virtual bool hasLevelText(const std::string& key) const = 0;
    // The key itself when the table has no text for it.
    virtual StringW getLevelText(const std::string& key) const = 0;

    // Unit creation: the player's AI record, made on first request; null
    // while the host keeps no records.
    virtual TLPlayerAIData* getPlayerAIData(int player)
    {
        (void)player;
        return nullptr;
    }

    // A waiting plane of the player takes off: the one of that name, or with
    // an empty name one drawn from the waiting planes; true when one was
    // sent.  A host without a battle has no plane to send.
    virtual bool upPlane(int player, const std::string& name)
    {
        (void)player;
        (void)name;
        return false;
    }

    // The battle's minimap as clicks on it see it; null while there is none.
    virtual const TLMinimapView* getMinimapView() const { return nullptr; }
    // The placer's side of the minimap switch: whether the local player
    // deploys, and the placer's panels slid in or out.  Nothing without a
    // battle placer.
    virtual bool isLocalPlayerDeploying() const { return false; }
    virtual void showPlacerPanels(bool open) { (void)open; }

    // Keeps the music streaming through long work on the main thread, such
    // as a script making units; nothing without music.
    virtual void updateMusic() {}

    // The mission text table's text of the key; empty when it has none.
    virtual StringW getMissionText(const std::string& key) const
    {
        (void)key;
        return StringW();
    }

    // The interface's scripts, which the script library cannot reach itself:
    // the action panel's script and key text of an action, the movement
    // menu's height script.  Without the element each does nothing.
    virtual void setActionScript(const std::string& action, const std::string& script, const std::string& keys)
    {
        (void)action;
        (void)script;
        (void)keys;
    }
    virtual void setActionHeightScript(const std::string& script) { (void)script; }
    // The action panel's scripts as a saved battle keeps them; false, with
    // nothing written, while there is no action panel.
    virtual bool saveActionScripts(const ObjectAttributeRef& object) const
    {
        (void)object;
        return false;
    }
    // Nothing without an action panel or a saved object.
    virtual void loadActionScripts(const ObjectAttributeRef& object) { (void)object; }

    // Interface: the battle screen's parts that interface scripts switch
    // and the module keeps.  Between battles each does nothing and answers
    // as a screen without the part would.
    // The message lines' element names begin with the prefix.
    virtual void setMessageLinePrefix(const std::string& prefix) { (void)prefix; }
    virtual void setMessageLogShown(bool shown) { (void)shown; }
    virtual bool isMessageLogShown() const { return false; }
    virtual void setLandingWindowEnabled(bool enabled) { (void)enabled; }
    virtual void setKamikazeModeEnabled(bool enabled) { (void)enabled; }
    virtual void setDirectActionOnly(bool only) { (void)only; }
    // The unit icons' mode (0 hidden to 4); nothing without icons.
    virtual void setUnitIconMode(int mode) { (void)mode; }
    // The module's own bar; null while it has none.
    virtual CProgressBar* getModuleProgressBar() const { return nullptr; }
    // Reinforcements: the placer's panels are open, and it holds units
    // for the player to deploy.
    virtual bool isPlacerOpen() const { return false; }
    virtual bool hasPlacerUnits(int player) const
    {
        (void)player;
        return false;
    }
    // The deploy-mode switch as a command (at once in single play, on every
    // machine in network play); nothing without a battle.
    virtual void requestDeployMode(int player, bool on, bool keepPlacerClosed, bool flagOnly)
    {
        (void)player;
        (void)on;
        (void)keepPlacerClosed;
        (void)flagOnly;
    }

    // The battle's look and weather, as the environment's script functions
    // change them.  Between battles each setter does nothing.
    // The scene's ambient light, kept for the minimap's lighting too.
    virtual void setAmbientLight(const Ogre::ColourValue& colour) { (void)colour; }
    // The sun light's colour and its direction (normalised by the host; a
    // vector without length is the caller's to refuse).
    virtual void setDiffuseLight(const Ogre::ColourValue& colour) { (void)colour; }
    virtual const Ogre::Vector3& getLightDirection() const { return Ogre::Vector3::NEGATIVE_UNIT_Y; }
    virtual void setLightDirection(const Ogre::Vector3& direction) { (void)direction; }
    // The sun as the sea mirrors it, read when the sea is next drawn.
    virtual void setReflectedSunColour(const Ogre::ColourValue& colour) { (void)colour; }
    virtual const Ogre::Vector3& getReflectedLightDirection() const { return Ogre::Vector3::NEGATIVE_UNIT_Y; }
    virtual void setReflectedLightDirection(const Ogre::Vector3& direction) { (void)direction; }
    // The advanced sea's settings; null while the battle has no such sea.
    virtual PGParameters* getSeaParameters() const { return nullptr; }
    virtual void setSkyMaterial(const std::string& material) { (void)material; }
    // Sky, light, sea, sun, fog, clouds and horizon from an environment file.
    virtual void createEnvironment(const std::string& name) { (void)name; }
    // The weather's factors on the battle, and with `chooseEnvironment` the
    // environment they call for.
    virtual void setWeather(float cycloneDist, float cloudsDist, bool showMessage, bool chooseEnvironment,
                            std::int32_t timeOfDay)
    {
        (void)cycloneDist;
        (void)cloudsDist;
        (void)showMessage;
        (void)chooseEnvironment;
        (void)timeOfDay;
    }
};
