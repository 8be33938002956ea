/*
 * Answers a battle's calls to the application with fixed values or records them in a log. The test
 * owns the log and the driver only refers to it, so it must outlive the driver and stays readable
 * once the driver is gone.
 */
#pragma once

#include "Attribute.h"
#include "TLFrameDriver.h"

#include <string>
#include <vector>

// A frame driver for tests: what the battle asked of the application goes
// to a log the test reads.
struct RecordingDriver : TLFrameDriver
{
    struct Log
    {
        std::vector<float> timerUpdates;
        std::vector<std::string> activated;
        int sleeps = 0;
        std::vector<bool> particlePauses;
        std::vector<float> particleSteps;
        // Not appended to like the lists: the battle writes here through the pointer
        // getInterModuleData returns.
        AttributeRef handedOver;
    };
    explicit RecordingDriver(Log& log) : log(log) {}
    void updateGuiTimers(float frameTime, bool) override { log.timerUpdates.push_back(frameTime); }
    void activateModule(const std::string& name) override { log.activated.push_back(name); }
    bool isCacheMode() const override { return false; }
    void shutdownModules() override {}
    void sleepWhileInactive() override { ++log.sleeps; }
    void pauseParticles(bool pause) override { log.particlePauses.push_back(pause); }
    void stepParticles(float seconds) override { log.particleSteps.push_back(seconds); }
    AttributeRef* getInterModuleData() override { return &log.handedOver; }
    Log& log;
};
