#pragma once

#include "SLBaseFlagElement.h"

#include <memory>
#include <string>

namespace Ogre
{
class OverlayContainer;
class OverlayElement;
}

// A base's flag on the screen: an element of the overlay
// "SL/BaseFlagsOverlay" made from the template "SL/Templates/BaseInfo",
// hidden at first, taken out of the overlay and destroyed with this object.
// Main thread only.
class SLBaseFlagOverlay : public SLBaseFlagElement
{
public:
    static constexpr const char* OVERLAY = "SL/BaseFlagsOverlay";
    static constexpr const char* TEMPLATE = "SL/Templates/BaseInfo";

    // Null without an overlay system (headless runs) and, logged, without
    // the overlay or the template.
    static std::unique_ptr<SLBaseFlagElement> create(const std::string& name);
    ~SLBaseFlagOverlay() override;
    SLBaseFlagOverlay(const SLBaseFlagOverlay&) = delete;
    SLBaseFlagOverlay& operator=(const SLBaseFlagOverlay&) = delete;

    void show() override;
    void hide() override;
    void setPosition(float x, float y) override;
    float getHeight() const override;
    void setWidth(float width) override;
    void setCaption(const std::string& child, const StringW& text) override;
    float getTextWidth(const std::string& child) const override;
    void setChildWidth(const std::string& child, float width) override;

    Ogre::OverlayContainer* getContainer() const { return mElement; }

private:
    SLBaseFlagOverlay(std::string name, Ogre::OverlayContainer* element);
    Ogre::OverlayElement* findChild(const std::string& child) const;

    std::string mName;
    Ogre::OverlayContainer* mElement;
};
