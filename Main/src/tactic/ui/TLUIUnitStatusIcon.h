#pragma once

#include <OgrePrerequisites.h>

#include <array>
#include <memory>
#include <vector>

namespace OgreExt
{
class GuiElement;
}

class TLUnit;

// One small icon that tells what a unit is doing or carrying (landing,
// carrying a bomb, attacking, ...): a condition on the unit, the icon's
// material and the id of its tooltip text.  The unit bar keeps one object
// of every kind in priority order; the kinds hold no state.
class TLUIUnitStatusIcon
{
public:
    virtual ~TLUIUnitStatusIcon() = default;
    // The status holds for the unit now.  Not const on the unit: its
    // ammunition store is made on first use.
    virtual bool appliesTo(TLUnit& unit) const = 0;
    // Valid for the whole run.
    virtual const Ogre::String& getMaterialName() const = 0;
    // The tactical string table's id of the tooltip.
    virtual const char* getHintId() const = 0;

    // Every kind once, in priority order.
    static std::vector<std::unique_ptr<TLUIUnitStatusIcon>> createAll();
};

using TLUIStatusSlots = std::array<OgreExt::GuiElement*, 4>;

// The first four kinds that hold for `unit`, in priority order, shown in
// the slots with their material and tooltip; later kinds are not asked
// once the slots are full, and unused slots are hidden.  A null slot
// counts as used but is not touched.
void showUnitStatusIcons(TLUnit& unit, const std::vector<std::unique_ptr<TLUIUnitStatusIcon>>& kinds,
                         const TLUIStatusSlots& slots);

// A data set without the material logs the engine's complaint and leaves
// the element as it was.
void setUnitBarMaterial(OgreExt::GuiElement& element, const Ogre::String& material);

class TLUIUnitStatusHavePersona : public TLUIUnitStatusIcon
{
public:
    bool appliesTo(TLUnit& unit) const override;
    const Ogre::String& getMaterialName() const override;
    const char* getHintId() const override { return "TL_HINT_STATUS_HAVE_PERSONA"; }
};

class TLUIUnitStatusLanding : public TLUIUnitStatusIcon
{
public:
    bool appliesTo(TLUnit& unit) const override;
    const Ogre::String& getMaterialName() const override;
    const char* getHintId() const override { return "TL_HINT_STATUS_LANDING"; }
};

class TLUIUnitStatusRetreating : public TLUIUnitStatusIcon
{
public:
    bool appliesTo(TLUnit& unit) const override;
    const Ogre::String& getMaterialName() const override;
    const char* getHintId() const override { return "TL_HINT_STATUS_RETREATING"; }
};

class TLUIUnitStatusHaveBigBomb : public TLUIUnitStatusIcon
{
public:
    bool appliesTo(TLUnit& unit) const override;
    const Ogre::String& getMaterialName() const override;
    const char* getHintId() const override { return "TL_HINT_STATUS_HAVE_BIG_BOMB"; }
};

class TLUIUnitStatusHaveBomb : public TLUIUnitStatusIcon
{
public:
    bool appliesTo(TLUnit& unit) const override;
    const Ogre::String& getMaterialName() const override;
    const char* getHintId() const override { return "TL_HINT_STATUS_HAVE_BOMB"; }
};

class TLUIUnitStatusHaveNoAA : public TLUIUnitStatusIcon
{
public:
    bool appliesTo(TLUnit& unit) const override;
    const Ogre::String& getMaterialName() const override;
    const char* getHintId() const override { return "TL_HINT_STATUS_HAVE_NO_AA"; }
};

class TLUIUnitStatusHaveRockets : public TLUIUnitStatusIcon
{
public:
    bool appliesTo(TLUnit& unit) const override;
    const Ogre::String& getMaterialName() const override;
    const char* getHintId() const override { return "TL_HINT_STATUS_HAVE_ROCKETS"; }
};

class TLUIUnitStatusHaveTorpedo : public TLUIUnitStatusIcon
{
public:
    bool appliesTo(TLUnit& unit) const override;
    const Ogre::String& getMaterialName() const override;
    const char* getHintId() const override { return "TL_HINT_STATUS_HAVE_TORPEDO"; }
};

class TLUIUnitStatusAttackingEnemy : public TLUIUnitStatusIcon
{
public:
    bool appliesTo(TLUnit& unit) const override;
    const Ogre::String& getMaterialName() const override;
    const char* getHintId() const override { return "TL_HINT_STATUS_ATTACKING"; }
};

class TLUIUnitStatusDefending : public TLUIUnitStatusIcon
{
public:
    bool appliesTo(TLUnit& unit) const override;
    const Ogre::String& getMaterialName() const override;
    const char* getHintId() const override { return "TL_HINT_STATUS_DEFENDING"; }
};

class TLUIUnitStatusShipStop : public TLUIUnitStatusIcon
{
public:
    bool appliesTo(TLUnit& unit) const override;
    const Ogre::String& getMaterialName() const override;
    const char* getHintId() const override { return "TL_HINT_STATUS_SHIP_STOP"; }
};
