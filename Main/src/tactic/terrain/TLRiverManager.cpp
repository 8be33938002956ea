/*
 * Keeps the map's rivers by name, attaches them to one scene node, and writes them to an attribute
 * tree or reads them back. restore goes through createRiver, so a name already present yields the
 * existing river and the stored points are appended to it. TLRiver reaches back through
 * theTLRiverManager for the camera and to unselect the other rivers.
 */
#include "TLRiverManager.h"

#include "Log.h"
#include "TLTerrainHost.h"
#include "TreeValues.h"
#include "ValueText.h"
#include "ValueReaders.h"
#include "OgreExt/EngineUtil.h"

#include <OgreSceneNode.h>

#include <cmath>

// The constructor sets it, so a later manager takes it over; the destructor of the earlier one
// then leaves it alone.
TLRiverManager* theTLRiverManager = nullptr;

namespace
{
const char* const RESTORE = "TLRiverManager::restore";

std::string pointName(std::size_t index)
{
    return "p" + std::to_string(index);
}

bool isUsableLength(double value)
{
    // The test runs in double, before the value is narrowed to float. Refusing zero and below
    // keeps buildMesh from dividing by a zero segment length.
    return std::isfinite(value) && value > 0.0 && value <= OgreExt::MAX_WORLD_COORDINATE;
}

// A float child of a river's node; a missing or unusable one gives the
// default, with one warning naming the river.
float readRiverValue(const ObjectAttributeRef& node, const char* key, float fallback)
{
    const AttributeRef& child = node->getChild(key);
    const bool isFloat = child && child->typeCode() == ATTR_FLOAT;
    if (isFloat && isUsableLength(static_cast<const FloatAttribute&>(*child).readValue()))
        return float(static_cast<const FloatAttribute&>(*child).readValue());
    logWarning(RESTORE, "river '" + node->getName() + "': " + (child ? "unusable '" : "no '") + key +
                            "'; it takes " + formatFloatExact(fallback));
    return fallback;
}

void restoreWidth(TLRiver& river, const ObjectAttributeRef& point, const std::string& riverName)
{
    // The NAN fallback fails the isfinite test and so ends in the warning. Unlike isUsableLength,
    // this check accepts zero and negative widths, which changeWidth can produce.
    const double width = readChildValue<FloatAttribute>(point, "Width", NAN, false, RESTORE);
    // Call this only after a successful addPoint: with no points the index would become -1, which
    // setWidth takes to mean the selected points.
    if (std::isfinite(width) && std::abs(width) <= OgreExt::MAX_WORLD_COORDINATE)
        river.setWidth(int(river.getNumPoints() - 1), float(width));
    else
        logWarning(RESTORE, "river '" + riverName + "': the width of '" + point->getName() + "' is unusable");
}
}

TLRiverManager::TLRiverManager(Ogre::SceneNode* root, const TLTerrainHost* host) : mRoot(root), mHost(host)
{
    theTLRiverManager = this;
}

TLRiverManager::~TLRiverManager()
{
    while (!mRivers.empty())
        removeRiver(mRivers.begin()->first);
    if (theTLRiverManager == this)
        theTLRiverManager = nullptr;
}

SharedRef<TLRiver> TLRiverManager::createRiver(const std::string& name)
{
    const auto found = mRivers.find(name);
    if (found != mRivers.end())
        return found->second;
    const bool editor = mHost != nullptr && mHost->isEditorMode();
    // The root doubles as the marker node in editor mode; otherwise the river gets null and makes
    // no markers.
    SharedRef<TLRiver> river(new TLRiver(name, editor ? mRoot : nullptr));
    if (mRoot != nullptr)
        mRoot->attachObject(river.get());
    mRivers.emplace(name, river);
    return river;
}

SharedRef<TLRiver> TLRiverManager::getRiver(const std::string& name) const
{
    const auto found = mRivers.find(name);
    return found != mRivers.end() ? found->second : SharedRef<TLRiver>();
}

// The name may be a reference to the map's own key, as the destructor passes it, so it must not be
// read after the erase.
void TLRiverManager::removeRiver(const std::string& name)
{
    const auto found = mRivers.find(name);
    if (found == mRivers.end())
        return;
    // By the river itself: another movable may carry the same name.
    if (found->second->isAttached())
        found->second->detachFromParent();
    // Detaching comes first because the node keeps a plain pointer to the river. Someone still
    // holding a SharedRef keeps the river alive, but it is no longer drawn.
    mRivers.erase(found);
}

void TLRiverManager::unselectAll()
{
    for (const auto& entry : mRivers)
        entry.second->unselect();
}

Ogre::Camera* TLRiverManager::getCamera() const
{
    // Without a host there is no camera, and selectByRect then selects no points.
    return mHost != nullptr ? mHost->getMainCamera() : nullptr;
}

ObjectAttributeRef TLRiverManager::save() const
{
    const ObjectAttributeRef rivers = makeObjectAttribute("Rivers");
    for (const auto& [name, river] : mRivers)
    {
        const ObjectAttributeRef node = makeObjectAttribute(name);
        writeChildValue<FloatAttribute>(node, "Width", river->getDefaultWidth());
        writeChildValue<FloatAttribute>(node, "SegmentLength", river->getSegmentLength());
        const ObjectAttributeRef points = makeObjectAttribute("Points");
        for (std::size_t i = 0; i < river->getNumPoints(); ++i)
        {
            const ObjectAttributeRef point = writeVector3(pointName(i), river->getPoint(i));
            // getWidth falls back to the default, so a width equal to it is not written, and after
            // restore that point follows the river's default.
            const float width = river->getWidth(int(i));
            if (width != river->getDefaultWidth())
                writeChildValue<FloatAttribute>(point, "Width", width);
            points->addChild(point);
        }
        node->addChild(points);
        rivers->addChild(node);
    }
    return rivers;
}

void TLRiverManager::restore(const ObjectAttributeRef& rivers)
{
    if (!rivers)
        return;
    for (auto child = rivers->childrenBegin(); child != rivers->childrenEnd(); ++child)
    {
        if (child->second->typeCode() == ATTR_OBJECT)
            restoreRiver(ObjectAttributeRef(child->second));
        else
            logWarning(RESTORE, "'" + child->first + "' is no river; skipped");
    }
}

void TLRiverManager::restoreRiver(const ObjectAttributeRef& node)
{
    const SharedRef<TLRiver> river = createRiver(node->getName());
    // Both values are set before the points, because the second addPoint already builds the mesh
    // with them.
    river->setDefaultWidth(readRiverValue(node, "Width", TLRiver::DEFAULT_WIDTH));
    river->setSegmentLength(readRiverValue(node, "SegmentLength", TLRiver::DEFAULT_SEGMENT_LENGTH));
    const ObjectAttributeRef points = objectChild(node, "Points", false, RESTORE);
    const std::size_t count = points ? points->childCount() : 0;
    std::size_t skipped = 0;
    for (std::size_t i = 0; i < count; ++i)
    {
        // Points are looked up by name, so p10 follows p9 whatever order the node keeps its
        // children in; the order decides the river's course.
        const AttributeRef child = points->getChild(pointName(i));
        const ObjectAttributeRef point(child && child->typeCode() == ATTR_OBJECT ? child : AttributeRef());
        if (!point || !river->addPoint(readVector3(point, Ogre::Vector3::ZERO)))
        {
            ++skipped;
            continue;
        }
        // The width belongs to the point just added, which is not point i
        // when the river had points before or some were skipped.
        if (point->getChild("Width"))
            restoreWidth(*river, point, node->getName());
    }
    // One warning sums up the river's skipped points instead of one for each.
    if (skipped != 0)
        logWarning(RESTORE, "river '" + node->getName() + "': " + std::to_string(skipped) +
                                " point(s) missing, unusable or beyond the river's limit; skipped");
}
