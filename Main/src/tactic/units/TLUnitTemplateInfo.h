#pragma once

#include <OgreMath.h>
#include <OgreVector.h>

#include <cstdint>
#include <string>

// The basic parameters of a unit template (its small XML file beside the
// ".qmu"): icon, sounds, weapon speeds and reload times, radar and wave
// settings, ranges and class weights.  The unit manager fills one per
// template name and hands units a pointer that they never free.
struct TLUnitTemplateInfo
{
    // Reads "All" of an XML file ("res://" for the archives).  False when the
    // file is missing or malformed; members already read stay.
    bool load(const std::string& path);

    std::string SourcePath;
    // The class name ("Fighter", "Bomber", "Avianosec", ...).
    std::string Icon = "Fighter";
    Ogre::Vector3 FrontWheelOffset{3.0f, 3.0f, 0.0f};
    Ogre::Vector3 RearWheelOffset{0.0f, 0.0f, 0.0f};
    float TorpedoSpeed = 150.0f;
    float TorpedoThrowSpeed = -20.0f;
    float TorpedoUnderWaterRange = 6500.0f;
    std::int32_t TorpedoCount = 1;
    // Stored doubled: -400 when the file has no value.
    float BombThrowSpeed = -200.0f;
    float ExploPower = 10.0f;
    std::int32_t TimeToReloadTorpedo = 997;
    std::int32_t TimeToReloadBomb = 203;
    float EPR = 0.0f;
    std::int32_t SndSelCount = 0;
    std::string SndSelect;
    // Both filled by the first unit of the template when still empty.
    std::string GunSound;
    std::string EngineSound;
    bool RadarCanRotate = true;
    bool RadarVint = false;
    float RadarRotateSpeed = 0.0055555557f * Ogre::Math::PI;
    bool CanSmoke = false;
    float MissileFlyRange = 1000.0f;
    float MissileMaxSpeed = 200.0f;
    float MaxHeight = 100.0f;
    float Weight = 100.0f;
    float ExploWeight = 10.0f;
    bool IsBomb = true;
    bool IsTorpedo = false;
    std::string BombUnitName = "bomb_Jap_GP200";
    float FireRange = 2000.0f;
    float FireRangeMin = 400.0f;
    std::string HouseTemplate;
    // No file gives a house a health of its own unless it says so.
    float HouseHealth = 0.0f;
    float Force = 1.0f;
    float AttackRangeMin = 1000.0f;
    float AttackRangeMax = 2000.0f;
    float ShipMoveSpeed = 1.0f;
    // Weighs the unit's health when the interface compares defences.
    float DefenceKoef = 1.0f;
    std::string ExploInWater = "WaterSplash";
    float DamageRadius = 60.0f;
    bool CanThrowDeepBomb = false;
    bool IsDeepBomb = false;
    std::int32_t EffectSize = 0;
    float Unreliability = 0.0f;
    bool WithVisibleDropUnit = false;
    bool IsHeavyWeapon = false;
    std::string IconName = "XXX";
    float ShipWaveMaxDY = 0.7f;
    float ShipWaveMaxDX = 0.03f;
    float ShipWaveMaxDZ = 0.013f;
    float ShipWaveMaxDYStay = 0.35f;
    float ShipWaveMaxDXStay = 0.015f;
    float ShipWaveMaxDZStay = 0.0065f;
};
