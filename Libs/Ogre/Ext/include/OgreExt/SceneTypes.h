#pragma once

namespace Ogre
{
class Root;
class SceneManager;
}

namespace OgreExt
{
// The game asks its engine for scene managers by scene-type number and tunes
// static distances of the far-exterior scene.  This engine has neither the
// numbers nor the distances; these map them by meaning.
class SceneTypes
{
public:
    // The campaign map's scene type: a plain scene of its own.
    static constexpr int GENERIC = 1;
    static constexpr const char* GENERIC_NAME = "QM/Generic";
    // The battles' scene type: terrain, sea and sky far out to the horizon.
    static constexpr int EXTERIOR_FAR = 3;
    // The instance every battle shares.
    static constexpr const char* EXTERIOR_FAR_NAME = "QM/ExteriorFar";

    // Types 1 and 3: the one manager of that type of the root, made on first
    // request and shared by every later request (the engine's default manager
    // serves both: it draws terrain, sea and sky alike).  Any other type is
    // logged and gives null.
    static Ogre::SceneManager* getSceneManager(Ogre::Root& root, int type);

    // The distances the far-exterior scene of the game's engine used to sort
    // and cull its objects; this engine's manager needs none.
    static void setMinDist(float distance);
    static void setKDist(float distance);
};
}
