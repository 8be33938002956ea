/*
 * Writes a formation's current values into the child elements of its info panel. The constructor
 * sets the tooltips once and leaves the panel hidden; after that refresh() reads the formation and
 * hands the values to one setter for each part. The setters find their children by path and return
 * when one is missing, so a template without some part still gets the others filled. No values are
 * kept here between refreshes.
 */
#include "SLFishInfo.h"

#include "SLFishInfoManager.h"
#include "SLFormation.h"
#include "SLFormationFish.h"
#include "SLLevelHost.h"
#include "SLPerson.h"
#include "SLTextHelpers.h"
#include "TreeValues.h"

#include <OgreExt/GuiElement.h>
#include <OgreExt/TextAreaGuiElement.h>

#include <OgreOverlayContainer.h>

#include <algorithm>

namespace
{
bool isFormationOnBase(const SLFormation& formation)
{
    return formation.getBaseId() != -1;
}

std::string countCaption(std::int32_t count)
{
    // Zero becomes a blank caption: three ships and no aircraft read as "3" and nothing.
    return count != 0 ? std::to_string(count) : std::string();
}
}

SLFishInfo::SLFishInfo(std::int32_t markerId) : SLFishPanel(markerId, PREFIX, TEMPLATE)
{
    setTooltips();
    hideElement();
}

void SLFishInfo::setTooltips()
{
    // A number and the picture beside it share a key, so both give the same tip.
    static const std::pair<const char*, const char*> tooltips[] = {
        {"/HLevel", "HLevel"},     {"/ShipsCount", "ShipsCount"}, {"/AirplanesCount", "AirplanesCount"},
        {"/Airplane", "AirplanesCount"}, {"/Ship", "ShipsCount"}, {"/Commander", "IDS_Commander"},
        {"/Health", "Health"},     {"/Fuel", "Fuel"},             {"/Ammo", "Ammo"},
        {"/FAH_Panel", "IDS_FlagFAH"}};
    for (const auto& [path, key] : tooltips)
        if (auto* child = dynamic_cast<OgreExt::GuiElement*>(findChild(path)))
            child->setToolTip(SLLevelHost::get()->getText(key));
}

bool SLFishInfo::isKindSwitchedOn() const
{
    return theSLFishInfoManager != nullptr && theSLFishInfoManager->isInfoShown();
}

bool SLFishInfo::standsAside(const SLFormation& formation) const
{
    return isFormationOnBase(formation);
}

void SLFishInfo::refresh()
{
    SLFormation* formation = getFormation();
    // The test of mElement also covers setCounts(), which uses it unchecked.
    if (!isShown() || formation == nullptr || isFormationOnBase(*formation) || mElement == nullptr)
        return;
    float fuel = 0.0f;
    float ammo = 0.0f;
    float health = 0.0f;
    // All three are float pointers, so the compiler would not notice a changed order: fuel,
    // ammunition, health.
    formation->getFAH(&fuel, &ammo, &health);
    setBar("/Health", health);
    setBar("/Ammo", ammo);
    setBar("/Fuel", fuel);
    setCounts(*formation);
    setLevel(formation->getLevel());
    setCommander(*formation);
}

void SLFishInfo::setBar(const char* path, float value)
{
    Ogre::OverlayElement* bar = findChild(path);
    if (bar == nullptr)
        return;
    // The foot stays fixed while the top moves: 0.5 gives a height of 9.5 and a top of 19.5, which
    // still ends at 29. Values above 1 are cut to a full bar.
    const float height = BAR_HEIGHT * std::min(value, 1.0f);
    bar->setHeight(height);
    bar->setTop(BAR_FOOT - height);
}

void SLFishInfo::setCounts(const SLFormation& formation)
{
    auto* ships = dynamic_cast<OgreExt::TextAreaGuiElement*>(findChild("/ShipsCount"));
    auto* airplanes = dynamic_cast<OgreExt::TextAreaGuiElement*>(findChild("/AirplanesCount"));
    if (ships == nullptr || airplanes == nullptr)
        return;
    ships->setCaption(countCaption(formation.getShipCount()));
    airplanes->setCaption(countCaption(formation.getAirplaneCount()));
    // Both captions take the wider width so that they stay aligned, and the panel adds 51 for the
    // rest: widths of 12 and 20 give 20 for both and 71 for the panel.
    const float width = std::max(getTextWidth(ships), getTextWidth(airplanes));
    mElement->setWidth(width + 51.0f);
    ships->setWidth(width);
    airplanes->setWidth(width);
}

void SLFishInfo::setLevel(std::int32_t level)
{
    Ogre::OverlayElement* stars = findChild("/HLevel");
    if (stars == nullptr)
        return;
    // Shown first because an earlier refresh at level 0 may have hidden it. Other levels pick a
    // material by number, so level 3 needs "SL/FishIcons_HStar3".
    stars->show();
    if (level != 0)
        setElementMaterial(*stars, "SL/FishIcons_HStar" + std::to_string(level));
    else
        stars->hide();
}

void SLFishInfo::setCommander(SLFormation& formation)
{
    Ogre::OverlayElement* portrait = findChild("/Commander");
    Ogre::OverlayElement* border = findChild("/CommanderBorder");
    if (portrait == nullptr || border == nullptr)
        return;
    const SLPerson* commander = formation.getCommander().getAs<SLPerson>();
    if (commander == nullptr)
    {
        // Portrait and border go together; a commander shown by an earlier refresh must not
        // remain.
        portrait->hide();
        border->hide();
        return;
    }
    const ObjectAttributeRef& data = commander->getDataNode();
    // A commander without a data node yields an empty picture name, as the empty reference must
    // not be read.
    const std::string picture =
        data ? readChildValue<StringAttribute>(data, "Picture", std::string(), false, "SLFishInfo::refresh")
             : std::string();
    setElementMaterial(*portrait, "SL/Persons/" + picture);
    portrait->show();
    border->show();
}
