#pragma once

#include <OgreVector.h>

#include <cstddef>
#include <functional>
#include <vector>

class TLCloud;

// One camera-facing quad of a cloud.  Everything but the alpha is fixed
// when the cloud is made; the alpha follows the camera at every rebuild.
struct TLCloudPuff
{
    const TLCloud* cloud = nullptr;
    Ogre::Vector3 offset = Ogre::Vector3::ZERO;
    float size = 0.0f;
    float bottom = 0.0f;
    float top = 0.0f;
    float alpha = 0.0f;
    // Which quarter of the 2 × 2 puff texture: 0 or 0.5 each.
    float u = 0.0f;
    float v = 0.0f;

    Ogre::Vector3 position() const;
};

// A random cluster of puffs floating between heights 1000 and 2000 that
// keeps wrapping around the camera.  Picture only: every draw comes from
// the non-networked random numbers.  Main thread only.
class TLCloud
{
public:
    // Half the side of the square the clouds wrap in.
    static constexpr float WRAP_HALF = 12000.0f;
    static constexpr float FADE_START = 7500.0f;
    static constexpr float FADE_END = 12000.0f;
    static constexpr float MAX_ALPHA = 0.5f;
    static constexpr float BASE_PUFF_SIZE = 500.0f;
    // How thick a cloud is, whatever its radius.
    static constexpr float THICKNESS = 300.0f;
    // A puff is accepted with a chance that falls towards the rim, about a
    // quarter of the offsets drawn; a tiny radius would accept almost none,
    // so a cloud gives up after this many offsets per puff asked for.
    static constexpr std::size_t MAX_TRIES_PER_PUFF = 100;

    // A number in [0, 1].
    using UnitDraw = std::function<float()>;
    // Draws from the non-networked table.
    static float drawNoNet();

    // A radius of 0 or less (or none at all: not finite) gives a cloud
    // without puffs: no offset fits.
    TLCloud(float radius, int puffs, double luminosity, const UnitDraw& draw = drawNoNet);
    TLCloud(const TLCloud&) = delete;
    TLCloud& operator=(const TLCloud&) = delete;

    // Wraps the centre towards `camera` and, unless the cloud is then out of
    // sight, sets each puff's alpha and appends it to `drawList`.  False when
    // the cloud is skipped.
    bool update(const Ogre::Vector3& camera, std::vector<const TLCloudPuff*>& drawList);

    // The centre's coordinate moved by whole half-squares until it is within
    // one half-square of the camera's.
    static float wrapCoordinate(float camera, float centre);
    // A puff `offsetLength` from the centre of a cloud of `radius` whose
    // centre is `distance` from the camera.
    static float puffAlpha(float offsetLength, float radius, float distance);
    static float puffSize(float offsetLength, float radius, float draw);
    // The brightness of a puff's lower edge; its upper edge is topBrightness.
    static float bottomBrightness(float offsetY, float size, double luminosity);
    static float topBrightness(float bottom, float size);

    const Ogre::Vector3& getCentre() const { return mCentre; }
    void setCentre(const Ogre::Vector3& centre) { mCentre = centre; }
    float getRadius() const { return mRadius; }
    const std::vector<TLCloudPuff>& getPuffs() const { return mPuffs; }
    static bool canHoldPuffs(float radius);

private:
    void addPuffs(int puffs, double luminosity, const UnitDraw& draw);

    Ogre::Vector3 mCentre;
    float mRadius;
    std::vector<TLCloudPuff> mPuffs;
};
