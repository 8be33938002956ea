/*
 * Shows the muzzle flash of a gun and, if asked for, the tracer streaks that leave it. The
 * constructor hangs a hidden flash entity on a node of its own and puts the tracers' billboard set
 * on the root scene node. From then on update runs down a delay, switches the flash on, and
 * switches it off again when its time is up. Tracers have no clock of their own: they move one
 * step when flash is called and gets past its distance test. All flashes share a cache of cloned
 * materials, which is emptied when the last flash is destroyed.
 */
#include "TLUnitGunFlash.h"

#include "Log.h"
#include "OgreExt/Math.h"
#include "OgreExt/NodeBounds.h"
#include "QMCC.h"
#include "TLCockpitRenderPass.h"
#include "TLUnitHost.h"

#include <OgreBillboard.h>
#include <OgreBillboardSet.h>
#include <OgreCamera.h>
#include <OgreEntity.h>
#include <OgreException.h>
#include <OgreMaterialManager.h>
#include <OgreMesh.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreSubEntity.h>
#include <OgreSubMesh.h>
#include <OgreTechnique.h>

#include <set>

namespace
{
const char* const FLASH_NEW = "TLUnitGunFlash::TLUnitGunFlash";
const char* const FLASH_DELETE = "TLUnitGunFlash::~TLUnitGunFlash";
const char* const FLASH_MESH = "GunFlash.mesh";
const char* const TRACER_MATERIAL = "BillboardTracer";
const Ogre::Vector3 FIXED_BOX(4.0f, 4.0f, 4.0f);

// The frames of an animated flash: the two flash materials of the flash mesh
// share theirs, anything else flickers through the plain smoke puffs.
const std::vector<std::string>& framesFor(const std::string& material)
{
    // The duration given to the animation covers all nine frames, so each shows for a ninth of it,
    // about 0.01 s. Repeating the last name holds that picture for the final two thirds of the
    // cycle.
    static const std::vector<std::string> flashFrames = {
        "GunFlash2_1.tga",     "GunFlash1_1.tga",     "GunFlash1_2.tga",
        "vspokaT0005.tga",     "vspokaT0005.tga",     "vspokaT0005.tga",
        "vspokaT0005.tga",     "vspokaT0005.tga",     "vspokaT0005.tga"};
    static const std::vector<std::string> otherFrames = {
        "vspokaT0000.tga",     "vspokaT0002.tga",     "vspokaT0004.tga",
        "vspokaT0005.tga",     "vspokaT0005.tga",     "vspokaT0005.tga",
        "vspokaT0005.tga",     "vspokaT0005.tga",     "vspokaT0005.tga"};
    return material == "GunFlash1" || material == "GunFlash2" ? flashFrames : otherFrames;
}

// The outer index is the sub-mesh, the inner lists hold names of clones. Names do not keep a
// material alive, so a cached one has to be looked up before it is relied on.
std::vector<std::vector<std::string>>& materialCache()
{
    static std::vector<std::vector<std::string>> cache;
    return cache;
}

// The clones go with the last flash, so that a battle leaves none behind.
std::size_t flashesAlive = 0;

void forgetClonedMaterials()
{
    // The manager may already be gone when the last flash dies at shutdown; the names are then
    // dropped without touching any material.
    Ogre::MaterialManager* materials = Ogre::MaterialManager::getSingletonPtr();
    for (std::vector<std::string>& cached : materialCache())
    {
        if (materials != nullptr)
            for (const std::string& name : cached)
                if (const Ogre::MaterialPtr clone = materials->getByName(name))
                    materials->remove(clone);
        cached.clear();
    }
}

// Growing the outer list may move the inner ones, so a returned reference holds only until a call
// with a larger index.
std::vector<std::string>& cacheOf(std::size_t index)
{
    std::vector<std::vector<std::string>>& cache = materialCache();
    if (cache.size() <= index)
        cache.resize(index + 1);
    return cache[index];
}

// Every flash of a broken mesh would say it again.
void logMissingMaterialOnce(const std::string& material, const std::string& part)
{
    // Keyed by material name, or by the part when the name is empty, so that nameless materials of
    // different parts are each reported once.
    static std::set<std::string> told;
    if (!told.insert(material.empty() ? part : material).second)
        return;
    logError(FLASH_NEW, part + ": the material '" + material + "' does not exist; it is drawn without it");
}

// Null as soon as a level is missing, since asking the engine for an index that does not exist is
// an error.
Ogre::TextureUnitState* firstTextureUnit(const Ogre::MaterialPtr& material)
{
    Ogre::Technique* technique = material->getNumTechniques() > 0 ? material->getTechnique(0) : nullptr;
    Ogre::Pass* pass = technique != nullptr && technique->getNumPasses() > 0 ? technique->getPass(0) : nullptr;
    return pass != nullptr && pass->getNumTextureUnitStates() > 0 ? pass->getTextureUnitState(0) : nullptr;
}
}

// Asking for an index not seen before adds an empty list for it.
const std::vector<std::string>& TLUnitGunFlash::getCachedMaterials(std::size_t index) { return cacheOf(index); }

TLUnitGunFlash::TLUnitGunFlash(Ogre::SceneNode* parentNode, const Ogre::Vector3& position,
                               const Ogre::Quaternion& orientation, float scale, bool withTracers)
    : mName("GunFlash_" + QMCC::makeUniqueNumberedName())
{
    ++mConstructorCalled;
    ++flashesAlive;
    mNode = parentNode->createChildSceneNode(mName + "_node", position, orientation);
    // The animated quads change size as they play: a box of their own keeps
    // them from being culled by a stale one.
    OgreExt::NodeBounds::setAABB(mNode, true, -FIXED_BOX, FIXED_BOX);
    if (scale != 1.0f)
        mNode->setScale(2.0f * scale, scale, scale);
    // The random length reaches only the clones made by this flash; a clone reused from the cache
    // keeps the length it was made with.
    createEntity(OgreExt::Math::RangeRandomNoNet(0.08f, 0.12f));
    if (withTracers)
        createTracerSet();
}

void TLUnitGunFlash::createEntity(float duration)
{
    // A mesh that cannot be loaded costs only the flash picture: the object lives on, and its
    // tracers still work. This is why the other methods test mEntity before using it.
    try
    {
        mEntity = mNode->getCreator()->createEntity(mName, FLASH_MESH);
    }
    catch (const Ogre::Exception& error)
    {
        logError(FLASH_NEW, std::string("cannot make the flash of '") + FLASH_MESH + "': " + error.getDescription());
        return;
    }
    for (std::size_t i = 0; i < mEntity->getNumSubEntities(); ++i)
        dressSubEntity(i, duration);
    // Stays hidden until flash(true) shows it.
    mEntity->setVisible(false);
    mNode->attachObject(mEntity);
    mEntity->setCastShadows(false);
}

// Until the cache for this sub-mesh is full, each flash adds a clone of its own; after that it
// picks one of the existing clones at random. This bounds the number of materials however many
// guns there are, while neighbouring flashes can still differ.
void TLUnitGunFlash::dressSubEntity(std::size_t index, float duration)
{
    Ogre::SubEntity* sub = mEntity->getSubEntity(index);
    const Ogre::MaterialPtr& material = sub->getSubMesh()->getMaterial();
    if (!material)
    {
        logMissingMaterialOnce(sub->getSubMesh()->getMaterialName(),
                               std::string(FLASH_MESH) + " sub-mesh " + std::to_string(index));
        sub->setVisible(false);
        return;
    }
    std::vector<std::string>& cached = cacheOf(index);
    // Clones of an engine started before this one are gone with it.
    if (!cached.empty() && !Ogre::MaterialManager::getSingleton().resourceExists(cached.front(), material->getGroup()))
        cached.clear();
    if (cached.size() >= CLONES_PER_SUB_MESH)
    {
        // With 8 clones the range runs from 0.01 to 7.99, which truncates to the indices 0 to 7.
        // The test below catches a value that rounding has pushed to the end.
        const float last = static_cast<float>(cached.size()) - 0.01f;
        auto pick = static_cast<std::size_t>(OgreExt::Math::RangeRandomNoNet(0.01f, last));
        if (pick >= cached.size())
            pick = 0;
        sub->setMaterialName(cached[pick], material->getGroup());
        return;
    }
    // The animation is set on a texture unit of the material itself, so without a clone it would
    // change the mesh's material for every other user.
    const Ogre::MaterialPtr clone = material->clone(mName + "_" + QMCC::makeUniqueNumberedName());
    cached.push_back(clone->getName());
    if (Ogre::TextureUnitState* unit = firstTextureUnit(clone))
        unit->setAnimatedTextureName(framesFor(material->getName()), duration);
    sub->setMaterial(clone);
}

void TLUnitGunFlash::createTracerSet()
{
    Ogre::SceneManager* scene = mNode->getCreator();
    mTracerSet = scene->createBillboardSet("Traccer" + QMCC::makeUniqueNumberedName(), TRACER_POOL);
    // With a fixed pool the engine returns null for a billboard beyond it, so flash checks for a
    // free place before it calls emitTracer.
    mTracerSet->setAutoextend(false);
    mTracerSet->setVisible(true);
    mTracerSet->setCastShadows(false);
    mTracerSet->setDefaultDimensions(1.0f, 1.0f);
    // Each tracer hangs from its head back along its own streak, turned only
    // about the streak to face the camera.
    mTracerSet->setBillboardOrigin(Ogre::BBO_TOP_CENTER);
    // This type takes its axis from each billboard's own direction, which drawTracer has to keep
    // up to date.
    mTracerSet->setBillboardType(Ogre::BBT_ORIENTED_SELF);
    // The engine throws for a material it does not know; the streaks then
    // keep its plain white one.
    if (Ogre::MaterialManager::getSingleton().resourceExists(TRACER_MATERIAL, Ogre::RGN_AUTODETECT))
        mTracerSet->setMaterialName(TRACER_MATERIAL);
    else
        logMissingMaterialOnce(TRACER_MATERIAL, "the tracers");
    mTracerSet->setRenderQueueGroup(TRACER_QUEUE);
    // Tracers are placed in the battle's own coordinates.
    scene->getRootSceneNode()->attachObject(mTracerSet);
}

TLUnitGunFlash::~TLUnitGunFlash()
{
    ++mDestructorCalled;
    if (mEntity != nullptr)
    {
        // The render pass is told while the pointer is still valid. The entity and the tracers go
        // before the node, and the cached clones last, when no flash is left to use them.
        TLCockpitRenderPass::forgetDestroyedEntity(mEntity);
        mEntity->detachFromParent();
        mEntity->_getManager()->destroyEntity(mEntity);
        mEntity = nullptr;
    }
    destroyTracerSet();
    destroyNode();
    if (--flashesAlive == 0)
        forgetClonedMaterials();
}

void TLUnitGunFlash::destroyTracerSet()
{
    if (mTracerSet == nullptr)
        return;
    // Fetched before the set is destroyed, as the set is the only way to its manager here.
    Ogre::SceneManager* scene = mTracerSet->_getManager();
    Ogre::SceneNode* node = mTracerSet->getParentSceneNode();
    if (node == nullptr)
        logError(FLASH_DELETE, "Cannot remove child mTracers");
    else
        node->detachObject(mTracerSet);
    scene->destroyBillboardSet(mTracerSet);
    mTracerSet = nullptr;
    // The list points at billboards owned by the set, so its entries are dangling once the set is
    // gone.
    mTracers.clear();
}

void TLUnitGunFlash::destroyNode()
{
    Ogre::SceneManager* scene = mNode->getCreator();
    // Has to match the name the constructor gave the node, because the scene manager finds and
    // destroys it by name.
    const std::string nodeName = mName + "_node";
    if (mNode->getParent() == nullptr || !scene->hasSceneNode(nodeName))
    {
        logError(FLASH_DELETE, "Cannot remove child");
        return;
    }
    mNode->getParent()->removeChild(mNode);
    scene->destroySceneNode(nodeName);
    mNode = nullptr;
}

bool TLUnitGunFlash::isShown() const { return mEntity != nullptr && mEntity->getVisible(); }

// Without a host or a camera nothing counts as too far and the flash is shown. Squared distances
// are compared, which saves the root.
bool TLUnitGunFlash::isTooFar() const
{
    const TLUnitHost* host = TLUnitHost::get();
    const Ogre::Camera* camera = host != nullptr ? host->getMainCamera() : nullptr;
    if (camera == nullptr)
        return false;
    const float range = host->isMainMenuActive() ? MAIN_MENU_SHOWN_RANGE : SHOWN_RANGE;
    return mNode->_getDerivedPosition().squaredDistance(camera->getDerivedPosition()) > range * range;
}

void TLUnitGunFlash::flash(bool on)
{
    // Nothing changes for a distant flash: the timer is not started and the tracers do not move.
    // Switching off is not subject to the test, so a flash already lit still goes out when the
    // camera has moved away.
    if (on && isTooFar())
        return;
    if (mEntity != nullptr)
        mEntity->setVisible(on);
    if (on)
        mTimeLeft = FLASH_TIME;
    if (mTracerSet != nullptr)
        advanceTracers();
    if (!on)
    {
        // Makes the first shot of the next burst start with a tracer.
        mTracerCounter = 0;
        return;
    }
    // At 0 a tracer is emitted, the counter becomes 1 and drops back to 0 below, so every shot has
    // one. Resetting it to 3 instead would give one in three. A full pool skips the tracer but
    // leaves the count running.
    if (mTracerCounter <= 0)
    {
        if (mTracerSet != nullptr && mTracers.size() < TRACER_POOL)
            emitTracer();
        mTracerCounter = 1;
    }
    --mTracerCounter;
}

// Velocity is a distance per call, not per second. Survivors are moved to the front of the list in
// place; the write index never passes the one being read.
void TLUnitGunFlash::advanceTracers()
{
    std::size_t kept = 0;
    for (Tracer& tracer : mTracers)
    {
        tracer.billboard->mPosition += tracer.velocity;
        // The streak loses 0.22 of the velocity each step and bends slightly sideways. At speed 40
        // its length goes from 10 to about 1.2, then to about 7.6 pointing backwards, and grows
        // from there.
        tracer.streak += 0.05f * tracer.velocity.crossProduct(tracer.side).normalisedCopy() - 0.22f * tracer.velocity;
        // Tested before the decrement, so a tracer with life 2 is drawn for three more steps and
        // removed in the fourth, which returns its billboard to the pool.
        if (tracer.life < 0)
        {
            mTracerSet->removeBillboard(tracer.billboard);
            continue;
        }
        --tracer.life;
        drawTracer(tracer);
        mTracers[kept++] = tracer;
    }
    mTracers.resize(kept);
}

// Needs a tracer set with a free billboard; flash has checked both. The node's x axis is the
// direction of fire, and positions are in world coordinates because the set hangs on the root
// node.
void TLUnitGunFlash::emitTracer()
{
    const Ogre::Quaternion world = mNode->_getDerivedOrientation();
    Tracer tracer;
    tracer.billboard = mTracerSet->createBillboard(mNode->_getDerivedPosition(), Ogre::ColourValue::White);
    const Ogre::Radian spread(OgreExt::Math::UnitRandomNoNet() * 0.01f);
    const Ogre::Vector3 direction =
        OgreExt::Math::randomDeviantNoNet(world * Ogre::Vector3::UNIT_X, spread).normalisedCopy();
    const Ogre::Radian twist(OgreExt::Math::RangeRandomNoNet(-0.1f, 0.1f));
    // The twist turns about the direction of flight and leaves the length at 1 / 2.7, about 0.37;
    // drawTracer doubles it to a width of about 0.74.
    tracer.side = Ogre::Quaternion(twist, direction) * (world * Ogre::Vector3::UNIT_Y) / 2.7f;
    tracer.streak = 10.0f * direction;
    tracer.velocity = direction * OgreExt::Math::RangeRandomNoNet(40.0f, 45.0f);
    // The streak is 10 long at this point, so the start is shifted by between 0.5 back and 20
    // forward, which keeps successive tracers from being evenly spaced.
    tracer.billboard->mPosition += tracer.streak * OgreExt::Math::RangeRandomNoNet(-0.05f, 2.0f);
    tracer.life = TRACER_LIFE;
    drawTracer(tracer);
    mTracers.push_back(tracer);
}

void TLUnitGunFlash::drawTracer(const Tracer& tracer)
{
    const float length = tracer.streak.length();
    // A streak passing through zero length has no direction, so the billboard keeps its last one
    // and a division by zero is avoided.
    if (length > 0.0f)
        tracer.billboard->mDirection = tracer.streak / length;
    tracer.billboard->setDimensions(2.0f * tracer.side.length(), length);
}

void TLUnitGunFlash::update(float dt)
{
    // Only one timer runs per call: the delay waits while the flash is lit, and time left over
    // from one is not carried into the other.
    if (mTimeLeft > 0.0f)
    {
        mTimeLeft -= dt;
        if (mTimeLeft <= 0.0f)
            flash(false);
        return;
    }
    if (mDelay > 0.0f)
    {
        mDelay -= dt;
        // The delay is used up even if flash refuses because of the distance; that shot then
        // passes unseen.
        if (mDelay <= 0.0f)
            flash(true);
    }
}

void TLUnitGunFlash::clearTracers()
{
    if (mTracerSet != nullptr)
        mTracerSet->clear();
    // Both have to be emptied together, as the list points into the set.
    mTracers.clear();
}
