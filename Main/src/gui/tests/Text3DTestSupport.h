#pragma once

#include "Text3DManager.h"

#include "GuiTestWindow.h"
#include "QMCC.h"

#include <gtest/gtest.h>

// A window whose scene shows the labels, with the labels' default font
// "MainMenuFont" made from the system's DejaVu font as the game's data makes
// it.  The labels' settings are forgotten first: they are kept per run.
class Text3DWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!window.available())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        Text3DManager::forgetSettings();
        window.loadFont();
        if (!Ogre::FontManager::getSingleton().resourceExists("MainMenuFont", "General"))
        {
            Ogre::FontPtr font = Ogre::FontManager::getSingleton().create("MainMenuFont", "General");
            font->setType(Ogre::FT_TRUETYPE);
            font->setSource("DejaVuSans.ttf");
            font->setTrueTypeSize(24);
            font->setTrueTypeResolution(96);
            font->addCodePointRange(Ogre::Font::CodePointRange(32, 255));
            font->load();
        }
        scene = window.sceneManager();
        camera = window.camera();
        camera->setAspectRatio(float(window.width()) / float(window.height()));
        camera->setNearClipDistance(1);
        camera->setFarClipDistance(5000);
        cameraNode = scene->getRootSceneNode()->createChildSceneNode("Text3DTestCamera");
        cameraNode->attachObject(camera);
    }
    void TearDown() override { Text3DManager::forgetSettings(); }

    // Settings under "StrategLevel", given as the configuration file's elements.
    static AttributeRef config(const std::string& settings = "")
    {
        return QMCC::parseText("<root><object name=\"\"><object name=\"StrategLevel\">" + settings
                               + "</object></object></root>");
    }

    GuiTestWindow window;
    Ogre::SceneManager* scene = nullptr;
    Ogre::Camera* camera = nullptr;
    // Moves and turns the camera.
    Ogre::SceneNode* cameraNode = nullptr;
};
