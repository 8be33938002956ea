#pragma once

// Probes of an interface element that draws one of the generated pictures:
// the window's pixels at places of the element against the picture's own
// texels there.

#include "SampleScreenSupport.h"
#include "TLSceneChecks.h"

#include <OgreOverlayElement.h>
#include <OgreVector.h>

#include <initializer_list>
#include <string>

// Whether `face` shows `material`'s picture at each place (a share of its
// width and height from its top left).  The places must take in more than
// one colour of the picture, so that a face of one flat colour never passes.
inline ::testing::AssertionResult showsPicture(const Frame& frame, Ogre::OverlayElement& face,
                                               const std::string& material,
                                               std::initializer_list<Ogre::Vector2> places)
{
    bool varied = false;
    for (const Ogre::Vector2& place : places)
    {
        const Ogre::ColourValue texel = drawnPicture(material, place.x, place.y);
        varied = varied || !shows(texel, drawnPicture(material, places.begin()->x, places.begin()->y));
        const Ogre::ColourValue seen = frame.atScreen(face._getDerivedLeft() + face._getWidth() * place.x,
                                                      face._getDerivedTop() + face._getHeight() * place.y);
        const ::testing::AssertionResult shown = shows(seen, texel);
        if (!shown)
            return ::testing::AssertionFailure() << material << " at " << place << ": " << shown.message();
    }
    if (!varied)
        return ::testing::AssertionFailure() << material << " shows one colour at every place probed";
    return ::testing::AssertionSuccess();
}
