#pragma once

#include "TLUnitComponent.h"

namespace Ogre
{
class ParticleSystem;
}

// A part with a scene node: its own node for ports and aircraft parts, the
// unit's node for the plain parts of other units.  It can be shown and
// hidden with its children, carries particle effects and, on aircraft, the
// smoke of damage.  Main thread only.
class TLUnitSceneComponent : public TLUnitComponent
{
public:
    struct Effect
    {
        Ogre::ParticleSystem* system = nullptr;
        std::string templateName;
    };

    explicit TLUnitSceneComponent(const ObjectAttributeRef& port);
    ~TLUnitSceneComponent() override;

    void setUnit(TLUnit* unit) override;
    Ogre::SceneNode* getSceneNode() const override { return mSceneNode; }
    Ogre::SceneNode* getAttachNode() const override { return mAttachNode != nullptr ? mAttachNode : mSceneNode; }
    void setHealth(double value) override;
    void setDamagedSmokePercent(float percent) override;
    // The damage smoke's template and place: a loaded part smokes where the
    // saved one did, without the draw that placed it.
    void saveDamagedLook(const ObjectAttributeRef& entry) const override;
    void restoreDamagedLook(const ObjectAttributeRef& entry) override;
    void moveEffectsTo(bool useGiven, Ogre::SceneNode* node) override;
    virtual void onShow();
    virtual void onHide();

    // Hides or shows the part, then sets every child the same way.
    void setVisible(bool visible);
    Ogre::ParticleSystem* attachParticleSystem(const std::string& name, const std::string& templateName);
    bool detachParticleSystem(Ogre::ParticleSystem* system, const std::string& name);
    // In name order; all of them for an empty prefix.
    std::vector<Ogre::ParticleSystem*> getParticleSystemsByPrefix(const std::string& prefix) const;
    void createSceneNode();

    // Off unless the host says otherwise; without a host effects are made.
    static bool particleSystemsEnabled();
    // Set while the script that builds a terrain object runs: such objects
    // keep the boxes of their meshes instead of the fixed ones.
    static void setCreatingTerrainObject(bool creating) { msCreatingTerrainObject = creating; }
    static bool isCreatingTerrainObject() { return msCreatingTerrainObject; }

    bool mOwnNode = false;
    Ogre::SceneNode* mSceneNode = nullptr;
    Ogre::SceneNode* mAttachParent = nullptr;
    Ogre::SceneNode* mAttachNode = nullptr;
    bool mVisible = true;
    std::map<std::string, Effect> mEffects;
    Ogre::ParticleSystem* mDamagedFlame = nullptr;
    std::string mDamagedSmokeTemplate;
    Ogre::Vector3 mDamagedSmokePlace = Ogre::Vector3::ZERO;
    Ogre::SceneNode* mLastAttachParent = nullptr;

protected:
    // Removes the damage smoke; `label` names the caller in the log.
    void removeDamagedSmoke(const std::string& label, const std::string& failure);
    // False when the effect could not be made.
    bool attachDamagedSmoke(const std::string& name, const std::string& templateName);
    void placeDamagedSmoke(const Ogre::Vector3& place);

private:
    static inline bool msCreatingTerrainObject = false;
    Ogre::SceneNode* parentAttachNode() const;
    void destroyEffect(Ogre::ParticleSystem* system, const std::string& label);
};
