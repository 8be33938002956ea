#pragma once

#include <OgreMaterial.h>

#include <string>

// The compiler's messages of every program of `effect` that failed; empty
// when all compiled.  The engine compiles a program as soon as a pass takes
// it, mostly while the material scripts are parsed, and keeps only a flag: a
// failed one is compiled again to hear what the compiler says.
std::string pgCompileFailures(const Ogre::MaterialPtr& effect);
