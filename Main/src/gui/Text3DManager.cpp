/*
 * Keeps text labels by id and shows each on a scene node of its own. addText only stores a label;
 * setVisible makes the node through showLabel and destroys it through hideLabel, while the
 * renderable stays with the label. Each update measures the distance from the camera to every
 * shown label and derives its size and fading from it, with a special look for the selected one.
 * The settings for this are shared by all managers and read at the first update.
 */
#include "Text3DManager.h"

#include "ConfigValues.h"
#include "Log.h"

#include <OgreSceneNode.h>
#include <OgreStringConverter.h>

#include <limits>

Text3DManager* theText3DManager = nullptr;

namespace
{
// Read once per run of the program and kept: changing the configuration later
// has no effect until the next run.
Text3DSettings gSettings;
bool gSettingsRead = false;

// Above the label's place, so it is not hidden in what it names.
constexpr float LIFT = 5;
}

Text3DSettings Text3DSettings::read(const AttributeRef& config)
{
    const auto value = [&config](const char* key) { return findConfigValue(config, std::string("StrategLevel.") + key); };
    Text3DSettings settings;
    settings.beginScale = getIntValue(value("SLTextPositionToBeginScale"), settings.beginScale);
    settings.scaleDivisor = getIntValue(value("SLTextScaleDiviser"), settings.scaleDivisor);
    settings.selectedScale = float(getFloatValue(value("SLScaleMultiplierForSelected"), settings.selectedScale));
    settings.selectedColour =
        Ogre::StringConverter::parseColourValue(getStringValue(value("SLSelectedTextColor"), "0 0 0 1"));
    settings.beginAlpha = float(getFloatValue(value("SLTextPositionToBeginAlpha"), settings.beginAlpha));
    settings.endAlpha = float(getFloatValue(value("SLTextPositionToEndAlpha"), settings.endAlpha));
    // updateLabel divides by this value. With the largest int as the starting distance its growth
    // step is not reached in practice, so only the factor for the selected label still changes the
    // size.
    if (settings.scaleDivisor == 0)
    {
        logWarning("Text3DSettings::read", "'StrategLevel.SLTextScaleDiviser' is 0; labels keep their size");
        settings.scaleDivisor = 1;
        settings.beginScale = std::numeric_limits<int>::max();
    }
    return settings;
}

Text3DManager::Text3DManager(Ogre::SceneManager* sceneManager, const AttributeRef& config)
    : mSceneManager(sceneManager), mConfig(config)
{
    theText3DManager = this;
}

Text3DManager::~Text3DManager()
{
    // Each node points at a renderable owned by its label, so the nodes go before the labels do.
    // The scene manager must therefore outlive this object.
    for (auto& [id, label] : mLabels)
        hideLabel(label);
    mLabels.clear();
    theText3DManager = nullptr;
}

const Text3DSettings& Text3DManager::getSettings()
{
    return gSettings;
}

// Makes the next update read the settings again, from the configuration of the manager it is
// called on.
void Text3DManager::forgetSettings()
{
    gSettings = Text3DSettings();
    gSettingsRead = false;
}

// Returns the new id, or 0 without a font. The counter only goes up, so a removed label's id is
// not given out again. showLabel uses the parent node later, so it must still exist then.
int Text3DManager::addText(const StringW& text, const Text3DParams& params, Ogre::SceneNode* parentNode)
{
    if (params.font == nullptr)
    {
        logError("Text3DManager::addText", "no font for the label '" + utf16ToUtf8(text) + "'");
        return 0;
    }
    Text3DLabel label;
    label.text = text;
    label.renderable = std::make_unique<Text3DRenderable>("tr", text, params);
    label.params = params;
    label.parentNode = parentNode != nullptr ? parentNode : mSceneManager->getRootSceneNode();
    mLabels.emplace(++mLastId, std::move(label));
    return mLastId;
}

const StringW* Text3DManager::getText(int id) const
{
    const Text3DLabel* label = getLabel(id);
    return label != nullptr ? &label->text : nullptr;
}

const Text3DLabel* Text3DManager::getLabel(int id) const
{
    auto found = mLabels.find(id);
    return found != mLabels.end() ? &found->second : nullptr;
}

bool Text3DManager::setPosition(int id, const Ogre::Vector3& position)
{
    auto found = mLabels.find(id);
    if (found == mLabels.end())
        return false;
    found->second.position = position;
    if (found->second.node != nullptr)
        found->second.node->setPosition(position);
    return true;
}

bool Text3DManager::setVisible(int id, bool visible)
{
    auto found = mLabels.find(id);
    if (found == mLabels.end())
        return false;
    if (found->second.shown && !visible)
        hideLabel(found->second);
    else if (!found->second.shown && visible)
        showLabel(id, found->second);
    return true;
}

bool Text3DManager::removeText(int id)
{
    auto found = mLabels.find(id);
    if (found == mLabels.end())
        return false;
    hideLabel(found->second);
    mLabels.erase(found);
    return true;
}

void Text3DManager::showLabel(int id, Text3DLabel& label)
{
    if (label.node != nullptr)
        return;
    // Node names must be unique within a scene manager; the id makes them so.
    label.nodeName = "t3d_" + std::to_string(id);
    label.node = mSceneManager->createSceneNode(label.nodeName);
    label.renderable->setLook(label.params.colour, 1);
    label.node->attachObject(label.renderable.get());
    label.node->setPosition(label.position.x, label.position.y + LIFT,
                            label.position.z + label.renderable->getHeight() / 2);
    label.parentNode->addChild(label.node);
    label.shown = true;
}

void Text3DManager::hideLabel(Text3DLabel& label)
{
    if (label.node == nullptr)
        return;
    if (label.node->getParent() != nullptr)
        label.node->getParent()->removeChild(label.node);
    // Detaching leaves the renderable with the label, ready for the next showLabel, which makes a
    // new node.
    label.node->detachAllObjects();
    mSceneManager->destroySceneNode(label.node);
    label.node = nullptr;
    label.shown = false;
}

void Text3DManager::update(const Ogre::Camera* camera)
{
    if (!gSettingsRead)
    {
        gSettings = Text3DSettings::read(mConfig);
        gSettingsRead = true;
    }
    const Ogre::Vector3 eye = camera->getDerivedPosition();
    for (auto& [id, label] : mLabels)
        if (label.shown)
            updateLabel(id, label, eye);
}

void Text3DManager::updateLabel(int id, Text3DLabel& label, const Ogre::Vector3& eye)
{
    const Text3DSettings& settings = gSettings;
    const float distance = (label.node->_getDerivedPosition() - eye).length();
    float scale = 1;
    // Growth starts at 1 without a jump: with beginScale 500 and scaleDivisor 1000, a distance of
    // 1500 gives 1000 / 1000 + 1 = 2.
    if (distance > float(settings.beginScale))
        scale = (distance - float(settings.beginScale)) / float(settings.scaleDivisor) + 1;
    if (id == selectedId)
        scale *= settings.selectedScale;
    label.node->setScale(scale, scale, scale);
    // The selected label returns early, so it stays opaque at every distance.
    if (id == selectedId)
    {
        label.renderable->setLook(settings.selectedColour, 1);
        return;
    }
    float alpha = 1;
    // Fades evenly between the two distances: with beginAlpha 100 and endAlpha 300, a distance of
    // 150 gives 1 - 50 / 200 = 0.75. If endAlpha is not above beginAlpha, the label vanishes at
    // once beyond beginAlpha, and the division is not reached.
    if (distance > settings.beginAlpha)
    {
        if (distance > settings.endAlpha)
            alpha = 0;
        else if (settings.endAlpha > settings.beginAlpha)
            alpha = 1 - (distance - settings.beginAlpha) / (settings.endAlpha - settings.beginAlpha);
    }
    Ogre::ColourValue colour = label.renderable->getColour();
    colour.a = alpha;
    label.renderable->setLook(colour, alpha);
}
