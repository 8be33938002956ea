#pragma once

#include "ObjectAttribute.h"
#include "TrackedObject.h"

#include <string>

class LineBatch;
class SLPlayer;
class TrackingTarget;

namespace Ogre
{
class SceneNode;
}

// The armed forces of one player, owned by it: the register of the player's
// formations and of its root formations (those without a parent formation),
// from which a destroyed formation drops out by itself, and the line batch
// "FormLinks" + player id in which the map's markers draw the links between
// the player's linked formations.  Made with its player, which must already
// be known by name to SLMainAI.  Main thread only.
class SLStrategist
{
public:
    // `config` is the player's "ArmedForces" node (may be null).  The link
    // batch is made only when the strategic scene and the lines manager exist.
    SLStrategist(SLPlayer& player, const ObjectAttributeRef& config);
    ~SLStrategist();
    SLStrategist(const SLStrategist&) = delete;
    SLStrategist& operator=(const SLStrategist&) = delete;

    SLPlayer& getPlayer() const { return mPlayer; }
    const ObjectAttributeRef& getConfig() const { return mConfig; }
    TrackedObject& getFormations() { return mFormations; }
    TrackedObject& getRootFormations() { return mRootFormations; }
    const TrackedObject& getFormations() const { return mFormations; }
    const TrackedObject& getRootFormations() const { return mRootFormations; }
    // A formation that became a child of another: it leaves the root set and
    // forgets it.  False when it was not a root formation.
    bool removeRootFormation(TrackingTarget* formation);

    // How much stronger than a base's defenders a landing force must be; 1
    // when the configuration has no value for the player.
    float getLandingSuperiority() const { return mLandingSuperiority; }

    // Null without a strategic scene.
    LineBatch* getLinkBatch() const { return mLinks; }
    std::string getLinkName() const;

    static constexpr int LINK_LAYER = 1;

private:
    void createLinkBatch();
    void destroyLinkBatch();

    SLPlayer& mPlayer;
    ObjectAttributeRef mConfig;
    TrackedObject mFormations;
    TrackedObject mRootFormations;
    Ogre::SceneNode* mLinksNode = nullptr;
    LineBatch* mLinks = nullptr;
    float mLandingSuperiority = 1.0f;
};
