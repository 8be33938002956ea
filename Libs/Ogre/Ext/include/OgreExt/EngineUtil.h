#pragma once

#include <OgreColourValue.h>
#include <OgreLog.h>
#include <OgreMath.h>
#include <OgreVector.h>

#include <limits>
#include <OgreString.h>
#include <OgreStringVector.h>

// Small helpers where OGRE 1.12 differs from what the game's code takes for
// granted.  Each difference is handled here once instead of at every caller.
namespace OgreExt
{
// The game's log levels 1 (information), 2 (warning), 3 (error) as the engine's
// trivial, normal and critical; below 1 counts as 1, above 3 as 3.
Ogre::LogMessageLevel toEngineLogLevel(int level);

// Decimal, as the game's texts are written ("010" is ten; the engine reads an
// automatic base).  Leading blanks and a sign are allowed, text after the
// digits is ignored; no digits at all give `defaultValue`.  Clamped to int.
int parseInt(const Ogre::String& text, int defaultValue = 0);

// Pieces between any of the delimiter characters; empty pieces are dropped.
Ogre::StringVector split(const Ogre::String& text, const Ogre::String& delimiters = "\t\n ");

// Six significant digits, as the engine writes a float.
Ogre::String toString(float value);

// "r g b [a]"; black when the text holds fewer than three numbers.
Ogre::ColourValue parseColourValue(const Ogre::String& text);

// Sine and cosine from the engine's tables (built when Ogre::Math is constructed,
// which the root does).
Ogre::Real tableSin(const Ogre::Radian& angle);
Ogre::Real tableCos(const Ogre::Radian& angle);

bool realEqual(Ogre::Real a, Ogre::Real b, Ogre::Real tolerance = std::numeric_limits<Ogre::Real>::epsilon());

// No NaN and no infinity in any part (the engine's `isNaN` lets infinities
// through, and its nodes assert on both).
bool isFinite(const Ogre::Vector3& v);

// The battle's limits for what data and scripts may ask of a node.  Nothing
// of a battle lies a thousand kilometres out or is drawn ten thousand times
// its authored size, and far below these the engine's bounds (squared
// lengths, boxes of scaled meshes) still fit a float; far beyond them they
// overflow into infinities that the engine asserts on.
constexpr float MAX_WORLD_COORDINATE = 1.0e6f;
constexpr float MAX_NODE_SCALE = 1.0e4f;

// Finite and no part farther out than MAX_WORLD_COORDINATE: a position, or a
// size in world units.
bool isWithinWorld(const Ogre::Vector3& v);
// Finite and no part larger in magnitude than MAX_NODE_SCALE.
bool isUsableScale(const Ogre::Vector3& v);
}
