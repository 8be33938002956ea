/*
 * Keeps one forest per tree kind and plants trees in it from map objects or from a saved section.
 * The kinds are read at the first need; each complete kind becomes a TLForest, held by its name in
 * mForests and by the prototype it replaces in mSubstitutions. Both maps share the forest, so a
 * tree planted through one is seen through the other. save packs the tree positions of each forest
 * into a block, and restoreFromObject reads that block or a form without a version number. Blasts
 * go to every forest, and shadow vertices pass to TLTreeShadows.
 */
#include "TLTreeManager.h"

#include "Log.h"
#include "OgreExt/Exception.h"
#include "OgreExt/Math.h"
#include "QMCC.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TreeValues.h"
#include "ValueReaders.h"

#include <OgreException.h>
#include <OgreMath.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreSphere.h>

#include <cmath>
#include <functional>
#include <cstring>

TLTreeManager* theTLTreeManager = nullptr;

namespace
{
const char* const TREES_DESTRUCTOR = "TLTreeManager::~TLTreeManager";
const char* const TREES_LOAD_KIND = "TLTreeManager::loadTreeKind";
const char* const TREES_RESTORE = "TLTreeManager::restoreFromObject";
constexpr std::size_t TREE_POSITION_BYTES = 12;

// The kind's value of that key and type; false, with one warning naming the
// kind and the key, when it has none.
template <class A>
bool kindValue(const ObjectAttributeRef& kind, const char* key, typename A::ValueType& out)
{
    const AttributeRef& child = kind->getChild(key);
    // The stored type must match exactly: a number kept as an integer does not pass for a
    // FloatAttribute, and out then stays untouched.
    if (child && child->typeCode() == A::TYPE_CODE)
    {
        out = static_cast<const A&>(*child).readValue();
        return true;
    }
    logWarning(TREES_LOAD_KIND, "the tree kind '" + kind->getName() + "' has no " +
                                    attributeTypeName(A::TYPE_CODE) + " '" + key + "'; it makes no forest");
    return false;
}

float readLittleEndianFloat(const std::uint8_t* at)
{
    // Shifts make the result independent of the machine's byte order: the bytes 00 00 80 3F give
    // 0x3F800000, which is 1.0.
    const std::uint32_t bits = std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 |
                               std::uint32_t(at[3]) << 24;
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

void writeLittleEndianFloat(std::uint8_t* at, float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    // Lowest byte first, as readLittleEndianFloat expects: 1.0 is written as 00 00 80 3F.
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

// Rows as written: the product of these is applied to column vectors.
Ogre::Matrix4 rotationX(float a)
{
    // This turns the opposite way to the usual right-handed rotation: a quarter turn takes (0, 1,
    // 0) to (0, 0, -1). The other two do likewise. makeTransforms draws its angles from ranges
    // symmetric about zero, so the direction makes no difference there.
    const float c = std::cos(a), s = std::sin(a);
    return Ogre::Matrix4(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1);
}
Ogre::Matrix4 rotationY(float b)
{
    const float c = std::cos(b), s = std::sin(b);
    return Ogre::Matrix4(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
}
Ogre::Matrix4 rotationZ(float a)
{
    const float c = std::cos(a), s = std::sin(a);
    return Ogre::Matrix4(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
}
}

TLTreeManager::TLTreeManager()
{
    const TLUnitHost* host = TLUnitHost::get();
    Ogre::SceneNode* unitRoot = host != nullptr ? host->getUnitRoot() : nullptr;
    // Checked before the global pointer is set, so a refused construction leaves that pointer as
    // it was.
    if (unitRoot == nullptr)
        QM_THROW(9, "There is no battle scene for the forests", "TLTreeManager::TLTreeManager");
    theTLTreeManager = this;
    mRoot = unitRoot->getCreator()->getRootSceneNode()->createChildSceneNode(ROOT_NODE);
    mShadows = std::make_unique<TLTreeShadows>(mRoot);
    if (theTLUnitManager != nullptr)
        theTLUnitManager->addObjectSource(this);
    makeTransforms();
}

TLTreeManager::~TLTreeManager()
{
    // Taken now because mRoot no longer exists once the root's child is destroyed below.
    Ogre::SceneManager* scene = mRoot->getCreator();
    // The shadows were built on mRoot, so they go before its children do.
    mShadows.reset();
    // Each step is caught by itself: when clearing the children fails, the node is still removed.
    // An exception leaving a destructor would end the program.
    try
    {
        mRoot->removeAndDestroyAllChildren();
    }
    catch (const Ogre::Exception& error)
    {
        logError(TREES_DESTRUCTOR, "Cannot removeAndDestroyAllChildren: " + error.getDescription());
    }
    try
    {
        scene->getRootSceneNode()->removeAndDestroyChild(ROOT_NODE);
    }
    catch (const Ogre::Exception& error)
    {
        logError(TREES_DESTRUCTOR, "Cannot removeAndDestroyChild: " + error.getDescription());
    }
    if (theTLUnitManager != nullptr)
        theTLUnitManager->removeObjectSource(this);
    // Both maps hold references to the same forests, so a forest is released only when both let
    // go.
    mSubstitutions.clear();
    mForests.clear();
    theTLTreeManager = nullptr;
}

void TLTreeManager::makeTransforms()
{
    // About 0.157 radians, or 9 degrees: trees lean slightly, while the turn about Y covers the
    // full circle.
    const float tilt = 0.05f * Ogre::Math::PI;
    mTransforms.reserve(TRANSFORM_COUNT);
    for (int i = 0; i < TRANSFORM_COUNT; ++i)
    {
        const float a = OgreExt::Math::RangeRandomNoNet(-tilt, tilt);
        const float b = OgreExt::Math::RangeRandomNoNet(-Ogre::Math::PI, Ogre::Math::PI);
        const float c = OgreExt::Math::RangeRandomNoNet(-tilt, tilt);
        const float s = OgreExt::Math::RangeRandomNoNet(0.75f, 1.25f);
        Ogre::Matrix4 scale = Ogre::Matrix4::IDENTITY;
        scale.setScale(Ogre::Vector3(s));
        // On column vectors the product works from the right: scale, lean about Z, turn about Y,
        // lean about X.
        mTransforms.push_back(rotationX(a) * rotationY(b) * rotationZ(c) * scale);
    }
}

TLTreeManager::ForestRef TLTreeManager::getForest(const std::string& name)
{
    // The flag matters when the kinds were read but none made a forest: without it they would be
    // read again at each call.
    if (mForests.empty() && !mKindsRead)
        loadTreeKinds();
    // Looking up with find adds no empty entry for an unknown name.
    const auto found = mForests.find(name);
    return found != mForests.end() ? found->second : ForestRef();
}

void TLTreeManager::loadTreeKinds()
{
    const AttributeRef kinds = QMCC::restoreObject(TREE_KINDS);
    if (!kinds || kinds->typeCode() != ATTR_OBJECT)
    {
        // Asked again at the next need, but told once.
        if (mKindsMissingTold)
            return;
        mKindsMissingTold = true;
        logWarning("TLTreeManager::loadTreeKinds", std::string("cannot read the tree kinds \"") + TREE_KINDS +
                                                       "\"; the battle has no trees");
        return;
    }
    mKindsRead = true;
    const ObjectAttributeRef all(kinds);
    for (auto child = all->childrenBegin(); child != all->childrenEnd(); ++child)
        if (child->second->typeCode() == ATTR_OBJECT)
            loadTreeKind(ObjectAttributeRef(child->second));
}

void TLTreeManager::loadTreeKind(const ObjectAttributeRef& kind)
{
    TLForestKind values;
    values.name = kind->getName();
    std::string subst;
    double radius = 0.0, brushRadius = 0.0, minDistance = 0.0, range = 0.0;
    // The chain stops at the first missing value, so a kind gives one warning, and no forest is
    // made from half-read values.
    const bool complete = kindValue<StringAttribute>(kind, "Material", values.materialName) &&
                          kindValue<FloatAttribute>(kind, "BoundingRadius", radius) &&
                          kindValue<StringAttribute>(kind, "Mesh", values.meshName) &&
                          kindValue<StringAttribute>(kind, "Subst", subst) &&
                          kindValue<FloatAttribute>(kind, "BrushRadius", brushRadius) &&
                          kindValue<IntegerAttribute>(kind, "NumTrees", values.brushTreeCount) &&
                          kindValue<FloatAttribute>(kind, "MinDist", minDistance) &&
                          kindValue<FloatAttribute>(kind, "VisibilityRange", range);
    if (!complete)
        return;
    // The fraction is dropped: a BoundingRadius of 7.9 gives 7.
    values.treeSize = static_cast<float>(std::trunc(radius));
    values.brushRadius = static_cast<float>(brushRadius);
    values.minDistance = static_cast<float>(minDistance);
    values.visibilityRange = static_cast<float>(range);
    try
    {
        // When two kinds name the same Subst, the later one takes the slot; the earlier forest
        // stays in mForests under its own name.
        mSubstitutions[subst] = createForest(values);
    }
    catch (const Ogre::Exception& error)
    {
        logError(TREES_LOAD_KIND, "the tree kind '" + values.name + "' makes no forest: " + error.getDescription());
    }
}

TLTreeManager::ForestRef TLTreeManager::createForest(const TLForestKind& kind)
{
    // This puts an empty entry in the map at once, and forest refers to it. For a name that
    // already has a forest, that forest is returned and the values in kind are ignored.
    ForestRef& forest = mForests[kind.name];
    if (!forest)
    {
        try
        {
            forest = std::make_shared<TLForest>(kind);
        }
        catch (...)
        {
            // The empty entry has to go: save, applyBlast and releaseSpentFires use each entry
            // without a null test.
            mForests.erase(kind.name);
            throw;
        }
    }
    return forest;
}

ObjectAttributeRef TLTreeManager::save()
{
    const ObjectAttributeRef section = makeObjectAttribute(SECTION);
    writeChildValue<IntegerAttribute>(section, "Version", VERSION);
    // Without this, a save made before anything asked for a forest would hold only the version.
    if (mForests.empty() && !mKindsRead)
        loadTreeKinds();
    for (const auto& entry : mForests)
        section->addChild(saveForest(*entry.second));
    return section;
}

ObjectAttributeRef TLTreeManager::saveForest(TLForest& forest)
{
    const TLForestKind& kind = forest.getKind();
    const ObjectAttributeRef node = makeObjectAttribute(kind.name);
    writeChildValue<StringAttribute>(node, "MeshName", kind.meshName);
    writeChildValue<FloatAttribute>(node, "TreeSize", kind.treeSize);
    writeChildValue<FloatAttribute>(node, "BrushRadius", kind.brushRadius);
    writeChildValue<IntegerAttribute>(node, "NumTrees", kind.brushTreeCount);
    writeChildValue<FloatAttribute>(node, "MinDist", kind.minDistance);
    // Three 4-byte floats for each tree: 5 trees take 60 bytes, the second starting at byte 12.
    const auto size = static_cast<std::uint32_t>(forest.getTreeCounter()) * TREE_POSITION_BYTES;
    ByteBufferRef block(new ByteBuffer(static_cast<std::uint32_t>(size)));
    // With fewer positions than the counter says, the rest stays zero, and restoreVersion2 skips
    // such slots. The test in the loop covers the opposite case.
    if (size > 0)
        std::memset(block->data(), 0, size);
    std::size_t at = 0;
    for (const Ogre::Vector3& position : forest.getTreePositions())
    {
        if (at + TREE_POSITION_BYTES > size)
            break;
        for (int axis = 0; axis < 3; ++axis)
            writeLittleEndianFloat(block->data() + at + 4 * axis, position[axis]);
        at += TREE_POSITION_BYTES;
    }
    writeChildValue<BinaryAttribute>(node, "Trees", block);
    return node;
}

void TLTreeManager::restoreFromObject(const ObjectAttributeRef& section)
{
    if (!section)
        return;
    const AttributeRef version = section->getChild("Version");
    // An integer Version tells the two forms apart; without it, Trees is read as one child object
    // per tree.
    if (!version || version->typeCode() != ATTR_INTEGER)
    {
        restoreOldForm(section);
        return;
    }
    // The local reference is still needed after this, since the value is read once the child has
    // left the section.
    section->removeChildAttribute(version);
    const std::int32_t value = static_cast<const IntegerAttribute&>(*version).readValue();
    if (value != VERSION)
    {
        logError(TREES_RESTORE, "Invalid version of tree manager data!");
        return;
    }
    restoreVersion2(section);
}

void TLTreeManager::restoreForests(const ObjectAttributeRef& section,
                                   const std::function<void(const ObjectAttribute&, TLForest&)>& plant)
{
    for (auto child = section->childrenBegin(); child != section->childrenEnd(); ++child)
    {
        if (child->second->typeCode() != ATTR_OBJECT)
            continue;
        // The entry's name picks the forest, and an entry without one is passed over. The saved
        // mesh name and sizes are not read back; the values of the loaded kind apply.
        if (const ForestRef forest = getForest(child->first))
        {
            plant(static_cast<const ObjectAttribute&>(*child->second), *forest);
            // Called once for each entry, after its trees are added, not once per tree.
            forest->rebuildIfDirty(true);
        }
    }
}

void TLTreeManager::restoreOldForm(const ObjectAttributeRef& section)
{
    restoreForests(section, [](const ObjectAttribute& entry, TLForest& forest) {
        const AttributeRef& trees = entry.getChild("Trees");
        if (!trees || trees->typeCode() != ATTR_OBJECT)
            return;
        const auto& list = static_cast<const ObjectAttribute&>(*trees);
        for (auto tree = list.childrenBegin(); tree != list.childrenEnd(); ++tree)
            if (tree->second->typeCode() == ATTR_OBJECT)
                forest.addTree(readVector3(ObjectAttributeRef(tree->second), Ogre::Vector3::ZERO));
    });
}

void TLTreeManager::restoreVersion2(const ObjectAttributeRef& section)
{
    restoreForests(section, [](const ObjectAttribute& entry, TLForest& forest) {
        const AttributeRef& trees = entry.getChild("Trees");
        const ByteBufferRef block = trees && trees->typeCode() == ATTR_BINARY
                                        ? static_cast<const BinaryAttribute&>(*trees).readValue()
                                        : ByteBufferRef();
        // Only whole triples count: 40 bytes give 3 positions, and the last 4 bytes are ignored.
        const std::size_t whole = block ? block->size() / TREE_POSITION_BYTES : 0;
        for (std::size_t i = 0; i < whole; ++i)
        {
            const std::uint8_t* at = block->data() + i * TREE_POSITION_BYTES;
            const Ogre::Vector3 p(readLittleEndianFloat(at), readLittleEndianFloat(at + 4),
                                  readLittleEndianFloat(at + 8));
            if (p.x != 0.0f || p.y != 0.0f || p.z != 0.0f)
                forest.addTree(p);
        }
    });
}

// Returns false when the object was planted as a tree, and true when no forest replaces its
// prototype.
bool TLTreeManager::takeMapObject(const ObjectAttributeRef& description)
{
    if (mForests.empty() && !mKindsRead)
        loadTreeKinds();
    const std::string prototype =
        readChildValue<StringAttribute>(description, "OriginalPrototype", "", false, "TLTreeManager::takeMapObject");
    const auto found = mSubstitutions.find(prototype);
    if (prototype.empty() || found == mSubstitutions.end())
        return true;
    const ObjectAttributeRef position = objectChild(description, "Position", false, "TLTreeManager::takeMapObject");
    found->second->addTree(readVector3(position, Ogre::Vector3::ZERO));
    return false;
}

float TLTreeManager::blastRadius(float power)
{
    // A third of the power, held between two limits: 30 gives about 10 if that lies between them.
    const float r = power * 0.33333334f;
    // The negated comparison also sends a power that is not a number to the smallest radius.
    if (!(r > SMALLEST_BLAST))
        return SMALLEST_BLAST;
    return r >= LARGEST_BLAST ? LARGEST_BLAST : r;
}

void TLTreeManager::releaseSpentFires()
{
    for (const auto& entry : mForests)
        entry.second->releaseSpentFires();
}

void TLTreeManager::applyBlast(const Ogre::Sphere& blast, float power)
{
    // Only the centre of the given sphere is used; the reach comes from the power.
    const Ogre::Sphere reach(blast.getCenter(), blastRadius(power));
    for (const auto& entry : mForests)
        entry.second->applyBlast(reach);
}

void TLTreeManager::addShadowVertex(const TLForest* forest, const TLForestVertex& vertex)
{
    // Adding, clearing and reading must use the same key, the kind's name, or a forest would not
    // find its own vertices.
    mShadows->addVertex(forest->getKindName(), vertex);
}

void TLTreeManager::clearShadows(const TLForest* forest)
{
    mShadows->clearForest(forest->getKindName());
}

const std::vector<TLForestVertex>* TLTreeManager::getShadowVertices(const TLForest* forest) const
{
    return mShadows->getVertices(forest->getKindName());
}
