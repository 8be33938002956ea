#pragma once

#include "Attribute.h"
#include "Text3DRenderable.h"

#include <OgreCamera.h>
#include <OgreSceneManager.h>

#include <map>
#include <memory>

// One text label lying flat in the scene.
struct Text3DLabel
{
    StringW text;
    std::unique_ptr<Text3DRenderable> renderable;
    // Where the label belongs; the node sits 5 above it and half the label's
    // height further along z when shown.
    Ogre::Vector3 position = Ogre::Vector3::ZERO;
    Text3DParams params;
    // Only while shown.
    Ogre::SceneNode* node = nullptr;
    Ogre::SceneNode* parentNode = nullptr;
    Ogre::String nodeName;
    bool shown = false;
};

// How labels grow and fade with the camera's distance, from the configuration
// ("StrategLevel." keys), read once per run of the program.
struct Text3DSettings
{
    int beginScale = 100;          // "SLTextPositionToBeginScale": labels grow beyond it
    int scaleDivisor = 400;        // "SLTextScaleDiviser": distance that adds 1 to the scale
    float selectedScale = 0.2f;    // "SLScaleMultiplierForSelected"
    Ogre::ColourValue selectedColour = Ogre::ColourValue(0, 0, 0, 1);   // "SLSelectedTextColor"
    float beginAlpha = 100;        // "SLTextPositionToBeginAlpha": labels fade beyond it
    float endAlpha = 2000;         // "SLTextPositionToEndAlpha": fully transparent beyond it

    // Defaults for missing keys (and, logged, for keys of another type).
    static Text3DSettings read(const AttributeRef& config);
};

// The strategic map's names of bases and zones: text labels by number, each a
// quad in the horizontal plane under a parent node its owner gives.  Every
// frame the labels grow with the camera's distance, so they stay readable, and
// fade out further away; the selected label is drawn at another scale and in
// the selected colour.  Made by the strategic level with its scene; labels
// still present when it goes are released with it.  Reached through
// `theText3DManager`.  Main thread only.
class Text3DManager
{
public:
    // `config` is the application's configuration tree, read at the first
    // update of the run.
    Text3DManager(Ogre::SceneManager* sceneManager, const AttributeRef& config);
    ~Text3DManager();
    Text3DManager(const Text3DManager&) = delete;
    Text3DManager& operator=(const Text3DManager&) = delete;

    // The new label's number (from 1, never reused), hidden at (0, 0, 0); 0
    // (logged) when the params have no font.  A null parent means the scene's
    // root node.
    int addText(const StringW& text, const Text3DParams& params, Ogre::SceneNode* parentNode);
    // The label's text, or null.
    const StringW* getText(int id) const;
    // False for an unknown number.  A shown label's node goes exactly there.
    bool setPosition(int id, const Ogre::Vector3& position);
    // False for an unknown number; true also when nothing changes.
    bool setVisible(int id, bool visible);
    // False for an unknown number.
    bool removeText(int id);
    const Text3DLabel* getLabel(int id) const;

    // The number of the label drawn as selected, or -1; the strategic level
    // sets it before each update.
    int selectedId = -1;

    // Scales and fades every shown label for the camera.
    void update(const Ogre::Camera* camera);

    // The settings in force (read at the first update of the run).
    static const Text3DSettings& getSettings();
    // The next update reads the configuration again, as at the start of a run.
    static void forgetSettings();

private:
    void showLabel(int id, Text3DLabel& label);
    void hideLabel(Text3DLabel& label);
    void updateLabel(int id, Text3DLabel& label, const Ogre::Vector3& eye);

    int mLastId = 0;
    std::map<int, Text3DLabel> mLabels;
    Ogre::SceneManager* mSceneManager;
    AttributeRef mConfig;
};

extern Text3DManager* theText3DManager;
