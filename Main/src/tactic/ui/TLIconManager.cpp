/*
 * Keeps screen icons in step with the units of the battle, rebuilding their text, place and
 * transparency every frame. update() finishes the setup if needed, drops entries of units that are
 * gone, gathers the camera and player data into one Frame, then takes each unit through its far
 * marker and its panel or arrow, and lastly runs the fading. Panels, arrows and arrow texts live
 * in three maps keyed by unit name, and an element is made the first time a unit needs it.
 * Changing the mode empties the maps, so the next update() starts afresh.
 */
#include "TLIconManager.h"

#include "ConfigValues.h"
#include "Log.h"
#include "TLUIAccess.h"
#include "TLUIHost.h"
#include "TLUnit.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TextConvert.h"

#include <OgreCamera.h>
#include <OgreOverlay.h>
#include <OgreOverlayContainer.h>
#include <OgreOverlayManager.h>
#include <OgreRenderTarget.h>

#include <cmath>
#include <cstdio>
#include <iterator>

TLIconManager* theTLIconManager = nullptr;

namespace
{
const char* const UPDATE = "TLIconManager::update";
const char* const INIT = "TLIconManager::init";
const char* const OVERLAY = "TL/GuiVisibleIcon";
const char* const CONTAINER = "TL/GuiVisibleIcon/Panel";
constexpr int MODE_LINE = 10;
constexpr float DEGREES_PER_RADIAN = 57.3f;

// Indexed directly by IconMode, so the order must follow the enum; setMode() checks the range
// first.
const char* const MODE_TEXTS[] = {"IDS_ICON_MANAGER_MODE_DISABLE", "IDS_ICON_MANAGER_MODE_1",
                                  "IDS_ICON_MANAGER_MODE_2", "IDS_ICON_MANAGER_MODE_3",
                                  "IDS_ICON_MANAGER_MODE_HIDE_ALL2"};

// Kilometres with two digits after the point.
std::u16string kilometres(float metres)
{
    // 1234 metres give "1.23". A number too long for the buffer is cut short by snprintf, which
    // still ends the text properly.
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(metres) * 0.001);
    return utf8ToUtf16(text);
}

std::u16string visibleName(const TLUnit& unit)
{
    std::wstring name;
    unit.getVisibleName(name, false);
    return wideToUtf16(name);
}

// The panel's text: its child named by the panel and "/Text".  The engine
// names template children once for all templates, so a second panel
// template carries its text under a longer name ending in "/Text".
Ogre::OverlayElement* panelText(Ogre::OverlayElement* panel)
{
    auto* container = dynamic_cast<Ogre::OverlayContainer*>(panel);
    if (container == nullptr)
        return nullptr;
    // Ogre's getChild() throws for an unknown name instead of returning null. That is an expected
    // case here, so the exception is dropped and the search by suffix follows.
    try
    {
        return container->getChild(panel->getName() + "/Text");
    }
    catch (const Ogre::Exception&)
    {
    }
    // For a child "A/B/Text" the comparison starts at position 3 and matches. The size test keeps
    // that position from wrapping below zero on shorter names.
    const std::string suffix = "/Text";
    for (const auto& [name, child] : container->getChildren())
        if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            return child;
    return nullptr;
}

// A mode outside the table shows panels and arrows like mode 2.
int effectiveMode(int mode)
{
    return mode >= TLIconManager::IM_HIDE && mode <= TLIconManager::IM_HIDE_ALL
               ? mode
               : TLIconManager::IM_SHOW_VISIBLES_AND_ARROWS;
}
}

TLIconManager::TLIconManager() { theTLIconManager = this; }

TLIconManager::~TLIconManager()
{
    destroyBillboardSets();
    clearAll();
    if (mOverlay != nullptr)
        mOverlay->hide();
    if (theTLIconManager == this)
        theTLIconManager = nullptr;
}

bool TLIconManager::enabled()
{
    // The setting is looked up once and then kept, so a later change has no effect until
    // forgetEnabledSetting() is called.
    if (!msEnabled)
        msEnabled = getBoolValue(TLUnitHost::configValue("TLevel.IconManagerEnabled"), false);
    return *msEnabled;
}

bool TLIconManager::init()
{
    // A failed attempt leaves mNeedsInit set, so update() tries again in the next frame. The
    // window is fetched last: once mRenderWindow is set, the overlay and its container have been
    // found too.
    if (!mNeedsInit)
        return true;
    createBillboardSets();
    Ogre::OverlayManager* overlays = Ogre::OverlayManager::getSingletonPtr();
    mOverlay = overlays != nullptr ? overlays->getByName(OVERLAY) : nullptr;
    if (mOverlay == nullptr)
    {
        logInfo(INIT, "TLIconManager:: Cant find TL/GuiVisibleIcon!!!");
        return false;
    }
    mOverlay->show();
    mContainer = mOverlay->getChild(CONTAINER);
    if (mContainer == nullptr)
    {
        logInfo(INIT, "TLIconManager:: Cant get TL/GuiVisibleIcon/Panel!!!");
        return false;
    }
    mRenderWindow = TLUIHost::get().getMainRenderTarget();
    if (mRenderWindow == nullptr)
    {
        logInfo(INIT, "TLIconManager:: Cant get RenderWindow!!!");
        return false;
    }
    mNeedsInit = false;
    return true;
}

void TLIconManager::update(Ogre::Camera* camera)
{
    // Reset before the early returns, so a frame that shows nothing reports 0 units and not the
    // count of the frame before.
    mUnitsVisited = 0;
    if (!enabled())
        return;
    init();
    // Billboards are built anew each frame. Clearing them before the mode test also takes them off
    // the screen when everything is hidden.
    clearBillboardSets();
    if (mMode == IM_HIDE_ALL || mRenderWindow == nullptr || camera == nullptr || theTLUnitManager == nullptr)
        return;
    // The loop below meets only units the manager still holds, so icons of the others have to be
    // dropped separately.
    dropLeftUnits();
    const Frame frame = makeFrame(*camera);
    for (const auto& [name, unit] : theTLUnitManager->getUnits())
    {
        ++mUnitsVisited;
        if (!unit)
        {
            logInfo(UPDATE, "TLIconManager:: Cant get unit!!!");
            continue;
        }
        // Done for every unit present, before updateUnit() turns away ground units and other kinds
        // that get no panel or arrow.
        updateFarMarker(*unit, frame);
        updateUnit(name, *unit, frame);
    }
    // Comes after the loop, so icons that updateUnit() has just handed to the fading list are
    // already in it.
    if (mContainer != nullptr)
        runFading();
}

// Needs a non-null mRenderWindow, which update() has checked. Values shared by all units are
// worked out once here instead of once per unit.
TLIconManager::Frame TLIconManager::makeFrame(Ogre::Camera& camera) const
{
    Frame frame;
    frame.width = static_cast<float>(mRenderWindow->getWidth());
    frame.height = static_cast<float>(mRenderWindow->getHeight());
    frame.screen = TLIconScreen::screenMatrix(camera, frame.width, frame.height);
    frame.camera = &camera;
    frame.eye = camera.getDerivedPosition();
    frame.direction = camera.getDerivedDirection();
    TLUnitHost* host = TLUnitHost::get();
    frame.player = host != nullptr ? host->getLocalPlayerUnit() : nullptr;
    frame.aimed = frame.player != nullptr ? TLUIHost::get().getAimedUnit() : nullptr;
    frame.network = host != nullptr && host->hasNetClient();
    frame.right = frame.direction.crossProduct(camera.getDerivedUp()).normalisedCopy();
    frame.allMarkers = TLUIAccess::isShiftDown();
    if (host != nullptr)
    {
        frame.myPlayer = host->getMyPlayerNum();
        frame.mySide = host->getMySidePlayerNum();
    }
    frame.distanceUnit = host != nullptr && host->hasTacticalText("ID_KM_MINI") ? host->getTacticalText("ID_KM_MINI")
                                                                                  : u"km";
    return frame;
}

void TLIconManager::updateUnit(const std::string& name, TLUnit& unit, const Frame& frame)
{
    // Ground units and what is neither ship nor aircraft keep what they have.
    const bool aircraft = (unit.Flags & TLUnit::UF_IS_PLANE) != 0;
    if ((!unit.isShip() && !aircraft) || unit.isGround())
        return;
    TLUnitHost* host = TLUnitHost::get();
    const int me = host != nullptr ? host->getMyPlayerNum() : 0;
    const bool hidden = !unit.isMine() && !unit.isVisibleForPlayer(me);
    if (unit.isDead() || (unit.Flags & TLUnit::UF_INACTIVE) != 0 || hidden)
    {
        // Icons of a dead unit go to the fading list, while those of an inactive or hidden one
        // vanish at once, so that nothing lingers on the screen to show where it was.
        removeAll(name, !unit.isDead());
        return;
    }
    const Ogre::Vector3& position = unit.getPosition();
    // Distance along the view direction, not straight to the unit: 500 ahead and 300 to the side
    // gives a depth of 500. It is negative behind the camera, which showArrow() relies on.
    const float depth = frame.direction.dotProduct(position - frame.eye);
    const int mode = effectiveMode(mMode);
    const bool aimed = &unit == frame.aimed;
    const bool onScreen = frame.camera->isVisible(position);
    // The aimed unit keeps its panel even in IM_HIDE. A unit on the screen but outside the depth
    // limits gets neither panel nor arrow, since arrows are for units off the screen.
    if (onScreen && depth > mLaw.nearDepth && depth < mLaw.farDepth && (mode != IM_HIDE || aimed))
        showIconPanel(name, unit, frame, depth);
    else
        removeIconPanel(name, true);
    const float distanceSquared = (position - frame.eye).squaredLength();
    // IM_HIDE_ALL does not get this far because update() returns first, so this leaves modes 2 and
    // 3, and the aimed unit in the others.
    const bool arrowMode = (mode != IM_HIDE && mode != IM_SHOW_VISIBLES) || aimed;
    if (&unit != frame.player && !onScreen && distanceSquared < mLaw.arrowRangeSquared && arrowMode)
        showArrow(name, unit, frame, depth);
    else
    {
        removeArrow(name, true);
        removeArrowText(name, true);
    }
}

std::string TLIconManager::caption(const TLUnit& unit, const Frame& frame, const std::u16string& body) const
{
    std::u16string text;
    if (frame.network)
    {
        // Used without a null test because makeFrame() sets frame.network only when there is a
        // host.
        TLUnitHost* host = TLUnitHost::get();
        text = host->getPlayerName(unit.getPlayerId(), true) + u"\n";
    }
    return utf16ToUtf8(text + body);
}

TLIconManager::Element* TLIconManager::takeOrCreate(ElementMap& map, const std::string& name, const TLUnit& unit,
                                                    Creator create, const char* failure)
{
    // The pointer leads into a std::map, whose entries stay in place when others are added. It is
    // good until the unit's own entry is removed.
    auto found = map.find(name);
    Element* element = found != map.end() ? &found->second : (this->*create)(name, unit);
    if (element == nullptr)
        logInfo(UPDATE, failure);
    return element;
}

void TLIconManager::showIconPanel(const std::string& name, const TLUnit& unit, const Frame& frame, float depth)
{
    Element* panel = takeOrCreate(mIconPanels, name, unit, &TLIconManager::createIconPanel, "TLIconManager:: Cant get guiElement!!!");
    if (panel == nullptr)
        return;
    Ogre::OverlayElement* element = panel->overlay();
    Ogre::OverlayElement* text = panelText(element);
    if (text == nullptr)
    {
        logInfo(UPDATE, "TLIconManager:: Cant get child text!!!");
        return;
    }
    const float distance = (unit.getPosition() - frame.eye).length();
    text->setCaption(caption(unit, frame, visibleName(unit) + u"\n" + kilometres(distance) + frame.distanceUnit));
    const Ogre::Vector2 p = TLIconScreen::project(frame.screen, unit.getPosition());
    // Lifts the panel by its own height so that its bottom edge meets the unit's point: with y at
    // 300 and a height of 40, the top is at 260.
    element->setPosition(p.x, p.y - element->getHeight());
    // The panel fades by depth, whereas the arrow fades by squared distance. The text has a colour
    // of its own and needs the same alpha set separately.
    const float alpha = mLaw.panelAlpha(depth);
    Ogre::ColourValue colour = text->getColour();
    colour.a = alpha;
    text->setColour(colour);
    setElementAlpha(*panel, alpha);
}

void TLIconManager::showArrow(const std::string& name, const TLUnit& unit, const Frame& frame, float depth)
{
    Element* arrow = takeOrCreate(mArrows, name, unit, &TLIconManager::createArrow, "TLIconManager:: Cant create guiElement!!!");
    if (arrow == nullptr)
        return;
    Ogre::Vector2 p = TLIconScreen::project(frame.screen, unit.getPosition());
    // Projection turns a point behind the camera through the middle of the picture, so it is
    // turned back. In a window of 800 by 600, (200, 100) becomes (600, 500).
    if (depth < 0.0f)
        p = Ogre::Vector2(frame.width - p.x, frame.height - p.y);
    const TLIconScreen::Edge edge = TLIconScreen::classify(p, frame.width, frame.height);
    const Ogre::Vector2 centre = TLIconScreen::arrowCentre(p, edge, frame.width, frame.height);
    Ogre::OverlayElement* element = arrow->overlay();
    element->setPosition(centre.x - element->getWidth() / 2.0f, centre.y - element->getHeight() / 2.0f);
    const float alpha = mLaw.arrowAlpha((unit.getPosition() - frame.eye).squaredLength());
    Ogre::ColourValue colour = element->getColour();
    colour.a = alpha;
    element->setColour(colour);
    const Ogre::Vector2 d = p - Ogre::Vector2(frame.width / 2.0f, frame.height / 2.0f);
    // Screen y grows downwards, hence the minus sign, which makes angles run anticlockwise from
    // the right. A unit straight above the centre has d = (0, -100) and gives about 90 degrees.
    // The angle is taken from the projected point, not from the arrow's place at the edge.
    setArrowLook(*arrow, alpha, std::atan2(-d.y, d.x) * DEGREES_PER_RADIAN);
    if (mMode == IM_SHOW_ALL || &unit == frame.aimed)
        showArrowText(name, unit, frame, centre, edge, alpha);
    else
        removeArrowText(name, true);
}

void TLIconManager::showArrowText(const std::string& name, const TLUnit& unit, const Frame& frame,
                                  const Ogre::Vector2& arrowCentre, TLIconScreen::Edge edge, float alpha)
{
    Element* text = takeOrCreate(mArrowTexts, name, unit, &TLIconManager::createArrowText, "TLIconManager:: Cant create guiElement!!!");
    if (text == nullptr)
        return;
    const float distance = (unit.getPosition() - frame.eye).length();
    // The cast cuts the fraction off, so 0.756 shows as 75%, and a unit with less than one percent
    // left shows 0%.
    const int health = static_cast<int>(unit.getHealthFraction() * 100.0f);
    Ogre::OverlayElement* element = text->overlay();
    element->setCaption(caption(unit, frame,
                                visibleName(unit) + u"\n" + intToStringW(health) + u"%\n" + kilometres(distance) +
                                    frame.distanceUnit));
    // at() throws for an unknown name, so the arrow must be in mArrows before this is called;
    // showArrow(), the caller, obtains it first. Its half size lets the text be placed clear of
    // it.
    const Ogre::OverlayElement* arrow = mArrows.at(name).overlay();
    const Ogre::Vector2 half(arrow->getWidth() / 2.0f, arrow->getHeight() / 2.0f);
    const Ogre::Vector2 size(element->getWidth(), element->getHeight());
    const Ogre::Vector2 at =
        TLIconScreen::arrowTextPosition(edge, arrowCentre, half, size, frame.width, frame.height);
    element->setPosition(at.x, at.y);
    Ogre::ColourValue colour = element->getColour();
    colour.a = alpha;
    element->setColour(colour);
}

void TLIconManager::dropLeftUnits()
{
    const auto& units = theTLUnitManager->getUnits();
    for (ElementMap* map : {&mIconPanels, &mArrows, &mArrowTexts})
    {
        for (auto it = map->begin(); it != map->end();)
        {
            const auto unit = units.find(it->first);
            // A unit that died in its last frame fades like any other.
            const bool gone = unit == units.end() || !unit->second;
            // Removing an entry makes its own iterator invalid, so the following one is fetched
            // beforehand.
            auto next = std::next(it);
            if (gone)
                removeElement(*map, it->first, true);
            it = next;
        }
    }
}

void TLIconManager::setMode(const int& mode)
{
    // Without this return, setting the same mode again would destroy all icons and cut short any
    // fading.
    if (mode == mMode)
        return;
    // Only the message depends on these tests. A mode outside the table is stored all the same and
    // getMode() returns it; effectiveMode() then treats it as mode 2.
    if (!TLUIHost::get().isInterfaceDisabledByScript() && mode >= IM_HIDE && mode <= IM_HIDE_ALL)
    {
        if (TLUnitHost* host = TLUnitHost::get())
            host->showText(MODE_TEXTS[mode], MODE_LINE);
    }
    mMode = mode;
    clearAll();
}

void TLIconManager::clearAll()
{
    for (ElementMap* map : {&mIconPanels, &mArrows, &mArrowTexts})
    {
        for (const auto& entry : *map)
            destroyElement(entry.second);
        map->clear();
    }
    // Fading icons have left the maps, so they must be destroyed separately. The billboard sets
    // are only emptied here; the destructor is what destroys them.
    for (const Element& element : mFading)
        destroyElement(element);
    mFading.clear();
    clearBillboardSets();
}

namespace
{
// A template because Element is private to the class and cannot be named here; the map's type is
// deduced instead. The lookup uses find(), so asking about an unknown unit adds no entry.
template <typename Map>
Ogre::OverlayElement* findOverlay(const Map& map, const std::string& unit)
{
    auto found = map.find(unit);
    return found != map.end() ? found->second.overlay() : nullptr;
}
}

Ogre::OverlayElement* TLIconManager::getIconPanel(const std::string& unit) const
{
    return findOverlay(mIconPanels, unit);
}

Ogre::OverlayElement* TLIconManager::getArrow(const std::string& unit) const { return findOverlay(mArrows, unit); }

Ogre::OverlayElement* TLIconManager::getArrowText(const std::string& unit) const
{
    return findOverlay(mArrowTexts, unit);
}
