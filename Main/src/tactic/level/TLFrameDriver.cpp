/*
 * Passes the frame loop's requests on to the global application object; while that pointer is null
 * the actions do nothing and the queries answer false or null.
 */
#include "TLFrameDriver.h"

#include "GameModuleManager.h"
#include "QuillmarApplication.h"

#include <chrono>
#include <thread>

void TLFrameDriver::updateGuiTimers(float frameTime, bool paused)
{
    if (theQMApp != nullptr)
        theQMApp->updateGuiTimers(frameTime, paused);
}

void TLFrameDriver::activateModule(const std::string& name)
{
    // Both the application and its module manager may be null, and either one skips the call.
    if (GameModuleManager* modules = theQMApp != nullptr ? theQMApp->getModuleManager() : nullptr)
        modules->activate(name);
}

bool TLFrameDriver::isCacheMode() const
{
    return theQMApp != nullptr && theQMApp->makeCacheMode;
}

void TLFrameDriver::shutdownModules()
{
    if (GameModuleManager* modules = theQMApp != nullptr ? theQMApp->getModuleManager() : nullptr)
        modules->shutdown();
}

void TLFrameDriver::sleepWhileInactive()
{
    // Blocks the calling thread for at least 10 ms, application or not.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void TLFrameDriver::pauseParticles(bool pause)
{
    if (theQMApp != nullptr)
        theQMApp->getParticleDriver().SetPause(pause);
}

void TLFrameDriver::stepParticles(float seconds)
{
    if (theQMApp != nullptr)
        theQMApp->getParticleDriver().stepFrame(seconds);
}

AttributeRef* TLFrameDriver::getInterModuleData()
{
    // Points at the application's own reference, so assigning through it replaces the shared data.
    return theQMApp != nullptr ? &theQMApp->getInterModuleData() : nullptr;
}
