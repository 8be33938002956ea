#pragma once

#include "ObjectAttribute.h"
#include "TextConvert.h"

#include <OgreVector.h>

#include <string>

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
};
