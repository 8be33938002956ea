/*
 * Fills the person window from a person's data node, ratings and the level's texts, and hides it
 * again. showPerson sets the tracked reference and copies the name, then writes portrait, captions
 * and bars before the overlay appears; close hides it and, in a mission, hands the copied name to
 * a script handler. Elements are looked up by name at each filling. The script's close function
 * finds the panel through the global pointer.
 */
#include "SLPersonInfoPanel.h"

#include "OverlayAccess.h"
#include "SLLevelHost.h"
#include "SLPerson.h"
#include "ScriptContext.h"
#include "ScriptManager.h"
#include "SLHelpers.h"

#include <OgreExt/GuiElement.h>

#include <OgreException.h>
#include <OgreMaterialManager.h>
#include <OgreOverlayElement.h>

SLPersonInfoPanel* theSLPersonInfoPanel = nullptr;

namespace
{
const char* const PERSON_OVERLAY = "SL/PersonInfo";
const char* const PERSON_CLOSE_FUNCTION = "sl_person_info_close_btn";
const char* const PERSON_RATINGS[] = {"Experience", "Charisma", "Mood", "Intellect"};
// A rating of 75 gives a bar 75 * 2 = 150 wide.
constexpr float PIXELS_PER_POINT = 2.0f;

int closePersonInfo()
{
    if (theSLPersonInfoPanel != nullptr)
        theSLPersonInfoPanel->close();
    return 0;
}

void setPersonCaption(const std::string& name, const StringW& text)
{
    if (OgreExt::GuiElement* element = OgreExt::GuiElement::from(findOverlayElement(name)))
        element->setCaptionW(text);
}

ScriptContext* personScriptContext()
{
    ScriptManager* scripts = ScriptManager::getSingletonPtr();
    return scripts != nullptr ? scripts->getCurrentContext().get() : nullptr;
}
}

SLPersonInfoPanel::SLPersonInfoPanel()
{
    theSLPersonInfoPanel = this;
    if (ScriptContext* context = personScriptContext())
        context->registerFunction(PERSON_CLOSE_FUNCTION, &closePersonInfo);
}

SLPersonInfoPanel::~SLPersonInfoPanel()
{
    // A panel made later has taken the pointer over, and destroying the older one must not clear
    // it.
    if (theSLPersonInfoPanel == this)
        theSLPersonInfoPanel = nullptr;
}

SLPerson* SLPersonInfoPanel::getPerson() const
{
    return mPerson.getAs<SLPerson>();
}

void SLPersonInfoPanel::showPerson(SLPerson* person)
{
    mPerson.setTarget(person);
    if (person == nullptr)
        return;
    mShownName = person->getName();
    // Filling needs a level host, so one must exist before a person is shown; close can do
    // without.
    const SLLevelHost& host = *SLLevelHost::get();
    const std::string rank = getStringAttribute(person->getDataNode(), "Rank", "");
    fillPortrait(*person);
    setPersonCaption("SL/PersonInfo/Name", host.getTextString(mShownName));
    setPersonCaption("SL/PersonInfo/Rank", host.getString(rank));
    setPersonCaption("SL/PersonInfo/Desc", host.getLongText(mShownName));
    fillRatings(*person);
    // The overlay comes up after the filling, so the window does not open with the previous
    // person's texts.
    showOverlayByName(PERSON_OVERLAY);
    mVisible = true;
}

void SLPersonInfoPanel::fillRatings(const SLPerson& person) const
{
    const SLLevelHost& host = *SLLevelHost::get();
    // The rating's name builds every other name: "Mood" fills "SL/PersonInfo/Mood/Title" and
    // "SL/PersonInfo/Mood/Progress", and the tooltip on "SL/PersonInfo/Mood" joins " 75%. " with
    // the text of "IDS_HINT_Mood".
    for (const char* rating : PERSON_RATINGS)
    {
        const std::string element = std::string("SL/PersonInfo/") + rating;
        const int value = person.getRating(rating);
        setPersonCaption(element + "/Title", host.getText(rating));
        if (Ogre::OverlayElement* bar = findOverlayElement(element + "/Progress"))
            bar->setWidth(PIXELS_PER_POINT * static_cast<float>(value));
        if (OgreExt::GuiElement* area = OgreExt::GuiElement::from(findOverlayElement(element)))
            area->setToolTip(utf8ToUtf16(" " + std::to_string(value) + "%. ") +
                             host.getText((std::string("IDS_HINT_") + rating).c_str()));
    }
}

void SLPersonInfoPanel::fillPortrait(const SLPerson& person) const
{
    const std::string picture = getStringAttribute(person.getDataNode(), "Picture", "");
    Ogre::OverlayElement* portrait = findOverlayElement("SL/PersonInfo/Picture");
    if (picture.empty() || portrait == nullptr)
        return;
    const std::string material = "SL/Persons/" + picture;
    try
    {
        // Asking first keeps an unknown material from being set; the catch below is for one that
        // exists but fails to load.
        if (Ogre::MaterialManager::getSingleton().resourceExists(material, Ogre::RGN_DEFAULT))
            portrait->setMaterialName(material);
    }
    catch (const Ogre::Exception&)
    {
        // A portrait the engine cannot load leaves the frame as it was; the
        // rest of the window is still worth showing.
    }
}

// There is no test for an open window, so each call in a mission reaches the handler, even when
// the window was closed already. The handler runs last, when the overlay is hidden and isVisible
// is false.
void SLPersonInfoPanel::close()
{
    hideOverlayByName(PERSON_OVERLAY);
    mVisible = false;
    const SLLevelHost* host = SLLevelHost::get();
    if (host == nullptr || !host->isMissionMode())
        return;
    const LuaObject handler = host->getTutorialHandler("person_info_close_handler");
    if (ScriptContext* context = personScriptContext(); context != nullptr && handler.isFunction())
        context->callFunction(handler, mShownName);
}
