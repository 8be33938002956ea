#pragma once

// Checks on what the window shows of a battle and on what a battle leaves
// in the engine's scene.

#include <OgreCamera.h>
#include <OgreManualObject.h>
#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreTechnique.h>
#include <OgreRenderWindow.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include "ColourDifference.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

// The island's plateau west of the ridge: sample value 100 of the sample
// map, whose ground is drawn in the colour map's plateau green.
const Ogre::Vector3 PLATEAU(-4000.0f + 102.5f * 8000.0f / 256.0f, -20.0f + 100.0f * 400.0f / 255.0f, 0.0f);
const Ogre::ColourValue PLATEAU_GREEN(70 / 255.0f, 140 / 255.0f, 60 / 255.0f);
// The water disc's colour (its sample texture), where the water mirrors
// nothing, and the plain sky behind the dome.
const Ogre::ColourValue SEA_COLOUR(0.12f, 0.3f, 0.5f);
// "TL/Horizon" of the sample data.
const Ogre::ColourValue HORIZON_COLOUR(0.86f, 0.84f, 0.76f);
const Ogre::ColourValue SKY_COLOUR(0.55f, 0.72f, 0.9f);
// The sky dome above its horizon glow: its shade of grey tinted by the
// morning sky of the sample battle, and by the clear day's sky.
const Ogre::ColourValue SUNRISE_SKY_COLOUR(0.7f * 0.85f, 0.7f * 0.8f, 0.7f * 1.0f);
const Ogre::ColourValue DAY_SKY_COLOUR(0.7f * 0.6f, 0.7f * 0.8f, 0.7f * 1.0f);

// The scene's cameras but the minimap's, which stays with the scene for the
// next battle's minimap.
inline std::size_t battleCameraCount(const Ogre::SceneManager& scene)
{
    return scene.getCameras().size() - (scene.hasCamera("MinimapCam") ? 1 : 0);
}

// Whatever a battle leaves in the scene when it is gone.
inline ::testing::AssertionResult sceneIsEmpty(Ogre::SceneManager& scene)
{
    std::string left;
    const unsigned short nodes = scene.getRootSceneNode()->numChildren();
    if (nodes != 0)
        left += " " + std::to_string(nodes) + " nodes under the root;";
    const std::size_t cameras = battleCameraCount(scene);
    if (cameras != 0)
        left += " " + std::to_string(cameras) + " cameras;";
    for (const char* type : {"Entity", "Light", "ParticleSystem", "BillboardSet", "ManualObject"})
    {
        const std::size_t count = scene.getMovableObjects(type).size();
        if (count != 0)
            left += " " + std::to_string(count) + " of " + type + ";";
    }
    if (left.empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "left:" << left;
}

// What the window shows, read back for pixel probes.
class Frame
{
public:
    explicit Frame(Ogre::RenderWindow& window) : mWidth(int(window.getWidth())), mHeight(int(window.getHeight()))
    {
        mPixels.assign(std::size_t(mWidth) * std::size_t(mHeight) * 4, 0);
        Ogre::PixelBox box(Ogre::uint32(mWidth), Ogre::uint32(mHeight), 1, Ogre::PF_BYTE_RGBA, mPixels.data());
        window.copyContentsToMemory(Ogre::Box(0, 0, Ogre::uint32(mWidth), Ogre::uint32(mHeight)), box);
    }
    // The colour where the world point shows through the camera.
    Ogre::ColourValue at(const Ogre::Camera& camera, const Ogre::Vector3& point) const
    {
        const Ogre::Vector3 ndc = camera.getProjectionMatrix() * camera.getViewMatrix() * point;
        const int x = int((ndc.x * 0.5f + 0.5f) * float(mWidth));
        const int y = int((0.5f - ndc.y * 0.5f) * float(mHeight));
        if (x < 0 || y < 0 || x >= mWidth || y >= mHeight)
            return Ogre::ColourValue(-1, -1, -1);
        const unsigned char* p = &mPixels[(std::size_t(y) * std::size_t(mWidth) + std::size_t(x)) * 4];
        return Ogre::ColourValue(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f);
    }

    // The colour at a point of the window, each from 0 to 1 across it.
    Ogre::ColourValue atScreen(float x, float y) const
    {
        const int px = std::clamp(int(x * float(mWidth)), 0, mWidth - 1);
        const int py = std::clamp(int(y * float(mHeight)), 0, mHeight - 1);
        const unsigned char* p = &mPixels[(std::size_t(py) * std::size_t(mWidth) + std::size_t(px)) * 4];
        return Ogre::ColourValue(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f);
    }
    // The share of the window that the most common colour covers, colours
    // taken alike within 8 levels of each channel.
    double largestColourShare() const
    {
        std::map<std::uint32_t, std::size_t> counts;
        for (std::size_t i = 0; i + 3 < mPixels.size(); i += 4)
            ++counts[std::uint32_t(mPixels[i] / 8) << 16 | std::uint32_t(mPixels[i + 1] / 8) << 8 |
                     std::uint32_t(mPixels[i + 2] / 8)];
        std::size_t most = 0;
        for (const auto& entry : counts)
            most = std::max(most, entry.second);
        return double(most) / double(mPixels.size() / 4);
    }
    // How many pixels of the box (window fractions) differ from the other frame's.
    int differingPixels(const Frame& other, float left, float top, float right, float bottom) const
    {
        int count = 0;
        for (int y = int(top * float(mHeight)); y < int(bottom * float(mHeight)); ++y)
        {
            for (int x = int(left * float(mWidth)); x < int(right * float(mWidth)); ++x)
            {
                const std::size_t at = (std::size_t(y) * std::size_t(mWidth) + std::size_t(x)) * 4;
                count += std::memcmp(&mPixels[at], &other.mPixels[at], 3) != 0 ? 1 : 0;
            }
        }
        return count;
    }

private:
    int mWidth;
    int mHeight;
    std::vector<unsigned char> mPixels;
};

// What a render target holds, read back as RGBA bytes.
inline std::vector<unsigned char> targetPixels(Ogre::RenderTarget& target)
{
    const Ogre::uint32 width = target.getWidth();
    const Ogre::uint32 height = target.getHeight();
    std::vector<unsigned char> pixels(std::size_t(width) * height * 4);
    Ogre::PixelBox box(width, height, 1, Ogre::PF_BYTE_RGBA, pixels.data());
    target.copyContentsToMemory(Ogre::Box(0, 0, width, height), box);
    return pixels;
}

inline bool opaquePixel(const std::vector<unsigned char>& pixels, std::size_t at) { return pixels[at + 3] > 230; }

// The share of a render target's pixels whose alpha says something was drawn
// there (the reflection is cleared transparent).
inline double opaqueShare(Ogre::RenderTarget& target)
{
    const std::vector<unsigned char> pixels = targetPixels(target);
    std::size_t opaque = 0;
    for (std::size_t at = 0; at < pixels.size(); at += 4)
        opaque += opaquePixel(pixels, at) ? 1 : 0;
    return double(opaque) / double(pixels.size() / 4);
}

// The mean colour of those pixels; black without any.
inline Ogre::ColourValue opaqueMeanColour(Ogre::RenderTarget& target)
{
    const std::vector<unsigned char> pixels = targetPixels(target);
    double sum[3] = {0.0, 0.0, 0.0};
    std::size_t opaque = 0;
    for (std::size_t at = 0; at < pixels.size(); at += 4)
    {
        if (!opaquePixel(pixels, at))
            continue;
        ++opaque;
        for (std::size_t channel = 0; channel < 3; ++channel)
            sum[channel] += pixels[at + channel] / 255.0;
    }
    if (opaque == 0)
        return Ogre::ColourValue::Black;
    return Ogre::ColourValue(float(sum[0] / double(opaque)), float(sum[1] / double(opaque)),
                             float(sum[2] / double(opaque)));
}

inline ::testing::AssertionResult shows(const Ogre::ColourValue& seen, const Ogre::ColourValue& expected)
{
    if (colour_difference::largest(seen, expected) < 0.05f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "shows " << seen << " instead of " << expected;
}

// Looks from `eye` at `target`; the turn is the shortest from looking
// north, so the picture may roll, which no probe minds.
inline void look(Ogre::Camera& camera, const Ogre::Vector3& eye, const Ogre::Vector3& target)
{
    Ogre::SceneNode* node = camera.getParentSceneNode();
    node->setPosition(eye);
    node->setOrientation(Ogre::Quaternion::IDENTITY);
    node->lookAt(target, Ogre::Node::TS_WORLD);
    node->_update(true, false);
}

// An unlit, two-sided quad of one colour in `queue`, spanning `low` to
// `high` in its own x-y plane; the caller places it.  Its material is made
// once and shared.
inline Ogre::ManualObject* makeFlatWall(Ogre::SceneManager& scene, const std::string& name, Ogre::uint8 queue,
                                        const Ogre::Vector2& low, const Ogre::Vector2& high,
                                        const Ogre::ColourValue& colour)
{
    const char* const material = "Test/FlatWall";
    if (!Ogre::MaterialManager::getSingleton().resourceExists(material, Ogre::RGN_DEFAULT))
    {
        Ogre::Pass* pass = Ogre::MaterialManager::getSingleton()
                               .create(material, Ogre::RGN_DEFAULT)
                               ->getTechnique(0)
                               ->getPass(0);
        pass->setLightingEnabled(false);
        pass->setCullingMode(Ogre::CULL_NONE);
        pass->setFog(true, Ogre::FOG_NONE);
        pass->setVertexColourTracking(Ogre::TVC_DIFFUSE);
    }
    Ogre::ManualObject* wall = scene.createManualObject(name);
    wall->begin(material, Ogre::RenderOperation::OT_TRIANGLE_STRIP);
    for (const Ogre::Vector2& corner : {low, Ogre::Vector2(high.x, low.y), Ogre::Vector2(low.x, high.y), high})
    {
        wall->position(corner.x, corner.y, 0.0f);
        wall->colour(colour);
    }
    wall->end();
    wall->setRenderQueueGroup(queue);
    return wall;
}

// The same wall square across the camera's view `distance` ahead of it.
inline Ogre::SceneNode* raiseWallAhead(Ogre::SceneManager& scene, const Ogre::Camera& camera, const std::string& name,
                                       float distance, float half, const Ogre::ColourValue& colour)
{
    Ogre::ManualObject* wall = makeFlatWall(scene, name, Ogre::RENDER_QUEUE_MAIN, Ogre::Vector2(-half, -half),
                                            Ogre::Vector2(half, half), colour);
    Ogre::SceneNode* node = scene.getRootSceneNode()->createChildSceneNode(
        camera.getDerivedPosition() + camera.getDerivedDirection() * distance, camera.getDerivedOrientation());
    node->attachObject(wall);
    return node;
}

inline void lookDownOn(Ogre::Camera& camera, const Ogre::Vector3& target, float height)
{
    look(camera, target + Ogre::Vector3(0.0f, height, 0.0f), target);
}
