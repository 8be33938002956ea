/*
 * Keeps the tactical interface's elements by name and passes init and update on to them. The
 * object registers itself as the global interface and as the view the units talk to; queries from
 * the units are answered by looking up the action panel or a unit bar by name. Elements have to be
 * added before init to receive the configuration from it.
 */
#include "TLUserInterface.h"

#include "Log.h"
#include "QMCC.h"
#include "QuillmarApplication.h"
#include "TLUIActionPanel.h"
#include "TLUIUnitBar.h"

#include "OgreExt/Exception.h"

#include <OgreLogManager.h>

TLUserInterface* theTLUserInterface = nullptr;

namespace
{
// Lets getElement return a reference even for an unknown name.
const TLUIElementRef NO_ELEMENT;

// Through the application when there is one, so the console shows it too.
void logToGameLog(const std::string& text)
{
    if (theQMApp != nullptr)
        theQMApp->logMessage(text);
    else if (Ogre::LogManager* logs = Ogre::LogManager::getSingletonPtr())
        logs->logMessage(text, Ogre::LML_CRITICAL);
}
}

TLUserInterface::TLUserInterface()
{
    theTLUserInterface = this;
    TLUnitInterfaceView::install(this);
}

TLUserInterface::~TLUserInterface()
{
    // The view is withdrawn only if it is still this object, so a later interface that installed
    // itself stays in place.
    if (TLUnitInterfaceView::get() == this)
        TLUnitInterfaceView::install(nullptr);
    // An element's destructor may still look its neighbours up.
    while (!mElements.empty())
    {
        // This reference keeps the element alive through the erase. Its own entry is therefore
        // already gone from the map when the reference is dropped at the end of the pass, while
        // the elements before it are still there.
        TLUIElementRef last = mElements.rbegin()->second;
        mElements.erase(std::prev(mElements.end()));
    }
    if (theTLUserInterface == this)
        theTLUserInterface = nullptr;
}

void TLUserInterface::addElement(const TLUIElementRef& element)
{
    if (!element)
        return;
    const std::string name = element->getName();
    // An element of the same name is replaced.
    mElements[name] = element;
    logToGameLog("Element " + name + " added to TL GUI.");
}

const TLUIElementRef& TLUserInterface::getElement(const std::string& name) const
{
    const auto found = mElements.find(name);
    return found != mElements.end() ? found->second : NO_ELEMENT;
}

void TLUserInterface::init()
{
    AttributeRef config = QMCC::restoreObject(CONFIG_FILE);
    if (!config)
        QM_THROW(8, "Cannot find UI config", "TLUserInterface::init");
    for (auto& entry : mElements)
        entry.second->init(config);
}

void TLUserInterface::update()
{
    // A copy: an element's update may add or replace elements.
    const std::map<std::string, TLUIElementRef> elements = mElements;
    // Elements added during the pass wait for the next update; one replaced meanwhile is still
    // updated, kept alive by the copy.
    for (const auto& entry : elements)
        entry.second->update();
}

TLUnitInterfaceView::ActionPanel TLUserInterface::getActionPanel() const
{
    const TLUIActionPanel* panel = getElementAs<TLUIActionPanel>(TLUIActionPanel::ELEMENT_NAME);
    if (panel == nullptr)
        return ActionPanel::NONE;
    return panel->hasAirstripGroup() ? ActionPanel::WITH_AIRSTRIP_GROUP : ActionPanel::PLAIN;
}

void TLUserInterface::onAirstripGroupChanged(TLGroup& group) const
{
    if (TLUIActionPanel* panel = getElementAs<TLUIActionPanel>(TLUIActionPanel::ELEMENT_NAME))
        panel->setAirstripGroup(&group);
}

TLUnit* TLUserInterface::getUnitBarUnit(int player) const
{
    // Player 0 has the bar "UnitBar0". A missing bar gives null, just as a caller must expect for
    // no unit.
    const TLUIUnitBar* bar = getElementAs<TLUIUnitBar>("UnitBar" + std::to_string(player));
    return bar != nullptr ? bar->getFocusedUnit() : nullptr;
}

void TLUserInterface::logWrongClass(const std::string& name)
{
    logError("TLUserInterface::getElement", "The element '" + name + "' is not of the class its name stands for");
}
