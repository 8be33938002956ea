// One unit's line of the battle digest: what two machines of one battle
// must agree on about the unit, written so that the first line where two
// digests part names the unit that split.

#include "TLUnitDigest.h"

#include "AIOrdersQueue.h"
#include "ObjectAttribute.h"
#include "TLUnit.h"
#include "TLUnitAmmo.h"
#include "TLUnitComponent.h"
#include "TLUnitController.h"
#include "TLUnitMovableComponentManager.h"

#include <cstdint>
#include <cstring>

void writeDigestFloat(std::ostringstream& out, float value)
{
    // The exact bits: a rounding difference is a split game.
    std::uint32_t bits = 0;
    static_assert(sizeof bits == sizeof value, "32-bit floats");
    std::memcpy(&bits, &value, sizeof bits);
    out << bits << ' ';
}

namespace
{
void digestVector(std::ostringstream& out, const Ogre::Vector3& v)
{
    writeDigestFloat(out, v.x);
    writeDigestFloat(out, v.y);
    writeDigestFloat(out, v.z);
}

// Each movable set's name and states, as the set saves them.
void digestMovableSets(std::ostringstream& out, TLUnitMovableComponentManager& sets)
{
    const ObjectAttributeRef saved = makeObjectAttribute("Sets");
    sets.save(saved);
    const ObjectAttributeRef all = getChildObject(saved, "MovableComponentsSets", false);
    if (!all)
        return;
    for (const auto& [name, set] : all->children())
    {
        if (set->typeCode() != ATTR_OBJECT)
            continue;
        const ObjectAttributeRef fields(set);
        out << name;
        for (const char* state : {"mCurrentState", "mTargetState"})
        {
            if (const AttributeRef value = fields->getChild(state))
                out << ' ' << value->toString();
        }
        out << ' ';
    }
}

// Where the unit is and how it moves.
void digestPlace(std::ostringstream& out, const TLUnit& unit)
{
    digestVector(out, unit.getPosition());
    const Ogre::Quaternion& q = unit.getOrientation();
    for (float part : {q.w, q.x, q.y, q.z})
        writeDigestFloat(out, part);
    digestVector(out, unit.Speed);
}

// What the unit has left to fight with: its parts' health, its ammunition
// by type (a unit that never asked for any has none to write) and its fuel.
void digestStores(std::ostringstream& out, const TLUnit& unit)
{
    out << "parts ";
    for (auto part = unit.componentsBegin(); part != unit.componentsEnd(); ++part)
        writeDigestFloat(out, static_cast<float>((*part)->mHealth));
    if (const TLUnitAmmo* ammo = unit.findAmmo())
    {
        out << "ammo ";
        for (const auto& [type, count] : ammo->availableBombs)
            out << type << ' ' << count << ' ';
    }
    out << "fuel ";
    writeDigestFloat(out, unit.FuelPercent);
}

// Whom the unit fights and what steers it.
void digestMind(std::ostringstream& out, const TLUnit& unit)
{
    out << "target " << (unit.Target != nullptr ? unit.Target->getName() : std::string("-")) << ' ';
    const TLUnitController* controller = unit.getController();
    out << "controller " << (controller != nullptr ? controller->getName() : std::string("-")) << ' ';
    // An order given on one machine only shows here first.
    const AIOrdersQueue* queue = unit.getOrdersQueue();
    out << "orders " << (queue != nullptr ? queue->getSize() : 0) << ' '
        << (queue != nullptr ? queue->getDescription() : std::string()) << ' ';
}
}

void writeUnitDigest(std::ostringstream& out, const std::string& name, TLUnit& unit)
{
    // The bomber mark is set by whichever machine draws the aircraft, so
    // the machines need not agree on it.
    out << name << ' ' << unit.TemplateName << ' ' << (unit.Flags & ~std::uint32_t(TLUnit::UF_STRIKE_CLASSED)) << ' '
        << unit.getPlayerId() << ' ';
    digestPlace(out, unit);
    writeDigestFloat(out, unit.getHealthFraction());
    writeDigestFloat(out, unit.TimeSinceLastUpdate);
    if (unit.MovableComponents)
        digestMovableSets(out, *unit.MovableComponents);
    digestStores(out, unit);
    digestMind(out, unit);
    out << '\n';
}

