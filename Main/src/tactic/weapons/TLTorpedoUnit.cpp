#include "TLTorpedoUnit.h"

#include "CombatRules.h"
#include "OgreExt/Math.h"
#include "TLUnitController.h"
#include "TLUnitHost.h"
#include "TreeValues.h"

#include <cctype>

namespace
{
// The deaf window: half of all torpedoes have one, and of those one in five
// hears again after a further stretch of its run.
constexpr float DEAF_WINDOW_CHANCE = 0.5f;
constexpr float DEAF_FOR_GOOD = 0.8f;
constexpr float DEAF_LOW = 400.0f;
constexpr float DEAF_HIGH = 1600.0f;
constexpr float TURN_SIDE_CHANCE = 0.5f;
// A ship quieter than this at the head is not heard at all.
constexpr float LEAST_LOUDNESS = 7.5e-6f;
// The fuze fires once the torpedo has passed its closest approach by more
// than this.
constexpr float FUZE_PASSED = 1.0f;

// A run that would never end or never start.
constexpr float SLOWEST_RUN = 1.0f;
constexpr float STANDARD_SPEED = 150.0f;
constexpr float SHORTEST_RUN = 5.0f;
constexpr float STANDARD_RUN = 1000.0f;

ObjectAttributeRef ammoEntryOf(const std::string& name)
{
    const TLUnitHost* host = TLUnitHost::get();
    const ObjectAttributeRef ammos = getChildObject(host != nullptr ? host->getGameParams() : ObjectAttributeRef(),
                                                    "Ammos", false);
    if (const ObjectAttributeRef entry = getChildObject(ammos, name, false))
        return entry;
    std::string capitalised = name;
    for (char& c : capitalised)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!capitalised.empty())
        capitalised[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(capitalised[0])));
    return getChildObject(ammos, capitalised, false);
}

double entryNumber(const ObjectAttributeRef& entry, const char* key, double fallback)
{
    return entry->getChild(key) ? ammoNumberValue(entry, key) : fallback;
}

bool nameHas(const std::string& name, const char* mark) { return name.find(mark) != std::string::npos; }
}

TLTorpedoUnit::TLTorpedoUnit(const std::string& name, const ObjectAttributeRef& templateNode,
                             Ogre::SceneNode* parentNode)
    : TLUnit(name, templateNode, parentNode)
{
    Flags |= UF_TORPEDO;
    if (nameHas(TemplateName, "_M_I"))
        Flags |= UF_TORPEDO_VARIANT;
    else if (nameHas(TemplateName, "_A_SA"))
    {
        Flags |= UF_TORPEDO_MARK | UF_TORPEDO_VARIANT;
        TurnDirection = OgreExt::Math::UnitRandom() > TURN_SIDE_CHANCE;
    }
    drawDeafWindow();
}

void TLTorpedoUnit::drawDeafWindow()
{
    // Without a window both ends lie where no run reaches, so a save and a
    // load, and every machine, hold the same values.
    MalfunctionRange = NEVER;
    ReoperatingRange = NEVER;
    if (!(OgreExt::Math::UnitRandom() > DEAF_WINDOW_CHANCE))
        return;
    MalfunctionRange = OgreExt::Math::RangeRandom(DEAF_LOW, DEAF_HIGH);
    if (OgreExt::Math::UnitRandom() > DEAF_FOR_GOOD)
        ReoperatingRange = MalfunctionRange + OgreExt::Math::RangeRandom(DEAF_LOW, DEAF_HIGH);
}

void TLTorpedoUnit::setRun(float speed, float range)
{
    UnderwaterSpeed = speed < SLOWEST_RUN ? STANDARD_SPEED : speed;
    UnderwaterRange = range;
}

bool TLTorpedoUnit::takeRunFromAmmo(float defaultSpeed, float defaultRange)
{
    const ObjectAttributeRef entry = ammoEntryOf(TemplateName);
    if (!entry)
        return false;
    // The speed is a whole number in the game parameters.
    const auto speed = static_cast<float>(static_cast<std::int32_t>(entryNumber(entry, "MaxSpeed", defaultSpeed)));
    const auto range = static_cast<float>(entryNumber(entry, "Range", defaultRange) * 1000.0);
    setRun(speed, range < SHORTEST_RUN ? STANDARD_RUN : range);
    return true;
}

bool TLTorpedoUnit::checkMagneticFuze(float distance, TLUnit* unit)
{
    if (MagneticFuzeArmed && unit != FuzeTarget.get())
        return false;
    if (distance < MinProximity)
        MinProximity = distance;
    if (MagneticFuzeArmed)
        return distance > MinProximity + FUZE_PASSED;
    if (distance < MagneticFuzeRange)
    {
        MagneticFuzeArmed = true;
        FuzeTarget = unit;
    }
    return false;
}

void TLTorpedoUnit::startListening()
{
    CurrentTarget = nullptr;
    MaxLoudness = 0.0f;
}

void TLTorpedoUnit::acquireTarget(TLUnit* unit, float distance)
{
    if (unit == nullptr || !unit->isShip() || isDeaf())
        return;
    // A ship on top of the head drowns out everything else.
    const float loudness = distance > 0.0f ? unit->Speed.length() / (distance * distance) : unit->Speed.length();
    if (loudness < LEAST_LOUDNESS || loudness == 0.0f)
        return;
    const Ogre::Vector3 to = unit->getPosition() - getPosition();
    const float ahead = to.dotProduct(Speed);
    if (ahead < 0.0f)
        return;
    const float spread = Speed.squaredLength() * to.squaredLength();
    const float cosine = spread > 0.0f ? ahead * ahead / spread : 0.0f;
    if (cosine < Directivity)
        return;
    // Of equally loud ships the last one in the manager's order wins.
    if (loudness >= MaxLoudness)
    {
        MaxLoudness = loudness;
        CurrentTarget = unit;
    }
}

bool TLTorpedoUnit::update()
{
    if ((Flags & UF_INACTIVE) != 0)
        return true;
    ++LifetimeFramesCount;
    // Spent, killed or hit: the manager takes it out of the battle.
    if ((Flags & UF_REMOVE) != 0 || isDead())
        return false;
    if (isSpent())
    {
        endRun();
        return false;
    }
    if (Controller != nullptr)
        Controller->update(this, UpdateInterval);
    return graphUpdate();
}

void TLTorpedoUnit::endRun()
{
    if (TLUnitHost* host = TLUnitHost::get())
    {
        const Ogre::Vector3& at = getPosition();
        host->createExplosion("TorpedoMissed", Ogre::Vector3(at.x, 0.0f, at.z), 1.0f, std::string(), -1, 0.0f);
    }
    setDead(true);
    UnitIsCrashed = true;
}

void TLTorpedoUnit::onUnitRemoved(AIUnit* unit)
{
    TLUnit::onUnitRemoved(unit);
    if (unit != nullptr && unit == FuzeTarget.getHeld())
        FuzeTarget = nullptr;
    if (unit != nullptr && unit == CurrentTarget.getHeld())
        CurrentTarget = nullptr;
}
