/*
 * Decides which status icons a unit shows and puts them into the bar's slots. Each kind is a
 * stateless condition with a material name and a tooltip id; createAll lists them in priority
 * order, and showUnitStatusIcons asks them in turn until the slots are full. The conditions share
 * the small helpers at the top, which separate aircraft, seagoing ships and ground defences.
 * Materials go through setUnitBarMaterial, which logs a failure instead of passing it on, so one
 * bad material does not stop the other icons.
 */
#include "TLUIUnitStatusIcon.h"

#include "Log.h"
#include "TLAirUnit.h"
#include "TLShip.h"
#include "TLUnit.h"
#include "TLUnitAmmo.h"
#include "TLUIAccess.h"

#include "OgreExt/GuiElement.h"

#include <OgreOverlayElement.h>
#include <OgrePanelOverlayElement.h>

namespace
{
bool isAircraft(const TLUnit& unit) { return (unit.Flags & TLUnit::UF_IS_PLANE) != 0; }

// Ground defences are built on the ship class; they are no ships here.
bool isSeagoingShip(const TLUnit& unit) { return unit.isShip() && !unit.isGround(); }

// Takes the unit as non-const because asking for its ammunition store may create it.
std::int32_t ammoKind(TLUnit& unit) { return unit.getAmmo()->getAmmoNameClass(false); }

// Missiles of every class and the piloted bomb count as rockets.
bool isRocketKind(std::int32_t kind)
{
    return kind == TLUnitAmmo::AK_MISSILE || kind == TLUnitAmmo::AK_MISSILE_IR ||
           kind == TLUnitAmmo::AK_MISSILE_RADAR || kind == TLUnitAmmo::AK_MISSILE_PASSIVE ||
           kind == TLUnitAmmo::AK_PILOTED;
}

// Empty for anything but an aircraft.
std::string currentDrop(const TLUnit& unit, bool bomb)
{
    // The flag picks the kind of load: the bomb icon passes true, the torpedo icon false.
    const auto* plane = dynamic_cast<const TLAirUnit*>(&unit);
    return plane != nullptr ? plane->getCurrentBombName(bomb) : std::string();
}

// Null for ground defences, aircraft and any ship that is not a TLShip, so conditions built on it
// are false for all of these.
const TLShip* asShip(const TLUnit& unit) { return isSeagoingShip(unit) ? dynamic_cast<const TLShip*>(&unit) : nullptr; }
}

// Each kind's material lives from its first use to the program's end.
#define QM_STATUS_MATERIAL(kind, name)                                                                                 \
    const Ogre::String& kind::getMaterialName() const                                                                  \
    {                                                                                                                  \
        static const Ogre::String material("TL/Icon/UnitStatus/" name);                                                \
        return material;                                                                                               \
    }

// The name is joined to the path as adjacent string literals, so it must be a literal itself. The
// first line yields "TL/Icon/UnitStatus/HavePersona".
QM_STATUS_MATERIAL(TLUIUnitStatusHavePersona, "HavePersona")
QM_STATUS_MATERIAL(TLUIUnitStatusLanding, "Landing")
QM_STATUS_MATERIAL(TLUIUnitStatusRetreating, "Retreating")
QM_STATUS_MATERIAL(TLUIUnitStatusHaveBigBomb, "HaveBigBomb")
QM_STATUS_MATERIAL(TLUIUnitStatusHaveBomb, "HaveBomb")
QM_STATUS_MATERIAL(TLUIUnitStatusHaveNoAA, "HaveNoAA")
QM_STATUS_MATERIAL(TLUIUnitStatusHaveRockets, "HaveRockets")
QM_STATUS_MATERIAL(TLUIUnitStatusHaveTorpedo, "HaveTorpedo")
QM_STATUS_MATERIAL(TLUIUnitStatusAttackingEnemy, "AttackingEnemy")
QM_STATUS_MATERIAL(TLUIUnitStatusDefending, "Defending")
QM_STATUS_MATERIAL(TLUIUnitStatusShipStop, "ShipStop")

#undef QM_STATUS_MATERIAL

// The units keep no list of the persons aboard yet, so no unit has any.
bool TLUIUnitStatusHavePersona::appliesTo(TLUnit& unit) const
{
    (void)unit;
    return false;
}

bool TLUIUnitStatusLanding::appliesTo(TLUnit& unit) const
{
    if (!isAircraft(unit))
        return false;
    const auto* plane = dynamic_cast<const TLAirUnit*>(&unit);
    // Other nonzero states give no icon, although the order text in the unit information calls
    // them landing as well.
    return plane != nullptr && (plane->LandingStatus == 1 || plane->LandingStatus == 2);
}

// No ownership test, so a retreating enemy shows the icon too, unlike attacking, defending and
// stopped.
bool TLUIUnitStatusRetreating::appliesTo(TLUnit& unit) const { return (unit.Flags & TLUnit::UF_RETREATING) != 0; }

// Only the two nuclear bombs, spelt exactly as their templates are.
bool TLUIUnitStatusHaveBigBomb::appliesTo(TLUnit& unit) const
{
    // Looks at the bomb currently selected in the store, not at everything carried, and does not
    // ask what sort of unit it is.
    const std::string& current = unit.getAmmo()->CurrentAvailableBomb;
    return current == "bomb_US_NU2000" || current == "bomb_nuclear";
}

bool TLUIUnitStatusHaveBomb::appliesTo(TLUnit& unit) const
{
    // Rocket kinds are ruled out so that the bomb and rocket icons exclude each other. The big
    // bomb icon is independent and may appear next to this one.
    return isAircraft(unit) && !isRocketKind(ammoKind(unit)) && !currentDrop(unit, true).empty();
}

bool TLUIUnitStatusHaveNoAA::appliesTo(TLUnit& unit) const
{
    const TLShip* ship = asShip(unit);
    // Tests the current vitality alone, without looking at the maximum.
    return ship != nullptr && ship->AAVitality <= 0.0f;
}

bool TLUIUnitStatusHaveRockets::appliesTo(TLUnit& unit) const { return isAircraft(unit) && isRocketKind(ammoKind(unit)); }

bool TLUIUnitStatusHaveTorpedo::appliesTo(TLUnit& unit) const
{
    // An aircraft is judged by its torpedo name and must return here; the launch test below is
    // meant for seagoing ships. Ground defences get false.
    if (isAircraft(unit))
        return !currentDrop(unit, false).empty();
    return isSeagoingShip(unit) && unit.canLaunchAmmo();
}

// An enemy that has a target gives no icon.
bool TLUIUnitStatusAttackingEnemy::appliesTo(TLUnit& unit) const { return unit.isMine() && unit.Target.get() != nullptr; }

bool TLUIUnitStatusDefending::appliesTo(TLUnit& unit) const { return unit.isMine() && unit.hasProtectedUnit(); }

bool TLUIUnitStatusShipStop::appliesTo(TLUnit& unit) const
{
    if (!unit.isMine())
        return false;
    // The cast comes after the ownership test, and a null result covers own units that are not
    // seagoing ships.
    const TLShip* ship = asShip(unit);
    return ship != nullptr && ship->isBlocked();
}

std::vector<std::unique_ptr<TLUIUnitStatusIcon>> TLUIUnitStatusIcon::createAll()
{
    // The order here is the priority on screen, and a kind missing from this list is not shown. If
    // an own aircraft is landing, retreating, carrying a bomb, attacking and defending, the first
    // four take the slots and defending is dropped.
    std::vector<std::unique_ptr<TLUIUnitStatusIcon>> kinds;
    kinds.push_back(std::make_unique<TLUIUnitStatusHavePersona>());
    kinds.push_back(std::make_unique<TLUIUnitStatusLanding>());
    kinds.push_back(std::make_unique<TLUIUnitStatusRetreating>());
    kinds.push_back(std::make_unique<TLUIUnitStatusHaveBigBomb>());
    kinds.push_back(std::make_unique<TLUIUnitStatusHaveBomb>());
    kinds.push_back(std::make_unique<TLUIUnitStatusHaveNoAA>());
    kinds.push_back(std::make_unique<TLUIUnitStatusHaveRockets>());
    kinds.push_back(std::make_unique<TLUIUnitStatusHaveTorpedo>());
    kinds.push_back(std::make_unique<TLUIUnitStatusAttackingEnemy>());
    kinds.push_back(std::make_unique<TLUIUnitStatusDefending>());
    kinds.push_back(std::make_unique<TLUIUnitStatusShipStop>());
    return kinds;
}

void showUnitStatusIcons(TLUnit& unit, const std::vector<std::unique_ptr<TLUIUnitStatusIcon>>& kinds,
                         const TLUIStatusSlots& slots)
{
    std::size_t used = 0;
    for (const auto& kind : kinds)
    {
        // Stops before the next condition is evaluated, and also keeps the index below within the
        // array.
        if (used == slots.size())
            break;
        if (!kind->appliesTo(unit))
            continue;
        if (OgreExt::GuiElement* slot = slots[used])
        {
            setUnitBarMaterial(*slot, kind->getMaterialName());
            slot->setToolTip(TLUIAccess::text(kind->getHintId()));
            slot->getOverlayElement()->show();
        }
        ++used;
    }
    // The slots are shared by successive units, so those left over must be hidden or they would
    // keep the previous unit's icons.
    for (; used < slots.size(); ++used)
        if (slots[used] != nullptr)
            slots[used]->getOverlayElement()->hide();
}

void setUnitBarMaterial(OgreExt::GuiElement& element, const Ogre::String& material)
{
    // Ogre reports an unknown material by throwing, and its exception class derives from
    // std::exception. The texture coordinates are then not touched either.
    try
    {
        Ogre::OverlayElement* shown = element.getOverlayElement();
        shown->setMaterialName(material);
        // The engine's panel keeps the texture coordinates of the material it
        // was first drawn with: a panel first drawn flat would show a
        // pictured look as a single texel.  Setting them makes it rebuild them.
        if (auto* panel = dynamic_cast<Ogre::PanelOverlayElement*>(shown))
            panel->setUV(0.0f, 0.0f, 1.0f, 1.0f);
    }
    catch (const std::exception& error)
    {
        logError("TLUIUnitBar", error.what());
    }
}
