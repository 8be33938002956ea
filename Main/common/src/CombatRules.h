#pragma once

#include "ObjectAttribute.h"

#include <cstdint>
#include <map>
#include <string>

// The laws of combat that the battle shares with the campaign's automatic
// combat: damage of explosive and impact, damage behind armour, armour
// penetration, hit probability and the fire roll, plus the look-ups of an
// ammunition stock.  Formulas are evaluated in double and answered as
// floats.  Every draw comes from the synchronised stream; how many each
// rule makes is part of the rule, as every peer must make the same.  An
// "ammunition node" is the child of the game parameters' "Ammos" named after
// the ammunition.  Main thread only.

// A value of an ammunition node, written as a float or an integer; 0 when
// missing, as the rules read them without a default.
double ammoNumberValue(const ObjectAttributeRef& ammo, const char* key);
// A text value of an ammunition node; empty when missing.
std::string ammoTextValue(const ObjectAttributeRef& ammo, const char* key);

// n × (4.6 × explosive + 5e-7 × mass × speed²).
float combatDamage(std::int32_t hits, float explosive, float mass, std::int32_t speed);
// combatDamage scaled by what the armour lets through; nothing gets through
// 60 or more, so that a hit never heals.
float armouredCombatDamage(float armour, std::int32_t hits, float explosive, float mass, std::int32_t speed);
// Armour a shot of that speed, calibre and mass goes through; a calibre not
// above 0 counts as 1000.
float armourPenetration(float speed, float calibre, float mass);
// armourPenetration with the node's "Caliber" and "Weight" × 1000.
float ammoPenetration(float speed, const ObjectAttributeRef& ammo);
// The same law with a calibre not above 0 taken as 1, as the campaign's
// shooting rules have it.
float ammoArmourPenetration(float speed, const ObjectAttributeRef& ammo);
// Chance in [0, 1] that a shot lands `miss` off the aim point of a target of
// that area, scattered by `spread`.  A spread not above 0 is the limit of
// the law: certain at miss 0, impossible otherwise.
float hitProbability(float miss, float spread, float area);
// Chance that an anti-aircraft missile of that aim type ("R" and "P" ride
// their launcher's beam; the others home by themselves) hits a target of
// that area at that distance.  One draw; `miss` and `spread` take the
// values the chance was worked out with.
float missileHitProbability(const std::string& aimType, float area, float distance, float experience, bool evading,
                            float& miss, float& spread);
// Whether the hits on an aircraft set it on fire (one draw; fuel protection
// makes it less likely) or, failing that, wreck its vital systems (a second
// draw, by the armour-piercing hits): 1 when either happens, else 0.  Ten
// hits of each kind are the most that count.
int fireOrVitalSystemsCheck(std::int32_t hits, std::int32_t armourHits, float fuelProtection);
// Fire damage of a hit: one draw decides whether fire breaks out (more
// likely on a carrier, most likely on a tanker, whatever the case of the
// kind name); a second sizes it.  0 when no fire breaks out.
float tacticalFireDamage(float hits, const std::string& kind, float fireRisk, float skill);
// One hit's combatDamage plus its fire roll.
float hitDamageWithFire(float explosive, float mass, std::int32_t speed, const std::string& kind, float fireRisk,
                        float skill);
// "TargetNotDestroyed", "TargetDestroyed", "NoCombat"; empty for any other.
std::string combatResultName(std::int32_t result);
// What follows the last "_" of an ammunition name; the whole name without one.
std::string ammoNameLastPart(const std::string& name);
// The class code after the last "_" of an ammunition name ("R", "P", "SAR",
// "ST", "SR", "SA", "I"); empty when the last part is no code.
std::string ammoNameClass(const std::string& name);
// Bombs in the stock, the running total truncated after each bomb type.
std::int32_t countBombs(const std::map<std::string, float>& stock, const ObjectAttributeRef& ammos);
// The first classed ammunition of the stock that has an entry; the search
// ends empty-handed at a classed torpedo ("I").  `code` keeps the class of
// the last entry looked at.
ObjectAttributeRef findClassedAmmo(const std::map<std::string, float>& stock, const ObjectAttributeRef& ammos,
                                   std::string& code);
// The first torpedo of the stock not coded "SA".
ObjectAttributeRef findTorpedoAmmo(const std::map<std::string, float>& stock, const ObjectAttributeRef& ammos,
                                   std::string& code);
