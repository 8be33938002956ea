#pragma once

#include "ObjectAttribute.h"
#include "OgreExt/ScreenProjection.h"

#include <OgreMatrix4.h>
#include <OgreRay.h>
#include <OgreSphere.h>
#include <OgreVector.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Ogre
{
class AxisAlignedBox;
class SceneNode;
}

class TLUnit;

// One named part of a unit's model: a hull section, a wing, a gun port.  It
// knows its unit and parent, owns its children, and answers the hit tests of
// picking, collision and damage through its hit bubbles, which sit in the
// unit's frame.  Main thread only.
class TLUnitComponent
{
public:
    struct HitBubble
    {
        float radius = 0.0f;
        Ogre::Vector3 centre = Ogre::Vector3::ZERO;
    };

    // Kinds of port a part was made from.
    enum PortKind : std::int32_t
    {
        PORT_EFFECT = 0,
        PORT_P = 2,
        PORT_V = 3,
        PORT_R = 4,
        PORT_MESH = 5,
    };

    explicit TLUnitComponent(const ObjectAttributeRef& port);
    virtual ~TLUnitComponent();
    TLUnitComponent(const TLUnitComponent&) = delete;
    TLUnitComponent& operator=(const TLUnitComponent&) = delete;

    virtual void setUnit(TLUnit* unit);
    virtual Ogre::SceneNode* getSceneNode() const { return nullptr; }
    virtual Ogre::SceneNode* getAttachNode() const { return nullptr; }
    // The part is destroyed; `cause` is kept for callers that have none yet.
    virtual void onDestroy(const std::shared_ptr<void>& cause);
    // Also lowers the unit's health when it is higher.
    virtual void setHealth(double value);
    virtual void setDamagedSmokePercent(float percent) = 0;
    // The part and the full names below it take the name.
    void rename(const std::string& name);
    // A loaded save's health of the part.  Quiet, unlike setHealth: the
    // unit's health, break-off, debris and smoke are left alone and nothing
    // is drawn, since the save already holds the unit's own health and a
    // draw here would part the loaded battle from the saved one.
    void restoreHealth(double value) { mHealth = value; }
    // The part's damaged look beside its health in the unit's saved entry,
    // and brought back from it as quietly as the health: the base part has
    // none.
    virtual void saveDamagedLook(const ObjectAttributeRef& entry) const { (void)entry; }
    virtual void restoreDamagedLook(const ObjectAttributeRef& entry) { (void)entry; }
    virtual Ogre::Vector3 getWorldPosition() const;
    virtual void setPosition(const Ogre::Vector3& position) { mPosition = position; }
    virtual void moveEffectsTo(bool useGiven, Ogre::SceneNode* node);

    void addSubComponent(TLUnitComponent* child);
    TLUnitComponent* getSubComponent(const std::string& name) const;
    // Not deleted: the caller deletes or re-homes the child.
    void removeSubComponent(const std::string& name, bool detach);
    // The part's port in its unit's template, or null.
    ObjectAttributeRef getTemplateNode() const;
    // A part built from a node of another template than its unit's (a
    // rack's holder or piece): that template and the node's path in it,
    // passed on to the parts below it.
    void markBuiltFrom(const std::string& templateName, const std::string& path);
    double getHealthFraction() const;
    void destroy(bool withChildren);

    bool touchesTerrain() const;
    float getBubbleRadius() const;
    void mergeBubbleBounds(Ogre::AxisAlignedBox& box) const;
    float distanceToBubbles(const Ogre::Vector3& point) const;
    Ogre::Vector3 hitPointOnRay(const Ogre::Ray& ray) const;
    bool intersectsRayLocal(const Ogre::Ray& ray, float extraRadius, float spreadPercent, bool noFallback) const;
    bool intersectsSphere(const Ogre::Sphere& sphere, float margin, bool noFallback);
    bool intersectsComponent(TLUnitComponent& other, float margin, bool noFallback) const;
    // Some hit bubble, grown by `extraRadius`, seen as a disc on the screen
    // touches the rectangle (OgreExt::ScreenProjection::discTouches).
    bool overlapsScreenRect(const OgreExt::ScreenProjection& projection, const Ogre::Vector3& rightAxis,
                            const OgreExt::ScreenRect& rect, float extraRadius, bool noFallback) const;

    // A bubble's centre moved into the world like getWorldPosition.
    Ogre::Vector3 toWorld(const Ogre::Vector3& local) const;

    static std::uint64_t liveCount(const std::string& name);
    // The names of every part still alive, in name order.
    static std::vector<std::string> getLiveNames();
    // Logs both counters and the names of the parts still alive when they differ.
    static void logConstructionCounts();
    static inline std::uint64_t mConstructorCalled = 0;
    static inline std::uint64_t mDestructorCalled = 0;

    std::vector<TLUnitComponent*> mSubComponents;
    // Beside the children: a ship mends every part in every step, walking
    // the tree by them, and a large battle would wait for a second line of
    // every part.
    double mHealth = 100.0;
    std::int32_t mPortKind = PORT_R;
    std::string mName;
    std::string mFullName;
    TLUnit* mUnit = nullptr;
    TLUnitComponent* mParent = nullptr;
    std::string mTemplateName;
    std::vector<HitBubble> mHitBubbles;
    bool mDamageable = false;
    // Named from the battle's running count, not its template: a unit made
    // again for a load names it anew.
    bool mGeneratedName = false;
    // Set by markBuiltFrom; empty for a part of its unit's own template.
    std::string mBuiltFromTemplate;
    std::string mBuiltFromPath;
    Ogre::Vector3 mPosition = Ogre::Vector3::ZERO;
    float mLastGap = 0.0f;
    Ogre::Vector3 mLastSeparation = Ogre::Vector3::ZERO;

private:
    // Runs `test` on every bubble in world coordinates, or on the fallback
    // sphere of radius 2 at the unit's position; stops at the first true.
    template <class Test>
    bool anyWorldSphere(bool noFallback, Test test) const;
    // Parts alive by name.  A battle's parts share a few dozen names, so
    // the map stays small and warm however many units come and go; an entry
    // per part made every removal walk a tree as large as the battle.
    using LiveNames = std::map<std::string, std::uint64_t>;
    static LiveNames& liveNames();
    LiveNames::iterator mLiveEntry;
};

// Walks a unit's whole component tree, a part before its children and
// siblings in insertion order.  The way back up is kept as a stack of
// positions, so siblings of one name cannot make it loop.
class TLUnitComponentIterator
{
public:
    using List = std::vector<TLUnitComponent*>;

    TLUnitComponentIterator(const List* top, bool atEnd);

    bool operator==(const TLUnitComponentIterator& other) const;
    bool operator!=(const TLUnitComponentIterator& other) const { return !(*this == other); }
    TLUnitComponent* operator*() const;
    TLUnitComponentIterator& operator++();

private:
    struct Level
    {
        const List* list;
        std::size_t index;
    };
    std::vector<Level> mPath;
};
