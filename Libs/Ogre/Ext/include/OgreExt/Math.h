#pragma once

#include <OgreMath.h>
#include <OgreVector.h>

#include <cstdint>

namespace OgreExt
{
class RandomTable;

// The game's two random streams.
//
// The synchronised stream decides everything peers must agree on: all peers
// rebuild it from the same seed and then draw in the same order, so a draw
// added or skipped on one path splits the game.  The engine's own particle code
// draws from Ogre::Math's random provider every frame, so this stream is never
// reachable through Ogre::Math; code outside this layer must not call
// Ogre::Math::UnitRandom, RangeRandom, SymmetricRandom or
// Ogre::Vector3::randomDeviant.
//
// The non-networked stream ("NoNet") serves what only changes the picture or the
// sound.  It is also installed as Ogre::Math's provider, so engine emitters and
// affectors draw from it and never from std::rand.
//
// Both tables hold numbers in [0, 1).  The synchronised table is built with a
// fixed seed when the library loads; the non-networked one from the clock.
// Main thread only.
class Math
{
public:
    static void buildRandTable(std::uint32_t seed);
    // [0, 1): a "below p" test is true with probability p.
    static float UnitRandom();
    // (high − low) × unit + low, in single precision.
    static float RangeRandom(float low, float high);
    // 2 × unit − 1.
    static float SymmetricRandom();
    // The position of the last draw, for desync logs.
    static std::uint16_t GetRandomPos();
    // A saved game goes on drawing where it stopped: the table is rebuilt
    // from the seed it was built from and the position put back.
    static void SetRandomPos(std::uint16_t position);
    static std::uint32_t GetRandSeed();
    // The engine's deviation of `v` by `angle` around a random turn of `up` (a
    // perpendicular of `v` when `up` is zero), with its one draw taken from the
    // synchronised table.
    static Ogre::Vector3 randomDeviantSync(const Ogre::Vector3& v, const Ogre::Radian& angle,
                                           const Ogre::Vector3& up = Ogre::Vector3::ZERO);

    static void buildRandTableNoNet(std::uint32_t seed);
    static float UnitRandomNoNet();
    static float RangeRandomNoNet(float low, float high);
    static float SymmetricRandomNoNet();
    static Ogre::Vector3 randomDeviantNoNet(const Ogre::Vector3& v, const Ogre::Radian& angle,
                                            const Ogre::Vector3& up = Ogre::Vector3::ZERO);
    // Effects that read the non-networked table directly: 65536 values, and the
    // position they move on themselves.
    static const float* getRandTableNoNet();
    static std::uint16_t& getRandPosNoNet();

    // Makes the non-networked stream Ogre::Math's random provider; call once the
    // engine is loaded and again never; `uninstallEngineRandomProvider` before the
    // library unloads.
    static void installEngineRandomProvider();
    static void uninstallEngineRandomProvider();

private:
    static RandomTable& syncTable();
    static RandomTable& noNetTable();
};
}
