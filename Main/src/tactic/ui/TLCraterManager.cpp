/*
 * Loads crater kinds once, in the constructor, into parallel tables indexed by size group and then
 * by kind, and places, ages and removes decals from them. AddCrater filters the request, draws a
 * kind and has createCrater build an entity with its own node and material copy. The remaining
 * life travels with the entity as a TimeObject in its user bindings, which update reads to fade or
 * end it. Every removal goes through destroyCraterData, which leaves the crater list to its caller
 * and uses the recorded clone names to spare shared materials.
 */
#include "TLCraterManager.h"

#include "Log.h"
#include "NetDebugInfo.h"
#include "ObjectAttribute.h"
#include "QMCC.h"
#include "TLUIHost.h"

#include "OgreExt/AttachedSystems.h"
#include "OgreExt/EngineCodes.h"
#include "OgreExt/MaterialUnits.h"
#include "OgreExt/Math.h"

#include <OgreAny.h>
#include <OgreEntity.h>
#include <OgreMaterialManager.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreSubEntity.h>

#include <algorithm>
#include <cmath>
#include <memory>

TLCraterManager* theTLCraterManager = nullptr;

namespace
{
const char* const CONSTRUCTOR = "CraterManager::CraterManager";
const char* const ADD_CRATER = "CraterManager::AddCrater";
const char* const DESTROY = "TLCraterManager::destroyCraterData";
const char* const SIZE_GROUPS = "SizeGroups";
const float RAY_START = 10000.0f;
// Just under a full turn in radians, so a draw from 0 to 1 covers nearly every direction.
const float TURN_RANGE = 6.28f;
const float THIRD = 0.33333334f;
// Divides a life given in logic steps into update ticks: 700 steps make 100 ticks, and fewer than
// 7 make none.
const int TICK_STEPS = 7;

int gLiveTimeObjects = 0;

using TimeObjectRef = std::shared_ptr<TLCraterManager::TimeObject>;

// A number of the data file, written as a float or an integer.
bool readNumber(const AttributeRef& attribute, float& value)
{
    if (!attribute)
        return false;
    // Both number types are accepted, so a data file may write 10 as well as 10.0.
    if (attribute->typeCode() == ATTR_FLOAT)
        value = static_cast<float>(SharedRef<FloatAttribute>(attribute)->readValue());
    else if (attribute->typeCode() == ATTR_INTEGER)
        value = static_cast<float>(SharedRef<IntegerAttribute>(attribute)->readValue());
    else
        return false;
    // Infinity and NaN are refused; a NaN among the bounds would break the sorting and the group
    // search. The output may already be overwritten when this returns false.
    return std::isfinite(value);
}

bool readText(const AttributeRef& attribute, std::string& value)
{
    if (!attribute || attribute->typeCode() != ATTR_STRING)
        return false;
    value = SharedRef<StringAttribute>(attribute)->readValue();
    return true;
}

Ogre::MaterialPtr firstMaterial(const Ogre::Entity* crater)
{
    // Only the first sub-entity counts; an entity without any gives an empty pointer, which the
    // callers test.
    if (crater == nullptr || crater->getNumSubEntities() == 0)
        return Ogre::MaterialPtr();
    return crater->getSubEntity(0)->getMaterial();
}

Ogre::TextureUnitState* firstTextureUnit(const Ogre::Entity* crater)
{
    return OgreExt::firstTextureUnit(firstMaterial(crater));
}

// The fading law of one update tick: in over the first ticks, out over the
// last tenth of the life.
float fadeFactor(int timeToLive, int age)
{
    const float life = static_cast<float>(timeToLive);
    // Tested before the fade-out, so it wins in a short life: a crater of 8 ticks is gone before
    // it ever reaches full opacity.
    if (age < TLCraterManager::FADE_IN_TICKS)
        return 1.0f - static_cast<float>(TLCraterManager::FADE_IN_TICKS - age) * 0.1f;
    // With a life of 100 ticks the factor is 0 at age 0, 0.5 at 5, 1 from 10 to 90, 0.5 again at
    // 95 and 0 at 100.
    if (static_cast<float>(age) > 0.9f * life)
        return 1.0f - (static_cast<float>(age) - 0.9f * life) / (0.1f * life);
    return 1.0f;
}
}

TLCraterManager::TimeObject::TimeObject(std::int32_t timeToLive, std::int32_t age) : timeToLive(timeToLive), age(age)
{
    ++gLiveTimeObjects;
}

TLCraterManager::TimeObject::~TimeObject() { --gLiveTimeObjects; }

int TLCraterManager::TimeObject::getLiveCount() { return gLiveTimeObjects; }

TLCraterManager::TLCraterManager()
{
    theTLCraterManager = this;
    readKinds();
}

TLCraterManager::~TLCraterManager()
{
    clearCraters();
    // The global pointer is cleared only if it still names this manager, so destroying an old one
    // does not unset its successor.
    if (theTLCraterManager == this)
        theTLCraterManager = nullptr;
}

// The bounds must be read before the kinds, since each kind is sorted by them on arrival. A
// failure at any point ends with empty tables, which AddCrater takes as a sign to place nothing.
void TLCraterManager::readKinds()
{
    const AttributeRef tree = QMCC::restoreObject(FILE_NAME);
    if (!tree || tree->typeCode() != ATTR_OBJECT)
    {
        logError(CONSTRUCTOR, std::string("Cannot read ") + FILE_NAME + ": the battle has no craters");
        return;
    }
    const ObjectAttributeRef root(tree);
    const AttributeRef& sizeGroups = root->getChild(SIZE_GROUPS);
    if (!sizeGroups || sizeGroups->typeCode() != ATTR_OBJECT)
    {
        logError(CONSTRUCTOR, "You forgot point SizeGroups in Craters.xml");
        return;
    }
    // No forgetKinds is needed here: readBounds fills the tables only after every bound has been
    // read.
    if (!readBounds(*ObjectAttributeRef(sizeGroups)))
        return;
    bool anyKind = false;
    for (auto child = root->childrenBegin(); child != root->childrenEnd(); ++child)
    {
        // The bounds are a sibling of the kinds under the same root and must not be read as a
        // kind.
        if (child->first == SIZE_GROUPS)
            continue;
        if (!child->second || child->second->typeCode() != ATTR_OBJECT || !readKind(*ObjectAttributeRef(child->second)))
        {
            logError(CONSTRUCTOR, "The crater kind '" + child->first + "' is not an object with a size and a mesh");
            // One faulty kind discards them all, including those already stored.
            forgetKinds();
            return;
        }
        anyKind = true;
    }
    if (!anyKind)
    {
        logError(CONSTRUCTOR, "You must create one crater in file Craters.xml at least");
        // By now readBounds has made the empty groups, so the tables have to be cleared for
        // AddCrater to see that there are no kinds.
        forgetKinds();
    }
}

// n bounds make n + 1 groups.
bool TLCraterManager::readBounds(const ObjectAttribute& sizeGroups)
{
    std::vector<float> bounds;
    for (auto child = sizeGroups.childrenBegin(); child != sizeGroups.childrenEnd(); ++child)
    {
        float bound = 0.0f;
        if (!readNumber(child->second, bound))
        {
            logError(CONSTRUCTOR, "The size group bound '" + child->first + "' in Craters.xml is no number");
            return false;
        }
        bounds.push_back(bound);
    }
    // groupOfSize stops at the first larger bound, so the order must be ascending whatever order
    // the file has.
    std::sort(bounds.begin(), bounds.end());
    mBounds = bounds;
    // Two bounds give three groups; no bounds at all give a single group that takes every size.
    mMeshNames.assign(bounds.size() + 1, {});
    mTextureNames.assign(bounds.size() + 1, {});
    mMeshSizes.assign(bounds.size() + 1, {});
    return true;
}

bool TLCraterManager::readKind(const ObjectAttribute& kind)
{
    float size = 0.0f;
    if (!readNumber(kind.getChild("MeshSize"), size))
    {
        logError(CONSTRUCTOR, "You must point MeshSize in Craters.xml");
        return false;
    }
    std::string mesh;
    if (!readText(kind.getChild("MeshFileName"), mesh))
    {
        logError(CONSTRUCTOR, "You forgot point MeshFileName in Craters.xml");
        return false;
    }
    std::string texture;
    // The result is ignored because a texture is optional: an empty name leaves the mesh's own
    // texture in place.
    readText(kind.getChild("TextureName"), texture);
    const std::size_t group = groupOfSize(size);
    // The three tables grow together, and only once the required values are read, so one kind
    // index fits all of them.
    mMeshSizes[group].push_back(size);
    mMeshNames[group].push_back(mesh);
    mTextureNames[group].push_back(texture);
    return true;
}

std::size_t TLCraterManager::groupOfSize(float size) const
{
    std::size_t group = 0;
    // A size equal to a bound belongs to the group above it. With bounds 10 and 20, size 5 goes to
    // group 0, 10 to group 1 and 25 to group 2.
    while (group < mBounds.size() && mBounds[group] <= size)
        ++group;
    return group;
}

void TLCraterManager::forgetKinds()
{
    mBounds.clear();
    mMeshNames.clear();
    mTextureNames.clear();
    mMeshSizes.clear();
}

int TLCraterManager::sizeGroupFor(int sizeClass, int groups)
{
    // Any class but 1 and 2 counts as 0, and the result is then capped to the last group: class 2
    // with two groups gives 1. With no groups it still returns 0, so the caller must rule that out
    // first.
    const int wanted = sizeClass == 1 || sizeClass == 2 ? sizeClass : 0;
    return std::max(0, std::min(wanted, groups - 1));
}

void TLCraterManager::AddCrater(const Ogre::Vector3& position, int sizeClass, int timeToLive, float spread)
{
    const TLUIHost& host = TLUIHost::get();
    if (host.getSceneManager() == nullptr || mMeshNames.empty())
        return;
    // A ground height below zero is water, where nothing is placed.
    if (host.getGroundHeight(position.x, position.z) < 0.0f)
        return;
    const int ticks = timeToLive / TICK_STEPS;
    if (ticks < 1)
    {
        reportOnce(ADD_CRATER, "TimeToLive <= 0!!!");
        return;
    }
    if (isNearCrater(position))
        return;
    // Ogre needs entity names that are unique in the scene. The number is used up even when the
    // group turns out to be empty.
    const std::string name = ENTITY_PREFIX + std::to_string(msRunningNumber++);
    const int group = sizeGroupFor(sizeClass, static_cast<int>(mMeshNames.size()));
    const int kinds = static_cast<int>(mMeshNames[group].size());
    if (kinds == 0)
    {
        reportOnce(ADD_CRATER, "This size group is empty!!!");
        return;
    }
    // Cutting off the fraction turns the draw into an index: three kinds are drawn from 0.001 to
    // 2.9, giving 0, 1 or 2. The clamp below guards both ends.
    const float drawn = OgreExt::Math::RangeRandomNoNet(0.001f, static_cast<float>(kinds) - 0.1f);
    const int kind = std::min(kinds - 1, std::max(0, static_cast<int>(drawn)));
    try
    {
        // Only a finished crater enters the list; when createCrater throws, nothing is added and
        // the battle goes on.
        mCraters.push_back(createCrater(name, position, group, kind, ticks, spread));
    }
    catch (const Ogre::Exception& e)
    {
        reportOnce(ADD_CRATER, "The crater '" + mMeshNames[group][kind] + "' cannot be made: " + e.getDescription());
    }
}

bool TLCraterManager::isNearCrater(const Ogre::Vector3& position) const
{
    // Squared distances avoid the root: the limit is 100, and a crater exactly 10 away does not
    // block. Height counts in the distance too.
    const float limit = MIN_DISTANCE * MIN_DISTANCE;
    return std::any_of(mCraters.begin(), mCraters.end(), [&](const Ogre::Entity* crater) {
        const Ogre::SceneNode* node = crater->getParentSceneNode();
        return node != nullptr && node->getPosition().squaredDistance(position) < limit;
    });
}

Ogre::Entity* TLCraterManager::createCrater(const std::string& name, const Ogre::Vector3& position, int group,
                                            int kind, int ticks, float spread)
{
    Ogre::SceneManager* scene = TLUIHost::get().getSceneManager();
    Ogre::Entity* crater = scene->createEntity(name, mMeshNames[group][kind]);
    crater->setRenderQueueGroupAndPriority(RENDER_QUEUE, 0);
    crater->setCastShadows(false);
    Ogre::SceneNode* node = scene->createSceneNode();
    node->attachObject(crater);
    OgreExt::AttachedSystems::getSceneNodeForAttach(scene)->addChild(node);
    try
    {
        // The draws after the kind's, in this order: scale, then turn.
        const float scale = 1.0f + spread * (2.0f * OgreExt::Math::UnitRandomNoNet() - 1.0f);
        const Ogre::Quaternion turn(Ogre::Radian(OgreExt::Math::UnitRandomNoNet() * TURN_RANGE),
                                    Ogre::Vector3::UNIT_Y);
        // The probed square grows with the mesh: a size of 20 at scale 1.2 gives a half side of
        // 12.
        layOnGround(*node, position, 0.5f * mMeshSizes[group][kind] * scale, scale, turn);
        // Must come before the texture and the opacity are set, which would otherwise change the
        // material shared by every user of the mesh.
        cloneCraterMaterial(crater);
        if (!mTextureNames[group][kind].empty())
            setCraterTexture(crater, mTextureNames[group][kind]);
        // Starts invisible, as at age 0 of the fading; otherwise the crater would show in full
        // until the next tick of update.
        setCraterAlpha(crater, 0.0f);
        // Ogre::Any copies what it holds and a TimeObject cannot be copied, so a shared pointer is
        // stored.
        crater->getUserObjectBindings().setUserAny(TIME_OBJECT_KEY,
                                                   Ogre::Any(std::make_shared<TimeObject>(ticks, 0)));
    }
    catch (const Ogre::Exception&)
    {
        // The crater is not in the list yet, so it must be taken down here before the exception
        // goes on to AddCrater.
        destroyCraterData(crater);
        throw;
    }
    return crater;
}

// The square's corners, turned and moved to the point, are cast onto the
// ground; the first three give the node its height and its tilt.  A corner
// over the sea lies just above sea level.
void TLCraterManager::layOnGround(Ogre::SceneNode& node, const Ogre::Vector3& position, float half, float scale,
                                  const Ogre::Quaternion& turn)
{
    const TLUIHost& host = TLUIHost::get();
    Ogre::Vector3 corners[4] = {
        {-half, 0.0f, half}, {half, 0.0f, half}, {half, 0.0f, -half}, {-half, 0.0f, -half}};
    for (Ogre::Vector3& corner : corners)
    {
        corner = turn * corner + Ogre::Vector3(position.x, 0.0f, position.z);
        const Ogre::Ray ray(Ogre::Vector3(corner.x, RAY_START, corner.z), Ogre::Vector3::NEGATIVE_UNIT_Y);
        const std::pair<bool, Ogre::Real> hit = host.intersectGround(ray);
        // A ray that misses the ground counts as height 0, which the next line treats like sea.
        const float ground = hit.first ? ray.getPoint(hit.second).y : 0.0f;
        corner.y = ground > 0.0f ? ground + LIFT : LIFT;
    }
    node.setScale(scale, scale, scale);
    node.setPosition(position.x, (corners[0].y + corners[1].y + corners[2].y) * THIRD, position.z);
    // The order of the factors makes the normal point up: on flat ground with half side 10 and no
    // turn, (0, 0, -20) x (-20, 0, 0) is (0, 400, 0). Its length does not matter to getRotationTo.
    const Ogre::Vector3 normal = (corners[2] - corners[1]).crossProduct(corners[0] - corners[1]);
    // The right-hand rotation applies first: the decal is turned about the vertical and then
    // tilted to the slope.
    node.setOrientation(Ogre::Vector3::UNIT_Y.getRotationTo(normal) * turn);
}

void TLCraterManager::update()
{
    const NetDebugInfo scope("TLCraterManager::update");
    // The counter is tested before it grows, so calls 0, 8, 16 and so on do the work. It is shared
    // by all managers, so a new one may wait up to seven calls for its first tick.
    if (msUpdateCalls++ % UPDATE_PERIOD != 0)
        return;
    for (auto crater = mCraters.begin(); crater != mCraters.end();)
    {
        TimeObject* time = getTimeObject(*crater);
        // A crater without a time object stays in the list and does not age; clearCraters still
        // removes it.
        if (time == nullptr)
        {
            ++crater;
            continue;
        }
        setCraterAlpha(*crater, fadeFactor(time->timeToLive, time->age));
        // The age is compared before it grows: a life of 100 ticks ends on the tick that finds the
        // age at 101.
        if (time->age > time->timeToLive)
        {
            destroyCraterData(*crater);
            // Erasing returns the next element, so the loop must not advance the iterator itself
            // in this branch.
            crater = mCraters.erase(crater);
        }
        else
        {
            ++time->age;
            ++crater;
        }
    }
}

void TLCraterManager::clearCraters()
{
    for (Ogre::Entity* crater : mCraters)
        destroyCraterData(crater);
    mCraters.clear();
}

TLCraterManager::TimeObject* TLCraterManager::getTimeObject(const Ogre::Entity* crater)
{
    if (crater == nullptr)
        return nullptr;
    const Ogre::Any& any = crater->getUserObjectBindings().getUserAny(TIME_OBJECT_KEY);
    // The pointer form of any_cast gives null for an empty or foreign value instead of throwing.
    // The binding owns the result, so it must not be kept beyond the crater's removal.
    const TimeObjectRef* time = Ogre::any_cast<TimeObjectRef>(&any);
    return time != nullptr ? time->get() : nullptr;
}

void TLCraterManager::setCraterAlpha(Ogre::Entity* crater, float factor)
{
    if (Ogre::TextureUnitState* unit = firstTextureUnit(crater))
        unit->setAlphaOperation(OgreExt::EngineCodes::blendOperation(4), OgreExt::EngineCodes::blendSource(3),
                                OgreExt::EngineCodes::blendSource(2), factor, 1.0f, 0.0f);
}

void TLCraterManager::setCraterTexture(Ogre::Entity* crater, const std::string& textureName)
{
    if (Ogre::TextureUnitState* unit = firstTextureUnit(crater))
        unit->setTextureName(textureName, OgreExt::EngineCodes::textureType(2));
}

// Every crater fades on its own copy.
void TLCraterManager::cloneCraterMaterial(Ogre::Entity* crater)
{
    const Ogre::MaterialPtr material = firstMaterial(crater);
    if (!material)
        return;
    // Material names must be unique as well, hence the generated suffix.
    const Ogre::MaterialPtr clone = material->clone(material->getName() + QMCC::makeUniqueNumberedName());
    // The recorded name is how destroyCraterData tells a copy from a shared material.
    mCloneNames.insert(clone->getName());
    // This gives the copy to all sub-entities, though only the first one's material was cloned.
    crater->setMaterial(clone);
}

// Each step is tried even when the one before failed: a crater half taken
// down must not keep the rest alive.
void TLCraterManager::destroyCraterData(Ogre::Entity* crater)
{
    try
    {
        crater->getUserObjectBindings().eraseUserAny(TIME_OBJECT_KEY);
    }
    catch (const std::exception&)
    {
        logError(DESTROY, "delete timeObj");
    }
    try
    {
        // Only the crater's own copy: the mesh's material is shared.
        const Ogre::MaterialPtr material = firstMaterial(crater);
        // Erasing the name reports whether it was recorded, so the test and the bookkeeping are
        // one step. The material has to be fetched while the entity still exists.
        if (material && mCloneNames.erase(material->getName()) > 0)
            Ogre::MaterialManager::getSingleton().remove(material);
    }
    catch (const std::exception&)
    {
        logError(DESTROY, "Unload material");
    }
    Ogre::SceneManager* scene = TLUIHost::get().getSceneManager();
    // Without a scene the entity and node cannot be destroyed through it, but the time object and
    // the material copy have been released by then.
    if (scene == nullptr)
        return;
    try
    {
        if (Ogre::SceneNode* node = crater->getParentSceneNode())
        {
            // The entity is detached before its node goes, and is destroyed on its own afterwards.
            node->detachObject(crater);
            scene->destroySceneNode(node);
        }
        scene->destroyEntity(crater);
    }
    catch (const std::exception&)
    {
        logError(DESTROY, "sceneManager->removeEntity(e);");
    }
}

void TLCraterManager::reportOnce(const char* function, const std::string& text)
{
    // insert reports true only for a new text. The text alone is the key, so messages naming
    // different meshes are each logged.
    if (mReported.insert(text).second)
        logError(function, text);
}
