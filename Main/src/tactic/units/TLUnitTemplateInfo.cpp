/*
 * Fills a unit template from the children of an XML file's root. Most reads pass the member's
 * present value as the default, so a missing key leaves what the object already held; a few
 * members are reset first. The order of reads matters where one value depends on another: the
 * resting wave sizes need the maxima, the fallback fire range needs the throw speeds, and the
 * class's defence factor needs the icon.
 */
#include "TLUnitTemplateInfo.h"

#include "StringUtils.h"
#include "XmlValues.h"

#include <tinyxml.h>

#include <cmath>
#include <limits>

namespace
{
void readFloat(TiXmlNode* root, const char* key, float& member)
{
    member = static_cast<float>(readXmlChildFloat(root, key, member));
}

void readInt(TiXmlNode* root, const char* key, std::int32_t& member)
{
    member = readXmlChildInt(root, key, member);
}

// A whole count written as a number: its whole part, the nearest integer
// past the range, and 0 for what is no number.
std::int32_t wholePart(double value)
{
    using Limits = std::numeric_limits<std::int32_t>;
    // Tested first because NaN fails both range comparisons below and would reach the cast, which
    // is undefined for it.
    if (std::isnan(value))
        return 0;
    if (value <= Limits::min())
        return Limits::min();
    if (value >= Limits::max())
        return Limits::max();
    // In range by now, so the cast just drops the fraction: 3.7 gives 3 and -3.7 gives -3.
    return static_cast<std::int32_t>(value);
}

void readBool(TiXmlNode* root, const char* key, bool& member)
{
    member = readXmlChildBool(root, key, member);
}

// Strings come from "value" only; an empty one keeps the default.
void readString(TiXmlNode* root, const char* key, std::string& member)
{
    const std::string text = readXmlChildString(root, key, std::string());
    if (!text.empty())
        member = text;
}

void readVector(TiXmlNode* root, const char* key, Ogre::Vector3& member)
{
    member = xmlReadVector3(root, key, member);
}

// A class without its own "DefenceKoef" weighs its health by what it is.
void applyClassDefence(TLUnitTemplateInfo& info)
{
    struct ClassDefence
    {
        const char* icon;
        float koef;
    };
    static const ClassDefence CLASSES[] = {
        {"Cruiser", 3.0f}, {"Avianosec", 2.0f},     {"Linkor", 10.0f}, {"Esminec", 1.0f},
        {"Submarine", 0.3f}, {"Transport", 0.3f},   {"Bomber", 2.0f},  {"Pikir", 2.0f},
        {"TorpedoBomber", 2.0f}, {"Scout", 0.3f},
    };
    // An icon outside the table leaves DefenceKoef as it was.
    for (const ClassDefence& entry : CLASSES)
        if (compareNoCase(info.Icon, entry.icon))
        {
            info.DefenceKoef = entry.koef;
            return;
        }
}
}

bool TLUnitTemplateInfo::load(const std::string& path)
{
    // Set before parsing, so the path is kept even when the load fails; the other members are then
    // untouched.
    SourcePath = path;
    // Owns the parsed nodes that root points into, so it has to live until the last read.
    TiXmlDocument document;
    TiXmlElement* root = loadXmlDocument(path, document);
    if (root == nullptr)
        return false;
    readString(root, "Icon", Icon);
    readString(root, "IconName", IconName);
    // Cleared because readString keeps the old text when the key is missing or empty; this way
    // such a file leaves no sound name.
    SndSelect.clear();
    readString(root, "SndSelect", SndSelect);
    // Written as a number in some files ("3.7"): the count is its whole part.
    SndSelCount = wholePart(readXmlChildFloat(root, "SndSelCount", 0.0));
    readFloat(root, "TorpedoSpeed", TorpedoSpeed);
    readFloat(root, "TorpedoThrowSpeed", TorpedoThrowSpeed);
    readFloat(root, "TorpedoUnderWaterRange", TorpedoUnderWaterRange);
    readFloat(root, "BombThrowSpeed", BombThrowSpeed);
    // Applies to the default as well as to a value from the file: 30 in the file is held as 60.
    BombThrowSpeed *= 2.0f;
    readInt(root, "TimeToReloadTorpedo", TimeToReloadTorpedo);
    readInt(root, "TimeToReloadBomb", TimeToReloadBomb);
    EngineSound.clear();
    readString(root, "EngineSound", EngineSound);
    readBool(root, "RadarCanRotate", RadarCanRotate);
    readBool(root, "RadarVint", RadarVint);
    readFloat(root, "RadarRotateSpeed", RadarRotateSpeed);
    readBool(root, "CanSmoke", CanSmoke);
    readFloat(root, "ShipWaveMaxDY", ShipWaveMaxDY);
    readFloat(root, "ShipWaveMaxDX", ShipWaveMaxDX);
    readFloat(root, "ShipWaveMaxDZ", ShipWaveMaxDZ);
    // At rest each wave size defaults to half of its maximum, read just above: a ShipWaveMaxDY of
    // 4 gives 2 unless the file has its own value.
    ShipWaveMaxDYStay = static_cast<float>(readXmlChildFloat(root, "ShipWaveMaxDYStay", ShipWaveMaxDY * 0.5));
    ShipWaveMaxDXStay = static_cast<float>(readXmlChildFloat(root, "ShipWaveMaxDXStay", ShipWaveMaxDX * 0.5));
    ShipWaveMaxDZStay = static_cast<float>(readXmlChildFloat(root, "ShipWaveMaxDZStay", ShipWaveMaxDZ * 0.5));
    readFloat(root, "ExploPower", ExploPower);
    readFloat(root, "MissileFlyRange", MissileFlyRange);
    readFloat(root, "MissileMaxSpeed", MissileMaxSpeed);
    readFloat(root, "MaxHeight", MaxHeight);
    readBool(root, "IsBomb", IsBomb);
    readBool(root, "IsTorpedo", IsTorpedo);
    readInt(root, "TorpedoCount", TorpedoCount);
    readString(root, "BombUnitName", BombUnitName);
    // The default is 0 and not the member's value, since 0 marks a missing range for the test
    // below.
    FireRange = static_cast<float>(readXmlChildFloat(root, "FireRange", 0.0));
    readFloat(root, "FireRangeMin", FireRangeMin);
    // A written 0 counts as missing too, and then a FireRangeMin from the file is overwritten.
    // With no FireRange, a FireRangeMin of 50 and a positive TorpedoThrowSpeed, the unit ends with
    // 2000 and 400.
    if (FireRange == 0.0f)
    {
        // Without a range of its own a unit that throws anything reaches
        // farther than one that only fires guns.
        const bool throws = BombThrowSpeed > 0.0f || TorpedoThrowSpeed > 0.0f;
        FireRange = throws ? 2000.0f : 1000.0f;
        FireRangeMin = throws ? 400.0f : 5.0f;
    }
    readString(root, "HouseTemplate", HouseTemplate);
    readFloat(root, "HouseHealth", HouseHealth);
    readFloat(root, "Force", Force);
    readFloat(root, "AttackRangeMin", AttackRangeMin);
    readFloat(root, "AttackRangeMax", AttackRangeMax);
    readFloat(root, "ShipMoveSpeed", ShipMoveSpeed);
    // Must come after Icon is read and before DefenceKoef, so that the class value serves as the
    // default: a "Linkor" gets 10 unless the file has its own factor.
    applyClassDefence(*this);
    readFloat(root, "DefenceKoef", DefenceKoef);
    readString(root, "ExploInWater", ExploInWater);
    readFloat(root, "DamageRadius", DamageRadius);
    readVector(root, "FrontWheelOffset", FrontWheelOffset);
    readVector(root, "RearWheelOffset", RearWheelOffset);
    readBool(root, "CanThrowDeepBomb", CanThrowDeepBomb);
    readBool(root, "IsDeepBomb", IsDeepBomb);
    readInt(root, "EffectSize", EffectSize);
    readFloat(root, "EPR", EPR);
    readFloat(root, "Weight", Weight);
    readFloat(root, "ExploWeight", ExploWeight);
    readFloat(root, "Unreliability", Unreliability);
    readBool(root, "WithVisibleDropUnit", WithVisibleDropUnit);
    readBool(root, "IsHeavyWeapon", IsHeavyWeapon);
    // Missing keys do not fail the load; only a document without a root does.
    return true;
}
