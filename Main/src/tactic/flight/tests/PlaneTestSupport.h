#pragma once

#include "AINode.h"
#include "Attribute.h"
#include "TLAISupervisor.h"
#include "TLPlaneUnitData.h"
#include "UnitManagerTestSupport.h"

#include <OgreSceneNode.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

// The level as the flight models see it: technologies, texts and the lines
// they are shown on, keys, game speed, network state and the network log.
class PlaneTestHost : public ManagerTestHost
{
public:
    bool hasTechnology(int player, const std::string& name) const override
    {
        return technologies.count({player, name}) != 0;
    }
    StringW getTacticalText(const std::string& key) const override { return utf8ToUtf16("text:" + key); }
    void showText(const std::string& key, int lineId) override { shown.emplace_back(key, lineId); }
    void addMessage(const StringW& text, int lineId, const Ogre::ColourValue& colour) override
    {
        messages.emplace_back(utf16ToUtf8(text), lineId);
        colours.push_back(colour);
    }
    bool isNetworkLogging() const override { return netClient && networkLogging; }
    void writeNetworkLog(const std::string& line) const override { networkLog.push_back(line); }
    void logUnitNetInfo(const TLUnit*, const std::string& text) override { networkLog.push_back(text); }
    float getGameSpeed() const override { return gameSpeed; }
    float getAircraftSpeedWeatherFactor() const override { return speedFactor; }
    bool isVirtualKeyDown(int code) const override { return virtualKeys.count(code) != 0; }

    std::set<std::pair<int, std::string>> technologies;
    std::vector<std::pair<std::string, int>> shown;
    std::vector<std::pair<std::string, int>> messages;
    std::vector<Ogre::ColourValue> colours;
    bool networkLogging = false;
    mutable std::vector<std::string> networkLog;
    float gameSpeed = 1.0f;
    float speedFactor = 1.0f;
    std::set<int> virtualKeys;
};

inline void setTreeNumber(const ObjectAttributeRef& root, const std::string& path, double value)
{
    static_cast<FloatAttribute*>(root->getOrCreateByPath(AttributePath(path), ATTR_FLOAT).get())->setValue(value);
}

inline void setTreeInteger(const ObjectAttributeRef& root, const std::string& path, std::int32_t value)
{
    static_cast<IntegerAttribute*>(root->getOrCreateByPath(AttributePath(path), ATTR_INTEGER).get())
        ->setValue(value);
}

inline void setTreeText(const ObjectAttributeRef& root, const std::string& path, const std::string& text)
{
    root->getOrCreateByPath(AttributePath(path), ATTR_STRING)->fromString(text);
}

inline void setTreeVector(const ObjectAttributeRef& root, const std::string& path, const Ogre::Vector3& value)
{
    setTreeNumber(root, path + ".X", value.x);
    setTreeNumber(root, path + ".Y", value.y);
    setTreeNumber(root, path + ".Z", value.z);
}

// Class values of round numbers for the arcade model: at 100 m/s, 1000 of
// power and 1000 kg its control terms are 1, so the handling on x is 1.
inline void setRoundArcadeValues(TLPlaneUnitData::__static_values& v)
{
    v.maxSpeed = 200.0f;
    v.minSpeed = 40.0f;
    v.speed = 100.0f;
    v.enginePower = 1000.0f;
    v.totalMass = 1000.0f;
    v.engineCount = 1;
    v.cx = 0.02f;
    v.skr = 16.0f;
    v.cxZk = 0.1f;
    v.seBe = 0.3f;
    v.kompEl = 0.0f;
    v.turbocharger = true;
    v.cmBase = Ogre::Vector3(2, 2, 2);
    v.cmRatioBase = Ogre::Vector3(-1, -1, -1);
    v.inertiaMoments = Ogre::Vector3(2, 2, 2);
}

// Aircraft of templates made in code, with the modification tree of side 0
// and the game parameters the flight data read; the unit manager holds them.
class PlaneFixture : public UnitManagerFixture
{
protected:
    PlaneFixture()
    {
        TLUnitHost::install(&planeHost);
        TLAISupervisor::setCurrentMission("");
        TLAISupervisor::setSideModifications(0, modifications);
        planeHost.gameParams = makeObjectAttribute("GameParams");
        make();
    }
    ~PlaneFixture() override
    {
        roots.clear();
        kept.clear();
        manager.reset();
        TLAISupervisor::clearSideModifications();
        TLUnitHost::install(nullptr);
    }

    // Modification speeds in km/h of template `type`.
    void modificationSpeeds(const std::string& type, float maxSpeed, float minSpeed, float speed)
    {
        const std::string path = "Airplanes." + type + ".Prototype.";
        setTreeNumber(modifications, path + "MaxSpeed", maxSpeed);
        setTreeNumber(modifications, path + "MinSpeed", minSpeed);
        setTreeNumber(modifications, path + "Speed", speed);
    }
    void engine(const std::string& name, std::int32_t type, std::int32_t power, double weight, std::int32_t rpm)
    {
        setTreeInteger(planeHost.gameParams, "Engins." + name + ".Type", type);
        setTreeInteger(planeHost.gameParams, "Engins." + name + ".Power_Max", power);
        setTreeNumber(planeHost.gameParams, "Engins." + name + ".Weight", weight);
        setTreeInteger(planeHost.gameParams, "Engins." + name + ".RPM_Max", rpm);
    }
    // The type's record in the game parameters with its airframe weight in tonnes.
    ObjectAttributeRef airframe(const std::string& type, double weight)
    {
        setTreeNumber(planeHost.gameParams, "Airplanes." + type + ".Weight", weight);
        return getChildObject(getChildObject(planeHost.gameParams, "Airplanes", false), type, false);
    }
    // A template of that name with one engine port per engine, which the
    // modification fills in the order given.
    ObjectAttributeRef planeTemplate(const std::string& type, const std::vector<std::string>& engines)
    {
        const ObjectAttributeRef node = storeTemplate(type);
        for (std::size_t i = 0; i < engines.size(); ++i)
        {
            const std::string slot = "Engine" + std::to_string(i);
            setTreeVector(node, "Ports." + slot + ".Transform.Translate", Ogre::Vector3::ZERO);
            const std::string path = "Airplanes." + type + ".Prototype.Slots." + slot;
            setTreeText(modifications, path + ".Device", engines[i]);
            setTreeText(modifications, path + ".Table", "Engins");
        }
        return node;
    }
    // An aircraft of player 0 built from the template as the AI builds it,
    // so that its engines are recorded; no flight data yet.
    TLUnit& aircraft(const std::string& type, const std::string& name)
    {
        const TLUnitRef unit = manager->instantiate(unitRoot, type, name, true);
        EXPECT_TRUE(unit);
        unit->Flags |= TLUnit::UF_IS_PLANE | TLUnit::UF_UPDATEABLE;
        unit->PlayerID = 0;
        unit->setMaxHealth(100.0f);
        kept.push_back(unit);
        AINode* node = appendNewAINode(roots)->addChild(unit.get());
        TLAISupervisor::buildUnit(modifications, "Airplanes." + type + ".Prototype", node, true, std::string());
        return *unit;
    }

    PlaneTestHost planeHost;
    ObjectAttributeRef modifications = makeObjectAttribute("Modifications");
    AINodeList roots;
    std::vector<TLUnitRef> kept;
};
