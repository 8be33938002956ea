#pragma once

#include "TLUnitSceneComponent.h"

#include <OgreMaterial.h>
#include <OgreMesh.h>

#include <utility>
#include <vector>

namespace Ogre
{
class Entity;
class TextureUnitState;
}

// A part that shows a mesh, with up to two lower-detail meshes and the hit
// bubbles of its port.  The entity is made when the part gets its unit.
// Main thread only.
class TLUnitMeshComponent : public TLUnitSceneComponent
{
public:
    // Throws an engine exception (code 7) when the port names no "Mesh".
    // `templateName` names the unit's template in the log lines about the
    // port's numbers.
    explicit TLUnitMeshComponent(const ObjectAttributeRef& port, const std::string& templateName = std::string());
    ~TLUnitMeshComponent() override;

    void setUnit(TLUnit* unit) override;
    void onDestroy(const std::shared_ptr<void>& cause) override;
    void onShow() override;
    void onHide() override;
    virtual void attachEntity();

    void createEntity();

    // The mesh from the engine's mesh manager, loaded when needed; throws the
    // engine's exception when it cannot be loaded.
    static Ogre::MeshPtr loadMesh(const std::string& name);
    // Appends manual levels of detail, in order, at their camera distances.
    static void addManualLevels(const Ogre::MeshPtr& mesh, const std::vector<std::pair<double, std::string>>& levels);

    // What a part broken off leaves on its unit: the remains mesh `remains`
    // in its place; nothing for "".
    void leaveRemains(const std::string& remains) const;
    // Hangs the part's node on the wreck `debris`, which moves it from then
    // on, and shows the port's "Damaged" mesh in place of its own.
    void hangOnDebris(TLUnit& debris);
    void showDamagedMesh(const TLUnit& debris);

    bool mEntityTried = false;
    Ogre::Entity* mEntity = nullptr;
    std::string mEntityName;
    std::string mMeshName;
    std::string mLod3Mesh;
    double mLod3Depth = 50.0;
    std::string mLod4Mesh;
    double mLod4Depth = 600.0;

private:
    // `factor` is the tactical level's LOD factor, read once per part.
    void readLevel(const ObjectAttributeRef& port, const std::string& key, double factor, std::string& mesh,
                   double& depth, const std::string& templateName);
    void readBubbles(const ObjectAttributeRef& port, const std::string& templateName);
    // A level mesh that cannot be loaded is remembered and left out; the
    // part still gets its entity.
    void addLevels(const std::string& meshName);
    // An aircraft's engine part: its materials become the aircraft's own.
    // Gives back the mesh's own materials, null where a sub-mesh has none,
    // which the mesh takes back once the entity is made.
    std::vector<Ogre::MaterialPtr> cloneEngineMaterials(Ogre::Mesh& mesh);
    static void restoreSharedMaterials(Ogre::Mesh& mesh, const std::vector<Ogre::MaterialPtr>& shared);
    // The aircraft stops driving the glow layers of the clones.
    void forgetEngineGlow();
    // The clones leave the engine's materials with the entity.
    void releaseOwnMaterials();
    void destroyEntity(Ogre::SceneNode* node);
    // An aircraft's part below the top level leaves as wreckage of its own
    // (TLUnitMeshComponentBreakOff.cpp).
    void breakOffAircraftPart();
    TLUnit* createDebrisUnit() const;
    void moveOntoDebris(TLUnit& debris, const Ogre::Vector3& centre, const Ogre::Vector3& position,
                        const Ogre::Quaternion& orientation);
    static void launchDebris(TLUnit& debris, const TLUnit& aircraft);

    // This part's own material clones, and the aircraft that animates their
    // first layers (`mGlowLayers`).
    std::vector<Ogre::MaterialPtr> mOwnMaterials;
    std::vector<Ogre::TextureUnitState*> mGlowLayers;
    TLUnit* mGlowOwner = nullptr;
};
