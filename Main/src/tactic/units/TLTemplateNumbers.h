#pragma once

#include <string>

// The numbers of a unit template that become lengths of the battle, and the
// one error line for any number of a template the battle cannot take.
// Places, scales and turns are checked by TLUnit::fitsTransform.
namespace TLTemplateNumbers
{
// A radius, a range, a distance of a level of detail: from 0 to the
// battle's limit; NaN fails.
bool fitsLength(double value);

// "template 'T', port 'P': <field> is no finite number or lies beyond the
// battle's limits; <instead>" as an error (no port part for an empty port).
void logRefused(const char* function, const std::string& templateName, const std::string& port,
                const std::string& field, const std::string& instead);
} // namespace TLTemplateNumbers
