/*
 * Hands out random numbers from two separate tables, each with its own seed and position. The
 * synced table starts from a fixed seed, the NoNet one from the clock. Both feed the same range,
 * symmetric and deviation formulas, and the NoNet table can also serve the engine's own draws.
 */
#include "OgreExt/Math.h"

#include "OgreExt/RandomTable.h"

#include <OgreQuaternion.h>

#include <chrono>

namespace OgreExt
{
namespace
{
// Peers that never rebuild the table (single play) still get a defined sequence.
constexpr std::uint32_t START_SEED = 0x51A7C0DEu;

// Lets the engine draw from the NoNet table, so that its draws use up no numbers of the synced
// one.
class NoNetProvider : public Ogre::Math::RandomValueProvider
{
public:
    Ogre::Real getRandomUnit() override { return Math::UnitRandomNoNet(); }
};

NoNetProvider gNoNetProvider;

std::uint32_t clockSeed()
{
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    // Folds the high half of the tick count into the low one, so that both count in the 32-bit
    // seed.
    return static_cast<std::uint32_t>(ticks ^ (ticks >> 32));
}

// Same steps as the engine's own deviation, so that a draw here matches the
// shape of what the game was tuned with.
Ogre::Vector3 deviate(const Ogre::Vector3& v, const Ogre::Radian& angle, const Ogre::Vector3& up,
                      float unit)
{
    // The up vector serves as a rotation axis below, as v does, so both are expected to have unit
    // length. A zero up leaves the choice to v.perpendicular().
    Ogre::Vector3 newUp = (up == Ogre::Vector3::ZERO) ? v.perpendicular() : up;
    Ogre::Quaternion q;
    // Turning up around v picks the direction of the tilt (a unit of 0.25 turns it by 90 degrees);
    // the second rotation then tilts v by the angle.
    q.FromAngleAxis(Ogre::Radian(unit * Ogre::Math::TWO_PI), v);
    newUp = q * newUp;
    q.FromAngleAxis(angle, newUp);
    return q * v;
}
}

RandomTable& Math::syncTable()
{
    static RandomTable table(START_SEED);
    return table;
}

RandomTable& Math::noNetTable()
{
    static RandomTable table(clockSeed());
    return table;
}

void Math::buildRandTable(std::uint32_t seed)
{
    syncTable().build(seed);
}

float Math::UnitRandom()
{
    return syncTable().next();
}

float Math::RangeRandom(float low, float high)
{
    // With low 2 and high 6, a draw of 0.25 gives 3.
    return (high - low) * UnitRandom() + low;
}

float Math::SymmetricRandom()
{
    // A draw of 0.25 becomes -0.5.
    return 2.0f * UnitRandom() - 1.0f;
}

std::uint16_t Math::GetRandomPos()
{
    return syncTable().getPosition();
}

void Math::SetRandomPos(std::uint16_t position)
{
    // position() gives a reference, so this puts back a position read earlier with GetRandomPos.
    syncTable().position() = position;
}

std::uint32_t Math::GetRandSeed()
{
    return syncTable().getSeed();
}

Ogre::Vector3 Math::randomDeviantSync(const Ogre::Vector3& v, const Ogre::Radian& angle,
                                      const Ogre::Vector3& up)
{
    return deviate(v, angle, up, UnitRandom());
}

void Math::buildRandTableNoNet(std::uint32_t seed)
{
    noNetTable().build(seed);
}

float Math::UnitRandomNoNet()
{
    return noNetTable().next();
}

float Math::RangeRandomNoNet(float low, float high)
{
    return (high - low) * UnitRandomNoNet() + low;
}

float Math::SymmetricRandomNoNet()
{
    return 2.0f * UnitRandomNoNet() - 1.0f;
}

Ogre::Vector3 Math::randomDeviantNoNet(const Ogre::Vector3& v, const Ogre::Radian& angle,
                                       const Ogre::Vector3& up)
{
    return deviate(v, angle, up, UnitRandomNoNet());
}

const float* Math::getRandTableNoNet()
{
    return noNetTable().values();
}

std::uint16_t& Math::getRandPosNoNet()
{
    return noNetTable().position();
}

void Math::installEngineRandomProvider()
{
    Ogre::Math::SetRandomValueProvider(&gNoNetProvider);
}

void Math::uninstallEngineRandomProvider()
{
    // Null puts the engine back on its own generator.
    Ogre::Math::SetRandomValueProvider(nullptr);
}
}
