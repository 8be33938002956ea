// The noise maker's share of the graphics card: the two noise textures, the
// height and normal maps and the two passes that render them, each pass in a
// small scene of its own so that the battle's scene is never touched.

#include "PGSoftwareNoisemaker.h"

#include "Log.h"
#include "PGEffectCompile.h"
#include "PGGridIndices.h"

#include "OgreExt/Exception.h"
#include "OgreExt/RenderTextures.h"

#include <OgreCamera.h>
#include <OgreHardwareBufferManager.h>
#include <OgreHardwarePixelBuffer.h>
#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreRenderTexture.h>
#include <OgreRoot.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreSimpleRenderable.h>
#include <OgreTechnique.h>
#include <OgreTextureManager.h>
#include <OgreViewport.h>

#include <cstring>

namespace
{
const char* const LOST = "PGSoftwareNoisemaker::_onDeviceLost";
const char* const RESTORED = "PGSoftwareNoisemaker::_onDeviceRestored";
const char* const LOAD_EFFECTS = "PGSoftwareNoisemaker::loadEffects";
const char* const GENERATE = "PGSoftwareNoisemaker::generateNormalMap";
// These names serve twice: as the textures' names in the texture manager and as the names of the
// texture units that loadEffects looks up in the height effect. Renaming one here without the
// material would leave its unit unset.
const char* const NOISE_NAMES[2] = {"noise0", "noise1"};
const char* const HEIGHT_MAP = "PG/HeightMap";
const char* const NORMAL_MAP = "PG/NormalMap";
const char* const HEIGHT_EFFECT = "PG/HeightMapGen";
const char* const NORMAL_EFFECT = "PG/NormalMapGen";
// Levels below the full one: 128 halves to 64, 32, 16, 8, 4, 2 and 1, which is seven steps. With
// level 0 that makes the eight levels noiseLevels returns.
const int NOISE_MIPMAPS = 7;
const Ogre::ColourValue FLAT_HEIGHT(0.5f, 0.5f, 0.5f, 1.0f);

const Ogre::String& waterGroup()
{
    return Ogre::ResourceGroupManager::INTERNAL_RESOURCE_GROUP_NAME;
}

void removeTexture(Ogre::TexturePtr& texture)
{
    // The surface's effect may still hold the normal map as a layer.
    OgreExt::removeTextureAndTargets(texture);
    // The argument is the noise maker's own member, so leaving it null is what makes the create
    // functions build the texture anew after a loss.
    texture.reset();
}

// A texture in the first of `formats` the card keeps as asked; null when none.
Ogre::TexturePtr createTexture(const char* name, int width, int height, int mipmaps,
                               std::initializer_list<Ogre::PixelFormat> formats, int usage)
{
    Ogre::TextureManager& textures = Ogre::TextureManager::getSingleton();
    for (Ogre::PixelFormat format : formats)
    {
        // The catch sits inside the loop, so a format that makes the engine throw costs only a
        // warning and the next one is still tried.
        try
        {
            Ogre::TexturePtr texture =
                textures.createManual(name, waterGroup(), Ogre::TEX_TYPE_2D, width, height, mipmaps, format, usage);
            // The engine may quietly give a different format from the one asked for, so the result
            // is compared with the request. uploadNoise depends on this, as it hands over raw
            // 16-bit texels.
            if (texture && texture->getFormat() == format)
                return texture;
            // The unwanted texture must leave the manager before the next try, because a second
            // texture of the same name in the group would be refused.
            if (texture)
                textures.remove(texture);
        }
        catch (const Ogre::Exception& e)
        {
            logWarning(RESTORED, std::string("Texture '") + name + "' cannot be made: " + e.getDescription());
        }
    }
    return Ogre::TexturePtr();
}

// Loads an effect; throws when one of its programs does not compile, and
// logs and returns null when the card runs none of its techniques.
Ogre::MaterialPtr loadEffect(const char* name, const char* kind)
{
    Ogre::MaterialPtr effect = Ogre::MaterialManager::getSingleton().getByName(name);
    if (!effect)
    {
        logError(LOAD_EFFECTS, std::string("Cannot set technique for ") + kind + " effect: no material '" + name + "'");
        return effect;
    }
    // Loading comes before both checks: it is what compiles the programs and sorts the techniques
    // into supported and unsupported ones.
    effect->load();
    const std::string failures = pgCompileFailures(effect);
    if (!failures.empty())
        QM_THROW(9, std::string("Effect '") + name + "' does not compile: " + failures, LOAD_EFFECTS);
    if (effect->getBestTechnique() == nullptr)
    {
        logError(LOAD_EFFECTS, std::string("Cannot set technique for ") + kind +
                                   " effect: " + effect->getUnsupportedTechniquesExplanation());
        return Ogre::MaterialPtr();
    }
    // An effect returned from here has a best technique. setTexture and setConstant use that
    // technique without testing it, so they must be given only effects that came through this
    // function.
    return effect;
}

void setTexture(const Ogre::MaterialPtr& effect, const char* unit, const Ogre::TexturePtr& texture)
{
    Ogre::Pass* pass = effect->getBestTechnique()->getPass(0);
    // A unit the pass does not have is passed over in silence, so a misspelt name shows up only as
    // a missing input in the picture.
    if (Ogre::TextureUnitState* state = pass->getTextureUnitState(unit))
        state->setTexture(texture);
}

void setConstant(const Ogre::MaterialPtr& effect, const char* name, float value)
{
    Ogre::Pass* pass = effect->getBestTechnique()->getPass(0);
    if (pass->hasFragmentProgram())
        pass->getFragmentProgramParameters()->setNamedConstant(name, value);
}

void setConstant(const Ogre::MaterialPtr& effect, const char* name, const Ogre::Vector4& value)
{
    Ogre::Pass* pass = effect->getBestTechnique()->getPass(0);
    if (pass->hasFragmentProgram())
        pass->getFragmentProgramParameters()->setNamedConstant(name, value);
}
}

// The water grid as both passes draw it: the noise maker's vertices, placed
// in the target by their texture coordinates, never culled.
class PGSoftwareNoisemaker::Grid : public Ogre::SimpleRenderable
{
public:
    Grid(Ogre::Root& root, int sizeX, int sizeY) : Ogre::SimpleRenderable("PG/NoiseGrid")
    {
        mScene = root.createSceneManager();
        mCamera = mScene->createCamera("PG/NoiseCamera");
        // An engine camera looks along negative z, so from (0.5, 0.5, 1) with a 1 x 1 window it
        // covers exactly x and y from 0 to 1. The plane z = 0 lies at distance 1, between the clip
        // distances 0.5 and 2.
        Ogre::SceneNode* eye = mScene->getRootSceneNode()->createChildSceneNode(Ogre::Vector3(0.5f, 0.5f, 1.0f));
        eye->attachObject(mCamera);
        mCamera->setProjectionType(Ogre::PT_ORTHOGRAPHIC);
        mCamera->setOrthoWindow(1.0f, 1.0f);
        mCamera->setNearClipDistance(0.5f);
        mCamera->setFarClipDistance(2.0f);
        buildBuffers(sizeX, sizeY);
        // The buffer holds positions on the water, which have nothing to do with this camera's
        // unit square. Real bounds would let the scene cull the grid whenever the visible water
        // lay elsewhere.
        Ogre::AxisAlignedBox everywhere;
        everywhere.setInfinite();
        setBoundingBox(everywhere);
        mScene->getRootSceneNode()->attachObject(this);
    }
    ~Grid() override
    {
        // The grid hangs on a node of the scene it owns, so it lets go before that scene is
        // destroyed. The vertex and index data come from buildBuffers and are deleted here, since
        // the base class does not free them.
        mScene->getRootSceneNode()->detachObject(this);
        delete mRenderOp.vertexData;
        delete mRenderOp.indexData;
        Ogre::Root::getSingleton().destroySceneManager(mScene);
    }
    Grid(const Grid&) = delete;
    Grid& operator=(const Grid&) = delete;

    Ogre::Real getSquaredViewDepth(const Ogre::Camera*) const override { return 0.0f; }
    Ogre::Real getBoundingRadius() const override { return 0.0f; }

    void write(const std::vector<PGVertex>& vertices)
    {
        // The buffer was sized once from the grid's dimensions, so the vector must still hold
        // exactly sizeX times sizeY vertices. The last argument discards the old contents, which
        // spares waiting for a draw that still reads them.
        mRenderOp.vertexData->vertexBufferBinding->getBuffer(0)->writeData(
            0, vertices.size() * sizeof(PGVertex), vertices.data(), true);
    }

    Ogre::Viewport* addViewport(Ogre::RenderTarget& target) const
    {
        Ogre::Viewport* view = target.addViewport(mCamera);
        view->setOverlaysEnabled(false);
        view->setSkiesEnabled(false);
        view->setShadowsEnabled(false);
        view->setBackgroundColour(FLAT_HEIGHT);
        // Only colour is cleared. Depth keeps whatever an earlier draw left, so the two effects
        // cannot count on a depth test.
        view->setClearEveryFrame(true, Ogre::FBT_COLOUR);
        return view;
    }

private:
    void buildBuffers(int sizeX, int sizeY)
    {
        Ogre::HardwareBufferManager& buffers = Ogre::HardwareBufferManager::getSingleton();
        auto* vertexData = new Ogre::VertexData();
        Ogre::VertexDeclaration* layout = vertexData->vertexDeclaration;
        // The offsets 0, 12 and 24 follow PGVertex field by field: three floats, three floats, two
        // floats. Any change to that struct has to be repeated here, as the vertices are copied in
        // as raw bytes.
        layout->addElement(0, 0, Ogre::VET_FLOAT3, Ogre::VES_POSITION);
        layout->addElement(0, 12, Ogre::VET_FLOAT3, Ogre::VES_NORMAL);
        layout->addElement(0, 24, Ogre::VET_FLOAT2, Ogre::VES_TEXTURE_COORDINATES);
        vertexData->vertexCount = static_cast<std::size_t>(sizeX) * sizeY;
        vertexData->vertexBufferBinding->setBinding(
            0, buffers.createVertexBuffer(sizeof(PGVertex), vertexData->vertexCount,
                                          Ogre::HardwareBuffer::HBU_DYNAMIC_WRITE_ONLY_DISCARDABLE));
        // Indices are 32 bits wide because the grid's size has no upper limit here: 257 x 256
        // vertices already make 65,792, more than 16 bits can number.
        const std::vector<std::uint32_t> indices = pgGridIndices(sizeX, sizeY);
        auto* indexData = new Ogre::IndexData();
        indexData->indexCount = indices.size();
        indexData->indexBuffer = buffers.createIndexBuffer(Ogre::HardwareIndexBuffer::IT_32BIT, indices.size(),
                                                           Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY);
        indexData->indexBuffer->writeData(0, indices.size() * sizeof(std::uint32_t), indices.data(), true);
        mRenderOp.operationType = Ogre::RenderOperation::OT_TRIANGLE_LIST;
        mRenderOp.useIndexes = true;
        mRenderOp.vertexData = vertexData;
        mRenderOp.indexData = indexData;
    }

    Ogre::SceneManager* mScene = nullptr;
    Ogre::Camera* mCamera = nullptr;
};

void PGSoftwareNoisemaker::GridDeleter::operator()(Grid* grid) const
{
    delete grid;
}

PGSoftwareNoisemaker::~PGSoftwareNoisemaker()
{
    _onDeviceLost();
}

bool PGSoftwareNoisemaker::_onDeviceLost()
{
    logInfo(LOST, "Releasing textures");
    releaseDeviceObjects();
    return true;
}

void PGSoftwareNoisemaker::releaseDeviceObjects()
{
    // The targets' viewports look through the grid scene's camera: they go first.
    for (Ogre::TexturePtr& noise : mNoise)
        removeTexture(noise);
    removeTexture(mNormalMap);
    removeTexture(mHeightMap);
    mGrid.reset();
    // The effects go after the grid, which holds the material it last drew with. Resetting them to
    // null makes the next loadEffects fetch and check them again.
    for (Ogre::MaterialPtr* effect : {&mNormalEffect, &mHeightEffect})
    {
        if (*effect)
            (*effect)->unload();
        effect->reset();
    }
}

bool PGSoftwareNoisemaker::_onDeviceRestored()
{
    // Without a device this is the normal outcome, not an error: the noise maker stays disabled,
    // and uploadNoise and generateNormalMap return at once.
    if (mDevice == nullptr)
        return false;
    logInfo(RESTORED, "Creating textures");
    if (mDevice->getRenderSystem() == nullptr || Ogre::TextureManager::getSingletonPtr() == nullptr)
    {
        logError(RESTORED, "There is no render system to keep the sea's textures.");
        return false;
    }
    // Both results are taken before they are combined, so the render targets are tried even when
    // the noise textures failed and the log names each failure.
    const bool noise = createNoiseTextures();
    const bool targets = createRenderTargets();
    if (!mGrid)
        mGrid.reset(new Grid(*mDevice, mSizeX, mSizeY));
    if (targets)
        for (const Ogre::TexturePtr* map : {&mHeightMap, &mNormalMap})
        {
            Ogre::RenderTarget* target = (*map)->getBuffer()->getRenderTarget();
            // With automatic updates on, the engine would redraw both maps in its own frame loop
            // with whichever effect the grid held last. Off, they change only when renderPass
            // asks.
            target->setAutoUpdated(false);
            // A call without a loss before it finds the old targets, which still have their
            // viewport. A second one at the same depth order would be refused.
            if (target->getNumViewports() == 0)
                mGrid->addViewport(*target);
        }
    loadEffects();
    // The textures come back empty: the noise of the last frame goes up again.
    mEnabled = noise && targets && mHeightEffect && mNormalEffect;
    // mEnabled must be settled before this call, which does nothing while it is false. During
    // construction the packed maps are still all zero, and each texel goes up as 32768, the middle
    // of the range.
    uploadNoise();
    return mEnabled;
}

bool PGSoftwareNoisemaker::createNoiseTextures()
{
    for (int i = 0; i < 2; ++i)
        if (!mNoise[i])
            mNoise[i] = createTexture(NOISE_NAMES[i], MAP_SIZE, MAP_SIZE, NOISE_MIPMAPS, {Ogre::PF_L16},
                                      Ogre::TU_DYNAMIC_WRITE_ONLY);
    if (mNoise[0] && mNoise[1])
        return true;
    logError(RESTORED, "Cannot create noise texture with L16 format. Falling back to A4R4G4B4.");
    // Only the textures still missing are made in the second format, so the two may end up with
    // different ones. That is why uploadNoise asks each texture for its own.
    for (int i = 0; i < 2; ++i)
        if (!mNoise[i])
            mNoise[i] = createTexture(NOISE_NAMES[i], MAP_SIZE, MAP_SIZE, NOISE_MIPMAPS, {Ogre::PF_A4R4G4B4},
                                      Ogre::TU_DYNAMIC_WRITE_ONLY);
    return mNoise[0] && mNoise[1];
}

bool PGSoftwareNoisemaker::createRenderTargets()
{
    if (!mHeightMap)
        mHeightMap = createTexture(HEIGHT_MAP, HEIGHT_MAP_WIDTH, HEIGHT_MAP_HEIGHT, 0,
                                   {Ogre::PF_FLOAT16_RGBA, Ogre::PF_A8R8G8B8}, Ogre::TU_RENDERTARGET);
    if (!mNormalMap)
        mNormalMap = createTexture(NORMAL_MAP, HEIGHT_MAP_WIDTH, HEIGHT_MAP_HEIGHT, Ogre::MIP_UNLIMITED,
                                   {Ogre::PF_FLOAT16_RGBA, Ogre::PF_A8R8G8B8},
                                   Ogre::TU_RENDERTARGET | Ogre::TU_AUTOMIPMAP);
    // The last resort has no mipmaps, and the loop at the end of generateNormalMap then has no
    // levels to fill.
    if (!mNormalMap)
        mNormalMap = createTexture(NORMAL_MAP, HEIGHT_MAP_WIDTH, HEIGHT_MAP_HEIGHT, 0, {Ogre::PF_A8R8G8B8},
                                   Ogre::TU_RENDERTARGET);
    if (mNormalMap && mHeightMap)
        return true;
    logError(RESTORED, "Cannot create normal or height map.");
    return false;
}

void PGSoftwareNoisemaker::loadEffects()
{
    if (!mHeightEffect)
        mHeightEffect = loadEffect(HEIGHT_EFFECT, "hmap");
    if (!mHeightEffect)
        return;
    if (!mNormalEffect)
        mNormalEffect = loadEffect(NORMAL_EFFECT, "nmap");
    // The effects are kept as a pair or not at all: a height effect alone could not give the water
    // its normals, and mEnabled requires both.
    if (!mNormalEffect)
    {
        mHeightEffect->unload();
        mHeightEffect.reset();
        return;
    }
    // The textures are bound on every call, even when the effects were already loaded, because a
    // restored texture is a new object that the effect does not know yet.
    setTexture(mHeightEffect, NOISE_NAMES[0], mNoise[0]);
    setTexture(mHeightEffect, NOISE_NAMES[1], mNoise[1]);
    setTexture(mNormalEffect, "hmap", mHeightMap);
}

void PGSoftwareNoisemaker::uploadNoise()
{
    if (!mEnabled)
        return;
    // Only the first two of the four packed maps go up, which are octaves 0 to 7. Octaves 8 to 15
    // count only in getHeightAt on the processor.
    for (int i = 0; i < 2; ++i)
    {
        const Ogre::PixelFormat format = mNoise[i]->getFormat();
        const std::vector<Level> levels = noiseLevels(mPackedNoise[i]);
        for (std::size_t level = 0; level < levels.size() && level <= mNoise[i]->getNumMipmaps(); ++level)
        {
            const std::uint32_t side = MAP_SIZE >> level;
            // The 16-bit values go up as they are, whichever 16-bit format
            // the card took.
            const Ogre::PixelBox box(side, side, 1, format, const_cast<std::uint16_t*>(levels[level].data()));
            mNoise[i]->getBuffer(0, level)->blitFromMemory(box);
        }
    }
}

void PGSoftwareNoisemaker::renderPass(const Ogre::MaterialPtr& effect, const Ogre::TexturePtr& target)
{
    mGrid->setMaterial(effect);
    try
    {
        // The false leaves out the buffer swap, which has no use for a texture. A failed draw is
        // logged and goes no further, so the frame continues with what the target holds.
        target->getBuffer()->getRenderTarget()->update(false);
    }
    catch (const Ogre::Exception& e)
    {
        logError(GENERATE, "Cannot draw primitive: " + e.getDescription());
    }
}

void PGSoftwareNoisemaker::generateNormalMap()
{
    // Releasing the device objects leaves mEnabled as it was, so the grid is tested too; it is
    // null between a loss and the next restore.
    if (!mEnabled || !mGrid)
        return;
    // The vertices and corners are those of the last prepareVertices, so that has to run first in
    // a frame for the maps to match the water being drawn.
    mGrid->write(mVertices);
    setConstant(mHeightEffect, "scale", mParameters->getFloat(PGParameters::P_SCALE));
    renderPass(mHeightEffect, mHeightMap);
    // One texel's step in texture coordinates: 1/256 across and 1/512 down.
    setConstant(mNormalEffect, "inv_mapsize_x", 1.0f / HEIGHT_MAP_WIDTH);
    setConstant(mNormalEffect, "inv_mapsize_y", 1.0f / HEIGHT_MAP_HEIGHT);
    const char* const corners[4] = {"corner00", "corner01", "corner10", "corner11"};
    // The first digit is the row and the second the column, as in getCorner: corner01 is
    // mCorners[1], the point at u = 1, v = 0. The corners go over undivided, with their w.
    for (int i = 0; i < 4; ++i)
        setConstant(mNormalEffect, corners[i], mCorners[i]);
    setConstant(mNormalEffect, "amplitude", 2.0f * mParameters->getFloat(PGParameters::P_STRENGTH));
    renderPass(mNormalEffect, mNormalMap);
    // The GL render system makes a render texture's mipmaps only when the
    // texture is written from memory: each level is filtered down from the
    // one above here.
    for (std::uint32_t level = 1; level <= mNormalMap->getNumMipmaps(); ++level)
        mNormalMap->getBuffer(0, level)->blit(mNormalMap->getBuffer(0, level - 1));
}
