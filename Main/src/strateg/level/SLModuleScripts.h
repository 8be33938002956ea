#pragma once

#include "LuaObject.h"
#include "ScriptTarget.h"

#include <cstdint>
#include <string>

class ScriptContext;
class StrategLevelModule;

// The campaign module's global script functions, through which the
// campaign, tutorial and interface scripts drive the module.  They stay
// registered for the life of the module; a call after its end is a Lua
// error, never a touch of freed memory.  Names the scripts give that match
// nothing (elements, indicators, materials) change nothing.
class SLModuleScripts : public ScriptTarget
{
public:
    explicit SLModuleScripts(StrategLevelModule& module) : mModule(module) {}
    SLModuleScripts(const SLModuleScripts&) = delete;
    SLModuleScripts& operator=(const SLModuleScripts&) = delete;

    void registerIn(ScriptContext& context);

    void setMaterialDiffuse(std::string material, float r, float g, float b, float a);
    void setMaterialAmbient(std::string material, float r, float g, float b, float a);
    void setMaterialSpecular(std::string material, float r, float g, float b, float a);
    void deactivateStrategLevel(std::int32_t code);
    void setLightDirection(float x, float y, float z);
    void setLightSpecular(float r, float g, float b);
    void setButtonPressState(std::string element, bool pressed);
    void setCursor(std::string material);
    void setLuaFuncOnClick(std::string stateName, std::string code);
    void addMessageToMessages(std::string key, bool oneLine);
    // The window script object whose page global (`base_page`) equals the
    // name; nil for any other.
    LuaObject getGuiPage(std::string page);
    LuaObject getBaseControlGui();
    bool isMission();
    std::string setIndicatorToPoint(LuaObject point);
    void setIndicatorTimeToLive(std::string name, std::int32_t time, bool independFromPause);
    void removeIndicator(LuaObject name);
    void centerCameraToPos(LuaObject point);
    void showInfo();
    void restartGame();
    void deactivateOnNextFrame(std::string module);
    void showTaskInfoOverlay();
    void quickLoad();
    void setAttackEnable(bool enabled);
    std::string getGameType();
    void setFuelPercent(float factor);
    LuaObject getBaseNameByZoneName(std::string zone);
    void setDebugMode(bool on);
    void debugAllSeeing(bool on);

private:
    StrategLevelModule& mModule;
};
