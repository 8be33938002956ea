/*
 * Keeps the tree of parts that make up a unit and tests their hit bubbles against rays, spheres,
 * terrain and screen rectangles. A part joins the tree through addSubComponent, which gives it its
 * full name, parent and unit; the full name later serves as the path to its template node. Bubbles
 * are stored in the unit's frame, so world tests first pass them through toWorld, while
 * intersectsRayLocal expects a ray already in that frame. A shared map counts living parts by
 * name, and the iterator at the end walks the tree depth first.
 */
#include "TLUnitComponent.h"

#include "Log.h"
#include "TLTerrainManager.h"
#include "TLUnit.h"
#include "TLUnitManager.h"

#include <OgreAxisAlignedBox.h>
#include <OgreSceneNode.h>

#include <algorithm>

namespace
{
// Parts without bubbles are still hit, by a small sphere at the unit's origin.
constexpr float FALLBACK_RADIUS = 2.0f;
constexpr float NO_DISTANCE = 1000000.0f;

// A null port yields an empty name, so a part can be built without one.
std::string portName(const ObjectAttributeRef& port) { return port ? port->getName() : std::string(); }
}

TLUnitComponent::LiveNames& TLUnitComponent::liveNames()
{
    static LiveNames names;
    return names;
}

TLUnitComponent::TLUnitComponent(const ObjectAttributeRef& port) : mName(portName(port)), mFullName(mName)
{
    // try_emplace leaves an existing count alone and starts a new name at 0. The iterator is kept
    // for the destructor; map iterators stay valid while other names come and go.
    mLiveEntry = liveNames().try_emplace(mName, 0).first;
    ++mLiveEntry->second;
    ++mConstructorCalled;
}

TLUnitComponent::~TLUnitComponent()
{
    // Children still in the list die with their parent. One taken out by removeSubComponent is not
    // reached from here.
    for (TLUnitComponent* child : mSubComponents)
        delete child;
    mSubComponents.clear();
    // The count falls under the name the part was constructed with, because rename does not move
    // mLiveEntry.
    if (--mLiveEntry->second == 0)
        liveNames().erase(mLiveEntry);
    ++mDestructorCalled;
}

std::uint64_t TLUnitComponent::liveCount(const std::string& name)
{
    const auto found = liveNames().find(name);
    return found != liveNames().end() ? found->second : 0;
}

std::vector<std::string> TLUnitComponent::getLiveNames()
{
    std::vector<std::string> names;
    // Each name is repeated by its count: an entry of "Wing" with 3 adds "Wing" three times.
    for (const auto& entry : liveNames())
        names.insert(names.end(), entry.second, entry.first);
    return names;
}

void TLUnitComponent::logConstructionCounts()
{
    if (mConstructorCalled == mDestructorCalled)
        return;
    logInfo("TLUnitComponent::logConstructionCounts",
            "TLUnitComponent::mConstructorCalled = " + std::to_string(mConstructorCalled));
    logInfo("TLUnitComponent::logConstructionCounts",
            "TLUnitComponent::mDestructorCalled = " + std::to_string(mDestructorCalled));
    for (const std::string& name : getLiveNames())
        logInfo("TLUnitComponent::logConstructionCounts", "still alive: " + name);
}

void TLUnitComponent::setUnit(TLUnit* unit)
{
    // Only the first unit gives its template name. A part later detached or moved to another unit
    // keeps it, so getTemplateNode still looks in the original template.
    if (mTemplateName.empty() && unit != nullptr)
        mTemplateName = unit->TemplateName;
    mUnit = unit;
    for (TLUnitComponent* child : mSubComponents)
        child->setUnit(unit);
}

void TLUnitComponent::onDestroy(const std::shared_ptr<void>&) {}

void TLUnitComponent::setHealth(double value)
{
    // With the unit at 70, a part set to 40 pulls the unit down to 40; a part set to 90 leaves it
    // at 70. The value is not clamped, so a part's health can go below zero.
    if (mUnit != nullptr && mUnit->getHealth() > value)
        mUnit->setHealth(static_cast<float>(value));
    mHealth = value;
}

Ogre::Vector3 TLUnitComponent::getWorldPosition() const { return toWorld(mPosition); }

Ogre::Vector3 TLUnitComponent::toWorld(const Ogre::Vector3& local) const
{
    if (mUnit == nullptr)
        return local;
    // Derived like the position: a unit may hang from a carrier's node.
    return mUnit->getPosition() + mUnit->getSceneNode()->_getDerivedOrientation() * local;
}

void TLUnitComponent::moveEffectsTo(bool, Ogre::SceneNode*) {}

void TLUnitComponent::addSubComponent(TLUnitComponent* child)
{
    // A "Gun" added to "Hull" becomes "Hull.SubComponents.Gun". Parts already below the child keep
    // their full names, so a tree has to be attached from the top down.
    child->mFullName = mFullName + ".SubComponents." + child->mName;
    mSubComponents.push_back(child);
    child->mParent = this;
    child->setUnit(mUnit);
}

void TLUnitComponent::rename(const std::string& name)
{
    mName = name;
    if (mParent == nullptr)
        return;
    // A part gets its new full name before its children are pushed, so each child reads a parent
    // name that is already up to date.
    std::vector<TLUnitComponent*> below{this};
    while (!below.empty())
    {
        TLUnitComponent* part = below.back();
        below.pop_back();
        part->mFullName = part->mParent->mFullName + ".SubComponents." + part->mName;
        below.insert(below.end(), part->mSubComponents.begin(), part->mSubComponents.end());
    }
}

TLUnitComponent* TLUnitComponent::getSubComponent(const std::string& name) const
{
    // Only direct children are searched, and among equal names the one added first wins.
    for (TLUnitComponent* child : mSubComponents)
        if (child->mName == name)
            return child;
    return nullptr;
}

void TLUnitComponent::removeSubComponent(const std::string& name, bool detach)
{
    const auto found = std::find_if(mSubComponents.begin(), mSubComponents.end(),
                                    [&](const TLUnitComponent* child) { return child->mName == name; });
    if (found == mSubComponents.end())
        return;
    TLUnitComponent* child = *found;
    // Without detach the child, and the parts below it, still point at the old unit.
    if (detach)
        child->setUnit(nullptr);
    child->mParent = nullptr;
    // The child is looked up again by pointer because setUnit is virtual: an override that changes
    // the list would leave the earlier iterator invalid.
    mSubComponents.erase(std::find(mSubComponents.begin(), mSubComponents.end(), child));
}

ObjectAttributeRef TLUnitComponent::getTemplateNode() const
{
    if (theTLUnitManager == nullptr)
        return ObjectAttributeRef();
    const ObjectAttributeRef unitTemplate = theTLUnitManager->getTemplate(mTemplateName);
    if (!unitTemplate)
        return ObjectAttributeRef();
    return getAttributeByPath<ObjectAttribute>(unitTemplate, AttributePath("Components." + mFullName), false);
}

void TLUnitComponent::markBuiltFrom(const std::string& templateName, const std::string& path)
{
    mBuiltFromTemplate = templateName;
    mBuiltFromPath = path;
    for (TLUnitComponent* child : mSubComponents)
        child->markBuiltFrom(templateName, path + ".SubComponents." + child->mName);
}

double TLUnitComponent::getHealthFraction() const
{
    if (mUnit == nullptr)
        return 0.0;
    // The share is of the unit's maximum health, not of a maximum of the part: 50 in a unit of 200
    // gives 0.25.
    return mHealth / mUnit->getMaxHealth();
}

void TLUnitComponent::destroy(bool withChildren)
{
    if (withChildren)
    {
        // A child's onDestroy may take it out of the list (a part breaking
        // off), so the walk goes over a copy.
        const std::vector<TLUnitComponent*> children = mSubComponents;
        // Children go before the part itself, and only one level deep, since each is called with
        // false.
        for (TLUnitComponent* child : children)
            child->destroy(false);
    }
    onDestroy(std::shared_ptr<void>());
}

bool TLUnitComponent::touchesTerrain() const
{
    if (theTLTerrainManager == nullptr)
        return false;
    for (const HitBubble& bubble : mHitBubbles)
        if (theTLTerrainManager->intersects(Ogre::Sphere(toWorld(bubble.centre), bubble.radius)))
            return true;
    return false;
}

float TLUnitComponent::getBubbleRadius() const
{
    // A part without bubbles returns -1, which no real radius gives. Otherwise the result reaches
    // from the unit's origin to the farthest bubble edge: a centre 3 away with radius 2 gives 5.
    float radius = -1.0f;
    for (const HitBubble& bubble : mHitBubbles)
        radius = std::max(radius, bubble.centre.length() + bubble.radius);
    return radius;
}

void TLUnitComponent::mergeBubbleBounds(Ogre::AxisAlignedBox& box) const
{
    for (const HitBubble& bubble : mHitBubbles)
        for (int axis = 0; axis < 3; ++axis)
        {
            // The two extremes on each axis are enough to box a sphere. A centre at x 5 with
            // radius 2 spans x from 3 to 7. The box stays in the unit's frame.
            Ogre::Vector3 offset = Ogre::Vector3::ZERO;
            offset[axis] = bubble.radius;
            box.merge(bubble.centre + offset);
            box.merge(bubble.centre - offset);
        }
}

float TLUnitComponent::distanceToBubbles(const Ogre::Vector3& point) const
{
    float distance = NO_DISTANCE;
    // Measured to the bubble's surface: 10 from a centre of radius 3 gives 7, and a point inside
    // gives a negative distance. Without bubbles NO_DISTANCE comes back.
    for (const HitBubble& bubble : mHitBubbles)
        distance = std::min(distance, point.distance(toWorld(bubble.centre)) - bubble.radius);
    return distance;
}

Ogre::Vector3 TLUnitComponent::hitPointOnRay(const Ogre::Ray& ray) const
{
    for (const HitBubble& bubble : mHitBubbles)
    {
        const Ogre::Vector3 centre = toWorld(bubble.centre);
        const auto hit = ray.intersects(Ogre::Sphere(centre, bubble.radius));
        // The answer is the centre of the first bubble struck in list order, not the nearest one
        // or the ray's entry point. A zero vector means a miss.
        if (hit.first && hit.second >= 0.0f)
            return centre;
    }
    if (mHitBubbles.empty() && mUnit != nullptr)
    {
        const auto hit = ray.intersects(Ogre::Sphere(mUnit->getPosition(), FALLBACK_RADIUS));
        if (hit.first && hit.second >= 0.0f)
            return mUnit->getPosition();
    }
    return Ogre::Vector3::ZERO;
}

bool TLUnitComponent::intersectsRayLocal(const Ogre::Ray& ray, float extraRadius, float spreadPercent,
                                         bool noFallback) const
{
    if (!mDamageable)
        return false;
    auto hits = [&](const Ogre::Vector3& centre, float radius) {
        float widened = radius + extraRadius;
        // The spread widens the bubble by a percentage of the range, counted as at least 1: 2
        // percent at a range of 300 adds 6.
        if (spreadPercent > 0.0f)
            widened += spreadPercent * std::max(1.0f, ray.getOrigin().distance(centre)) * 0.01f;
        const auto hit = ray.intersects(Ogre::Sphere(centre, widened));
        return hit.first && hit.second >= 0.0f;
    };
    for (const HitBubble& bubble : mHitBubbles)
        if (hits(bubble.centre, bubble.radius))
            return true;
    return mHitBubbles.empty() && !noFallback && hits(Ogre::Vector3::ZERO, FALLBACK_RADIUS);
}

template <class Test>
bool TLUnitComponent::anyWorldSphere(bool noFallback, Test test) const
{
    for (const HitBubble& bubble : mHitBubbles)
        if (test(toWorld(bubble.centre), bubble.radius))
            return true;
    if (mHitBubbles.empty() && !noFallback && mUnit != nullptr)
        return test(mUnit->getPosition(), FALLBACK_RADIUS);
    return false;
}

bool TLUnitComponent::intersectsSphere(const Ogre::Sphere& sphere, float margin, bool noFallback)
{
    return anyWorldSphere(noFallback, [&](const Ogre::Vector3& centre, float radius) {
        // Centres 10 apart with radii 4 and 3 and a margin of 2 leave a gap of 1, a miss; a margin
        // of 3 leaves 0, which counts as contact. After a hit both fields describe the sphere that
        // hit, after a miss the last one tested. If no sphere was tested they keep their earlier
        // values.
        mLastGap = centre.distance(sphere.getCenter()) - (radius + sphere.getRadius() + margin);
        mLastSeparation = centre - sphere.getCenter();
        return mLastGap <= 0.0f;
    });
}

bool TLUnitComponent::intersectsComponent(TLUnitComponent& other, float margin, bool noFallback) const
{
    // The gap and separation of the test are left in the other part, not in this one.
    for (const HitBubble& bubble : mHitBubbles)
        if (other.intersectsSphere(Ogre::Sphere(toWorld(bubble.centre), bubble.radius), margin, noFallback))
            return true;
    if (mHitBubbles.empty() && !noFallback && mUnit != nullptr)
        return other.intersectsSphere(Ogre::Sphere(mUnit->getPosition(), FALLBACK_RADIUS), margin, false);
    return false;
}

bool TLUnitComponent::overlapsScreenRect(const OgreExt::ScreenProjection& projection, const Ogre::Vector3& rightAxis,
                                         const OgreExt::ScreenRect& rect, float extraRadius, bool noFallback) const
{
    return anyWorldSphere(noFallback, [&](const Ogre::Vector3& centre, float radius) {
        return projection.discTouches(centre, radius + extraRadius, rightAxis, rect);
    });
}

TLUnitComponentIterator::TLUnitComponentIterator(const List* top, bool atEnd)
{
    // The end position is the index just past the top list; a null list counts as empty.
    mPath.push_back(Level{top, atEnd || top == nullptr ? (top != nullptr ? top->size() : 0) : 0});
}

bool TLUnitComponentIterator::operator==(const TLUnitComponentIterator& other) const
{
    // Any position that yields no part equals any other such position, so a finished walk matches
    // the end iterator whichever list that was made from.
    const bool endHere = **this == nullptr;
    const bool endThere = *other == nullptr;
    if (endHere || endThere)
        return endHere == endThere;
    return mPath.size() == other.mPath.size() && mPath.back().list == other.mPath.back().list
           && mPath.back().index == other.mPath.back().index;
}

TLUnitComponent* TLUnitComponentIterator::operator*() const
{
    const Level& level = mPath.back();
    if (level.list == nullptr || level.index >= level.list->size())
        return nullptr;
    return (*level.list)[level.index];
}

TLUnitComponentIterator& TLUnitComponentIterator::operator++()
{
    TLUnitComponent* current = **this;
    if (current == nullptr)
        return *this;
    // The step reads the current part and keeps a pointer to its child list, so a loop must not
    // delete that part before advancing.
    if (!current->mSubComponents.empty())
    {
        mPath.push_back(Level{&current->mSubComponents, 0});
        return *this;
    }
    while (true)
    {
        Level& level = mPath.back();
        ++level.index;
        // With A holding B and C, and D beside A, the order is A, B, C, D. After C the inner index
        // reaches 2, the level is popped and the top index moves on to D. The top level is not
        // popped, so running off it leaves the end position.
        if (level.index < level.list->size() || mPath.size() == 1)
            return *this;
        mPath.pop_back();
    }
}
