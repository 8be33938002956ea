// The billboards the icon manager draws in the scene: far markers in front
// of units too small to find, and the targeting hints for the player's aim.

#include "TLIconManager.h"

#include "ConfigValues.h"
#include "Log.h"
#include "NetGameDescription.h"
#include "QMCC.h"
#include "TLAirUnit.h"
#include "TLUIHost.h"
#include "TLUnit.h"
#include "TLUnitHost.h"
#include "TLUnitTemplateInfo.h"

#include <OgreBillboard.h>
#include <OgreBillboardSet.h>
#include <OgreCamera.h>
#include <OgreMaterialManager.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <cmath>
#include <cstdint>
#include <iterator>

namespace
{
const char* const NODE_NAME = "TLIconManager";
const char* const HINT_MATERIAL = "TL/IconTargetObject";
// Room made at the start, not a limit: makeSet lets the sets grow beyond it.
constexpr unsigned SET_POOL = 150;
constexpr std::uint8_t SET_QUEUE = 50;
// A unit whose radius covers at most about 9 pixels is small enough.
constexpr float SMALL_SQUARED_PIXELS = 80.0f;
// A marker is moved MARKER_LEAD towards the camera, so for a unit straight ahead at this depth it
// would already sit in the eye.
constexpr float MARKER_NEAREST_DEPTH = 100.0f;
// Markers stand this far in front of their unit, towards the camera.
constexpr float MARKER_LEAD = 100.0f;
// Size grows with depth, which cancels the perspective: a hint is 10 units wide at depth 500 and
// 20 at depth 1000, and looks equally large.
constexpr float HINT_SIZE_PER_DEPTH = 0.02f;
// Stands in for a far icon size of zero, by which updateFarMarker would otherwise divide.
constexpr float SMALLEST_DIVISOR = 0.0001f;

// The material suffix of each marker shape.
const char* const SHAPE_SUFFIXES[TLIconManager::MARKER_SHAPES] = {
    "_triangle_up",     "_diamond_vertical",      "_diamond_horizontal", "_triangle_down",
    "_oval_horizontal", "_rectangle_horizontal",  "_square",             "_circle",
    "_rectangle_vertical", "_circle_half-up"};

// The values index SHAPE_SUFFIXES, so both have to change together. The gap from 4 to 8 belongs to
// SHIP_CLASSES: "Linkor" is entry 2 there, becomes shape 6 and takes "_square".
enum Shape
{
    FIGHTER = 0,
    OTHER_AIRCRAFT = 1,
    BOMB_CARRIER = 2,
    SCOUT = 3,
    OTHER_SHIP = 9,
};

// Ships by class, from shape 4 on.
const char* const SHIP_CLASSES[] = {"Submarine", "Avianosec", "Linkor", "Esminec", "Cruiser"};

bool isAircraft(const TLUnit& unit) { return (unit.Flags & TLUnit::UF_IS_PLANE) != 0; }

// True when either of the two bomb names is set; a unit that is no TLAirUnit carries none.
bool carriesDrop(const TLUnit& unit)
{
    const auto* plane = dynamic_cast<const TLAirUnit*>(&unit);
    return plane != nullptr && (!plane->getCurrentBombName(true).empty() || !plane->getCurrentBombName(false).empty());
}

// The last row takes every player outside the rows.
int markerRow(int player)
{
    return player >= 0 && player < TLIconManager::MARKER_ROWS ? player : TLIconManager::MARKER_ROWS - 1;
}

Ogre::BillboardSet* makeSet(Ogre::SceneManager& scene, Ogre::SceneNode& node, const std::string& prefix,
                            const std::string& material)
{
    Ogre::BillboardSet* set = scene.createBillboardSet(prefix + QMCC::makeUniqueNumberedName(), SET_POOL);
    // Every billboard of a set is drawn every frame at its own size.  The
    // node never moves, so the engine would keep the empty bounds the set
    // had when it was attached and cull it: it takes endless bounds instead.
    set->setCullIndividually(false);
    // Without this, createBillboard returns null once the pool is used up, and further units would
    // go unmarked.
    set->setAutoextend(true);
    set->setBounds(Ogre::AxisAlignedBox::BOX_INFINITE, Ogre::Math::POS_INFINITY);
    set->setVisible(true);
    set->setCastShadows(false);
    set->setRenderQueueGroup(SET_QUEUE);
    set->setVisibilityFlags(TLUIHost::NOT_MIRRORED);
    // The engine throws for a material it does not know; the set then keeps
    // its plain white one.
    if (Ogre::MaterialManager::getSingleton().resourceExists(material, Ogre::RGN_AUTODETECT))
        set->setMaterialName(material, Ogre::RGN_AUTODETECT);
    else
        logWarning("TLIconManager::init", "no material '" + material + "' for the unit markers");
    node.attachObject(set);
    return set;
}

void emptySet(Ogre::BillboardSet* set)
{
    if (set != nullptr)
        set->clear();
}
}

std::string TLIconManager::getMarkerMaterialName(int row, int shape)
{
    // The colour names are read from the configuration at the first call and kept, so a later
    // change to the settings does not show while they are held.
    if (!msColourNames)
    {
        msColourNames.emplace();
        for (int i = 0; i < MARKER_ROWS; ++i)
            (*msColourNames)[i] = getStringValue(
                TLUnitHost::configValue("TLevel.PlayerColours.Player" + std::to_string(i) + ".colourName"), "green");
    }
    // An unknown shape falls back to the first one. With the colour "green", shape 6 gives
    // "TL/Selections/green_square".
    const int validShape = shape >= 0 && shape < MARKER_SHAPES ? shape : 0;
    return "TL/Selections/" + (*msColourNames)[markerRow(row)] + SHAPE_SUFFIXES[validShape];
}

// Not a pure query: it may set UF_STRIKE_CLASSED on the unit, and the result for an aircraft then
// depends on that flag.
int TLIconManager::getMarkerShape(TLUnit& unit)
{
    // The conditional yields a temporary string, which the const reference keeps alive to the end
    // of the method, also for a unit without template info.
    const std::string& kind = unit.getTemplateInfo() != nullptr ? unit.getTemplateInfo()->Icon : std::string();
    if (isAircraft(unit))
    {
        if ((unit.Flags & TLUnit::UF_STRIKE_CLASSED) != 0)
            return BOMB_CARRIER;
        if (carriesDrop(unit))
        {
            // Remembered on the unit so that the aircraft keeps its bomber marker after it has
            // dropped its load.
            unit.Flags |= TLUnit::UF_STRIKE_CLASSED;
            return BOMB_CARRIER;
        }
        return kind == "Scout" ? SCOUT : kind == "Fighter" ? FIGHTER : OTHER_AIRCRAFT;
    }
    for (int i = 0; i < int(std::size(SHIP_CLASSES)); ++i)
        if (kind == SHIP_CLASSES[i])
            return 4 + i;
    return OTHER_SHIP;
}

void TLIconManager::setFarIconSize(float divisor)
{
    // Tested before the comparison with zero, which NaN would pass through and then spoil every
    // marker's size.
    if (!std::isfinite(divisor))
    {
        logWarning("TLIconManager::setFarIconSize",
                   "far icon size " + std::to_string(divisor) + " is no number; kept " + std::to_string(mFarIconSize));
        return;
    }
    // The value is a divisor, so a larger one makes smaller markers.
    mFarIconSize = divisor == 0.0f ? SMALLEST_DIVISOR : divisor;
}

void TLIconManager::setTargetingHints(bool on)
{
    TLUnitHost* host = TLUnitHost::get();
    std::int32_t difficulty = 0;
    // With no host or no known difficulty the player's wish stands as it is.
    if (host == nullptr || !host->getDifficulty(difficulty))
        mTargetingHints = on;
    else if (!on)
        mTargetingHints = false;
    else
    {
        // Difficulty 2 refuses the hints even when they are asked for. In a network game whose
        // description can be read this result is replaced: an invalid game type allows the hints,
        // otherwise the game's own setting decides.
        mTargetingHints = difficulty != 2;
        NetGameDescription rules;
        // A network game's rules overrule the player's own difficulty.
        if (host->hasNetClient() && TLUIHost::get().getNetworkGameDescription(rules))
            mTargetingHints = rules.getGameType() == NGT_INVALID || rules.getTargetingHints();
    }
    // Hints already in the scene would stay there, so they are cleared together with the switch.
    if (!mTargetingHints)
        clearHints();
}

Ogre::BillboardSet* TLIconManager::getMarkerSet(int row, int shape) const
{
    // Stricter than markerRow: a row out of range gives null here, not the last row.
    if (row < 0 || row >= MARKER_ROWS || shape < 0 || shape >= MARKER_SHAPES)
        return nullptr;
    return mMarkerSets[std::size_t(row * MARKER_SHAPES + shape)];
}

void TLIconManager::createBillboardSets()
{
    Ogre::SceneManager* scene = TLUIHost::get().getSceneManager();
    // An existing node means the sets are built, so a repeated call changes nothing.
    if (scene == nullptr || mNode != nullptr)
        return;
    try
    {
        // The node sits at the origin without rotation, which lets billboards be placed directly
        // in world coordinates.
        mNode = scene->getRootSceneNode()->createChildSceneNode(NODE_NAME, Ogre::Vector3::ZERO,
                                                                Ogre::Quaternion::IDENTITY);
    }
    catch (const Ogre::Exception& error)
    {
        logError("TLIconManager::init", error.getDescription());
        // The node and the sets stay unset, and updateFarMarker then leaves at its first test.
        return;
    }
    mHintSet = makeSet(*scene, *mNode, "TargetObjects", HINT_MATERIAL);
    for (int row = 0; row < MARKER_ROWS; ++row)
        for (int shape = 0; shape < MARKER_SHAPES; ++shape)
            mMarkerSets[std::size_t(row * MARKER_SHAPES + shape)] =
                makeSet(*scene, *mNode, "FarMyObjectsByName", getMarkerMaterialName(row, shape));
}

void TLIconManager::clearHints() { emptySet(mHintSet); }

void TLIconManager::clearBillboardSets()
{
    emptySet(mHintSet);
    for (Ogre::BillboardSet* set : mMarkerSets)
        emptySet(set);
}

void TLIconManager::destroyBillboardSets()
{
    if (mNode == nullptr)
        return;
    clearBillboardSets();
    // Fetched while the node still exists, since the scene manager is needed after the node is
    // gone.
    Ogre::SceneManager* scene = mNode->getCreator();
    // The sets are detached before the node is destroyed and destroyed only afterwards, so neither
    // side is left pointing at the other.
    mNode->detachAllObjects();
    if (Ogre::SceneNode* parent = mNode->getParentSceneNode())
        parent->removeChild(mNode);
    scene->destroySceneNode(mNode);
    scene->destroyBillboardSet(mHintSet);
    for (Ogre::BillboardSet*& set : mMarkerSets)
    {
        scene->destroyBillboardSet(set);
        set = nullptr;
    }
    // updateFarMarker tests this pointer and createBillboardSets tests mNode; resetting both stops
    // the drawing and allows the sets to be built anew.
    mHintSet = nullptr;
    mNode = nullptr;
}

// Adds billboards and takes none away, so the sets have to be cleared before each new pass over
// the units, or old markers pile up.
void TLIconManager::updateFarMarker(TLUnit& unit, const Frame& frame)
{
    if (mHintSet == nullptr)
        return;
    if ((!unit.isShip() && !isAircraft(unit)) || unit.isGround())
        return;
    // An inactive unit still counts as long as it is marked visible.
    const bool hidden = (unit.Flags & TLUnit::UF_INACTIVE) != 0 && !unit.IsVisible;
    if (unit.isDead() || hidden || (!unit.isMine() && !unit.isVisibleForPlayer(frame.myPlayer)))
        return;
    const Ogre::Vector3& position = unit.getPosition();
    // Distance along the view direction, not the straight distance to the eye: perspective shrinks
    // things by this depth, so the sizes are based on it.
    const float depth = frame.direction.dotProduct(position - frame.eye);
    if (!frame.camera->isVisible(position))
        return;
    // Decided before the marker, so a near enemy aircraft gets its hint even when it is too large
    // on screen to want a marker. The range test compares squares to save the root.
    if (isAircraft(unit) && unit.getPlayerId() != frame.mySide && mTargetingHints && frame.player != nullptr &&
        (position - frame.eye).squaredLength() < mHintRangeSquared)
        addHint(unit, frame, depth);
    if ((mCockpitMode && &unit == frame.player) || !markerWanted(unit, frame, depth))
        return;
    // getMarkerShape and markerRow both stay inside the table, so the index needs no check here.
    Ogre::BillboardSet* set = mMarkerSets[std::size_t(markerRow(unit.getPlayerId()) * MARKER_SHAPES +
                                                      getMarkerShape(unit))];
    const Ogre::Vector3 towardsUnit = (position - frame.eye).normalisedCopy();
    // Sized by the unit's depth, not the marker's own: with a far icon size of 50, a unit at depth
    // 1000 gets a marker 20 units wide.
    if (Ogre::Billboard* marker = set->createBillboard(position - towardsUnit * MARKER_LEAD))
        marker->setDimensions(depth / mFarIconSize, depth / mFarIconSize);
}

// Needs a frame with a player, which updateFarMarker checks before calling.
void TLIconManager::addHint(TLUnit& unit, const Frame& frame, float depth)
{
    // Drawn on one machine only: the target's saved aim cache stays as logic left it.
    const Ogre::Vector3 aim = frame.player->getAimPointFor(unit);
    // Without a gun to aim there is no point to show.
    if (aim == Ogre::Vector3::ZERO)
        return;
    if (Ogre::Billboard* hint = mHintSet->createBillboard(aim))
        hint->setDimensions(depth * HINT_SIZE_PER_DEPTH, depth * HINT_SIZE_PER_DEPTH);
}

bool TLIconManager::markerWanted(const TLUnit& unit, const Frame& frame, float depth) const
{
    if (frame.allMarkers)
        return true;
    if (depth <= MARKER_NEAREST_DEPTH)
        return false;
    // Projects the unit's centre and a point one bounding radius to its right; their distance is
    // the radius in pixels. A radius of 8 pixels gives 64 and wants a marker, one of 9 gives 81
    // and does not.
    const Ogre::Vector3& position = unit.getPosition();
    const Ogre::Vector2 centre = TLIconScreen::project(frame.screen, position);
    const Ogre::Vector2 edge = TLIconScreen::project(frame.screen, position + frame.right * unit.BoundingRadius);
    return (edge - centre).squaredLength() <= SMALL_SQUARED_PIXELS;
}
