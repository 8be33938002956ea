/*
 * Shows the speed and height panel for the current selection and turns its buttons and bars into
 * orders for the selected units. update gathers facts over the selection and sets ranges and
 * captions; scrollPerformed later reads the bar positions against those stored ranges, so update
 * has to come first. Every order goes through issue, which packs a payload and either hands it to
 * the network sender or decodes it on the spot with onCommandFromNet. The decoded order calls one
 * of the let methods, which look the selection up again when they run.
 */
#include "TLMovementMenu.h"

#include "Log.h"
#include "NetDataChunk.h"
#include "ScriptContext.h"
#include "TLAirUnit.h"
#include "TLBattlePlacerView.h"
#include "TLUIActionUnits.h"
#include "TLUIPanelSender.h"
#include "TLUnit.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TLUnitSelection.h"
#include "TextConvert.h"

#include "OgreExt/ActionEvent.h"
#include "OgreExt/GuiManager.h"
#include "OgreExt/ScrollBarGuiElement.h"
#include "OgreExt/ScrollEvent.h"

#include "OgreExt/Exception.h"

#include <OgreOverlay.h>
#include <OgreOverlayElement.h>
#include <OgreOverlayManager.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

namespace
{
// Selections hold every player's units; this asks for all of them.
const std::int32_t ANY_OWNER_OF_SELECTION = 100;
// A bar runs over 100 positions with a page of 10.
const unsigned BAR_PAGE = 10;
// 100 positions plus one page, so that the top of the page can run from 0 to 100 and the share in
// scrollPerformed from 0 to 1.
const unsigned BAR_TOTAL = 110;
const float BAND_HALF = 150.0f;
const float AIR_LOW = 200.0f;
const float AIR_HIGH = 2000.0f;
const float SUBMARINE_LOW = -60.0f;
// Speeds are shown in kilometres an hour, ships' in their own scale.
const float SPEED_TO_CAPTION = 3.6f;
const float SHIP_SPEED_SCALE = 50.0f;
const float NO_SPEED_YET = 10000.0f;

OgreExt::GuiElement* menuElement(const char* name)
{
    if (Ogre::OverlayManager::getSingletonPtr() == nullptr)
        return nullptr;
    return OgreExt::GuiManager::getSingleton().findGuiElement(name);
}

Ogre::OverlayElement* overlayElement(const char* name)
{
    Ogre::OverlayManager* overlays = Ogre::OverlayManager::getSingletonPtr();
    return overlays != nullptr && overlays->hasOverlayElement(name) ? overlays->getOverlayElement(name) : nullptr;
}

bool isMenuAircraft(const TLUnit& unit) { return (unit.Flags & TLUnit::UF_IS_PLANE) != 0; }

// Where a value lies between the bar's top end (0) and bottom end (100);
// an empty range puts it at the top.
float barPosition(float top, float value, float bottom)
{
    if (top == bottom)
        return 0.0f;
    // For top 2000, bottom 200 and value 1100 this is 900 × 100 / 1800 = 50. A range below zero,
    // such as 0 down to -60, works the same way.
    return std::clamp((top - value) * 100.0f / (top - bottom), 0.0f, 100.0f);
}

const char* logTextOf(std::uint32_t subKind)
{
    // The texts stand in the order of the sub-kind numbers. The index is not checked here:
    // onCommandFromNet lets only sub-kinds up to SET_SPEED get this far.
    static const char* const TEXTS[] = {"net: letLevelVeloSelectedUnitsFromNet", "net: letMaxVeloSelectedUnits",
                                        "net: letOwnVeloSelectedUnits", "net: letSetHeightSelectedUnits",
                                        "net: letSetVeloSelectedUnits"};
    return TEXTS[subKind];
}

// What the opening gathers over every selected unit, whoever owns it.
struct SelectionFacts
{
    std::size_t units = 0;
    std::size_t submarines = 0;
    std::size_t aircraft = 0;
    bool allShips = true;
    float heights = 0.0f;
    float speeds = 0.0f;
    float lowestSpeed = std::numeric_limits<float>::max();
    float highestSpeed = std::numeric_limits<float>::lowest();
    float bandMiddles = 0.0f;

    void look(const TLUnit& unit)
    {
        ++units;
        allShips = allShips && unit.isShip();
        if (std::strcmp(TLUIActionUnits::className(unit), "Submarine") == 0)
            ++submarines;
        heights += unit.getPosition().y;
        speeds += unit.getSpeed();
        lowestSpeed = std::min(lowestSpeed, unit.getMinSpeed());
        highestSpeed = std::max(highestSpeed, unit.getMaxSpeed());
        if (!isMenuAircraft(unit))
            return;
        ++aircraft;
        // The flag alone counts the unit as an aircraft; the height band is a part of TLAirUnit,
        // so a flagged unit of another class adds nothing to the sum.
        if (const auto* plane = dynamic_cast<const TLAirUnit*>(&unit))
            bandMiddles += (plane->FlyingHeightMin + plane->FlyingHeightMax) * 0.5f;
    }
};
}

TLMovementMenu::TLMovementMenu()
{
    msMenu = this;
    if (Ogre::OverlayManager* overlays = Ogre::OverlayManager::getSingletonPtr())
        mOverlay = overlays->getByName(OVERLAY);
    if (mOverlay != nullptr)
        mOverlay->hide();
    for (const char* name : {LEVEL_BUTTON, MAX_BUTTON, SELF_BUTTON})
        if (OgreExt::GuiElement* button = menuElement(name))
        {
            button->addActionListener(this);
            mButtons.push_back(button);
        }
    mHeightBar = dynamic_cast<OgreExt::ScrollBarGuiElement*>(menuElement(HEIGHT_BAR));
    mSpeedBar = dynamic_cast<OgreExt::ScrollBarGuiElement*>(menuElement(SPEED_BAR));
    for (OgreExt::ScrollBarGuiElement* bar : {mHeightBar, mSpeedBar})
        if (bar != nullptr)
            bar->addScrollListener(this);
    // Missing parts are logged and otherwise tolerated: the methods below test the overlay and the
    // bars before they use them.
    if (mOverlay == nullptr || mButtons.size() != 3 || mHeightBar == nullptr || mSpeedBar == nullptr)
        logError("TLMovementMenu::TLMovementMenu", "The overlays lack parts of " + std::string(OVERLAY));
}

TLMovementMenu::~TLMovementMenu()
{
    // Only elements still there are told: the overlays may have gone first.
    if (auto* bar = dynamic_cast<OgreExt::ScrollBarGuiElement*>(menuElement(HEIGHT_BAR)))
        bar->removeScrollListener(this);
    if (auto* bar = dynamic_cast<OgreExt::ScrollBarGuiElement*>(menuElement(SPEED_BAR)))
        bar->removeScrollListener(this);
    for (const char* name : {LEVEL_BUTTON, MAX_BUTTON, SELF_BUTTON})
        if (OgreExt::GuiElement* button = menuElement(name))
            button->removeActionListener(this);
    // A later menu may have taken the place already; then it stays.
    if (msMenu == this)
        msMenu = nullptr;
}

bool TLMovementMenu::isShown() const { return mOverlay != nullptr && mOverlay->isVisible(); }

void TLMovementMenu::update(bool show)
{
    const TLUnitHost* host = TLUnitHost::get();
    std::vector<SharedRef<TLUnit>> selected;
    // With `show` false nothing is collected, so the panel hides just as it does for an empty
    // selection, and the ranges keep their last values.
    if (show && theTLUnitManager != nullptr)
        theTLUnitManager->getSelection(host != nullptr ? host->getMyPlayerNum() : 0)
            .getUnits(selected, ANY_OWNER_OF_SELECTION);
    if (selected.empty())
    {
        if (mOverlay != nullptr)
            mOverlay->hide();
        return;
    }
    SelectionFacts facts;
    for (const SharedRef<TLUnit>& unit : selected)
        facts.look(*unit);
    const bool allSubmarines = facts.submarines == facts.units;
    const bool allAircraft = facts.aircraft == facts.units;
    // Submarines being deployed are set to their depth here.
    const bool deploying = host != nullptr && host->isDeployMode(host->getMyPlayerNum());
    // Ships alone hide the height controls, unless all of them are submarines and the host is in
    // deploy mode; a selection with any other unit shows them.
    showHeightControls(!facts.allShips || (deploying && allSubmarines));
    // No height is averaged from nothing: a selection without aircraft and
    // submarines keeps the bar's lower end.
    const std::size_t flying = facts.submarines + facts.aircraft;
    float currentHeight = flying > 0 ? facts.heights / static_cast<float>(flying) : 0.0f;
    float currentSpeed = facts.speeds / static_cast<float>(facts.units);
    float low = SUBMARINE_LOW;
    float high = 0.0f;
    float middle = facts.bandMiddles;
    // Submarines alone keep the range from 0 down to -60. Every other selection gets 200 to 2000,
    // and its current height and speed are pulled into their ranges.
    if (!allSubmarines)
    {
        low = AIR_LOW;
        high = AIR_HIGH;
        middle = facts.aircraft > 0 ? facts.bandMiddles / static_cast<float>(facts.aircraft) : 0.0f;
        currentHeight = std::clamp(currentHeight, AIR_LOW, AIR_HIGH);
        if (currentSpeed < facts.lowestSpeed)
            currentSpeed = facts.lowestSpeed;
        else if (currentSpeed > facts.highestSpeed)
            currentSpeed = facts.highestSpeed;
    }
    setRanges(facts.lowestSpeed, currentSpeed, facts.highestSpeed, low, currentHeight, high, middle, facts.allShips,
              allSubmarines, allAircraft);
    if (mOverlay != nullptr)
        mOverlay->show();
}

void TLMovementMenu::setRanges(float lowestSpeed, float currentSpeed, float highestSpeed, float lowHeight,
                               float currentHeight, float highHeight, float middleHeight, bool allShips,
                               bool allSubmarines, bool allAircraft)
{
    mLowestSpeed = lowestSpeed;
    mCurrentSpeed = currentSpeed;
    mHighestSpeed = highestSpeed;
    mLowHeight = lowHeight;
    mMiddleHeight = middleHeight;
    mHighHeight = highHeight;
    const float heightPosition = barPosition(highHeight, middleHeight, lowHeight);
    if (mHeightBar != nullptr)
        mHeightBar->setLimits(static_cast<unsigned>(heightPosition), BAR_PAGE, BAR_TOTAL);
    if (mSpeedBar != nullptr)
        mSpeedBar->setLimits(static_cast<unsigned>(barPosition(highestSpeed, currentSpeed, lowestSpeed)), BAR_PAGE,
                             BAR_TOTAL);
    setCaption("TL/MovementMenu/UpHeight", highHeight);
    setCaption("TL/MovementMenu/DownHeight", lowHeight);
    // A selection of ships only with a highest speed of 0.2 shows 0.2 × 50 × 3.6 = 36.00. The
    // factors touch the captions alone; the stored speeds, from which scrollPerformed makes its
    // orders, go without them.
    setCaption("TL/MovementMenu/UpVelo", highestSpeed * (allShips ? SHIP_SPEED_SCALE : 1.0f) * SPEED_TO_CAPTION);
    setCaption("TL/MovementMenu/DownVelo", lowestSpeed * (allAircraft ? 1.0f : SHIP_SPEED_SCALE) * SPEED_TO_CAPTION);
    // A middle of 0 means that no aircraft gave a height band, so the mark is left where it was;
    // for submarines 0 is a proper value, the top of their range.
    if (middleHeight > 0.0f || allSubmarines)
        placeHeightMark(heightPosition, currentHeight);
}

void TLMovementMenu::setCaption(const char* element, float value)
{
    OgreExt::GuiElement* caption = menuElement(element);
    if (caption == nullptr)
        return;
    char text[64];
    std::snprintf(text, sizeof(text), "%.2f", static_cast<double>(value));
    caption->setCaptionW(utf8ToUtf16(text));
}

void TLMovementMenu::placeHeightMark(float heightPosition, float currentHeight)
{
    Ogre::OverlayElement* mark = overlayElement("TL/MovementMenu/HMark");
    if (mark == nullptr || mHeightBar == nullptr)
        return;
    Ogre::OverlayElement* bar = mHeightBar->getOverlayElement();
    Ogre::OverlayElement* up = mHeightBar->getUpButton();
    const float upHeight = up != nullptr ? up->getHeight() : 0.0f;
    // The track is the bar less a button's height at both ends. With a bar of 240, a button of 20
    // and position 55, the mark's centre lies 20 + 200 × 55 / 110 = 120 below the bar's top.
    mark->setTop(bar->getTop() + upHeight + (bar->getHeight() - 2.0f * upHeight) * heightPosition / BAR_TOTAL
                 - mark->getHeight() * 0.5f);
    if (OgreExt::GuiElement* text = menuElement("TL/MovementMenu/HMark/Text"))
    {
        char caption[64];
        std::snprintf(caption, sizeof(caption), "%.2f", static_cast<double>(currentHeight));
        text->setCaptionW(utf8ToUtf16(caption));
    }
}

void TLMovementMenu::showHeightControls(bool show)
{
    for (const char* name :
         {HEIGHT_BAR, "TL/MovementMenu/UpHeight", "TL/MovementMenu/DownHeight", "TL/MovementMenu/HMark"})
        if (Ogre::OverlayElement* element = overlayElement(name))
            show ? element->show() : element->hide();
}

void TLMovementMenu::actionPerformed(OgreExt::ActionEvent* event)
{
    if (event == nullptr)
        return;
    const std::string& name = event->getActionCommand();
    if (name == LEVEL_BUTTON)
        issue(LEVEL_SPEED, 0.0f);
    else if (name == MAX_BUTTON)
        issue(MAX_SPEED, 0.0f);
    else if (name == SELF_BUTTON)
        issue(OWN_SPEED, 0.0f);
}

void TLMovementMenu::scrollPerformed(OgreExt::ScrollEvent* event)
{
    if (event == nullptr || event->getSource() == nullptr)
        return;
    // Position 0 is the upper end. A top position of 25 gives 0.25, and a height bar from 2000 to
    // 200 then gives 2000 - 1800 × 0.25 = 1550.
    const float share = static_cast<float>(event->getTopVisible()) * 0.01f;
    if (event->getSource() == mSpeedBar)
    {
        issue(SET_SPEED, mHighestSpeed + (mLowestSpeed - mHighestSpeed) * share);
        return;
    }
    if (event->getSource() != mHeightBar)
        return;
    const float height = mHighHeight + (mLowHeight - mHighHeight) * share;
    issue(SET_HEIGHT, height);
    const TLUnitHost* host = TLUnitHost::get();
    ScriptContext* script = host != nullptr ? host->getScriptContext() : nullptr;
    // The script gets the plain band, 1400 to 1700 for a height of 1550, without the limits that
    // letSetHeightSelectedUnits applies. It is called here directly, whether or not the order went
    // to the network.
    if (mHeightScript.empty() || script == nullptr)
        return;
    const LuaObject band = script->newTable();
    band.setNumber("hMin", height - BAND_HALF);
    band.setNumber("hMax", height + BAND_HALF);
    script->callFunction(script->getGlobal(mHeightScript), band);
}

void TLMovementMenu::issue(std::uint32_t subKind, float value)
{
    const TLUnitHost* host = TLUnitHost::get();
    const std::int32_t player = host != nullptr ? host->getMyPlayerNum() : 0;
    const bool client = host != nullptr && host->hasNetClient();
    // A network client with its main menu active drops the order: it is neither sent nor run.
    if (client && host->isMainMenuActive())
        return;
    TLUIPanelSender* sender = TLUIPanelSender::get();
    auto payload = std::make_unique<NetDataChunk>();
    writeCommand(*payload, static_cast<std::uint8_t>(player), value, subKind);
    // Once the sender has taken the payload, nothing is run here. Without a sender, or when it
    // refuses, the order runs locally.
    if (client && sender != nullptr && sender->sendPanelCommand(COMMAND_KIND, *payload))
        return;
    std::string error;
    // The local way uses the same decoding, so a value that is not finite is refused here as well;
    // the error text is dropped.
    if (const std::function<void()> run = onCommandFromNet(*payload, error))
        run();
}

void TLMovementMenu::writeCommand(NetDataChunk& chunk, std::uint8_t player, float value, std::uint32_t subKind)
{
    chunk.player = player;
    std::uint32_t bits = 0;
    static_assert(sizeof(bits) == sizeof(value), "the value travels as 32 bits");
    std::memcpy(&bits, &value, sizeof(bits));
    // The inner call comes first, which puts the value at offset 0 and the sub-kind at 4.
    // onCommandFromNet reads at those fixed offsets, so the chunk has to come in empty.
    chunk.putValue(chunk.putValue(chunk.data + chunk.size, bits), subKind);
}

// Checks the payload now and leaves the work to the returned function, which the caller runs. An
// empty function means that the payload was refused, and `error` says why.
std::function<void()> TLMovementMenu::onCommandFromNet(const NetDataChunk& chunk, std::string& error)
{
    error.clear();
    if (chunk.size < 2 * sizeof(std::uint32_t) || chunk.size > NetDataChunk::MAX_DATA)
    {
        error = "the payload ends early";
        return {};
    }
    std::uint32_t bits = 0;
    std::uint32_t subKind = 0;
    std::memcpy(&bits, chunk.data, sizeof(bits));
    std::memcpy(&subKind, chunk.data + sizeof(bits), sizeof(subKind));
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof(value));
    // A speed or height no bar gives would spread to every machine's units.
    if (!std::isfinite(value))
    {
        error = "its value is not a number";
        return {};
    }
    const std::int32_t player = chunk.player;
    // An unknown sub-kind is not reported as an error: it gives a function that does nothing. The
    // test also keeps logTextOf inside its table.
    if (subKind > SET_SPEED)
        return [] {};
    // The captures are copies, so the chunk may be gone by the time the function runs.
    return [player, value, subKind] {
        switch (subKind)
        {
        case LEVEL_SPEED: letLevelVeloSelectedUnits(player); break;
        case MAX_SPEED: letMaxVeloSelectedUnits(player); break;
        case OWN_SPEED: letOwnVeloSelectedUnits(player); break;
        case SET_HEIGHT: letSetHeightSelectedUnits(player, value); break;
        default: letSetVeloSelectedUnits(player, value); break;
        }
        logInfo("TLMovementMenu::onCommandFromNet", logTextOf(subKind));
    };
}

// The selection may hold other players' units, which the ownership test sifts out. The result
// holds plain pointers without references, so the callers use it at once and do not keep it.
std::vector<TLUnit*> TLMovementMenu::ownedSelection(std::int32_t player)
{
    std::vector<TLUnit*> owned;
    if (theTLUnitManager == nullptr)
        return owned;
    std::vector<SharedRef<TLUnit>> selected;
    theTLUnitManager->getSelection(player).getUnits(selected, ANY_OWNER_OF_SELECTION);
    for (const SharedRef<TLUnit>& unit : selected)
        if (TLUIActionUnits::isOwnedBy(*unit, player))
            owned.push_back(unit.get());
    return owned;
}

void TLMovementMenu::letLevelVeloSelectedUnits(std::int32_t player)
{
    const std::vector<TLUnit*> owned = ownedSelection(player);
    float shipSpeed = NO_SPEED_YET;
    float airSpeed = NO_SPEED_YET;
    for (const TLUnit* unit : owned)
    {
        // Ships and other units have separate minima: aircraft at 150 and 120 selected with a ship
        // at 0.2 both go to 120, and the ship keeps 0.2. A ship for which isGround holds does not
        // count towards the minimum but is still given it.
        if (!unit->isShip())
            airSpeed = std::min(airSpeed, unit->getSpeed());
        else if (!unit->isGround())
            shipSpeed = std::min(shipSpeed, unit->getSpeed());
    }
    for (TLUnit* unit : owned)
        unit->setSpeed(unit->isShip() ? shipSpeed : airSpeed);
}

void TLMovementMenu::letMaxVeloSelectedUnits(std::int32_t player)
{
    for (TLUnit* unit : ownedSelection(player))
        unit->setSpeed(unit->getMaxSpeed());
}

void TLMovementMenu::letOwnVeloSelectedUnits(std::int32_t player)
{
    for (TLUnit* unit : ownedSelection(player))
    {
        // This only ever raises a speed: with limits of 100 and 300 a unit at 150 goes to 200, and
        // one at 250 stays as it is.
        const float cruising = unit->getMinSpeed() + (unit->getMaxSpeed() - unit->getMinSpeed()) * 0.5f;
        if (unit->getSpeed() < cruising)
            unit->setSpeed(cruising);
    }
}

void TLMovementMenu::letSetHeightSelectedUnits(std::int32_t player, float height)
{
    // The two limits have clamps of their own, so that the lower stays below the upper for every
    // height: 200 gives 150 to 350, and 5000 gives 2850 to 3000.
    const float lower = std::clamp(height - BAND_HALF, 150.0f, 2850.0f);
    const float upper = std::clamp(height + BAND_HALF, 350.0f, 3000.0f);
    const TLUnitHost* host = TLUnitHost::get();
    TLBattlePlacerView* placer = theTLUnitManager != nullptr ? theTLUnitManager->getBattlePlacer() : nullptr;
    // In deploy mode the plain height counts, not the band, and ownership is not tested here: each
    // selected unit is passed to the placer with its x and z unchanged.
    if (host != nullptr && placer != nullptr && host->isDeployMode(player))
    {
        // The placer's own rules decide the height each unit may take.
        std::vector<SharedRef<TLUnit>> selected;
        theTLUnitManager->getSelection(player).getUnits(selected, ANY_OWNER_OF_SELECTION);
        for (const SharedRef<TLUnit>& unit : selected)
        {
            Ogre::Vector3 position = unit->getPosition();
            position.y = height;
            placer->moveUnitTo(unit.get(), position, 0);
        }
        return;
    }
    // Outside deploy mode only aircraft take a height; a unit needs both the class, which has
    // setFlyingHeight, and the flag.
    for (TLUnit* unit : ownedSelection(player))
        if (auto* plane = dynamic_cast<TLAirUnit*>(unit))
            if (isMenuAircraft(*unit))
                plane->setFlyingHeight(lower, upper);
}

void TLMovementMenu::letSetVeloSelectedUnits(std::int32_t player, float speed)
{
    // Each unit gets the same figure, though the bar spans the lowest minimum to the highest
    // maximum of the whole selection.
    for (TLUnit* unit : ownedSelection(player))
        unit->setSpeed(speed);
}
