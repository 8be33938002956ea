/*
 * Runs the GUI as a whole: it registers the element factories, keeps modal overlays, finds the
 * element under a point and draws the tooltip. Modal overlays are stacked in mKeepers, and while
 * one is live and visible, hit tests look at nothing else. Overlays are held as raw pointers that
 * others may destroy, so they are compared with the engine's current list before being used.
 * _update, run at each frame start when a FrameHub exists, drops stale keepers, gives back
 * borrowed z orders and notices viewport changes. GuiElement's destructor calls in here so that a
 * dying tooltip is forgotten.
 */
#include "OgreExt/GuiSystem.h"

#include "OgreExt/BorderButtonGuiElement.h"
#include "OgreExt/BorderPanelGuiElement.h"
#include "OgreExt/ButtonGuiElement.h"
#include "OgreExt/CursorOverlay.h"
#include "OgreExt/EventProcessor.h"
#include "OgreExt/FrameHub.h"
#include "OgreExt/GuiElement.h"
#include "OgreExt/GuiElementFactory.h"
#include "OgreExt/GuiManager.h"
#include "OgreExt/PanelGuiElement.h"
#include "OgreExt/ScrollBarGuiElement.h"
#include "OgreExt/TextAreaGuiElement.h"
#include "OgreExt/TextBoxGuiElement.h"
#include "OgreExt/LayerLog.h"

#include <OgreOverlay.h>
#include <OgreOverlayContainer.h>
#include <OgreOverlayManager.h>

#include <algorithm>

namespace OgreExt
{
// Set by the constructor and cleared by the destructor; getSingleton dereferences it unchecked, so
// it needs a living system.
GuiSystem* GuiSystem::msSingleton = nullptr;

namespace
{
const char* const HOLDER_SUFFIX = "/OgreExt/Holder";

// A fresh snapshot of the engine's overlays, also used to tell which stored overlay pointers still
// refer to something.
std::vector<Ogre::Overlay*> allOverlays()
{
    std::vector<Ogre::Overlay*> overlays;
    auto it = Ogre::OverlayManager::getSingleton().getOverlayIterator();
    while (it.hasMoreElements())
        overlays.push_back(it.getNext());
    return overlays;
}

bool isWithin(Ogre::OverlayElement* element, const GuiElement* ancestor)
{
    // Without this test a plain engine element, for which from() gives null, would count as lying
    // within a null ancestor.
    if (ancestor == nullptr)
        return false;
    for (Ogre::OverlayElement* e = element; e != nullptr; e = e->getParent())
        if (GuiElement::from(e) == ancestor)
            return true;
    return false;
}
}

GuiSystem::GuiSystem()
{
    msSingleton = this;
    // The factories must be in place before any GUI element is created by type name.
    registerFactories();
    if (FrameHub* hub = FrameHub::getSingletonPtr())
        hub->addFrameListener(this);
}

GuiSystem::~GuiSystem()
{
    if (Ogre::OverlayManager* overlays = Ogre::OverlayManager::getSingletonPtr())
        if (Ogre::Overlay* tooltips = overlays->getByName(TOOLTIP_OVERLAY))
        {
            // Emptied first, so the overlay lets go of containers it does not own before it is
            // destroyed.
            tooltips->clear();
            overlays->destroy(tooltips);
        }
    mKeepers.clear();
    // Elements destroyed after this point find no system and skip their notification.
    msSingleton = nullptr;
}

GuiSystem& GuiSystem::getSingleton()
{
    return *msSingleton;
}

void GuiSystem::registerFactories()
{
    GuiManager& manager = GuiManager::getSingleton();
    manager.addGuiElementFactory(new GuiElementFactoryOf<PanelGuiElement>());
    manager.addGuiElementFactory(new GuiElementFactoryOf<BorderPanelGuiElement>());
    manager.addGuiElementFactory(new GuiElementFactoryOf<TextAreaGuiElement>());
    manager.addGuiElementFactory(new GuiElementFactoryOf<ButtonGuiElement>());
    manager.addGuiElementFactory(new GuiElementFactoryOf<BorderButtonGuiElement>());
    manager.addGuiElementFactory(new GuiElementFactoryOf<ScrollBarGuiElement>());
    manager.addGuiElementFactory(new GuiElementFactoryOf<TextBoxGuiElement>());
}

// Shows the overlay and makes it the current keeper. hide undoes both, and hiding the overlay
// directly also ends its modal state at the next sweep.
void GuiSystem::showModal(Ogre::Overlay* overlay)
{
    if (overlay == nullptr)
        return;
    Ogre::ushort highest = 0;
    for (Ogre::Overlay* other : allOverlays())
        if (other != overlay && other != cursorOverlay())
            highest = std::max(highest, other->getZOrder());
    if (overlay->getZOrder() <= highest && highest < MAX_OVERLAY_Z - 1)
    {
        // Saves the z order for hide or _update to restore. With the overlay at 200 and the
        // highest other one at 500, 200 is saved and 501 set. emplace keeps an existing entry, so
        // a second call does not overwrite the original value with a raised one.
        mZBeforeModal.emplace(overlay, overlay->getZOrder());
        overlay->setZOrder(highest + 1);
    }
    overlay->show();
    mKeepers.push(overlay);
}

// Although const, this prunes the stack before reading its top.
Ogre::Overlay* GuiSystem::getCurrentKeeper() const
{
    const std::vector<Ogre::Overlay*> live = allOverlays();
    mKeepers.sweep([&live](Ogre::Overlay* overlay) {
        // The order matters: isVisible may be called only once the pointer is known to be in the
        // live list.
        return std::find(live.begin(), live.end(), overlay) != live.end() && overlay->isVisible();
    });
    return mKeepers.top();
}

void GuiSystem::hide(Ogre::Overlay* overlay)
{
    if (overlay == nullptr)
        return;
    overlay->hide();
    mKeepers.remove(overlay);
    auto it = mZBeforeModal.find(overlay);
    // There is an entry only if showModal had to raise the overlay.
    if (it != mZBeforeModal.end())
    {
        overlay->setZOrder(it->second);
        mZBeforeModal.erase(it);
    }
}

// Finds or makes the overlay's container for elements that are not containers themselves. It is
// known by its name alone, overlay name plus suffix, and the casts rely on nothing else using that
// name.
Ogre::OverlayContainer* GuiSystem::holderOf(Ogre::Overlay* overlay, bool create)
{
    const Ogre::String name = overlay->getName() + HOLDER_SUFFIX;
    Ogre::OverlayManager& manager = Ogre::OverlayManager::getSingleton();
    if (manager.hasOverlayElement(name))
        return static_cast<Ogre::OverlayContainer*>(manager.getOverlayElement(name));
    if (!create)
        return nullptr;
    auto* holder = static_cast<PanelGuiElement*>(manager.createOverlayElement(PanelGuiElement::TYPE_NAME, name));
    // Covers the whole screen in relative units, so children keep screen positions, while drawing
    // nothing and taking no events of its own.
    holder->setMetricsMode(Ogre::GMM_RELATIVE);
    holder->setPosition(0, 0);
    holder->setDimensions(1, 1);
    holder->setTransparent(true);
    holder->setEventTransparent(true);
    overlay->add2D(holder);
    return holder;
}

// The engine accepts only containers at an overlay's top level, so other elements go into the
// holder.
void GuiSystem::add2D(Ogre::Overlay* overlay, Ogre::OverlayElement* element)
{
    if (overlay == nullptr || element == nullptr)
        return;
    if (element->isContainer())
        overlay->add2D(static_cast<Ogre::OverlayContainer*>(element));
    else
        holderOf(overlay, true)->addChild(element);
}

void GuiSystem::remove2D(Ogre::Overlay* overlay, Ogre::OverlayElement* element)
{
    if (overlay == nullptr || element == nullptr)
        return;
    if (element->isContainer())
    {
        overlay->remove2D(static_cast<Ogre::OverlayContainer*>(element));
        return;
    }
    // Removal never creates a holder, and the parent check leaves elements that sit elsewhere
    // alone.
    Ogre::OverlayContainer* holder = holderOf(overlay, false);
    if (holder != nullptr && element->getParent() == holder)
        holder->removeChild(element->getName());
}

// Searches one overlay, leaving out skip and everything inside it, so that a tooltip under the
// cursor does not hide what it describes. Top-level containers that are not GUI elements are
// passed over.
Ogre::OverlayElement* GuiSystem::findElementIn(Ogre::Overlay* overlay, Ogre::Real x, Ogre::Real y, bool tooltipMode,
                                               const GuiElement* skip)
{
    const auto& tops = overlay->get2DElements();
    // Backwards, because containers added later are drawn over earlier ones.
    for (auto it = tops.rbegin(); it != tops.rend(); ++it)
    {
        GuiElement* top = GuiElement::from(*it);
        if (top == nullptr || top == skip)
            continue;
        // Tooltip mode uses the GUI element's own pick; otherwise the engine's search runs.
        Ogre::OverlayElement* hit = tooltipMode ? top->pickElementAt(x, y) : (*it)->findElementAt(x, y);
        if (hit != nullptr && !isWithin(hit, skip))
            return hit;
    }
    return nullptr;
}

Ogre::OverlayElement* GuiSystem::hitTest(Ogre::Real x, Ogre::Real y, bool tooltipMode) const
{
    // A miss inside the keeper ends the search with null, so overlays behind a modal one get no
    // hits.
    if (Ogre::Overlay* keeper = getCurrentKeeper())
        return findElementIn(keeper, x, y, tooltipMode, mTooltip);
    std::vector<Ogre::Overlay*> shown;
    for (Ogre::Overlay* overlay : allOverlays())
        if (overlay->isVisible() && overlay != cursorOverlay())
            shown.push_back(overlay);
    // Highest z order first; the stable sort keeps the engine's order among equals.
    std::stable_sort(shown.begin(), shown.end(),
                     [](Ogre::Overlay* a, Ogre::Overlay* b) { return a->getZOrder() > b->getZOrder(); });
    for (Ogre::Overlay* overlay : shown)
        if (Ogre::OverlayElement* hit = findElementIn(overlay, x, y, tooltipMode, mTooltip))
            return hit;
    return nullptr;
}

Ogre::OverlayElement* GuiSystem::findElementAt(Ogre::Real x, Ogre::Real y)
{
    return hitTest(x, y, false);
}

// Gives null when the hit is a plain engine element, even if it has a GUI element as parent.
EventElement* GuiSystem::findEventTarget(float x, float y)
{
    return GuiElement::from(findElementAt(x, y));
}

Ogre::OverlayElement* GuiSystem::pickElementAt(Ogre::Real x, Ogre::Real y, bool /*flag*/)
{
    return hitTest(x, y, true);
}

// Replaces the tooltip and its listener together. The old listener is removed before
// mTooltipListener is overwritten, as no other record of it is kept here. Null for both clears the
// tooltip.
void GuiSystem::setTooltipGui(GuiElement* element, MouseMotionListener* listener)
{
    // The dispatcher hands every motion to this listener before any hit test.
    if (EventProcessor* processor = EventProcessor::getSingletonPtr())
    {
        MouseMotionTarget& target = processor->getDispatcher().getToolTipTarget();
        target.removeMouseMotionListener(mTooltipListener);
        target.addMouseMotionListener(listener);
    }
    drawTooltip(element);
    mTooltip = element;
    mTooltipListener = listener;
}

namespace
{
// Whether an overlay holds the container at its top level; an element the
// program placed itself is drawn there already.
bool inAnOverlay(Ogre::OverlayManager& overlays, const Ogre::OverlayContainer* container)
{
    auto all = overlays.getOverlayIterator();
    while (all.hasMoreElements())
    {
        const Ogre::Overlay::OverlayContainerList& top = all.getNext()->get2DElements();
        if (std::find(top.begin(), top.end(), container) != top.end())
            return true;
    }
    return false;
}
}

// The engine draws an element only inside an overlay, and a tooltip made
// from a template belongs to none.  The overlay is looked up by name each
// time: whoever owns the overlay system may have destroyed every overlay.
void GuiSystem::drawTooltip(GuiElement* element)
{
    Ogre::OverlayManager* overlays = Ogre::OverlayManager::getSingletonPtr();
    if (overlays == nullptr)
        return;
    Ogre::Overlay* overlay = overlays->getByName(TOOLTIP_OVERLAY);
    if (overlay == nullptr)
    {
        overlay = overlays->create(TOOLTIP_OVERLAY);
        overlay->setZOrder(MAX_OVERLAY_Z - 1);
    }
    const Ogre::Overlay::OverlayContainerList& drawn = overlay->get2DElements();
    // The container may have been taken out of the overlay since it was added, so the list is
    // checked before removing it.
    if (mTooltipDrawn != nullptr && std::find(drawn.begin(), drawn.end(), mTooltipDrawn) != drawn.end())
        overlay->remove2D(mTooltipDrawn);
    mTooltipDrawn = nullptr;
    auto* container = element != nullptr ? dynamic_cast<Ogre::OverlayContainer*>(element->getOverlayElement()) : nullptr;
    // Adds only a container that has no parent and is in no overlay. Anything else stays where the
    // program put it and is not recorded in mTooltipDrawn, so it is not removed later either.
    if (container != nullptr && container->getParent() == nullptr && !inAnOverlay(*overlays, container))
    {
        overlay->add2D(container);
        mTooltipDrawn = container;
    }
    overlay->show();
}

Ogre::Overlay* GuiSystem::cursorOverlay()
{
    CursorOverlay* cursor = CursorOverlay::getSingletonPtr();
    return cursor != nullptr ? cursor->getOverlay() : nullptr;
}

int GuiSystem::getViewportWidth() const
{
    return Ogre::OverlayManager::getSingleton().getViewportWidth();
}

int GuiSystem::getViewportHeight() const
{
    return Ogre::OverlayManager::getSingleton().getViewportHeight();
}

// Returning true lets the engine go on rendering.
bool GuiSystem::frameStarted(const Ogre::FrameEvent&)
{
    _update();
    return true;
}

void GuiSystem::_update()
{
    // An overlay may also have been destroyed meanwhile: only live ones are asked.
    const std::vector<Ogre::Overlay*> live = allOverlays();
    auto exists = [&live](Ogre::Overlay* overlay) { return std::find(live.begin(), live.end(), overlay) != live.end(); };
    mKeepers.sweep([&exists](Ogre::Overlay* overlay) { return exists(overlay) && overlay->isVisible(); });
    // An overlay can stop being modal without hide, for instance when hidden directly. Its old z
    // order is then restored here, or just dropped if the overlay no longer exists.
    for (auto it = mZBeforeModal.begin(); it != mZBeforeModal.end();)
    {
        if (mKeepers.contains(it->first))
        {
            ++it;
            continue;
        }
        if (exists(it->first))
            it->first->setZOrder(it->second);
        // erase returns the next iterator; the loop header does not advance.
        it = mZBeforeModal.erase(it);
    }
    const int width = getViewportWidth();
    const int height = getViewportHeight();
    // The engine reports 0 until it first draws the overlays: the first real
    // size is not a change.
    mViewportChanged = mLastViewportWidth > 0 && mLastViewportHeight > 0
        && (width != mLastViewportWidth || height != mLastViewportHeight);
    // Stored after the comparison, so a change shows for one update only: going from 800 x 600 to
    // 1024 x 768 sets the flag now, and the next update clears it.
    mLastViewportWidth = width;
    mLastViewportHeight = height;
}

// Called from GuiElement's destructor, so the element is used for pointer comparison and none of
// its methods are called.
void GuiSystem::_notifyElementDestroyed(GuiElement* element)
{
    if (element != mTooltip)
        return;
    // The element is half destroyed already: the overlay only forgets it.
    if (Ogre::OverlayManager* overlays = Ogre::OverlayManager::getSingletonPtr())
        if (Ogre::Overlay* tooltips = overlays->getByName(TOOLTIP_OVERLAY))
            tooltips->clear();
    // Has to be null before the next call, or drawTooltip would look for the dying container.
    mTooltipDrawn = nullptr;
    setTooltipGui(nullptr, nullptr);
}
}
