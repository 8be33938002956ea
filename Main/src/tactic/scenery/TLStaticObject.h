#pragma once

#include "ObjectAttribute.h"
#include "ScriptTarget.h"
#include "SharedRef.h"
#include "TLSOIndexInfo.h"
#include "TLTacticalObject.h"

#include <OgreAxisAlignedBox.h>
#include <OgreMatrix4.h>
#include <OgreNode.h>
#include <OgreQuaternion.h>
#include <OgreSphere.h>
#include <OgreVector.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Ogre
{
class Entity;
}

class TLStaticCluster;
class TLStaticObject;
class TLStaticRenderable;

// Told when a static object leaves the map or is destroyed; the building
// records of the interface are such listeners.
class TLStaticObjectListener
{
public:
    virtual ~TLStaticObjectListener() = default;
    virtual void objectRemoved(TLStaticObject*) {}
    virtual void objectDied(TLStaticObject*) {}
};

// What the editor needs to show an object while it is dragged: the object's
// geometry lives in its cluster's buffers, so a copy of its main entity
// hangs on a node of its own and follows the mouse instead.
struct TLStaticObjectEditorData
{
    Ogre::SceneNode* dragNode = nullptr;
    Ogre::Entity* entity = nullptr;
    bool dragging = false;
    Ogre::Matrix4 startTransform = Ogre::Matrix4::IDENTITY;
    bool pendingDetach = false;
    TLStaticCluster* cluster = nullptr;
};

// The shared entities an object is built from, kept from its construction
// until its geometry is copied into its cluster.  Null where absent.
struct TLStaticObjectMeshes
{
    Ogre::Entity* main = nullptr;
    Ogre::Entity* dead = nullptr;
    Ogre::Entity* lod3 = nullptr;
    Ogre::Entity* lod4 = nullptr;
};

// A fixed structure of the map (house, hangar, port, tank).  It owns no
// scene node while the game runs: its meshes are copied, in world space,
// into its cluster's renderables, and it keeps per level of detail the
// index lists that draw it there.  Health is battle state and changes only
// from logic; the level of detail and the dead mesh's moment only decide
// what is drawn.  Scripts hold it through script objects, which answer a
// call after the object is gone with a script error.  Main thread only.
class TLStaticObject : public TLTacticalObject, public ScriptTarget
{
public:
    static constexpr int LIST_COUNT = 6;
    static constexpr int DEAD_LIST = 3;
    static constexpr float NEVER = 9e19f;
    static constexpr int LOD_HOLD_FRAMES = 15;
    static constexpr std::uint32_t DEAD_MESH_DELAY = 30;
    using IndexList = std::vector<SharedRef<TLSOIndexInfo>>;

    // A map entry or template node; `fromSave`: a saved object, which keeps
    // its saved height.
    TLStaticObject(const ObjectAttributeRef& description, bool fromSave);
    // Placed by a script at `position`, under a fresh unique name.
    TLStaticObject(const ObjectAttributeRef& description, const Ogre::Vector3& position);
    // A copy of `other`'s prototype at its place, named `name`.
    TLStaticObject(const std::string& name, const TLStaticObject& other);
    // One record of the object cache; a corrupt record throws code 9.
    explicit TLStaticObject(std::istream& cache);
    ~TLStaticObject() override;

    // The same constructions, refusing (null) an object that cannot be
    // built; the failure is logged once, naming the prototype.
    static SharedRef<TLStaticObject> create(const ObjectAttributeRef& description, bool fromSave);
    static SharedRef<TLStaticObject> create(const ObjectAttributeRef& description, const Ogre::Vector3& position);

    // Copies the meshes into the cluster; once, before the first visit.
    void prepareGeometry();
    void computeBounds();
    // One visit at squared camera distance `distanceSq`: writes the chosen
    // list into the cluster's open renderables.
    void updateLod(float distanceSq);
    // Fast-update mode: writes the lists into the cluster's level renderables.
    void fillFastLods();
    void applyDamage(float amount);
    // A saved battle's health, set quietly: an object it kills tells its
    // listeners and shows its dead mesh from the next visit, with no
    // explosion, fire, script or count.
    void restoreHealth(float health);
    void notifyRemoved();
    void addListener(TLStaticObjectListener* listener) { mListeners.insert(listener); }
    void removeListener(TLStaticObjectListener* listener) { mListeners.erase(listener); }

    ObjectAttributeRef saveToTree() const;
    void writeToCache(std::ostream& out) const;
    // Moves every list's vertices and the position by `matrix`.
    void transformGeometry(const Ogre::Matrix4& matrix);

    // The tactical object's operations.
    void selectForPlayer(int player) override;
    bool isSelectable() const override { return true; }
    const std::string& getTypeName() const override;
    const std::string& getObjectName() const override { return mObjectName; }
    const TLUnitTemplateInfo* getTemplateInfo() const override { return mTemplateInfo; }
    float getWeightedHealth() const override { return mHealth * mDurability; }
    void setHealthFraction(float value) override { mHealth = value; }
    void remove() override;
    void beginDrag() override;
    void translate(const Ogre::Vector3& delta) override;
    void yaw(Ogre::Real angle) override;
    void pitch(Ogre::Real angle) override;
    void roll(Ogre::Real angle) override;
    void endDrag() override;
    void clone(const Ogre::Vector3& offset) override;
    const Ogre::Vector3& getPosition() const override { return mPosition; }
    void setPosition(const Ogre::Vector3& position) override;
    const Ogre::Quaternion& getOrientation() const override { return mOrientation; }
    void setOrientation(const Ogre::Quaternion& orientation) override;
    void setPositionAndOrientation(const Ogre::Vector3& position, const Ogre::Quaternion& orientation) override;
    Ogre::SceneNode* getSceneNode() const override;
    const std::string& getPrototypeName() const override { return mPrototypeName; }

    float getHealth() const { return mHealth; }
    float getDurability() const { return mDurability; }
    // Health in points: the percentage scales the maximum, and damage in
    // points takes its share of the maximum off the percentage, so the
    // maximum is the durability a hundred times over.
    float getMaxHealth() const { return mDurability * 100.0f; }
    // A maximum of 0 or less would divide damage by nothing: refused.
    void setMaxHealth(float value)
    {
        if (value > 0.0f)
            mDurability = value * 0.01f;
    }
    float getHealthPercent() const { return mHealth; }
    // Held to 0..100; quiet, like a restored health: no death follows.
    void setHealthPercent(float percent) { mHealth = std::clamp(percent, 0.0f, 100.0f); }
    float getVisibilityRange() const { return mVisibilityRange; }
    float getLod3DistanceSq() const { return mLod3DistanceSq; }
    float getLod4DistanceSq() const { return mLod4DistanceSq; }
    const Ogre::Sphere& getBoundingSphere() const { return mBoundingSphere; }
    const Ogre::AxisAlignedBox& getBoundingBox() const { return mBoundingBox; }
    const IndexList& getList(int list) const { return mLists[list]; }
    // Indices into the six lists; -1 while none was chosen yet.
    int getCurrentBaseList() const { return mCurrentBaseList; }
    int getCoarsestList() const { return mCoarsestList; }
    int getLastChosenList() const { return mLastChosenList; }
    std::uint32_t getDeadMeshFrame() const { return mDeadMeshFrame; }
    // The cluster whose renderables hold the geometry.
    TLStaticCluster* getCluster() const { return mCluster; }
    // The cluster whose list holds the object: an editor move files it anew
    // while its geometry stays where it was built.
    TLStaticCluster* getListedCluster() const { return mEditorData ? mEditorData->cluster : mCluster; }
    void setListedCluster(TLStaticCluster* cluster)
    {
        if (mEditorData)
            mEditorData->cluster = cluster;
    }
    const TLStaticObjectEditorData* getEditorData() const { return mEditorData.get(); }
    // The house template of the basic parameters; empty without them.
    std::string getHouseTemplate() const;

private:
    struct Prototype;

    void createFromPrototype(const ObjectAttributeRef& description, const std::optional<Ogre::Vector3>& position,
                             const std::optional<Ogre::Quaternion>& orientation, bool fromSave);
    void readLevelsOfDetail(const Prototype& prototype);
    void makeEditorData();
    void finishConstruction();
    void prepareMesh(Ogre::Entity* entity, int list, const Ogre::Matrix4& world);
    TLStaticRenderable* renderableFor(const Ogre::MaterialPtr& material, int level) const;
    void writeList(int list, int level);
    void switchToDeadMesh();
    int chooseList(float distanceSq);
    void readFromCache(std::istream& in);
    void setCoarsestFromLists();
    void placeGeometry(const std::optional<Ogre::Vector3>& position, const std::optional<Ogre::Quaternion>& orientation,
                       const char* source);
    void moveMarkTo(const Ogre::Vector3& position);
    void turnDragNode(void (Ogre::Node::*turn)(const Ogre::Radian&, Ogre::Node::TransformSpace), Ogre::Real angle);
    void dieNow();
    void markDead(std::uint32_t meshDelay);
    void throwDeathExplosions();
    void tellLinkedUnits(bool& isPort, bool& isTank);
    void lightFires(bool isTank);

    std::set<TLStaticObjectListener*> mListeners;
    std::unique_ptr<TLStaticObjectEditorData> mEditorData;
    std::string mObjectName;
    std::string mPrototypeName;
    TLUnitTemplateInfo* mTemplateInfo = nullptr;
    float mVisibilityRange = 3000.0f;
    Ogre::Vector3 mPosition = Ogre::Vector3::ZERO;
    Ogre::Quaternion mOrientation = Ogre::Quaternion::IDENTITY;
    Ogre::Sphere mBoundingSphere;
    Ogre::AxisAlignedBox mBoundingBox;
    std::array<IndexList, LIST_COUNT> mLists;
    int mCurrentBaseList = 0;
    int mCoarsestList = 0;
    int mLastChosenList = -1;
    float mLod3DistanceSq = NEVER;
    float mLod4DistanceSq = NEVER;
    float mHealth = 100.0f;
    float mDurability = 1.0f;
    TLStaticCluster* mCluster = nullptr;
    std::uint32_t mDeadMeshFrame = 0;
    int mLodHoldFrames = 0;
    // Consumed by prepareGeometry.
    std::optional<TLStaticObjectMeshes> mMeshes;
};

using TLStaticObjectRef = SharedRef<TLStaticObject>;
