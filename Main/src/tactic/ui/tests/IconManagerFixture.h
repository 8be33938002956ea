/*
 * Runs the icon manager against a fixed camera and a window that draws nothing. The constructor
 * loads the overlay and materials, switches the manager on in the configuration and installs both
 * hosts before it makes the manager. Tests then add ships, advance with frames(), and compare
 * element positions or captured log lines.
 */
#pragma once

#include "IconTestSupport.h"
#include "PanelTestSupport.h"

#include "Log.h"
#include "ModelTestScene.h"

#include "OgreExt/GuiSystem.h"

#include <OgreOverlaySystem.h>

#include <memory>
#include <string>
#include <vector>

// The level of the icon tests: the local player's unit, owners' names and
// the tactical texts' kilometre sign.
class IconHost : public PanelTestHost
{
public:
    TLUnit* getLocalPlayerUnit() const override { return playerUnit; }
    StringW getPlayerName(int player, bool) const override { return u"Owner" + intToStringW(player); }
    bool hasTacticalText(const std::string& key) const override { return key == "ID_KM_MINI"; }
    StringW getTacticalText(const std::string& key) const override
    {
        // Other keys come back as their own text, although hasTacticalText() denies having them.
        return key == "ID_KM_MINI" ? u"km" : utf8ToUtf16(key);
    }
    TLUnit* playerUnit = nullptr;
};

// Keeps the log lines that mention TLIconManager while it lives. Other lines are dropped, not
// passed to the previous sink, which the destructor puts back; nested instances must therefore end
// in reverse order.
class InfoLog : public LogSink
{
public:
    InfoLog() : mPrevious(getLogSink()) { setLogSink(this); }
    ~InfoLog() override { setLogSink(mPrevious); }
    void write(const std::string& line, int) override
    {
        if (line.find("TLIconManager") != std::string::npos)
            lines.push_back(line);
    }
    std::vector<std::string> lines;

private:
    LogSink* mPrevious;
};

// The camera of the selection fixture (at z = 100 looking down -z, a square
// 90-degree view) over a 400 x 400 window: a point (x, y, 100 - d) has the
// view depth d.
class IconManagerFixture : public PanelUnitsFixture
{
protected:
    IconManagerFixture()
    {
        loadIconOverlay();
        makeIconMaterials();
        iconHost.config = panelHost.config;
        ModelTestScene::setBool(getChildObject(iconHost.config, "TLevel", true), "IconManagerEnabled", true);
        TLUnitHost::install(&iconHost);
        // The enabled setting is remembered across managers, so it is forgotten once the
        // configuration says true and before the manager is made.
        TLIconManager::forgetEnabledSetting();
        uiHost.window = &window;
        TLUIHost::install(&uiHost);
        icons = std::make_unique<TLIconManager>();
    }
    ~IconManagerFixture() override
    {
        // The icons go before the units, and the unit manager goes while iconHost is still
        // installed. panelHost must be back before iconHost, a member, is destroyed.
        icons.reset();
        TLIconManager::forgetEnabledSetting();
        TLUIHost::install(nullptr);
        manager.reset();
        TLUnitHost::install(&panelHost);
    }

    TLShip& enemyShip(const std::string& name, const Ogre::Vector3& at)
    {
        TLShip& built = ship(name, 1);
        built.setPosition(at);
        // Widens the name character by character, which is right for ASCII names only.
        built.setVisibleName(std::wstring(name.begin(), name.end()));
        return built;
    }
    void frames(int count)
    {
        for (int i = 0; i < count; ++i)
            icons->update(camera);
    }
    Ogre::Vector2 topLeft(const Ogre::OverlayElement* element) const
    {
        return Ogre::Vector2(element->getLeft(), element->getTop());
    }

    std::unique_ptr<Ogre::OverlaySystem> overlays = std::make_unique<Ogre::OverlaySystem>();
    std::unique_ptr<OgreExt::GuiSystem> gui = std::make_unique<OgreExt::GuiSystem>();
    IconHost iconHost;
    IconTestUIHost uiHost;
    FixedSizeWindow window{400, 400};
    std::unique_ptr<TLIconManager> icons;
};
