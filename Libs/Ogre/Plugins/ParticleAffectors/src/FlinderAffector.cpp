/*
 * Turns particles by rotating the two orientation vectors kept for each of them. _initParticle
 * sets up the pair at birth, _affectParticlesBegin picks the affector's single rotation on its
 * first run, and _affectParticlesInProcess applies that rotation to one particle per call. The
 * begin step has to come before the first in-process step, because the matrix is all zeros until
 * then and would wipe out the vectors.
 */
#include "FlinderAffector.h"

#include <OgreExt/Math.h>
#include <OgreExt/ParticleOrientation.h>

#include <OgreStringConverter.h>

namespace Latchfx
{
FlinderAffector::CmdMin FlinderAffector::msMinCmd;
FlinderAffector::CmdMax FlinderAffector::msMaxCmd;
const Ogre::String FlinderAffector::TYPE_NAME = "Flinder";

namespace
{
// A direction turned away from the x axis by a random angle, as the particles'
// first orientation vector and the rotation's axis are made.
Ogre::Vector3 randomDirection()
{
    // A random share of a full turn.
    const Ogre::Radian angle(OgreExt::Math::UnitRandomNoNet() * Ogre::Math::TWO_PI);
    return OgreExt::Math::randomDeviantNoNet(Ogre::Vector3::UNIT_X, angle, Ogre::Vector3::UNIT_Y);
}
}

Ogre::String FlinderAffector::CmdMin::doGet(const void* target) const
{
    return Ogre::StringConverter::toString(static_cast<const FlinderAffector*>(target)->getMin());
}

void FlinderAffector::CmdMin::doSet(void* target, const Ogre::String& value)
{
    static_cast<FlinderAffector*>(target)->setMin(Ogre::StringConverter::parseReal(value));
}

Ogre::String FlinderAffector::CmdMax::doGet(const void* target) const
{
    return Ogre::StringConverter::toString(static_cast<const FlinderAffector*>(target)->getMax());
}

void FlinderAffector::CmdMax::doSet(void* target, const Ogre::String& value)
{
    static_cast<FlinderAffector*>(target)->setMax(Ogre::StringConverter::parseReal(value));
}

FlinderAffector::FlinderAffector(Ogre::ParticleSystem* parent)
    : OgreExt::SplitParticleAffector(parent)
{
    mType = TYPE_NAME;
    // True for the first affector of the class only; later ones share the dictionary already
    // filled.
    if (createParamDictionary("FlinderAffector"))
    {
        Ogre::ParamDictionary* dictionary = getParamDictionary();
        dictionary->addParameter(Ogre::ParameterDef("min", "min velo", Ogre::PT_REAL), &msMinCmd);
        dictionary->addParameter(Ogre::ParameterDef("max", "max velo", Ogre::PT_REAL), &msMaxCmd);
    }
}

void FlinderAffector::setMin(float radians)
{
    mMin = radians;
}

float FlinderAffector::getMin() const
{
    return mMin;
}

void FlinderAffector::setMax(float radians)
{
    mMax = radians;
}

float FlinderAffector::getMax() const
{
    return mMax;
}

const Ogre::Matrix3& FlinderAffector::getRotation() const
{
    return mRotation;
}

void FlinderAffector::_initParticle(Ogre::Particle* particle)
{
    OgreExt::ParticleOrientation& orientation = OgreExt::ParticleOrientation::of(mParent, particle);
    orientation.first = randomDirection();
    // The second vector is made at right angles to the first, so that the pair fixes a full
    // orientation and not just a direction.
    orientation.second = orientation.first.perpendicular();
}

void FlinderAffector::_affectParticlesBegin(Ogre::ParticleSystem*, Ogre::Real)
{
    // The choice is made once: changing min or max after the first run has no effect on this
    // affector.
    if (!mFirstRun)
        return;
    const Ogre::Vector3 axis = randomDirection();
    // Linear between the limits: min 0, max 0.1 and a random 0.5 give 0.05 radians. Equal limits
    // give that fixed angle.
    const float angle = mMin + (mMax - mMin) * OgreExt::Math::UnitRandomNoNet();
    mRotation.FromAngleAxis(axis, Ogre::Radian(angle));
    mFirstRun = false;
}

void FlinderAffector::_affectParticlesInProcess(Ogre::Particle* particle)
{
    OgreExt::ParticleOrientation& orientation = OgreExt::ParticleOrientation::of(mParent, particle);
    // Both vectors go through the same matrix, which keeps the right angle between them. The frame
    // time plays no part, so more frames per second mean faster tumbling.
    orientation.first = mRotation * orientation.first;
    orientation.second = mRotation * orientation.second;
}

Ogre::String FlinderAffectorFactory::getName() const
{
    return FlinderAffector::TYPE_NAME;
}

Ogre::ParticleAffector* FlinderAffectorFactory::createAffector(Ogre::ParticleSystem* system)
{
    Ogre::ParticleAffector* affector = OGRE_NEW FlinderAffector(system);
    mAffectors.push_back(affector);
    return affector;
}
}
