// The unit's model: its tree of parts built from the template's ports, the
// unit's own particle effects and the bounds that picking, collision and
// visibility read.
#include "TLUnit.h"

#include "Log.h"
#include "OgreExt/Exception.h"
#include "OgreExt/NodeBounds.h"
#include "OgreExt/ParticlePosition.h"
#include "OgreExt/ParticleSystems.h"
#include "QMCC.h"
#include "StringUtils.h"
#include "TLRepeatedLog.h"
#include "TLTemplateNumbers.h"
#include "TLUnitHost.h"
#include "TLUnitMeshComponent.h"
#include "TLUnitMovableComponent.h"
#include "TLUnitMovableComponentManager.h"
#include "UnitMeshBatch.h"
#include "ValueReaders.h"

#include <OgreEntity.h>
#include <OgreException.h>
#include <OgreParticleSystem.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreSubEntity.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace
{
// Effects grow far past the node they hang on; a fixed box keeps them drawn.
constexpr float EFFECT_BOX = 200.0f;
constexpr float DEFAULT_RADIUS = 25.0f;
constexpr float NODE_BOX_MARGIN = 20.0f;
constexpr int VPORT_RENDER_QUEUE = 60;
// Low particle settings leave out the exhaust and cartridge effects.
constexpr double MIN_EMISSION_FOR_EFFECTS = 0.6;

// Only a float or an integer is taken. A missing value, a text or a boolean gives the fallback,
// while a stored zero counts as a real setting.
double configNumber(const std::string& path, double fallback)
{
    const AttributeRef value = TLUnitHost::configValue(path);
    if (value && value->typeCode() == ATTR_FLOAT)
        return static_cast<const FloatAttribute*>(value.get())->readValue();
    if (value && value->typeCode() == ATTR_INTEGER)
        return static_cast<const IntegerAttribute*>(value.get())->readValue();
    return fallback;
}

// A missing setting counts as off, and so does one of another type: an integer 1 does not switch
// the flag on.
bool configFlag(const std::string& path)
{
    const AttributeRef value = TLUnitHost::configValue(path);
    return value && value->typeCode() == ATTR_BOOLEAN && static_cast<const BooleanAttribute*>(value.get())->readValue();
}

// Text is not converted from other types: a number stored under the name reads as empty, just like
// a missing child or a null node.
std::string childText(const ObjectAttributeRef& node, const std::string& name)
{
    const AttributeRef value = node ? node->getChild(name) : AttributeRef();
    return value && value->typeCode() == ATTR_STRING ? static_cast<const StringAttribute*>(value.get())->readValue()
                                                      : std::string();
}

// The text is written into the template's own node, where later units built from the same node
// find it. The attribute is made when it is missing; one that is not text is left as it is.
void setText(const ObjectAttributeRef& node, const std::string& name, const std::string& text)
{
    if (const SharedRef<StringAttribute> value = getChildAttribute<StringAttribute>(node, name, true))
        value->setValue(text);
}

void setVisibleFlag(const ObjectAttributeRef& node)
{
    if (const SharedRef<BooleanAttribute> value = getChildAttribute<BooleanAttribute>(node, "Visible", true))
        value->setValue(true);
}

// One part of a port's "Transform"; a part the engine would stop the game on
// is logged and left at its default.
Ogre::Vector3 modelTransformPart(const TLUnit& unit, const ObjectAttributeRef& node, const char* part,
                                 TLUnit::TransformPart kind, const Ogre::Vector3& fallback)
{
    // Each part of the transform is checked by itself, so a refused "Translate" falls back alone
    // and the port keeps its "Rotate" and "Scale".
    const ObjectAttributeRef transform = getChildObject(node, "Transform", false);
    const Ogre::Vector3 value = readVector3(getChildObject(transform, part, false), fallback);
    if (TLUnit::fitsTransform(kind, value))
        return value;
    TLTemplateNumbers::logRefused("TLUnit::createComponent", unit.TemplateName, node->getName(),
                                  std::string("Transform.") + part, "the default is used");
    return fallback;
}

struct PortPlacement
{
    Ogre::Vector3 position;
    Ogre::Quaternion orientation;
    Ogre::Vector3 scale;
};

// The part's "Transform": a port without a scale keeps its mesh's size.
PortPlacement portPlacement(const TLUnit& unit, const ObjectAttributeRef& node)
{
    using Part = TLUnit::TransformPart;
    // The angles are degrees and are applied in X, Y, Z order. A port without "Rotate" gets zero
    // angles and so the identity rotation.
    const Ogre::Vector3 angles = modelTransformPart(unit, node, "Rotate", Part::TURN, Ogre::Vector3::ZERO);
    Ogre::Matrix3 rotation;
    rotation.FromEulerAnglesXYZ(Ogre::Degree(angles.x), Ogre::Degree(angles.y), Ogre::Degree(angles.z));
    return {modelTransformPart(unit, node, "Translate", Part::PLACE, Ogre::Vector3::ZERO), Ogre::Quaternion(rotation),
            modelTransformPart(unit, node, "Scale", Part::SCALE, Ogre::Vector3::UNIT_SCALE)};
}

// A part without a scene node is passed over without a word. Callers therefore place a part only
// after adoptComponent has given it its unit or its parent.
void placePort(const TLUnit& unit, TLUnitComponent* component, const ObjectAttributeRef& node)
{
    Ogre::SceneNode* sceneNode = component->getSceneNode();
    if (sceneNode == nullptr)
        return;
    const PortPlacement placement = portPlacement(unit, node);
    sceneNode->setOrientation(placement.orientation);
    sceneNode->setPosition(placement.position);
    sceneNode->setScale(placement.scale);
}

// The empty state means that the configuration has not been asked yet. Handing out a reference
// lets meshBatchEnabled fill the value and forgetMeshBatchOption clear the same one.
std::optional<bool>& meshBatchOption()
{
    static std::optional<bool> enabled;
    return enabled;
}

bool meshBatchEnabled()
{
    std::optional<bool>& enabled = meshBatchOption();
    if (!enabled)
        enabled = configFlag("TLevel.UnitDPortsEnabled");
    return *enabled;
}

// M with ".mesh" replaced by suffix + ".mesh".
std::string levelMeshName(const std::string& mesh, const std::string& suffix)
{
    // The dot is looked for five characters from the end, so "hull.mesh" with "_lod" becomes
    // "hull_lod.mesh" and a bare "hull" gives the same. The size test keeps the unsigned index
    // from wrapping on short names. The four letters after the dot are not compared.
    if (mesh.size() > 4 && mesh[mesh.size() - 5] == '.')
        return mesh.substr(0, mesh.size() - 5) + suffix + ".mesh";
    return mesh + suffix + ".mesh";
}

// Completes the template with a level of detail when its mesh exists.
bool addAutoLod(const std::string& mesh, const std::string& key, const ObjectAttributeRef& node,
                const std::string& suffix, double depth)
{
    // A level that is already there is kept, whether the template's author wrote it or an earlier
    // unit added it. The search for the file is then not repeated.
    if (node->getChild(key) || mesh.empty())
        return true;
    const std::string level = levelMeshName(mesh, suffix);
    // Meshes that failed before are remembered, so further units of the template do not pay for
    // another failing load.
    if (TLUnit::isMeshKnownMissing(level))
        return false;
    // Loading is the test for existence. A missing level is an ordinary case here, so the engine
    // is kept quiet until the end of the scope.
    OgreExt::ScopedSilentMode silent;
    try
    {
        TLUnitMeshComponent::loadMesh(level);
    }
    catch (const Ogre::Exception&)
    {
        TLUnit::addKnownMissingMesh(level);
        return false;
    }
    // The entry is made only after the load has succeeded; otherwise the template would name a
    // level that cannot be shown.
    const ObjectAttributeRef entry = getChildObject(node, key, true);
    setText(entry, "Mesh", level);
    getChildAttribute<FloatAttribute>(entry, "Depth", true)->setValue(depth);
    return true;
}

// The default depths are read once per process, each where it is first
// needed: a mesh port and a plain part keep their own far depth, with their
// own defaults.
double middleDepth()
{
    static const double depth = configNumber("TLevel.Defaults.LOD2", 50.0);
    return depth;
}

double portFarDepth()
{
    static const double depth = configNumber("TLevel.Defaults.LOD3", 250.0);
    return depth;
}

double partFarDepth()
{
    static const double depth = configNumber("TLevel.Defaults.LOD3", 150.0);
    return depth;
}

void addAutoLods(const ObjectAttributeRef& node, double farDepth)
{
    // The configuration counts levels differently from the template: its LOD2 is the depth of the
    // "LOD3" entry and its LOD3 that of "LOD5". With the defaults, a mesh port showing
    // "tower.mesh" gets "tower_lod.mesh" at 50 and "tower_lod1.mesh" at 250. The results are
    // ignored, so a missing first level does not hold back the second.
    const std::string mesh = childText(node, "Mesh");
    addAutoLod(mesh, "LOD3", node, "_lod", middleDepth());
    addAutoLod(mesh, "LOD5", node, "_lod1", farDepth);
}

// Visits a part before its children, depth first. The visitor must not add or remove parts, since
// the loops run directly over the live lists.
void collect(const std::vector<TLUnitComponent*>& list, const std::function<void(TLUnitComponent*)>& visit)
{
    for (TLUnitComponent* component : list)
    {
        visit(component);
        collect(component->mSubComponents, visit);
    }
}
}

// Starts the recursion: each object under "Components" becomes a top-level part, and
// createComponent goes down into its children. Entries that are not objects are skipped. The two
// steps after the loop need the finished tree.
void TLUnit::buildComponents()
{
    const ObjectAttributeRef components = getChildObject(TemplateNode, "Components", false);
    if (components)
        for (auto child = components->childrenBegin(); child != components->childrenEnd(); ++child)
            if (child->second && child->second->typeCode() == ATTR_OBJECT)
                createComponent(ObjectAttributeRef(child->second), nullptr, std::string(), true);
    // The parts are picked by the start of their name, not by mPortKind, and only objects already
    // attached to their nodes are moved to the other queue.
    for (TLUnitComponent* component : getComponentsByPrefix("VPort"))
        if (Ogre::SceneNode* node = component->getSceneNode())
            for (Ogre::MovableObject* object : node->getAttachedObjects())
                object->setRenderQueueGroup(VPORT_RENDER_QUEUE);
    // Comes last because the bounds are gathered from the bubbles of the mesh parts in the whole
    // tree.
    computeBoundingRadius();
}

void TLUnit::destroyComponents()
{
    // The effects go while the parts still exist, because detachParticleSystem walks the parts to
    // clear their smoke pointers. Each call erases the entry it is given, which ends the loop.
    while (!UnitEffects.empty())
        detachParticleSystem(UnitEffects.begin()->first, std::string());
    for (TLUnitComponent* component : Components)
        delete component;
    Components.clear();
    // The port records hold plain pointers to the parts just deleted, so they must not outlive
    // them.
    ExhaustPorts.clear();
    CartridgePorts.clear();
}

// The unit owns the part from here on and deletes it in destroyComponents. The part is already in
// the list when setUnit runs, so a search from there can find it.
void TLUnit::addComponent(TLUnitComponent* component)
{
    Components.push_back(component);
    component->setUnit(this);
}

// The search can return a nested part, which is why removeComponent looks at mParent afterwards;
// getTopComponent sees only the unit's own list. With duplicate names the first one met wins.
TLUnitComponent* TLUnit::getComponent(const std::string& name) const
{
    for (auto it = componentsBegin(); it != componentsEnd(); ++it)
        if ((*it)->mName == name)
            return *it;
    return nullptr;
}

TLUnitComponent* TLUnit::getTopComponent(const std::string& name) const
{
    for (TLUnitComponent* component : Components)
        if (component->mName == name)
            return component;
    return nullptr;
}

// Case matters in the comparison. An empty prefix matches every name, which
// setHealthWithComponents uses to get all the parts.
std::vector<TLUnitComponent*> TLUnit::getComponentsByPrefix(const std::string& prefix) const
{
    std::vector<TLUnitComponent*> found;
    for (auto it = componentsBegin(); it != componentsEnd(); ++it)
        if ((*it)->mName.compare(0, prefix.size(), prefix) == 0)
            found.push_back(*it);
    return found;
}

void TLUnit::removeComponent(const std::string& name, bool detach)
{
    TLUnitComponent* component = getComponent(name);
    if (component == nullptr)
        return;
    // A nested part is taken out of its parent's list before it is deleted, so that the parent
    // keeps no dangling pointer. `detach` matters only on this path.
    if (component->mParent != nullptr)
    {
        component->mParent->removeSubComponent(name, detach);
        delete component;
        return;
    }
    // At the top level all parts with this name go, not just the one found. Since erase
    // invalidates the iterator, the loop goes on from the one it returns.
    for (auto it = Components.begin(); it != Components.end();)
    {
        if ((*it)->mName != name)
        {
            ++it;
            continue;
        }
        (*it)->mParent = nullptr;
        delete *it;
        it = Components.erase(it);
    }
}

// Hands the part over to the parent or, without one, to the unit. The name is changed first, so
// that code run while the part is added sees the final name; an empty name keeps the part's own.
void TLUnit::adoptComponent(TLUnitComponent* component, TLUnitComponent* parent, const std::string& name)
{
    if (!name.empty())
        component->mName = name;
    if (parent != nullptr)
        parent->addSubComponent(component);
    else
        addComponent(component);
}

// False means that there is no such part or that it is not a scene component. True does not tell
// whether its visibility changed.
bool TLUnit::hideComponentModel(const std::string& name, bool hide)
{
    auto* part = dynamic_cast<TLUnitSceneComponent*>(getComponent(name));
    if (part == nullptr)
        return false;
    part->setVisible(!hide);
    return true;
}

TLUnitComponent* TLUnit::createComponent(const ObjectAttributeRef& node, TLUnitComponent* parent,
                                         const std::string& name, bool buildSubComponents)
{
    // Without a "Type" the node is skipped together with everything below it.
    if (!node || !node->getChild("Type"))
        return nullptr;
    const AttributeRef type = node->getChild("Type");
    // Kind 0 is a mesh and 1 a port. The text "mesh" in any case gives 0 and any other text 1. A
    // number is taken as it stands, with a float cut to its whole part, so only numbers can lead
    // to the exception below.
    std::int32_t kind = 1;
    if (type->typeCode() == ATTR_STRING)
        kind = toLowerAscii(static_cast<const StringAttribute*>(type.get())->readValue()) == "mesh" ? 0 : 1;
    else if (type->typeCode() == ATTR_INTEGER)
        kind = static_cast<const IntegerAttribute*>(type.get())->readValue();
    else if (type->typeCode() == ATTR_FLOAT)
        kind = static_cast<std::int32_t>(static_cast<const FloatAttribute*>(type.get())->readValue());
    if (kind != 0 && kind != 1)
        QM_THROW(9, "Unknown component type.", "TLUnit::createComponent");
    bool handedOver = false;
    TLUnitComponent* made = nullptr;
    // A mesh part that fails takes its children with it. A port that makes no part of its own does
    // not: `made` stays null and its children are attached to the unit as top-level parts, unless
    // the port was handed over.
    if (kind == 0)
    {
        made = createMeshPart(node, parent, name);
        if (made == nullptr)
            return nullptr;
    }
    else
        made = createPortPart(node, parent, name, handedOver);
    const ObjectAttributeRef children = getChildObject(node, "SubComponents", false);
    // The option is read on every call, but only for a part with children to build.
    if (buildSubComponents && !handedOver && children && !configFlag("TLevel.GlobalDebugOptim"))
        for (auto child = children->childrenBegin(); child != children->childrenEnd(); ++child)
            if (child->second && child->second->typeCode() == ATTR_OBJECT)
                createComponent(ObjectAttributeRef(child->second), made, std::string(), true);
    return made;
}

TLUnitComponent* TLUnit::createMeshPart(const ObjectAttributeRef& node, TLUnitComponent* parent,
                                        const std::string& name)
{
    // A "Mesh" that is no text gives no attribute: the part then has no mesh name.
    const SharedRef<StringAttribute> meshName = getChildAttribute<StringAttribute>(node, "Mesh", true);
    const std::string mesh = meshName ? meshName->readValue() : std::string();
    // A name containing "Dummy" and an empty name are not tested by loading and get no automatic
    // levels, but the part is still made.
    if (mesh.find("Dummy") == std::string::npos && !mesh.empty())
    {
        try
        {
            OgreExt::ScopedSilentMode silent;
            TLUnitMeshComponent::loadMesh(mesh);
        }
        catch (const Ogre::Exception&)
        {
            TLRepeatedLog::write(TLRepeatedLog::Level::INFO, "TLUnit::createComponent", mesh,
                                 "Mesh is not found: " + mesh);
            return nullptr;
        }
        // The levels are added before the part is constructed from the same node, so that they are
        // there when it reads its port.
        addAutoLods(node, partFarDepth());
    }
    // Nothing has been adopted when a constructor throws, so returning null leaves the unit as it
    // was. Only the plain mesh part is marked PORT_MESH here, the kind that computeBoundingRadius
    // takes into account.
    TLUnitMeshComponent* component = nullptr;
    try
    {
        if (node->getChild("SPort"))
            component = new TLUnitMovableComponent(node, TemplateName);
        else
        {
            component = new TLUnitMeshComponent(node, TemplateName);
            component->mPortKind = TLUnitComponent::PORT_MESH;
        }
    }
    catch (const Ogre::Exception& error)
    {
        // A movable part without its description, or with one the battle
        // cannot take, is left out of the model.
        logError("TLUnit::createComponent",
                 "template '" + TemplateName + "', port '" + node->getName() + "': " + error.getDescription());
        return nullptr;
    }
    component->mDamageable = true;
    adoptComponent(component, parent, name);
    return component;
}

TLUnitComponent* TLUnit::createPortPart(const ObjectAttributeRef& node, TLUnitComponent* parent,
                                        const std::string& name, bool& handedOver)
{
    // The names are compared with case, unlike the "mesh" of "Type". A "DPort" is merged into the
    // unit's batch and gives no part, so null is not always a failure here.
    const std::string concrete = childText(node, "ConcreteType");
    if (concrete == "PPort")
        return createMeshPortPart(node, parent, name, TLUnitComponent::PORT_P);
    if (concrete == "VPort")
        return createMeshPortPart(node, parent, name, TLUnitComponent::PORT_V);
    if (concrete == "RPort")
        return createMeshPortPart(node, parent, name, TLUnitComponent::PORT_R);
    if (concrete == "EPort")
        return createEffectPortPart(node, parent, name, handedOver);
    if (concrete == "DPort")
        addBatchedPart(node);
    return nullptr;
}

void TLUnit::addBatchedPart(const ObjectAttributeRef& node)
{
    // The port type doubles as the mesh name. Nothing is added once the batch reports that it is
    // complete.
    const std::string portType = childText(node, "PortType");
    // Blades turn, so they cannot be merged into fixed geometry.
    if (!meshBatchEnabled() || (MeshBatch && MeshBatch->isComplete()) || portType.find("Blade") != std::string::npos)
        return;
    const std::string mesh = portType + ".mesh";
    // The batch is made for the first part that needs it, so a unit without such parts has none.
    if (!MeshBatch)
        MeshBatch = std::make_unique<UnitMeshBatch>(mUnitNode);
    if (!isMeshKnownMissing(mesh))
    {
        // A merged part has no node to hold its placement. The transform is therefore put into one
        // matrix, which applies the scale first, then the rotation, then the translation.
        const PortPlacement placement = portPlacement(*this, node);
        Ogre::Matrix4 transform;
        transform.makeTransform(placement.position, placement.scale, placement.orientation);
        try
        {
            OgreExt::ScopedSilentMode silent;
            MeshBatch->addMesh(mesh, transform);
            return;
        }
        catch (const Ogre::Exception&)
        {
            addKnownMissingMesh(mesh);
        }
    }
    // Reached both for a mesh known to be missing and for one that has just failed; a successful
    // add has already returned.
    TLRepeatedLog::warning("TLUnit::createComponent", mesh, "Failed to load DPort mesh " + mesh + "!");
}

// The next batched part reads the configuration again. Batches that units already have are not
// touched.
void TLUnit::forgetMeshBatchOption() { meshBatchOption().reset(); }

TLUnitComponent* TLUnit::createMeshPortPart(const ObjectAttributeRef& node, TLUnitComponent* parent,
                                            const std::string& name, std::int32_t kind)
{
    // The mesh is named after the port type and written into the node as "Mesh", because the
    // part's constructor refuses a port without that entry.
    const std::string mesh = childText(node, "PortType") + ".mesh";
    setText(node, "Mesh", mesh);
    setVisibleFlag(node);
    // A mesh that failed for an earlier port is not tried again; both failures end in the same
    // error and leave the unit without this part.
    bool loaded = !isMeshKnownMissing(mesh);
    if (loaded)
    {
        try
        {
            OgreExt::ScopedSilentMode silent;
            TLUnitMeshComponent::loadMesh(mesh);
        }
        catch (const Ogre::Exception&)
        {
            addKnownMissingMesh(mesh);
            loaded = false;
        }
    }
    if (!loaded)
    {
        TLRepeatedLog::error("TLUnit::createComponent", TemplateName + '\n' + node->getName(),
                             "Can't load mesh from port: " + node->getName());
        return nullptr;
    }
    addAutoLods(node, portFarDepth());
    auto* component = new TLUnitMeshComponent(node, TemplateName);
    // The kind is set before the part is adopted, so that it is known by the time the part
    // receives its unit.
    component->mPortKind = kind;
    adoptComponent(component, parent, name);
    placePort(*this, component, node);
    return component;
}

TLUnitComponent* TLUnit::createEffectPortPart(const ObjectAttributeRef& node, TLUnitComponent* parent,
                                              const std::string& name, bool& handedOver)
{
    // The part shows no mesh, but its constructor throws when the port has no "Mesh" entry, so an
    // empty one is written.
    setText(node, "Mesh", std::string());
    setVisibleFlag(node);
    const std::string portType = childText(node, "PortType");
    const std::string lowerType = toLowerAscii(portType);
    const double emission = configNumber("TLevel.ParticleSystemsEmission", 1.0);
    std::string effectName;
    std::string templateName;
    std::vector<EffectPort>* record = nullptr;
    // Here the port type is itself the particle template, except that "smoke" in any case stands
    // for the funnel smoke. `record` stays null, so these effects are listed neither as exhaust
    // nor as cartridge ports.
    if (childText(node, "Handling") == "1" && !portType.empty())
    {
        const bool smoke = lowerType == "smoke";
        effectName = node->getName() + QMCC::makeUniqueNumberedName() + (smoke ? "_s_smoke" : "");
        templateName = smoke ? "Ship/Smoke/Funnel" : portType;
    }
    else
    {
        static const struct
        {
            const char* type;
            const char* effect;
            bool needsEmission;
            bool cartridge;
        } EFFECTS[] = {{"vihlop", "Vihlop", true, false},
                       {"turbo", "Turbo", false, false},
                       {"jet_solid", "Jet_solid", false, false},
                       {"cartridge", "Cartridge", true, true}};
        // With an emission of 0.5 the "vihlop" and "cartridge" rows are passed over, while "turbo"
        // and "jet_solid" still match. A port passed over this way has no template and normally
        // takes the hand-over path below.
        for (const auto& effect : EFFECTS)
            if (lowerType == effect.type && (!effect.needsEmission || emission >= MIN_EMISSION_FOR_EFFECTS))
            {
                effectName = effect.effect + QMCC::makeUniqueNumberedName();
                templateName = effect.effect;
                record = effect.cartridge ? &CartridgePorts : &ExhaustPorts;
            }
    }
    // A fire port waits for the fires of damage, a vortex port for the trail
    // the advanced flight model hangs on it, a landing-trace port for the
    // wake of a seaplane on the water: all are parts without an effect.
    const bool firePort = node->getName().compare(0, 9, "EPortFire") == 0 || lowerType == "vortex" ||
                          portType.find("LandingTrace") != std::string::npos;
    // No part is made for such a port: its node goes to applyTemplateTransform, and handedOver
    // tells createComponent not to build the children.
    if (!firePort && templateName.empty())
    {
        handedOver = true;
        applyTemplateTransform(node);
        return nullptr;
    }
    auto* component = new TLUnitMeshComponent(node, TemplateName);
    component->mPortKind = TLUnitComponent::PORT_EFFECT;
    adoptComponent(component, parent, name);
    placePort(*this, component, node);
    // A fire port stops here even when a particle template was chosen above.
    if (firePort || effectName.empty() || templateName.empty())
        return component;
    Ogre::ParticleSystem* system = nullptr;
    // An exhaust effect starts at once. A cartridge port is only recorded, with a null system, and
    // keeps the names needed to make the effect later. An exhaust record can hold null too, if
    // attaching gave nothing.
    if (record != &CartridgePorts)
        system = component->attachParticleSystem(effectName, templateName);
    if (record != nullptr)
        record->push_back(EffectPort{component, effectName, templateName, system});
    return component;
}

Ogre::ParticleSystem* TLUnit::attachParticleSystem(const std::string& name, const std::string& templateName,
                                                   const Ogre::Vector3& position,
                                                   const Ogre::Quaternion& orientation)
{
    // With particle effects switched off nothing is made, so callers must be ready for null.
    if (!TLUnitSceneComponent::particleSystemsEnabled())
        return nullptr;
    // A name already in use gives back the running effect as it is; the template, position and
    // orientation asked for are then ignored.
    for (const auto& effect : UnitEffects)
        if (effect.first->getName() == name)
            return effect.first;
    if (!OgreExt::ParticleSystems::hasTemplate(templateName))
    {
        TLRepeatedLog::write(TLRepeatedLog::Level::INFO, "TLUnit::attachParticleSystem", templateName,
                             "Cannot load special effect: " + templateName);
        return nullptr;
    }
    Ogre::ParticleSystem* system = OgreExt::ParticleSystems::createSystem(name, templateName);
    if (system == nullptr)
        return nullptr;
    // Each effect gets a node of its own under the root unit node, which lets detachParticleSystem
    // destroy that node together with the effect.
    Ogre::SceneNode* node = mRootUnitNode->createChildSceneNode(
        "sn_for_sfx_" + QMCC::makeUniqueNumberedName(QMCC::NEXT_NAME), position, orientation);
    OgreExt::NodeBounds::setAABB(node, true, Ogre::Vector3(-EFFECT_BOX), Ogre::Vector3(EFFECT_BOX));
    node->attachObject(system);
    // This entry is how detachParticleSystem finds the effect again; destroyComponents also relies
    // on it to clear up whatever is left.
    UnitEffects[system] = templateName;
    return system;
}

// The name is made anew for each call, so the search by name does not hand back an earlier effect
// and several of the same template can run side by side.
Ogre::ParticleSystem* TLUnit::attachParticleSystemAuto(const std::string& templateName)
{
    return attachParticleSystem("aPSTRC_" + QMCC::makeUniqueNumberedName(QMCC::NEXT_NAME), templateName,
                                Ogre::Vector3::ZERO, Ogre::Quaternion::IDENTITY);
}

bool TLUnit::detachParticleSystem(Ogre::ParticleSystem* system, const std::string& name)
{
    auto found = UnitEffects.begin();
    // The name counts only when no system is given, which is why destroyComponents can pass an
    // empty one.
    for (; found != UnitEffects.end(); ++found)
        if (system != nullptr ? found->first == system : found->first->getName() == name)
            break;
    if (found == UnitEffects.end())
        return false;
    // Copied out first, because erasing the entry invalidates the iterator.
    Ogre::ParticleSystem* effect = found->first;
    UnitEffects.erase(found);
    // A part's damage smoke lives among the unit's effects; when the unit
    // sheds them all at once the part must not keep a pointer to it.
    for (auto it = componentsBegin(); it != componentsEnd(); ++it)
        if (auto* scene = dynamic_cast<TLUnitSceneComponent*>(*it); scene != nullptr && scene->mDamagedFlame == effect)
        {
            scene->mDamagedFlame = nullptr;
            scene->mDamagedSmokeTemplate.clear();
        }
    // A placed effect sits on an offset node that goes with the system; the
    // node it was attached to is the one to clean up.
    Ogre::SceneNode* node = OgreExt::ParticlePosition::getBaseNode(effect);
    // These nodes belong to the unit and carry more than this effect, so only the effect goes and
    // the node stays.
    if (node == mRootNode || node == mRootUnitNode || node == mLOD4Node)
    {
        logInfo("TLUnit::detachParticleSystem", "if (Node==mRootNode||Node==mRootUnitNode||Node==mLOD4Node)");
        // A placed effect hangs on its offset node, not directly on this one, and must not be
        // detached from a node that does not hold it.
        if (effect->getParentSceneNode() == node)
            node->detachObject(effect);
        OgreExt::ParticleSystems::destroySystem(effect);
        return true;
    }
    // The base node was looked up beforehand, since that search starts from the system destroyed
    // here.
    OgreExt::ParticleSystems::destroySystem(effect);
    if (node != nullptr)
    {
        // The node is emptied and taken off its parent before its scene manager destroys it. A
        // failed removal is only logged, and the node is destroyed all the same.
        node->detachAllObjects();
        try
        {
            if (node->getParent() != nullptr)
                node->getParent()->removeChild(node->getName());
        }
        catch (const Ogre::Exception&)
        {
            logError("TLUnit::detachParticleSystem", " cannot remove child in TLUnit::detachParticleSystem");
        }
        node->getCreator()->destroySceneNode(node);
    }
    return true;
}

// Effects are added to what the caller's list already holds, those of the sub-units before the
// unit's own. The returned reference is that same list.
std::vector<Ogre::ParticleSystem*>& TLUnit::getComponentEffects(std::vector<Ogre::ParticleSystem*>& list,
                                                                const std::string& prefix) const
{
    for (const TLUnit* sub : SubUnits)
        sub->getComponentEffects(list, prefix);
    for (auto it = componentsBegin(); it != componentsEnd(); ++it)
        if (auto* scene = dynamic_cast<TLUnitSceneComponent*>(*it))
            for (Ogre::ParticleSystem* system : scene->getParticleSystemsByPrefix(prefix))
                list.push_back(system);
    return list;
}

// The name must match exactly, and the unit's own parts come before those of the sub-units, the
// reverse of getComponentEffects. An empty prefix asks a part for all its effects.
std::vector<Ogre::ParticleSystem*> TLUnit::getParticleSystemsOf(const std::string& componentName) const
{
    std::vector<Ogre::ParticleSystem*> list;
    for (auto it = componentsBegin(); it != componentsEnd(); ++it)
        if (auto* scene = dynamic_cast<TLUnitSceneComponent*>(*it); scene != nullptr && scene->mName == componentName)
            for (Ogre::ParticleSystem* system : scene->getParticleSystemsByPrefix(std::string()))
                list.push_back(system);
    for (const TLUnit* sub : SubUnits)
        for (Ogre::ParticleSystem* system : sub->getParticleSystemsOf(componentName))
            list.push_back(system);
    return list;
}

// Goes through the effects that the parts report, in the sub-units first. The unit's own
// UnitEffects are not walked here.
void TLUnit::detachAllComponentEffects()
{
    for (TLUnit* sub : SubUnits)
        sub->detachAllComponentEffects();
    for (auto it = componentsBegin(); it != componentsEnd(); ++it)
        if (auto* scene = dynamic_cast<TLUnitSceneComponent*>(*it))
            for (Ogre::ParticleSystem* system : scene->getParticleSystemsByPrefix(std::string()))
                scene->detachParticleSystem(system, system->getName());
}

float TLUnit::computeBoundingRadius()
{
    float radius = -1.0f;
    Ogre::AxisAlignedBox box;
    // Only parts marked PORT_MESH count, at any depth; the other kinds of port do not enlarge the
    // unit.
    collect(Components, [&](TLUnitComponent* component) {
        if (component->mPortKind != TLUnitComponent::PORT_MESH)
            return;
        component->mergeBubbleBounds(box);
        radius = std::max(radius, component->getBubbleRadius());
    });
    BoundingBox = box;
    // A bubble radius takes precedence over the merged box: with 40 the box becomes a cube from
    // -40 to 40 on each axis. Without a positive radius the merged box is kept.
    if (radius > 0.0f)
    {
        BoundingRadius = radius;
        setBoundingBoxFromRadius();
    }
    // Still null means that no part gave any bounds, so the unit gets a radius of 25 and the
    // matching cube, and readers of the bounds never meet an empty box.
    if (BoundingBox.isNull())
    {
        BoundingRadius = DEFAULT_RADIUS;
        BoundingBox.setExtents(Ogre::Vector3(-DEFAULT_RADIUS), Ogre::Vector3(DEFAULT_RADIUS));
    }
    // While a terrain object is being created, the boxes of the nodes are left alone and only the
    // unit's own bounds are set.
    if (TLUnitSceneComponent::isCreatingTerrainObject())
        return BoundingRadius;
    // The fixed boxes on the nodes are wider than the bubbles: a radius of 40 gives 60 in each
    // direction.
    const float nodeBox = radius + NODE_BOX_MARGIN;
    OgreExt::NodeBounds::setUseUpdateCounter(mRootUnitNode, false);
    for (Ogre::SceneNode* node : {mRootUnitNode, mUnitNode, mLOD4Node})
        OgreExt::NodeBounds::setAABB(node, true, Ogre::Vector3(-nodeBox), Ogre::Vector3(nodeBox));
    return BoundingRadius;
}

void TLUnit::setBoundingBoxFromRadius()
{
    BoundingBox.setExtents(Ogre::Vector3(-BoundingRadius), Ogre::Vector3(BoundingRadius));
}

// The parts are set first and the unit last. A unit without parts is left entirely unchanged, its
// own health included.
void TLUnit::setHealthWithComponents(float health)
{
    const std::vector<TLUnitComponent*> parts = getComponentsByPrefix(std::string());
    if (parts.empty())
        return;
    for (TLUnitComponent* part : parts)
        part->setHealth(health);
    setHealth(health);
}

namespace
{
// Null stands both for a part that is no mesh part and for a mesh part without an entity;
// setMarkings skips either.
Ogre::Entity* partEntity(TLUnitComponent* part)
{
    const auto* mesh = dynamic_cast<const TLUnitMeshComponent*>(part);
    return mesh != nullptr ? mesh->mEntity : nullptr;
}

// A number plate's material names its digit slot and colour in its last two
// characters ("Digit_01w": the first digit, in white); a plate made without
// sub-entities counts as the second digit in white.
std::string digitMaterialFor(const Ogre::Entity& plate, const std::string& first, const std::string& second)
{
    const std::string current =
        plate.getNumSubEntities() > 0 ? plate.getSubEntity(0)->getMaterialName() : std::string("Digit_02w");
    if (current.empty())
        return first + "b";
    // The last character but one picks the number and the last one is kept as the colour:
    // "Digit_01w" with the first number "Digit_07" becomes "Digit_07w". Any mark other than '1'
    // counts as the second slot.
    const bool firstSlot = current.size() >= 2 && current[current.size() - 2] == '1';
    return (firstSlot ? first : second) + current.back();
}
}

bool TLUnit::setMarkings(const std::string& material, std::int32_t first, std::int32_t second)
{
    for (TLUnitComponent* part : getComponentsByPrefix("L2_Logo_"))
        if (Ogre::Entity* entity = partEntity(part))
            entity->setMaterialName(material);
    // Negative numbers still name a digit 0..9.
    const auto digit = [](std::int32_t value) { return "Digit_0" + std::to_string(std::abs(value % 10)); };
    // Only the last decimal digit is used: 27 gives "Digit_07" and -13 gives "Digit_03". The
    // remainder is taken before the absolute value, so even the smallest integer does not
    // overflow.
    const std::string firstDigit = digit(first);
    const std::string secondDigit = digit(second);
    std::vector<TLUnitComponent*> plates;
    // The first prefix that finds any part wins and the later ones are not tried, so a unit with
    // "L2_Dig" plates keeps its "Dig" and "pPlane" parts unchanged.
    for (const char* prefix : {"L2_Dig", "Dig", "pPlane"})
    {
        plates = getComponentsByPrefix(prefix);
        if (!plates.empty())
            break;
    }
    for (TLUnitComponent* part : plates)
        if (Ogre::Entity* entity = partEntity(part))
            entity->setMaterialName(digitMaterialFor(*entity, firstDigit, secondDigit));
    return true;
}
