#include "TLUnit.h"

#include "AIOrdersQueue.h"
#include "ArchiveMesh.h"
#include "Log.h"
#include "OgreExt/Exception.h"
#include "OgreExt/EngineUtil.h"
#include "OgreExt/Math.h"
#include "OgreExt/VisibilityFlags.h"
#include "QMCC.h"
#include "SLMen.h"
#include "TLCockpitRenderPass.h"
#include "TLPlaneUnitData.h"
#include "TLSelectionMarkManager.h"
#include "TLTemplateNumbers.h"
#include "TLUnitAmmo.h"
#include "TLUnitCockpitManager.h"
#include "TLUnitGunFlash.h"
#include "StringUtils.h"
#include "TLUnitHost.h"
#include "TLUnitListener.h"
#include "TLUnitManager.h"
#include "TLUnitMovableComponent.h"
#include "TLUnitMovableComponentManager.h"
#include "TLUnitTemplateInfo.h"
#include "UnitMeshBatch.h"
#include "ValueReaders.h"
#include "WidePolyline.h"

#include <OgreEntity.h>
#include <OgreException.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

namespace
{
constexpr float MAIN_MENU_VISIBILITY_RANGE = 7000.0f;

std::set<std::string>& knownMissingMeshes()
{
    static std::set<std::string> meshes;
    return meshes;
}

// A number stored as a float or an integer; empty for anything else.
std::optional<double> numberOf(const AttributeRef& value)
{
    if (value && value->typeCode() == ATTR_FLOAT)
        return static_cast<const FloatAttribute*>(value.get())->readValue();
    if (value && value->typeCode() == ATTR_INTEGER)
        return static_cast<const IntegerAttribute*>(value.get())->readValue();
    return std::nullopt;
}

std::optional<double> childNumber(const ObjectAttributeRef& node, const std::string& name)
{
    return node ? numberOf(node->getChild(name)) : std::nullopt;
}

std::string childText(const ObjectAttributeRef& node, const std::string& name)
{
    const AttributeRef value = node ? node->getChild(name) : AttributeRef();
    if (value && value->typeCode() == ATTR_STRING)
        return static_cast<const StringAttribute*>(value.get())->readValue();
    return std::string();
}

double configNumber(const std::string& path, double fallback)
{
    return numberOf(TLUnitHost::configValue(path)).value_or(fallback);
}

bool isMainMenuActive() { return TLUnitHost::get() != nullptr && TLUnitHost::get()->isMainMenuActive(); }

// The scale of template ranges, which the main menu's battle leaves out.
double distanceScale()
{
    TLUnitHost* host = TLUnitHost::get();
    return host != nullptr && !host->isMainMenuActive() ? host->getDistanceScale() : 1.0;
}

bool globalDebugOptim()
{
    static const bool enabled = [] {
        const AttributeRef value = TLUnitHost::configValue("TLevel.GlobalDebugOptim");
        return value && value->typeCode() == ATTR_BOOLEAN && static_cast<const BooleanAttribute*>(value.get())->readValue();
    }();
    return enabled;
}

double defaultLod4Depth()
{
    static const double depth = configNumber("TLevel.Defaults.LOD4", 1200.0);
    return depth;
}

// The unit's node takes the unit's name; the engine refuses a second node
// of one name, so a unit named like another gets a unique variant instead
// of failing.
std::string rootNodeName(Ogre::SceneManager* scene, const std::string& name)
{
    if (!scene->hasSceneNode(name))
        return name;
    const std::string unique = name + "/" + QMCC::makeUniqueNumberedName();
    logWarning("TLUnit::TLUnit", "a scene node named '" + name + "' exists; the unit's node is '" + unique + "'");
    return unique;
}

float squared(double value) { return static_cast<float>(value * value); }

// The distance at which a level of detail takes over is squared for every
// comparison: past the battle's limit it would overflow.  0 without one.
double levelDepth(const ObjectAttributeRef& level, const std::string& templateName, const char* key,
                  double fallback)
{
    const std::optional<double> depth = childNumber(level, "Depth");
    if (!depth)
        return 0.0;
    if (TLTemplateNumbers::fitsLength(*depth))
        return *depth;
    TLTemplateNumbers::logRefused("TLUnit::TLUnit", templateName, std::string(), std::string(key) + ".Depth",
                                  "the level's default distance is used");
    return fallback;
}
}

TLUnit::TLUnit(const std::string& name, const ObjectAttributeRef& templateNode, Ogre::SceneNode* parentNode)
    : Name(name), TemplateName(templateNode ? templateNode->getName() : std::string())
{
    if (isMainMenuActive())
        VisibilityRangeSq = squared(MAIN_MENU_VISIBILITY_RANGE);
    OrdersQueue = new AIOrdersQueue(this);
    ++mConstructorCalled;
    // Peers of a network battle draw these two in this order for every unit.
    RandomNumber = OgreExt::Math::RangeRandom(-1.0f, 1.0f);
    ProfessionalismPercent = 0.6f + OgreExt::Math::RangeRandom(-0.2f, 0.2f);
    if (globalDebugOptim())
        IsLod4Enabled = true;
    mRootNode = parentNode;
    MovableComponents = new TLUnitMovableComponentManager();
    mRootUnitNode = parentNode->createChildSceneNode(rootNodeName(parentNode->getCreator(), Name));
    CurrentLodNode = mUnitNode = mRootUnitNode;
    TemplateNode = templateNode ? templateNode : makeObjectAttribute(TemplateName);
    applyWarheadFlag();
    if (!TemplateNode->getChild("OriginalPrototype"))
        TemplateNode->createChild(ATTR_STRING, "OriginalPrototype")->fromString(TemplateName);
    getChildObject(TemplateNode, "Controllers", true);
    placeFromTemplate();
    Flags |= UF_EDITABLE;
    readTimings();
    applyTemplateFlags();
    readBounds();
    const double scale = distanceScale();
    createFarModel(scale);
    createMiddleModel(scale);
    createShadowModel();
    readVisibilityRange();
    readUpdateInterval();
    setName(Name, false);
}

void TLUnit::addListener(TLUnitListener* listener)
{
    if (listener != nullptr && std::find(mListeners.begin(), mListeners.end(), listener) == mListeners.end())
        mListeners.push_back(listener);
}

void TLUnit::removeListener(TLUnitListener* listener)
{
    mListeners.erase(std::remove(mListeners.begin(), mListeners.end(), listener), mListeners.end());
}

TLUnit::~TLUnit()
{
    ++mDestructorCalled;
    releaseUnitObjects();
}

void TLUnit::releaseBattleObjects() { releaseUnitObjects(); }

void TLUnit::releaseUnitObjects()
{
    if (mBattleObjectsReleased)
        return;
    mBattleObjectsReleased = true;
    // Death already gave the taken-over gun back.  Here the guns may have
    // gone before their carrier, and a switch would send commands for a
    // unit that is halfway gone: the cockpits are only let go.
    if (CockpitManager)
    {
        CockpitManager->destroyCockpits();
        CockpitManager.reset();
    }
    if (TLUnitHost* host = TLUnitHost::get())
        if (TLCockpitRenderPass* pass = host->getCockpitRenderPass())
            pass->forgetUnit(this);
    // Its renderables hang on the unit's node, which goes below.
    MeshBatch.reset();
    destroyBombPath();
    removeMoveLine();
    removeAttackLine();
    clearGunLines();
    removeAttackPointIndicator();
    // A unit built without registering may die while still in the
    // intersection checks; the manager must not keep its address.
    if (IsIntersectionUnit && theTLUnitManager != nullptr)
        theTLUnitManager->removeActiveUnit(this);
    if (theTLSelectionMarkManager != nullptr)
    {
        theTLSelectionMarkManager->removeMark(this);
        theTLSelectionMarkManager->removeObject(this);
    }
    stopSounds();
    // Orders still queued are told they are removed while the unit is whole.
    delete OrdersQueue;
    OrdersQueue = nullptr;
    delete mUnitAmmo;
    mUnitAmmo = nullptr;
    delete PlaneData;
    PlaneData = nullptr;
    // A listener may unregister itself or another while it is told; one
    // that has gone is not told.
    const std::vector<TLUnitListener*> listeners = mListeners;
    for (TLUnitListener* listener : listeners)
        if (std::find(mListeners.begin(), mListeners.end(), listener) != mListeners.end())
            listener->onUnitRemoved(this);
    mListeners.clear();
    // No player slot or AI node may keep the address of a unit that is gone.
    if (TLUnitHost* host = TLUnitHost::get())
        host->releasePlayerUnit(this);
    // Mounted units leave with their carrier; a mounted unit leaves its carrier.
    removeSubUnit(nullptr);
    if (Parent != nullptr)
        Parent->removeSubUnit(this);
    // The flashes hang below the unit's node, which goes next.
    GunFlashes.clear();
    destroyComponents();
    destroyModel(mLOD4Node, Lod4Entity);
    destroyModel(mLOD3Node, Lod3Entity);
    destroyModel(ShadowNode, ShadowEntity);
    if (mUnitNode != mRootUnitNode)
    {
        Ogre::Entity* none = nullptr;
        destroyModel(mUnitNode, none);
    }
    // Nodes of mounted units may hang below; they are their own units' to destroy.
    mRootUnitNode->getCreator()->destroySceneNode(mRootUnitNode);
    mRootUnitNode = nullptr;
    mUnitNode = nullptr;
    CurrentLodNode = nullptr;
    delete MovableComponents;
    MovableComponents = nullptr;
}

void TLUnit::stopSounds()
{
    TLUnitHost* host = TLUnitHost::get();
    for (std::int32_t* sound : {&MoveSound, &FireSound})
    {
        if (host != nullptr && *sound != -1)
            host->stopSound(*sound);
        *sound = -1;
    }
    for (const auto& [name, buffer] : SoundsByName)
        if (host != nullptr && buffer != -1)
            host->stopSound(buffer);
    SoundsByName.clear();
}

void TLUnit::readTimings()
{
    TimeFiring = static_cast<float>(configNumber("TLevel.FiringTime", 7.0) * STEPS_PER_SECOND);
    TimeReloading = static_cast<float>(configNumber("TLevel.ReloadingTime", 2.0) * STEPS_PER_SECOND);
}

void TLUnit::applyWarheadFlag()
{
    TLUnitHost* host = TLUnitHost::get();
    const ObjectAttributeRef params = host != nullptr ? host->getGameParams() : ObjectAttributeRef();
    const ObjectAttributeRef ammo = getChildObject(getChildObject(params, "Ammos", false), TemplateName, false);
    // The game parameters spell the kind exactly so.
    if (childText(ammo, "WarHeadTyp") == "Biolog")
        Flags |= UF_BIOLOGICAL_WARHEAD;
}

bool TLUnit::fitsTransform(TransformPart part, const Ogre::Vector3& value)
{
    switch (part)
    {
    case TransformPart::PLACE:
        return OgreExt::isWithinWorld(value);
    case TransformPart::SCALE:
        return OgreExt::isUsableScale(value);
    case TransformPart::TURN:
        break;
    }
    return OgreExt::isFinite(value);
}

void TLUnit::placeFromTemplate()
{
    const Ogre::Vector3 position = readVector3(getChildObject(TemplateNode, "Position", true), Ogre::Vector3::ZERO);
    if (fitsTransform(TransformPart::PLACE, position))
        mRootUnitNode->setPosition(position);
    else
        TLTemplateNumbers::logRefused("TLUnit::TLUnit", TemplateName, std::string(), "Position",
                                      "the unit stays at the origin");
    const Ogre::Quaternion previous = mRootUnitNode->getOrientation();
    const Ogre::Quaternion orientation =
        readQuaternion(getChildObject(TemplateNode, "Orientation", true), Ogre::Quaternion::IDENTITY);
    // An all-zero quaternion is no rotation at all: keep the node's own.
    mRootUnitNode->setOrientation(usableOrientation(orientation, previous));
}

// The node asserts on NaN, and normalising squares the parts, which turns
// long finite ones into infinities: those are scaled by the largest first.
Ogre::Quaternion TLUnit::usableOrientation(const Ogre::Quaternion& orientation, const Ogre::Quaternion& previous) const
{
    if (!std::isfinite(orientation.w) || !OgreExt::isFinite(Ogre::Vector3(orientation.x, orientation.y, orientation.z)))
    {
        logError("TLUnit::TLUnit", "template '" + TemplateName + "': Orientation is no finite number; the unit "
                                                                 "keeps its own");
        return previous;
    }
    if (orientation == Ogre::Quaternion::ZERO)
        return previous;
    const float largest = std::max({std::abs(orientation.w), std::abs(orientation.x), std::abs(orientation.y),
                                    std::abs(orientation.z)});
    return largest > 1.0f ? Ogre::Quaternion(orientation.w / largest, orientation.x / largest,
                                             orientation.y / largest, orientation.z / largest)
                          : orientation;
}

void TLUnit::applyTemplateFlags()
{
    const ObjectAttributeRef flags = getChildObject(TemplateNode, "Flags", false);
    if (!flags)
        return;
    struct TemplateFlag
    {
        const char* key;
        bool when;
        std::uint32_t bit;
    };
    static const TemplateFlag TEMPLATE_FLAGS[] = {
        {"Selectable", true, UF_SELECTABLE}, {"PrimaryWeapon", true, UF_PRIMARY_WEAPON},
        {"Updatable", true, UF_UPDATEABLE},  {"Reflectable", true, UF_REFLECTABLE},
        {"Editable", false, UF_EDITABLE},    {"ZRotatable", true, UF_ZROTATABLE},
    };
    for (const TemplateFlag& flag : TEMPLATE_FLAGS)
    {
        const AttributeRef& value = flags->getChild(flag.key);
        if (!value || value->typeCode() != ATTR_BOOLEAN)
            continue;
        if (static_cast<const BooleanAttribute*>(value.get())->readValue() != flag.when)
            continue;
        if (flag.when)
            Flags |= flag.bit;
        else
            Flags &= ~flag.bit;
    }
}

void TLUnit::readBounds()
{
    const std::optional<double> radius = childNumber(TemplateNode, "BoundingRadius");
    if (!radius)
        return;
    // The unit's boxes and the picking spheres are built from it: a negative
    // one would make a box whose corners the engine refuses.
    if (!TLTemplateNumbers::fitsLength(*radius))
    {
        TLTemplateNumbers::logRefused("TLUnit::TLUnit", TemplateName, std::string(), "BoundingRadius",
                                      "the default is kept");
        return;
    }
    BoundingRadius = static_cast<float>(*radius);
    BoundingBox.setExtents(Ogre::Vector3(-BoundingRadius), Ogre::Vector3(BoundingRadius));
}

void TLUnit::createFarModel(double scale)
{
    const ObjectAttributeRef lod = getChildObject(TemplateNode, "LOD4", false);
    if (lod)
    {
        Lod4Entity = createEntity(mRootUnitNode, getEngineName() + "_LOD4_entity", childText(lod, "Mesh"));
        mLOD4Node = createModelNode("/lod4/", Lod4Entity, false);
        Lod4DistanceSq = squared(levelDepth(lod, TemplateName, "LOD4", defaultLod4Depth()) * scale);
        return;
    }
    if (TemplateName.empty())
        return;
    Lod4Entity = createFallbackEntity(getEngineName() + "_LOD4_entity", "_last_lod.mesh");
    if (Lod4Entity == nullptr)
        return;
    mLOD4Node = createModelNode("/lod4/", Lod4Entity, false);
    Lod4DistanceSq = squared(defaultLod4Depth() * scale);
}

void TLUnit::createMiddleModel(double scale)
{
    const ObjectAttributeRef lod = getChildObject(TemplateNode, "LOD3", false);
    if (!lod)
        return;
    Lod3Entity = createEntity(mRootUnitNode, getEngineName() + "_LOD3_entity", childText(lod, "Mesh"));
    mLOD3Node = createModelNode("/lod3/", Lod3Entity, false);
    Lod3DistanceSq = squared(levelDepth(lod, TemplateName, "LOD3", 0.0) * scale);
}

void TLUnit::createShadowModel()
{
    if (TemplateName.empty())
        return;
    ShadowEntity = createFallbackEntity(getEngineName() + "_ShadowLOD_entity", "_shadow.mesh");
    if (ShadowEntity == nullptr)
        return;
    OgreExt::setCastShadowsButNotVisible(ShadowEntity);
    ShadowEntity->setVisible(false);
    // Hung under the scene's root, not under the unit's node: the graphics
    // update places it in world values, which the unit's transform must not
    // apply a second time.
    ShadowNode = createModelNode("/shadow/", ShadowEntity, false);
    mRootUnitNode->getCreator()->getRootSceneNode()->addChild(ShadowNode);
    placeShadow();
}

void TLUnit::readVisibilityRange()
{
    const std::optional<double> range = childNumber(TemplateNode, "VisibilityRange");
    if (!range)
    {
        if (!TemplateNode->getChild("VisibilityRange"))
            static_cast<FloatAttribute*>(TemplateNode->createChild(ATTR_FLOAT, "VisibilityRange").get())
                ->setValue(std::sqrt(static_cast<double>(VisibilityRangeSq)));
        return;
    }
    if (!TLTemplateNumbers::fitsLength(*range))
    {
        TLTemplateNumbers::logRefused("TLUnit::TLUnit", TemplateName, std::string(), "VisibilityRange",
                                      "the default is kept");
        return;
    }
    // The main menu's battle is seen from far away: short ranges are stretched.
    const TLUnitHost* host = TLUnitHost::get();
    const double factor = isMainMenuActive() && *range < MAIN_MENU_VISIBILITY_RANGE ? 10.0
                          : host != nullptr                                         ? host->getDistanceScale()
                                                                                    : 1.0;
    VisibilityRangeSq = squared(*range * factor);
}

void TLUnit::readUpdateInterval()
{
    if (const std::optional<double> interval = childNumber(TemplateNode, "UpdateInterval"))
        UpdateInterval = static_cast<float>(*interval);
    else if (!TemplateNode->getChild("UpdateInterval"))
        static_cast<FloatAttribute*>(TemplateNode->createChild(ATTR_FLOAT, "UpdateInterval").get())
            ->setValue(UpdateInterval);
}

Ogre::SceneNode* TLUnit::createModelNode(const std::string& kind, Ogre::Entity* entity, bool attach)
{
    if (entity == nullptr)
        return nullptr;
    const std::string nodeName = mRootUnitNode->getName() + kind + QMCC::makeUniqueNumberedName();
    // The far and middle models wait detached until the level-of-detail
    // switch hangs one in place of the full model.
    Ogre::SceneNode* node = attach ? mRootUnitNode->createChildSceneNode(nodeName)
                                   : mRootUnitNode->getCreator()->createSceneNode(nodeName);
    node->attachObject(entity);
    return node;
}

Ogre::Entity* TLUnit::createFallbackEntity(const std::string& entityName, const std::string& suffix)
{
    const std::string meshName = TemplateName + suffix;
    Ogre::Entity* entity = tryMesh(entityName, meshName);
    if (entity != nullptr)
        return entity;
    // A template stored under another file name has its meshes named so.
    const std::string fileName = TLUnitManager::getTemplateFileName(TemplateName, std::string());
    if (!fileName.empty() && !compareNoCase(fileName, TemplateName))
        entity = tryMesh(entityName, fileName + suffix);
    return entity;
}

// A failed load throws inside the engine and costs more than the whole
// model: a name that failed once is remembered at once, even when the
// template's other name serves, so that later units of the template skip it.
// The far and shadow models are optional, so their absence is asked of the
// resources first and is no fault to warn of; a file that is there but
// does not load still is.
Ogre::Entity* TLUnit::tryMesh(const std::string& entityName, const std::string& meshName)
{
    if (isMeshKnownMissing(meshName))
        return nullptr;
    if (!meshResourceExists(meshName))
    {
        addKnownMissingMesh(meshName);
        return nullptr;
    }
    // A name held by another object says nothing of the mesh.
    if (mRootUnitNode->getCreator()->hasEntity(entityName))
    {
        logError("TLUnit::createEntity", "an engine object named '" + entityName + "' exists; '" + meshName +
                                             "' is not shown for unit '" + Name + "'");
        return nullptr;
    }
    Ogre::Entity* entity = createEntity(mRootUnitNode, entityName, meshName);
    if (entity == nullptr)
        addKnownMissingMesh(meshName);
    return entity;
}

void TLUnit::destroyModel(Ogre::SceneNode*& node, Ogre::Entity*& entity)
{
    if (entity != nullptr)
    {
        entity->detachFromParent();
        entity->_getManager()->destroyEntity(entity);
        entity = nullptr;
    }
    if (node == nullptr)
        return;
    // A detached node is not reached by destroying the unit's node.
    if (node->getParent() != nullptr)
        node->getParent()->removeChild(node);
    node->getCreator()->destroySceneNode(node);
    node = nullptr;
}

void TLUnit::buildFromPrototype()
{
    // A unit with a reduced model keeps its full model on a node of its own,
    // so that a level-of-detail switch swaps whole models.
    if (mLOD4Node != nullptr || mLOD3Node != nullptr)
        createUnitNode();
    // A later unit of a prototype draws the first one's merged geometry and
    // merges nothing of its own.
    const std::string prototype = childText(TemplateNode, "OriginalPrototype");
    if (!MeshBatch)
        if (const UnitMeshBatch::BatchesRef cached = UnitMeshBatch::getCachedBatches(prototype))
        {
            MeshBatch = std::make_unique<UnitMeshBatch>(mUnitNode);
            MeshBatch->useCached(cached);
        }
    buildComponents();
    if (MeshBatch && !MeshBatch->isComplete())
        MeshBatch->finish(prototype);
    FramesToDestroy = 1000;
    if (theTLSelectionMarkManager != nullptr)
        theTLSelectionMarkManager->addObject(this);
}

void TLUnit::meshBatchHide()
{
    if (MeshBatch)
        MeshBatch->hideTemporarily();
}

void TLUnit::meshBatchShow()
{
    if (MeshBatch)
        MeshBatch->restore();
}

void TLUnit::clearMeshBatches() { UnitMeshBatch::clearCache(); }

float TLUnit::getHealthFraction() const
{
    const float maxHealth = getMaxHealth();
    // A unit whose kind has not set its maximum yet has no share to give.
    return maxHealth > 0.0f ? getHealth() / maxHealth : 0.0f;
}

const Ogre::Vector3& TLUnit::getMovePosition() const { return Target != nullptr ? Target->getPosition() : MovePoint; }

bool TLUnit::getAttackPoint(Ogre::Vector3& point) const
{
    point = PointAttack;
    return PointAttack != Ogre::Vector3::ZERO;
}

const std::string& TLUnit::getTypeName() const
{
    static const std::string TYPE_NAME = "TLUnit";
    return TYPE_NAME;
}

float TLUnit::getWeightedHealth() const
{
    const TLUnitTemplateInfo* info = getTemplateParams();
    return (info != nullptr ? info->DefenceKoef : 1.0f) * getHealthFraction();
}

void TLUnit::setHealthFraction(float value) { setHealth(getMaxHealth() * value); }

void TLUnit::translate(const Ogre::Vector3& delta) { setPosition(getPosition() + delta); }

void TLUnit::yaw(Ogre::Real angle) { mRootUnitNode->yaw(Ogre::Radian(angle)); }

void TLUnit::pitch(Ogre::Real angle) { mRootUnitNode->pitch(Ogre::Radian(angle)); }

void TLUnit::roll(Ogre::Real angle) { mRootUnitNode->roll(Ogre::Radian(angle)); }

const Ogre::Vector3& TLUnit::getPosition() const
{
    // A unit on the battle's own root moves its node itself, which the engine
    // notices; one carried by another hangs below a node that moved without
    // telling it.
    if (Parent == nullptr)
        return mRootUnitNode->_getDerivedPosition();
    CarriedPosition = TLNodePlace::current(*mRootUnitNode).position;
    return CarriedPosition;
}

TLNodePlace TLUnit::getCurrentPlaceOf(const Ogre::Node& node) const
{
    if (&node == mRootUnitNode)
        return TLNodePlace::current(node);
    const Ogre::Node* parent = node.getParent();
    // The full model is taken off the unit while its far model shows.
    if (parent == nullptr && &node == mUnitNode)
        parent = mRootUnitNode;
    if (parent == nullptr)
        return TLNodePlace::localTo(node);
    return getCurrentPlaceOf(*parent).below(node);
}

void TLUnit::assignPosition(double x, double y, double z)
{
    Pos = Ogre::Vector3(static_cast<Ogre::Real>(x), static_cast<Ogre::Real>(y), static_cast<Ogre::Real>(z));
    setPosition(Pos);
}

const Ogre::Quaternion& TLUnit::getOrientation() const { return mRootUnitNode->getOrientation(); }

void TLUnit::resetOrientation(bool x, bool y, bool z)
{
    Ogre::Quaternion orientation = mRootUnitNode->getOrientation();
    if (x)
        orientation.x = 0;
    if (y)
        orientation.y = 0;
    if (z)
        orientation.z = 0;
    // A half turn about a dropped axis leaves nothing to normalise: the node
    // would take NaNs, so it gets no turn at all instead.
    if (orientation.Norm() <= 0)
        orientation = Ogre::Quaternion::IDENTITY;
    else
        orientation.normalise();
    mRootUnitNode->setOrientation(orientation);
}

const AIUnit* TLUnit::getPriorityOwner() const
{
    const TLUnit* top = this;
    while (top->Parent != nullptr && top->Parent != this)
        top = top->Parent;
    return top;
}

Ogre::Entity* TLUnit::createEntity(Ogre::SceneNode* node, const std::string& entityName, const std::string& meshName)
{
    if (node == nullptr || entityName.empty() || meshName.empty())
        return nullptr;
    OgreExt::ScopedSilentMode silent;
    try
    {
        return node->getCreator()->createEntity(entityName, meshName);
    }
    catch (const Ogre::Exception&)
    {
        logWarning("TLUnit::createEntity", "Cannot load mesh " + meshName);
        return nullptr;
    }
}

const std::string& TLUnit::getEngineName() const { return mRootUnitNode->getName(); }

bool TLUnit::isMeshKnownMissing(const std::string& meshName) { return knownMissingMeshes().count(meshName) != 0; }

void TLUnit::addKnownMissingMesh(const std::string& meshName) { knownMissingMeshes().insert(meshName); }

void TLUnit::forgetKnownMissingMeshes() { knownMissingMeshes().clear(); }

void TLUnit::logConstructionCounts()
{
    if (mConstructorCalled == mDestructorCalled)
        return;
    logInfo("TLUnit::logConstructionCounts", "TLUnit::mConstructorCalled = " + std::to_string(mConstructorCalled));
    logInfo("TLUnit::logConstructionCounts", "TLUnit::mDestructorCalled = " + std::to_string(mDestructorCalled));
}

float TLUnit::getExperience()
{
    if (Experience < 1.0f)
        Experience = Men ? Men->getCommonExp() : 2.5f;
    return Experience;
}
