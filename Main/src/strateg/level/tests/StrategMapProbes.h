#pragma once

// Pixels of a picture of the strategic map read at the screen places of map
// points, and the colours the map's materials should give them there.
// Clouds drift over anything: a picture to probe is taken with the weather
// hidden (`ClearSky`).

#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLFormation.h"
#include "SLFormationFish.h"
#include "SLFormationManager.h"
#include "SLStrategMap.h"
#include "SLZone.h"
#include "SLZoneDrawing.h"
#include "SLZoneManager.h"
#include "StrategLevelModule.h"

#include <OgreEntity.h>
#include <OgreImage.h>
#include <OgreMesh.h>
#include <OgreMaterialManager.h>
#include <OgreSceneNode.h>
#include <OgreTechnique.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>

namespace MapProbes
{
// How far a probed channel may lie from the expected one.
constexpr float CHANNEL_TOLERANCE = 0.05f;
// Map units kept between a probe of the bare board and anything drawn on it.
constexpr float CLEARANCE = 120.0f;
// Pass cells around a probe that must be open water, so that the chart's
// coast does not bleed into it.
constexpr int WATER_CELLS = 2;

// The colour a map material gives by itself: its first layer's own colour
// and alpha.
inline Ogre::ColourValue materialColour(const std::string& name)
{
    const Ogre::MaterialPtr material = Ogre::MaterialManager::getSingleton().getByName(name);
    if (!material || material->getNumTechniques() == 0 || material->getTechnique(0)->getNumPasses() == 0)
    {
        ADD_FAILURE() << "no pass in material " << name;
        return Ogre::ColourValue::ZERO;
    }
    const Ogre::Pass* pass = material->getTechnique(0)->getPass(0);
    // A flat colour is either the pass's glow, its alpha the diffuse one, or
    // a texture layer of a manual colour.
    if (pass->getNumTextureUnitStates() == 0)
    {
        Ogre::ColourValue colour = pass->getSelfIllumination();
        colour.a = pass->getDiffuse().a;
        return colour;
    }
    const Ogre::TextureUnitState* layer = pass->getTextureUnitState(0);
    Ogre::ColourValue colour = layer->getColourBlendMode().colourArg1;
    const Ogre::LayerBlendModeEx& alpha = layer->getAlphaBlendMode();
    colour.a = alpha.source1 == Ogre::LBS_MANUAL ? alpha.alphaArg1 : 1.0f;
    return colour;
}

// `over` laid on `under` by its alpha.
inline Ogre::ColourValue blend(const Ogre::ColourValue& over, const Ogre::ColourValue& under)
{
    Ogre::ColourValue mixed = over * over.a + under * (1.0f - over.a);
    mixed.a = 1.0f;
    return mixed;
}

inline Ogre::Vector3 ground(const Ogre::Vector2& point)
{
    return Ogre::Vector3(point.x, 0.0f, point.y);
}

// The pixel at `screen` has the expected colour in every channel.
inline ::testing::AssertionResult pixelIs(const Ogre::Image& picture, const Ogre::Vector3& screen,
                                          const Ogre::ColourValue& expected)
{
    const auto x = static_cast<std::size_t>(std::lround(screen.x));
    const auto y = static_cast<std::size_t>(std::lround(screen.y));
    if (screen.x < 0 || screen.y < 0 || x >= picture.getWidth() || y >= picture.getHeight())
        return ::testing::AssertionFailure() << "(" << screen.x << ", " << screen.y << ") is off the picture";
    const Ogre::ColourValue seen = picture.getColourAt(x, y, 0);
    std::ostringstream text;
    text << "at (" << x << ", " << y << ") seen " << seen << ", expected " << expected;
    for (int channel = 0; channel < 3; ++channel)
        if (std::fabs(seen[channel] - expected[channel]) > CHANNEL_TOLERANCE)
            return ::testing::AssertionFailure() << text.str();
    return ::testing::AssertionSuccess() << text.str();
}

// The owner a zone is drawn for at the point: its player, or
// `SLZone::NO_PLAYER` for a zone of no one; empty outside every zone.
inline std::optional<std::uint8_t> zoneOwnerAt(const Ogre::Vector2& point)
{
    const std::int32_t id = theSLStrategMap->getZoneIdAt(ground(point));
    const std::shared_ptr<SLZone> zone = theSLZoneManager != nullptr ? theSLZoneManager->getZone(id) : nullptr;
    if (!zone)
        return std::nullopt;
    return zone->getPlayerId();
}

inline bool openWaterAround(const Ogre::Vector2& point)
{
    const SLGridCell centre = theSLStrategMap->mapToGridCell(point);
    for (int dy = -WATER_CELLS; dy <= WATER_CELLS; ++dy)
        for (int dx = -WATER_CELLS; dx <= WATER_CELLS; ++dx)
        {
            std::uint8_t value = 255;
            if (!theSLStrategMap->getPassGrid().getCell(centre.x + dx, centre.y + dy, value) || value != 0)
                return false;
        }
    return true;
}

// Far from every base, formation marker and zone label, and not on a zone border.
inline bool clearOfTheBoardsThings(const Ogre::Vector2& point)
{
    if (theSLBaseManager != nullptr)
        for (const auto& entry : theSLBaseManager->getBases())
            if (entry.second->getPosition().distance(point) < CLEARANCE)
                return false;
    for (std::size_t id = 0; theSLFormationManager != nullptr && id < theSLFormationManager->getSlotCount(); ++id)
        if (const SLFormation* formation = theSLFormationManager->getFormation(std::int32_t(id)))
        {
            float x = 0.0f;
            float y = 0.0f;
            formation->getPosition(x, y);
            if (Ogre::Vector2(x, y).distance(point) < CLEARANCE)
                return false;
        }
    for (std::int32_t zone = 0; zone < theSLStrategMap->getZoneDrawingCount(); ++zone)
        if (const std::shared_ptr<SLZoneDrawing> drawing = theSLStrategMap->getZoneDrawing(zone))
            if (Ogre::Vector2(drawing->getCentre().x, drawing->getCentre().z).distance(point) < CLEARANCE)
                return false;
    const std::int32_t zone = theSLStrategMap->getZoneIdAt(ground(point));
    for (const Ogre::Vector2& step : {Ogre::Vector2(1, 0), Ogre::Vector2(0, 1), Ogre::Vector2(-1, 0), Ogre::Vector2(0, -1)})
        if (theSLStrategMap->getZoneIdAt(ground(point + step * (CLEARANCE / 4))) != zone)
            return false;
    return true;
}

// A map point of the lower half of the picture (clear of the main panel's
// bars) on open sea of a zone that `owner` holds, with nothing of the board
// drawn over it; the weather is the caller's to hide.
inline std::optional<Ogre::Vector2> findSeaOf(const StrategLevelModule& campaign, const Ogre::Image& picture,
                                              std::uint8_t owner)
{
    const auto width = float(picture.getWidth());
    const auto height = float(picture.getHeight());
    for (float down = 0.6f; down < 0.95f; down += 0.1f)
        for (float across = 0.1f; across < 0.95f; across += 0.1f)
        {
            const Ogre::Vector3 hit = campaign.screenToGround(across * width, down * height);
            const Ogre::Vector2 point(hit.x, hit.z);
            if (zoneOwnerAt(point) == owner && openWaterAround(point) && clearOfTheBoardsThings(point))
                return point;
        }
    return std::nullopt;
}

// The weather hidden while it lives, as the map's option hides it.
class ClearSky
{
public:
    ClearSky() : mShown(theSLStrategMap->getOption(OPTION)) { theSLStrategMap->setOption(OPTION, 0); }
    ~ClearSky() { theSLStrategMap->setOption(OPTION, mShown ? 1 : 0); }
    ClearSky(const ClearSky&) = delete;
    ClearSky& operator=(const ClearSky&) = delete;

private:
    static constexpr const char* OPTION = "WeatherOpt";
    bool mShown;
};

// The screen place of the middle of the top of a formation marker's body.
inline Ogre::Vector3 markerBodyTop(const StrategLevelModule& campaign, const SLFormationFish& marker)
{
    const Ogre::AxisAlignedBox& body = marker.getEntity()->getMesh()->getBounds();
    const Ogre::Vector3 top(body.getCenter().x, body.getMaximum().y, body.getCenter().z);
    return campaign.projectToScreen(marker.getNode()->convertLocalToWorldPosition(top));
}
}
