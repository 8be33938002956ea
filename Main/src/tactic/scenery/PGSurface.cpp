/*
 * Keeps the GPU resources of an animated water grid and draws it in two steps per frame. `prepare`
 * asks the projector for the visible range, has the noise maker build the vertices and its normal
 * map, and copies the vertices into a dynamic buffer. `render` then sets the shader constants and
 * injects the grid, followed by a flat quad, into the scene's current viewport. The constructor
 * and `_onDeviceRestored` build buffers and effect, and `_onDeviceLost` drops them. `mEnabled` is
 * cleared only during construction and never set again, so a surface that fails there stays off.
 */
#include "PGSurface.h"

#include "Log.h"
#include "PGEffectCompile.h"
#include "PGGridIndices.h"
#include "PGParameters.h"
#include "PGSoftwareNoisemaker.h"

#include "OgreExt/ResourceLookup.h"

#include <OgreCamera.h>
#include <OgreHardwareBufferManager.h>
#include <OgreHardwarePixelBuffer.h>
#include <OgreImage.h>
#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreRenderSystem.h>
#include <OgreRenderable.h>
#include <OgreRoot.h>
#include <OgreSceneManager.h>
#include <OgreTechnique.h>
#include <OgreTextureManager.h>
#include <OgreViewport.h>

#include <algorithm>
#include <cstring>

namespace
{
const char* const SURFACE_CONSTRUCT = "PGSurface::PGSurface";
const char* const SURFACE_RESTORED = "PGSurface::_onDeviceRestored";
const char* const SURFACE_LOST = "PGSurface::_onDeviceLost";
const char* const SURFACE_PREPARE = "PGSurface::prepare";
const char* const SURFACE_RENDER = "PGSurface::render";
const char* const SURFACE_REFLECTION = "Reflection";
const char* const SURFACE_NO_REFLECTION = "PG/NoReflection";
const int SEAL_CORNERS = 4;

// Sets the constant in whichever of the two programs declares it. The lookup comes first because
// OGRE by default throws for a name the program lacks, and a shader compiler may drop a uniform
// that goes unused.
void setPassConstant(Ogre::Pass& pass, const char* name, const Ogre::Matrix4& value)
{
    for (const Ogre::GpuProgramParametersSharedPtr& params :
         {pass.getVertexProgramParameters(), pass.getFragmentProgramParameters()})
        if (params && params->_findNamedConstantDefinition(name) != nullptr)
            params->setNamedConstant(name, value);
}

void setPassConstant(Ogre::Pass& pass, const char* name, const Ogre::Vector4& value)
{
    for (const Ogre::GpuProgramParametersSharedPtr& params :
         {pass.getVertexProgramParameters(), pass.getFragmentProgramParameters()})
        if (params && params->_findNamedConstantDefinition(name) != nullptr)
            params->setNamedConstant(name, value);
}

void setPassConstant(Ogre::Pass& pass, const char* name, float value)
{
    for (const Ogre::GpuProgramParametersSharedPtr& params :
         {pass.getVertexProgramParameters(), pass.getFragmentProgramParameters()})
        if (params && params->_findNamedConstantDefinition(name) != nullptr)
            params->setNamedConstant(name, value);
}

// A unit the material lacks is skipped, and a null texture leaves the unit with whatever it held
// before.
void setPassTexture(Ogre::Pass& pass, const char* unit, const Ogre::TexturePtr& texture)
{
    Ogre::TextureUnitState* state = pass.getTextureUnitState(unit);
    if (state != nullptr && texture)
        state->setTexture(texture);
}

// `getLights` has to return a reference, so the empty list must outlive the call; one static list
// serves every drawable.
const Ogre::LightList& noLights()
{
    static const Ogre::LightList none;
    return none;
}
}

// Something the surface draws by hand: world space, never culled or sorted.
class PGSurfaceDrawable : public Ogre::Renderable
{
public:
    PGSurfaceDrawable() = default;
    // The drawable owns both data blocks. The seal has no index data, and deleting its null
    // pointer does nothing.
    ~PGSurfaceDrawable() override
    {
        delete mOperation.vertexData;
        delete mOperation.indexData;
    }
    // A copy would share the raw pointers in `mOperation`, and both destructors would delete them.
    PGSurfaceDrawable(const PGSurfaceDrawable&) = delete;
    PGSurfaceDrawable& operator=(const PGSurfaceDrawable&) = delete;

    const Ogre::MaterialPtr& getMaterial() const override { return mMaterial; }
    // This is a shallow copy: the caller borrows the vertex and index data, so the drawable must
    // outlive the draw.
    void getRenderOperation(Ogre::RenderOperation& op) override { op = mOperation; }
    void getWorldTransforms(Ogre::Matrix4* xform) const override { *xform = Ogre::Matrix4::IDENTITY; }
    Ogre::Real getSquaredViewDepth(const Ogre::Camera*) const override { return 0.0f; }
    const Ogre::LightList& getLights() const override { return noLights(); }

    void setMaterial(const Ogre::MaterialPtr& material) { mMaterial = material; }

protected:
    Ogre::RenderOperation mOperation;
    Ogre::MaterialPtr mMaterial;
};

// The water grid: the surface's own vertex and index buffers.
class PGSurface::Grid : public PGSurfaceDrawable
{
public:
    // The grid shares the two buffers with the surface and keeps them alive through its own
    // references, so it has to be rebuilt whenever the surface creates new ones.
    Grid(const Ogre::HardwareVertexBufferSharedPtr& vertices, const Ogre::HardwareIndexBufferSharedPtr& indices)
    {
        auto* vertexData = new Ogre::VertexData();
        Ogre::VertexDeclaration* layout = vertexData->vertexDeclaration;
        // The offsets must match the layout of `PGVertex`, whose size is the buffer's stride:
        // three floats of position fill bytes 0 to 11, three of normal 12 to 23, and two texture
        // coordinates 24 to 31.
        layout->addElement(0, 0, Ogre::VET_FLOAT3, Ogre::VES_POSITION);
        layout->addElement(0, 12, Ogre::VET_FLOAT3, Ogre::VES_NORMAL);
        layout->addElement(0, 24, Ogre::VET_FLOAT2, Ogre::VES_TEXTURE_COORDINATES);
        vertexData->vertexCount = vertices->getNumVertices();
        vertexData->vertexBufferBinding->setBinding(0, vertices);
        auto* indexData = new Ogre::IndexData();
        indexData->indexBuffer = indices;
        indexData->indexCount = indices->getNumIndexes();
        mOperation.operationType = Ogre::RenderOperation::OT_TRIANGLE_LIST;
        mOperation.useIndexes = true;
        mOperation.vertexData = vertexData;
        mOperation.indexData = indexData;
    }
};

// The flat sea's outline, drawn into the depth buffer alone.
class PGSurface::Seal : public PGSurfaceDrawable
{
public:
    Seal()
    {
        auto* vertexData = new Ogre::VertexData();
        vertexData->vertexDeclaration->addElement(0, 0, Ogre::VET_FLOAT3, Ogre::VES_POSITION);
        vertexData->vertexCount = SEAL_CORNERS;
        // Each corner is a tightly packed position of 12 bytes, so the buffer holds 48 bytes,
        // exactly what `write` sends.
        vertexData->vertexBufferBinding->setBinding(
            0, Ogre::HardwareBufferManager::getSingleton().createVertexBuffer(
                   3 * sizeof(float), SEAL_CORNERS, Ogre::HardwareBuffer::HBU_DYNAMIC_WRITE_ONLY_DISCARDABLE));
        // A fan over four corners gives the triangles 0-1-2 and 0-2-3, so the corners must run
        // around the outline, not row by row.
        mOperation.operationType = Ogre::RenderOperation::OT_TRIANGLE_FAN;
        mOperation.useIndexes = false;
        mOperation.vertexData = vertexData;
    }

    void write(const float (&corners)[SEAL_CORNERS][3])
    {
        // The last argument discards the old contents, so the driver need not wait for a draw that
        // still reads them; this works because all four corners are replaced at once.
        mOperation.vertexData->vertexBufferBinding->getBuffer(0)->writeData(0, sizeof(corners), corners, true);
    }
};

// Cell counts become vertex counts, with at least one cell each way: 128 cells need 129 vertices,
// and 0 or a negative count gives 2. The steps run in order of need: render system, Fresnel ramp,
// device resources, then the noise maker. The first failure disables the surface and skips the
// rest.
PGSurface::PGSurface(const Ogre::Vector3& point, const Ogre::Vector3& normal, int cellsX, int cellsY,
                     Ogre::Root* device, PGCamera* camera, PGParameters* parameters)
    : mParameters(parameters),
      mNormal(normal.normalisedCopy()),
      mPoint(point),
      mSizeX(std::max(1, cellsX) + 1),
      mSizeY(std::max(1, cellsY) + 1),
      mDevice(device),
      mProjector(point, normal),
      mCamera(camera)
{
    if (mDevice == nullptr || Ogre::TextureManager::getSingletonPtr() == nullptr)
    {
        logError(SURFACE_CONSTRUCT, "There is no render system for the sea's surface.");
        mEnabled = false;
        return;
    }
    mFresnel = loadFresnel();
    if (!mFresnel)
    {
        logError(SURFACE_CONSTRUCT, std::string(FRESNEL_TEXTURE) + " is not found.");
        mEnabled = false;
        return;
    }
    // `_onDeviceRestored` runs here while `mNoiseMaker` is still null, so it sets up only the
    // surface's own resources. The noise maker is created after that has succeeded.
    if (!_onDeviceRestored())
        mEnabled = false;
    else
        mNoiseMaker = std::make_unique<PGSoftwareNoisemaker>(mSizeX, mSizeY, mParameters, mDevice);
}

// The ramp lies in a folder "textures": a folder on disk answers to the
// whole path, the game's archives know their files by name alone.
Ogre::TexturePtr PGSurface::loadFresnel()
{
    const std::string path = FRESNEL_TEXTURE;
    // The second lookup strips everything up to the last slash, leaving
    // "fresnel_water_linear.bmp". For a path without a slash, `rfind` gives `npos`, and adding one
    // wraps to 0, which keeps the whole name.
    Ogre::DataStreamPtr data = OgreExt::findCommonResourceData(path);
    if (!data)
        data = OgreExt::findCommonResourceData(path.substr(path.rfind('/') + 1));
    if (!data)
        return Ogre::TexturePtr();
    try
    {
        Ogre::Image image;
        image.load(data, "bmp");
        // The texture is registered under a fixed name, and OGRE refuses a second one of the same
        // name in a group. The destructor must therefore remove it before another surface can load
        // its own.
        return Ogre::TextureManager::getSingleton().loadImage(FRESNEL_TEXTURE, Ogre::RGN_INTERNAL, image,
                                                              Ogre::TEX_TYPE_2D, 0);
    }
    catch (const Ogre::Exception& e)
    {
        logError(SURFACE_CONSTRUCT, std::string(FRESNEL_TEXTURE) + " cannot be read: " + e.getDescription());
        return Ogre::TexturePtr();
    }
}

PGSurface::~PGSurface()
{
    // Buffers and effect go first, while the noise maker still exists to be told of the loss. The
    // Fresnel ramp is not part of the lost and restored cycle; it lives from construction until
    // here.
    _onDeviceLost();
    if (mFresnel && Ogre::TextureManager::getSingletonPtr() != nullptr)
        Ogre::TextureManager::getSingleton().remove(mFresnel);
    mFresnel.reset();
    mNoiseMaker.reset();
}

// `mGrid` and `mSeal` need no test of their own: `_onDeviceRestored` makes them once buffers and
// effect exist, and `releaseBuffers` drops them together with the buffers.
bool PGSurface::isReady() const
{
    return mEnabled && mVertexBuffer && mIndexBuffer && mNoiseMaker && mEffect;
}

void PGSurface::setSun(const Ogre::Vector3& direction, const Ogre::ColourValue& colour)
{
    mSunDirection = direction;
    mSunColour = colour;
}

// `mEnabled` stays as it is, so a later `_onDeviceRestored` can bring the surface back. Until then
// `isReady` is false and `render` draws nothing.
bool PGSurface::_onDeviceLost()
{
    logInfo(SURFACE_LOST, "Releasing buffers.");
    releaseBuffers();
    logInfo(SURFACE_LOST, "Releasing effect.");
    releaseEffect();
    if (mNoiseMaker)
        mNoiseMaker->_onDeviceLost();
    return true;
}

// Without the battle's reflection the water mirrors nothing: one
// transparent texel, which the program reads as "nothing mirrored here".
void PGSurface::makeNoReflection()
{
    // Restoring twice without a loss in between would otherwise try to create a second texture
    // under the same name.
    if (mNoReflection)
        return;
    mNoReflection = Ogre::TextureManager::getSingleton().createManual(
        SURFACE_NO_REFLECTION, Ogre::RGN_INTERNAL, Ogre::TEX_TYPE_2D, 1, 1, 0, Ogre::PF_BYTE_RGBA);
    std::uint32_t transparent = 0;
    mNoReflection->getBuffer()->blitFromMemory(Ogre::PixelBox(1, 1, 1, Ogre::PF_BYTE_RGBA, &transparent));
}

void PGSurface::releaseBuffers()
{
    // Grid and seal go before the buffers because the grid's binding holds references to them;
    // resetting the members alone would not free the memory.
    mGrid.reset();
    mSeal.reset();
    // The manager keeps its own reference, so resetting the pointer alone would leave the name
    // taken and the next `makeNoReflection` would fail.
    if (mNoReflection)
        Ogre::TextureManager::getSingleton().remove(mNoReflection);
    mNoReflection.reset();
    mVertexBuffer.reset();
    mIndexBuffer.reset();
}

void PGSurface::releaseEffect()
{
    // The material manager still knows the material after this; unloading frees what it loaded,
    // and `loadEffect` finds it by name and loads it again.
    if (mEffect)
        mEffect->unload();
    mEffect.reset();
}

// Can be called again while resources exist: the vertex buffer and effect are kept, the indices
// are written anew, and grid and seal are replaced. The order matters, since the grid needs both
// buffers and both drawables need the effect. The first failing step ends the call with false.
bool PGSurface::_onDeviceRestored()
{
    if (mDevice == nullptr)
        return false;
    logInfo(SURFACE_RESTORED, "Creating vertex buffer.");
    if (!createVertexBuffer())
        return false;
    logInfo(SURFACE_RESTORED, "Creating index buffer.");
    if (!createIndexBuffer())
        return false;
    logInfo(SURFACE_RESTORED, "Loading effect.");
    if (!loadEffect())
        return false;
    mGrid = std::make_unique<Grid>(mVertexBuffer, mIndexBuffer);
    mGrid->setMaterial(mEffect);
    mSeal = std::make_unique<Seal>();
    mSeal->setMaterial(mEffect);
    makeNoReflection();
    logInfo(SURFACE_RESTORED, "Leaving function body.");
    return mNoiseMaker ? mNoiseMaker->_onDeviceRestored() : true;
}

bool PGSurface::createVertexBuffer()
{
    if (mVertexBuffer)
        return true;
    try
    {
        // One vertex per grid point, rewritten in full by `copyVertices`, hence the dynamic,
        // discardable usage.
        mVertexBuffer = Ogre::HardwareBufferManager::getSingleton().createVertexBuffer(
            sizeof(PGVertex), static_cast<std::size_t>(mSizeX) * mSizeY,
            Ogre::HardwareBuffer::HBU_DYNAMIC_WRITE_ONLY_DISCARDABLE);
    }
    catch (const Ogre::Exception& e)
    {
        logError(SURFACE_RESTORED, "Cannot create vertex buffer: " + e.getDescription());
        return false;
    }
    return true;
}

bool PGSurface::createIndexBuffer()
{
    if (!mIndexBuffer)
    {
        try
        {
            // Two triangles per cell take six indices: 3 x 3 vertices make 2 x 2 cells and 24
            // indices. The indices depend only on the grid's size, so the buffer is static, and 32
            // bits leave room for more than 65536 vertices.
            mIndexBuffer = Ogre::HardwareBufferManager::getSingleton().createIndexBuffer(
                Ogre::HardwareIndexBuffer::IT_32BIT, static_cast<std::size_t>(mSizeX - 1) * (mSizeY - 1) * 6,
                Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY);
        }
        catch (const Ogre::Exception& e)
        {
            logError(SURFACE_RESTORED, "Cannot create index buffer: " + e.getDescription());
            releaseBuffers();
            return false;
        }
    }
    logInfo(SURFACE_RESTORED, "Locking index buffer.");
    try
    {
        void* target = mIndexBuffer->lock(Ogre::HardwareBuffer::HBL_DISCARD);
        logInfo(SURFACE_RESTORED, "Filling index buffer.");
        const std::vector<std::uint32_t> indices = pgGridIndices(mSizeX, mSizeY);
        // The copy is limited to the smaller of the two sizes, so it can neither read past the
        // list nor write past the buffer.
        std::memcpy(target, indices.data(), std::min(indices.size() * sizeof(std::uint32_t), mIndexBuffer->getSizeInBytes()));
        logInfo(SURFACE_RESTORED, "Unlocking index buffer.");
        mIndexBuffer->unlock();
    }
    catch (const Ogre::Exception& e)
    {
        logError(SURFACE_RESTORED, "Cannot lock index buffer: " + e.getDescription());
        // A failure here also drops the vertex buffer made just before, so no half-built set
        // remains and `isReady` stays false.
        releaseBuffers();
        return false;
    }
    return true;
}

bool PGSurface::loadEffect()
{
    if (!mEffect)
    {
        Ogre::MaterialPtr effect = Ogre::MaterialManager::getSingleton().getByName(EFFECT);
        if (!effect)
        {
            logError(SURFACE_RESTORED, std::string("Cannot load effect: there is no material '") + EFFECT + "'.");
            releaseBuffers();
            return false;
        }
        // Loading compiles the material, which has to happen before its failures are collected and
        // its techniques are asked whether they are supported.
        effect->load();
        const std::string failures = pgCompileFailures(effect);
        if (!failures.empty())
        {
            logError(SURFACE_RESTORED, failures);
            releaseBuffers();
            return false;
        }
        // Stored only once it has compiled without failures, so a set `mEffect` is a loaded one
        // and later calls skip straight to the technique check.
        mEffect = effect;
    }
    // The water's technique first; the depth seal's pass is the second.
    if (mEffect->getNumTechniques() < 2)
        logError(SURFACE_RESTORED, "Cannot get technique.");
    else if (!mEffect->getTechnique(0)->isSupported() || !mEffect->getTechnique(1)->isSupported())
        logError(SURFACE_RESTORED, "Cannot set technique: " + mEffect->getUnsupportedTechniquesExplanation());
    else
        return true;
    releaseBuffers();
    releaseEffect();
    return false;
}

// Returns true even when no water is in view; `mVisible` carries that result to `render`. In that
// case the noise maker is not called, so the waves do not advance.
bool PGSurface::prepare(PGCamera& camera, float timeStep)
{
    if (!mEnabled || !mParameters)
        return false;
    mVisible = mProjector.getMinMax(camera, *mParameters, mRange);
    if (mVisible && mNoiseMaker)
    {
        // The vertices must be built before they are copied, and `mRange` must already hold this
        // frame's result from `getMinMax`.
        mNoiseMaker->prepareVertices(mRange, timeStep);
        copyVertices();
        // Rendered here, before the battle's scene: a render of its own
        // targets in the middle of the scene's would leave what the scene
        // draws after the water undrawn.
        mNoiseMaker->generateNormalMap();
    }
    return true;
}

void PGSurface::copyVertices()
{
    if (!mVertexBuffer)
    {
        logError(SURFACE_PREPARE, "Cannot get VB description: there is no vertex buffer.");
        return;
    }
    const std::vector<PGVertex>& vertices = mNoiseMaker->getVertices();
    try
    {
        // Writes the whole grid with discard, so a frame still being drawn keeps its old vertices.
        // The size is again limited to what both sides hold.
        mVertexBuffer->writeData(0, std::min(vertices.size() * sizeof(PGVertex), mVertexBuffer->getSizeInBytes()),
                                 vertices.data(), true);
    }
    catch (const Ogre::Exception& e)
    {
        logError(SURFACE_PREPARE, "Cannot lock vertexbuffer: " + e.getDescription());
    }
}

bool PGSurface::render()
{
    if (!mEnabled)
        return false;
    // Nothing to draw is not an error, so these cases return true. The viewport test matters
    // because the draws are injected into a render already in progress, and outside one there is
    // no current viewport.
    if (!mVisible || !isReady() || mScene == nullptr || mScene->getCurrentViewport() == nullptr)
        return true;
    drawGrid();
    drawSeal();
    return true;
}

void PGSurface::drawGrid()
{
    Ogre::Technique* technique = mEffect->getTechnique(0);
    for (Ogre::Pass* pass : technique->getPasses())
    {
        // Constants and textures are set before the injection, since the pass is bound with the
        // values it holds at that moment.
        setParameters(*pass);
        setFog(*pass);
        try
        {
            mScene->_injectRenderWithPass(pass, mGrid.get(), false);
        }
        catch (const Ogre::Exception& e)
        {
            // A failed draw is only logged, so the remaining passes and the seal still get their
            // turn.
            logError(SURFACE_RENDER, "Cannot draw primitive: " + e.getDescription());
        }
    }
}

void PGSurface::setParameters(Ogre::Pass& pass) const
{
    // The matrices come from the camera given to the constructor, not the one passed to `prepare`;
    // the grid fits the picture only if both show the same view.
    setPassConstant(pass, "matViewProj", mCamera->getViewProjection());
    setPassConstant(pass, "matView", mCamera->getView());
    // The sign is flipped to point from the water towards the sun: light travelling along (0, -1,
    // 0) becomes (0, 1, 0). The fourth component is 0 for a direction, while `view_position` gets
    // 1 as a point.
    setPassConstant(pass, "sun_vec", Ogre::Vector4(-mSunDirection.x, -mSunDirection.y, -mSunDirection.z, 0.0f));
    setPassConstant(pass, "sun_shininess", mParameters->getFloat(PGParameters::P_SUN_SHININESS));
    setPassConstant(pass, "sun_strength", mParameters->getFloat(PGParameters::P_SUN_STRENGTH));
    setPassConstant(pass, "reflrefr_offset", mParameters->getFloat(PGParameters::P_REFLREFR_OFFSET));
    setPassConstant(pass, "sun_colour", Ogre::Vector4(mSunColour.r, mSunColour.g, mSunColour.b, 1.0f));
    setPassConstant(pass, "water_colour",
                Ogre::Vector4(mParameters->getFloat(PGParameters::P_WATER_RED),
                              mParameters->getFloat(PGParameters::P_WATER_GREEN),
                              mParameters->getFloat(PGParameters::P_WATER_BLUE),
                              mParameters->getFloat(PGParameters::P_WATER_ALPHA)));
    setPassConstant(pass, "lod_bias", mParameters->getFloat(PGParameters::P_LOD_BIAS));
    const Ogre::Vector3& eye = mCamera->getPosition();
    setPassConstant(pass, "view_position", Ogre::Vector4(eye.x, eye.y, eye.z, 1.0f));
    setPassTexture(pass, "mapFresnel", mFresnel);
    setPassTexture(pass, "mapNormal", mNoiseMaker->getNormalMap());
    // Looked up by name on every pass, so a reflection texture that is created, replaced or
    // removed between frames is picked up without telling the surface.
    const Ogre::TexturePtr reflection =
        Ogre::TextureManager::getSingleton().getByName(SURFACE_REFLECTION, Ogre::RGN_INTERNAL);
    setPassTexture(pass, "mapReflection", reflection ? reflection : mNoReflection);
}

void PGSurface::setFog(Ogre::Pass& pass) const
{
    // The programs fog by hand: the mode tells them how, 0 for none.
    const Ogre::FogMode mode = mScene->getFogMode();
    setPassConstant(pass, "fog_mode", static_cast<float>(mode));
    const Ogre::ColourValue& fog = mScene->getFogColour();
    setPassConstant(pass, "fog_colour", Ogre::Vector4(fog.r, fog.g, fog.b, fog.a));
    // Density, start and end are all sent whatever the mode; OGRE's exponential modes use the
    // density and its linear mode the two distances.
    setPassConstant(pass, "fog_params",
                Ogre::Vector4(mScene->getFogDensity(), mScene->getFogStart(), mScene->getFogEnd(), 0.0f));
}

void PGSurface::drawSeal()
{
    const std::vector<PGVertex>& vertices = mNoiseMaker->getVertices();
    // Corner indices of a grid stored row by row, in order around the outline: with 4 x 3 vertices
    // they are 0, 3, 11 and 8. Swapping the last two would make the fan cross itself.
    const int corners[SEAL_CORNERS] = {0, mSizeX - 1, mSizeX * mSizeY - 1, (mSizeY - 1) * mSizeX};
    float positions[SEAL_CORNERS][3];
    for (int k = 0; k < SEAL_CORNERS; ++k)
    {
        const PGVertex& vertex = vertices[static_cast<std::size_t>(corners[k])];
        positions[k][0] = vertex.x;
        // The wave height is dropped and only x and z are kept, so the quad lies level at height 0
        // whatever the waves do at the corners.
        positions[k][1] = 0.0f;
        positions[k][2] = vertex.z;
    }
    try
    {
        mSeal->write(positions);
        mScene->_injectRenderWithPass(mEffect->getTechnique(1)->getPass(0), mSeal.get(), false);
    }
    catch (const Ogre::Exception& e)
    {
        logError(SURFACE_RENDER, "Cannot draw primitive: " + e.getDescription());
    }
}
