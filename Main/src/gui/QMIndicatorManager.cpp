/*
 * Keeps named markers in a level, each a billboard in a set shared by its material, with an
 * optional overlay label and minimap mark. Creating a marker finds or makes the set for its
 * material, and the map entry then holds raw pointers to Ogre and GUI objects that
 * destroyIndicator must release before the entry goes. Once per call, update counts lifetimes
 * down, follows units, bobs and resizes the pictures and then places the labels, which depend on
 * the picture's new position and size. Saving stores plain values only; loading goes through
 * normal creation and then overwrites those values.
 */
#include "QMIndicatorManager.h"

#include "Log.h"
#include "QMCC.h"
#include "TreeValues.h"
#include "ValueReaders.h"

#include "OgreExt/GuiManager.h"
#include "OgreExt/GuiSystem.h"
#include "OgreExt/TextAreaGuiElement.h"

#include <OgreBillboard.h>
#include <OgreBillboardSet.h>
#include <OgreMaterialManager.h>
#include <OgreCamera.h>
#include <OgreOverlayManager.h>
#include <OgreSceneManager.h>

#include <cmath>

QMIndicatorManager* theQMIndicatorManager = nullptr;

namespace
{
const char* const DEFAULT_MATERIAL = "GUI/Indicator";
const char* const LABEL_TEMPLATE = "SL/Templates/ArialBold10";
const char* const LABEL_OVERLAY = "TL/Main";
// Starting size only: Ogre billboard sets extend their pool by default when more pictures are
// created.
const unsigned BILLBOARD_POOL_SIZE = 20;
// Beyond this distance pictures grow so that they stay readable.
const float GROW_DISTANCE = 500.0f;
// Width gained per unit of distance beyond GROW_DISTANCE; the height gains in proportion.
const float GROW_RATE = 0.01f;
// A label hides once a sphere this large around its picture leaves the view.
const float LABEL_VIEW_RADIUS = 100.0f;

// Labels live in the level's main overlay, placed through the layer so that
// plain text areas can sit at its top level.
void attachLabel(Ogre::OverlayElement* element, bool attach)
{
    // Without the GUI system or the overlay nothing is attached or detached, so callers need not
    // check for either.
    OgreExt::GuiSystem* gui = OgreExt::GuiSystem::getSingletonPtr();
    Ogre::Overlay* overlay = Ogre::OverlayManager::getSingleton().getByName(LABEL_OVERLAY);
    if (gui == nullptr || overlay == nullptr)
        return;
    if (attach)
        gui->add2D(overlay, element);
    else
        gui->remove2D(overlay, element);
}
}

QMIndicatorManager::QMIndicatorManager(Ogre::SceneManager* scene, const std::string& material, float defWidth,
                                       float defHeight, QMIndicatorWorld* world)
    : mScene(scene), mRootNode(scene->getRootSceneNode()), mWorld(world), mDefWidth(defWidth), mDefHeight(defHeight)
{
    theQMIndicatorManager = this;
    // A copy, because ensureBillboardSet writes the default name into the string it is given.
    std::string first = material;
    ensureBillboardSet(first, -0.5f, -0.5f);
}

QMIndicatorManager::~QMIndicatorManager()
{
    // The pictures go first, since the loop below destroys a set only once it is empty. Marks and
    // labels are released here too, so the world, the scene and the GUI managers must outlive this
    // object.
    for (auto& entry : mIndicators)
        destroyIndicator(*entry.second);
    mIndicators.clear();
    for (auto& entry : mBillboardSets)
    {
        Ogre::BillboardSet* set = entry.second;
        if (set->getNumBillboards() != 0)
            continue;
        // An exception leaving a destructor would end the program, so a failed detach is logged
        // and the set is still destroyed.
        try
        {
            mRootNode->detachObject(set);
        }
        catch (const std::exception&)
        {
            logError("QMIndicatorManager::~QMIndicatorManager", "Cannot detach an indicator billboard set");
        }
        mScene->destroyBillboardSet(set);
    }
    mBillboardSets.clear();
    // A manager constructed later may have taken the pointer over; it must not lose it when this
    // one goes.
    if (theQMIndicatorManager == this)
        theQMIndicatorManager = nullptr;
}

// Finds or creates the set for a material. The sizes count only on creation: a set that already
// exists is returned with the dimensions it has.
Ogre::BillboardSet* QMIndicatorManager::ensureBillboardSet(std::string& material, float width, float height)
{
    if (material.empty())
        material = DEFAULT_MATERIAL;
    auto found = mBillboardSets.find(material);
    if (found != mBillboardSets.end())
        return found->second;
    Ogre::BillboardSet* set = mScene->createBillboardSet(QMCC::makeUniqueNumberedName(), BILLBOARD_POOL_SIZE);
    try
    {
        set->setMaterialName(material);
    }
    catch (const std::exception& error)
    {
        // A script may name any material: the pictures then draw plain.  A
        // set left without any material would crash the next frame drawn.
        logError("QMIndicatorManager::ensureBillboardSet", error.what());
        set->setMaterial(Ogre::MaterialManager::getSingleton().getDefaultMaterial(false));
    }
    // Any negative size stands for the manager's default, which is why callers pass -0.5.
    set->setDefaultDimensions(width < 0.0f ? mDefWidth : width, height < 0.0f ? mDefHeight : height);
    set->setBillboardType(Ogre::BBT_ORIENTED_COMMON);
    set->setCommonDirection(Ogre::Vector3::UNIT_Y);
    // Billboard positions are relative to the node. On the root node, as long as that is left
    // untransformed, they are world positions and need no conversion.
    mRootNode->attachObject(set);
    // Stored under the requested name even when the default material had to be used, so a bad name
    // is tried and logged once, not for each new indicator.
    mBillboardSets[material] = set;
    return set;
}

std::string QMIndicatorManager::createIndicator(const Ogre::Vector3& point, std::string material, float amplitude,
                                                float dAngle, float height, std::string name)
{
    if (name.empty())
        name = QMCC::makeUniqueNumberedName();
    Ogre::BillboardSet* set = nullptr;
    // The replaced name is what the indicator keeps, and so what save writes.
    if (material == "No")
    {
        material = "GUI/Transparent";
        set = ensureBillboardSet(material, 1.0f, 1.0f);
    }
    else
        set = ensureBillboardSet(material, -0.5f, -0.5f);
    // A reused name must not leak the earlier picture, label or mark.
    removeIndicator(name);
    auto indicator = std::make_unique<Indicator>();
    indicator->set = set;
    indicator->material = material;
    indicator->billboard = set->createBillboard(point, Ogre::ColourValue::White);
    // Height of the picture's centre above the point. With a default height of 10, amplitude 2 and
    // height 0 this is 5 + 2 = 7, so the centre bobs between 5 and 9 and the lower edge of an
    // ungrown picture does not sink below the point. A height of 3 replaces the amplitude and
    // gives 8.
    const float base = set->getDefaultHeight() * 0.5f + (height == 0.0f ? amplitude : height);
    indicator->amplitude = amplitude;
    indicator->addHeight = base;
    // Kept unchanged as the base from which resizeByDistance works out addHeight.
    indicator->defAddHeight = base;
    indicator->dAngle = dAngle;
    indicator->position = point;
    if (mWorld != nullptr)
        indicator->blinker = mWorld->addBlinker(point);
    mIndicators[name] = std::move(indicator);
    return name;
}

std::string QMIndicatorManager::createUnitIndicator(const std::string& unitName, const std::string& material,
                                                    float amplitude, float dAngle, float height)
{
    // The zero point is a placeholder until the next update asks the world for the unit's
    // position.
    const std::string name = createIndicator(Ogre::Vector3::ZERO, material, amplitude, dAngle, height, "");
    mIndicators[name]->unitName = unitName;
    return name;
}

// The pointer is good only until the indicator is removed, replaced by a new one of the same name,
// or dropped by update.
QMIndicatorManager::Indicator* QMIndicatorManager::find(const std::string& name) const
{
    auto found = mIndicators.find(name);
    return found == mIndicators.end() ? nullptr : found->second.get();
}

const QMIndicatorManager::Indicator* QMIndicatorManager::getIndicator(const std::string& name) const
{
    return find(name);
}

// A plain lookup: unlike ensureBillboardSet it creates nothing and does not turn an empty name
// into the default.
Ogre::BillboardSet* QMIndicatorManager::getBillboardSet(const std::string& material) const
{
    auto found = mBillboardSets.find(material);
    return found == mBillboardSets.end() ? nullptr : found->second;
}

void QMIndicatorManager::removeIndicator(const std::string& name)
{
    auto found = mIndicators.find(name);
    if (found == mIndicators.end())
        return;
    // Must come before the erase: freeing the Indicator does not free its billboard, label or
    // mark, which it holds as raw pointers and a number.
    destroyIndicator(*found->second);
    mIndicators.erase(found);
}

// Releases what the indicator holds outside the map; the caller then erases the entry, which must
// not be updated again because its billboard is null.
void QMIndicatorManager::destroyIndicator(Indicator& indicator)
{
    if (indicator.blinker != -1 && mWorld != nullptr)
        mWorld->removeBlinker(indicator.blinker);
    indicator.set->removeBillboard(indicator.billboard);
    indicator.billboard = nullptr;
    if (indicator.label == nullptr)
        return;
    // Taken off the overlay before it is destroyed, so the overlay is not left with a dead
    // element.
    attachLabel(indicator.label->getOverlayElement(), false);
    OgreExt::GuiManager::getSingleton().destroyGuiElement(indicator.label);
    indicator.label = nullptr;
}

void QMIndicatorManager::setText(const std::string& name, const StringW& text)
{
    if (Indicator* indicator = find(name))
        applyText(*indicator, text, 0);
}

void QMIndicatorManager::setTextByKey(const std::string& name, const std::string& key)
{
    StringW text = mWorld != nullptr ? mWorld->getText(key) : StringW();
    // An unknown key is shown itself, so a label still appears.
    if (text.empty())
        text = utf8ToUtf16(key);
    setText(name, text);
}

// Stores the text, makes the label on first use and sizes it. Showing, hiding and positioning are
// left to placeLabel on the next update.
void QMIndicatorManager::applyText(Indicator& indicator, const StringW& text, int vAlign)
{
    indicator.vAlign = vAlign;
    indicator.text = text;
    if (indicator.label == nullptr)
    {
        try
        {
            indicator.label = OgreExt::GuiManager::getSingleton().createGuiElementFromTemplate(
                LABEL_TEMPLATE, "", QMCC::makeUniqueNumberedName());
        }
        catch (const std::exception& error)
        {
            // The text is kept and saved; only the label is missing.
            logError("Indicator::setText", std::string("Cannot create an indicator label: ") + error.what());
            // The label stays null, so the next text set on this indicator tries again to create
            // it.
            return;
        }
    }
    indicator.label->setCaptionW(text);
    Ogre::OverlayElement* element = indicator.label->getOverlayElement();
    // Both the dimensions set below and the positions from placeLabel are in pixels.
    element->setMetricsMode(Ogre::GMM_PIXELS);
    if (auto* area = dynamic_cast<OgreExt::TextAreaGuiElement*>(indicator.label))
    {
        area->setAlignment(Ogre::TextAreaOverlayElement::Center);
        Ogre::Real width = 0;
        Ogre::Real height = 0;
        // The first call estimates a width for the text; the height is then measured again for
        // exactly that width, so the box fits the lines once word wrap is on.
        area->getApproxTextBox(text, width, height);
        height = area->getHeightBoxWithFixWidth(text, width);
        element->setDimensions(width, height);
        area->setWordWrapMode(true);
    }
    attachLabel(element, true);
}

// With 3, the count goes 2, 1, 0 and the third update removes the indicator. With 0 the next
// update removes it, paused or not. Negative counts never run out.
void QMIndicatorManager::setLifetime(const std::string& name, int updates, bool independFromPause)
{
    if (Indicator* indicator = find(name))
    {
        indicator->updatesCountToDelete = updates;
        indicator->independFromPause = independFromPause;
    }
}

void QMIndicatorManager::setVisible(bool visible)
{
    for (auto& entry : mBillboardSets)
        entry.second->setVisible(visible);
}

bool QMIndicatorManager::isVisible() const
{
    // One hidden set is enough for false, so sets with mixed states count as hidden.
    for (const auto& entry : mBillboardSets)
        if (!entry.second->getVisible())
            return false;
    return true;
}

void QMIndicatorManager::update()
{
    for (auto it = mIndicators.begin(); it != mIndicators.end();)
    {
        const bool stays = updateIndicator(*it->second);
        // The count is tested after the update, so the update that brings it to 0 is also the one
        // that removes the indicator.
        if (!stays || it->second->updatesCountToDelete == 0)
        {
            destroyIndicator(*it->second);
            it = mIndicators.erase(it);
        }
        else
            ++it;
    }
    // A request made through setMiniUpdate lasts until the end of the next update.
    mMiniUpdate = false;
}

bool QMIndicatorManager::updateIndicator(Indicator& indicator)
{
    // The pause holds only the lifetime count; the bobbing below goes on.
    const bool paused = indicator.independFromPause && mWorld != nullptr && mWorld->isCalendarPaused();
    if (!paused && indicator.updatesCountToDelete > 0)
        --indicator.updatesCountToDelete;
    // Advances per update, not per second: a step of 0.1 gives one full bob in about 63 updates.
    indicator.curAngle += indicator.dAngle;
    bool stays = true;
    // Writes the unit's current position into the indicator. When the unit is gone, or there is no
    // world to ask, the indicator is reported for removal.
    if (!indicator.unitName.empty())
        stays = mWorld != nullptr && mWorld->findUnitPosition(indicator.unitName, indicator.position);
    if (stays)
    {
        // Computed afresh from the unraised position, so the bobbing does not add up. The
        // addHeight used here comes from the previous resize, so a change in distance lifts the
        // picture one update later.
        const Ogre::Vector3 raised =
            indicator.position
            + Ogre::Vector3(0, std::sin(indicator.curAngle) * indicator.amplitude + indicator.addHeight, 0);
        indicator.billboard->setPosition(raised);
        if (indicator.blinker != -1 && mWorld != nullptr)
            mWorld->moveBlinker(indicator.blinker, raised);
    }
    // Resizing comes before the label, because placeLabel reads the picture's height.
    resizeByDistance(indicator);
    placeLabel(indicator);
    return stays;
}

void QMIndicatorManager::resizeByDistance(Indicator& indicator)
{
    // Without a camera the picture keeps its last size and lift.
    const Ogre::Camera* camera = mWorld != nullptr ? mWorld->getControllerCamera() : nullptr;
    if (camera == nullptr)
        return;
    const float distance = indicator.position.distance(camera->getDerivedPosition());
    if (distance <= GROW_DISTANCE)
    {
        indicator.billboard->resetDimensions();
        indicator.addHeight = indicator.defAddHeight;
        return;
    }
    // For a 4 by 8 picture at distance 700, k is 200 × 0.01 = 2: the width becomes 6, the height 8
    // + 8 / 4 × 2 = 12, and the lift grows by the same 4. The proportions hold, and starting from
    // the defaults each time keeps growth from piling up. The default width must not be 0.
    const float k = (distance - GROW_DISTANCE) * GROW_RATE;
    const float w = indicator.set->getDefaultWidth();
    const float h = indicator.set->getDefaultHeight();
    indicator.billboard->setDimensions(w + k, h + h / w * k);
    indicator.addHeight = indicator.defAddHeight + h / w * k;
}

void QMIndicatorManager::placeLabel(Indicator& indicator)
{
    if (indicator.label == nullptr)
        return;
    Ogre::OverlayElement* element = indicator.label->getOverlayElement();
    const Ogre::Camera* camera = mWorld != nullptr ? mWorld->getViewCamera() : nullptr;
    const Ogre::Vector3 point = indicator.billboard->getPosition();
    // A null world also gives a null camera, so past this test mWorld can be used without a check.
    if (indicator.text.empty() || camera == nullptr
        || !camera->isVisible(Ogre::Sphere(point, LABEL_VIEW_RADIUS)))
    {
        element->hide();
        return;
    }
    // A picture grown by distance has its own height; one at normal size uses the set's. The
    // label's centre goes this far above the picture's centre, half a picture height over its top
    // edge.
    const float ownHeight =
        indicator.billboard->hasOwnDimensions() ? indicator.billboard->getOwnHeight() : indicator.set->getDefaultHeight();
    // Matrix4 × Vector3 already divides by w: the result is the point in
    // normalised device coordinates, not its mirror image.
    const Ogre::Vector3 s = camera->getProjectionMatrix() * (camera->getViewMatrix() * (point + Ogre::Vector3(0, ownHeight, 0)));
    // Maps -1..1 to pixels, with y flipped because screen rows count downwards. In an 800 by 600
    // window, (0.5, 0.5) gives x 600 and y 150; a label of 100 by 20 then has its corner at (550,
    // 140).
    const float x = (s.x + 1.0f) * 0.5f * mWorld->getWindowWidth();
    const float y = (1.0f - s.y) * 0.5f * mWorld->getWindowHeight();
    element->setPosition(x - element->getWidth() * 0.5f, y - element->getHeight() * 0.5f);
    element->show();
}

// Each indicator is a child of its material's child under "Indicators", taken
// name by name, so names and materials holding "." load back as they were.
bool QMIndicatorManager::save(const ObjectAttributeRef& node) const
{
    writeChildValue<FloatAttribute>(node, "DefWidth", mDefWidth);
    writeChildValue<FloatAttribute>(node, "DefHeight", mDefHeight);
    writeChildValue<BooleanAttribute>(node, "MiniUpdate", mMiniUpdate);
    // No "Indicators" child is written here; load takes its absence as an empty list.
    if (mIndicators.empty())
        return true;
    const ObjectAttributeRef all = writableChild<ObjectAttribute>(node, "Indicators");
    for (const auto& entry : mIndicators)
    {
        const ObjectAttributeRef material = writableChild<ObjectAttribute>(all, entry.second->material);
        saveIndicator(*entry.second, writableChild<ObjectAttribute>(material, entry.first));
    }
    return true;
}

// The keys must match those in loadIndicator. The billboard, label and minimap mark are not
// stored, since loading makes new ones.
void QMIndicatorManager::saveIndicator(const Indicator& indicator, const ObjectAttributeRef& node) const
{
    writeChildValue<FloatAttribute>(node, "CurAngle", indicator.curAngle);
    writeChildValue<FloatAttribute>(node, "Amplitude", indicator.amplitude);
    writeChildValue<FloatAttribute>(node, "AddHeight", indicator.addHeight);
    writeChildValue<FloatAttribute>(node, "DAngle", indicator.dAngle);
    writeChildValue<StringAttribute>(node, "UnitName", indicator.unitName);
    // Removed first so that a node already saved into does not keep its old position.
    node->removeChild("Position");
    node->addChild(writeVector3("Position", indicator.position));
    writeChildValue<FloatAttribute>(node, "DefAddHeight", indicator.defAddHeight);
    writeChildValue<WideStringAttribute>(node, "Text", indicator.text);
    writeChildValue<IntegerAttribute>(node, "VAlign", indicator.vAlign);
    writeChildValue<IntegerAttribute>(node, "UpdatesCountToDelete", indicator.updatesCountToDelete);
    writeChildValue<BooleanAttribute>(node, "IndependFromPause", indicator.independFromPause);
}

bool QMIndicatorManager::load(const ObjectAttributeRef& node)
{
    static const char* const FUNCTION = "QMIndicatorManager::load";
    // Read before the indicators, because sets created for them below take these sizes. A missing
    // value leaves the present one in place.
    mDefWidth = static_cast<float>(readChildValue<FloatAttribute>(node, "DefWidth", mDefWidth, false, FUNCTION));
    mDefHeight = static_cast<float>(readChildValue<FloatAttribute>(node, "DefHeight", mDefHeight, false, FUNCTION));
    mMiniUpdate = readChildValue<BooleanAttribute>(node, "MiniUpdate", mMiniUpdate, false, FUNCTION);
    const ObjectAttributeRef all = objectChild(node, "Indicators", false, FUNCTION);
    if (!all)
        return true;
    for (auto material = all->childrenBegin(); material != all->childrenEnd(); ++material)
    {
        const ObjectAttributeRef indicators = objectChild(all, material->first, false, FUNCTION);
        if (!indicators)
            continue;
        for (auto it = indicators->childrenBegin(); it != indicators->childrenEnd(); ++it)
        {
            const ObjectAttributeRef entry = objectChild(indicators, it->first, false, FUNCTION);
            if (entry)
                loadIndicator(material->first, it->first, entry);
        }
    }
    return true;
}

void QMIndicatorManager::loadIndicator(const std::string& material, const std::string& name,
                                       const ObjectAttributeRef& node)
{
    static const char* const FUNCTION = "QMIndicatorManager::load";
    // Creation supplies the set, billboard and mark, and replaces a present indicator of the same
    // name; the zeros are overwritten below. The name must not be empty, or the indicator would be
    // filed under a generated one and the lookup below would miss it.
    createIndicator(Ogre::Vector3::ZERO, material, 0.0f, 0.0f, 0.0f, name);
    Indicator& indicator = *mIndicators[name];
    auto readFloat = [&](const char* key, float current) {
        return static_cast<float>(readChildValue<FloatAttribute>(node, key, current, false, FUNCTION));
    };
    indicator.curAngle = readFloat("CurAngle", indicator.curAngle);
    indicator.amplitude = readFloat("Amplitude", indicator.amplitude);
    indicator.addHeight = readFloat("AddHeight", indicator.addHeight);
    indicator.dAngle = readFloat("DAngle", indicator.dAngle);
    indicator.unitName = readChildValue<StringAttribute>(node, "UnitName", indicator.unitName, false, FUNCTION);
    // Only the field changes here; the billboard and the mark move there on the next update.
    indicator.position = readVector3(objectChild(node, "Position", false, FUNCTION), Ogre::Vector3::ZERO);
    indicator.defAddHeight = readFloat("DefAddHeight", indicator.defAddHeight);
    const StringW text = readChildValue<WideStringAttribute>(node, "Text", StringW(), false, FUNCTION);
    indicator.vAlign = readChildValue<IntegerAttribute>(node, "VAlign", 0, false, FUNCTION);
    indicator.updatesCountToDelete =
        readChildValue<IntegerAttribute>(node, "UpdatesCountToDelete", indicator.updatesCountToDelete, false, FUNCTION);
    indicator.independFromPause =
        readChildValue<BooleanAttribute>(node, "IndependFromPause", indicator.independFromPause, false, FUNCTION);
    // Runs after vAlign is read, since applyText stores the value passed to it. Without text no
    // label is created.
    if (!text.empty())
        applyText(indicator, text, indicator.vAlign);
}
