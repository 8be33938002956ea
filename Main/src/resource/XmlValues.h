#pragma once

#include <OgreVector.h>

#include <string>

class TiXmlDocument;
class TiXmlElement;
class TiXmlNode;

// Plain XML value files (missions, placed units, unit templates, airfield
// points): a root element "All" whose named children carry one value each in
// the attribute "value" (numbers also in "number"), or a vector in "X", "Y",
// "Z".  Attribute names are matched without regard to case, element names
// exactly.  Readers fall back to their default on anything missing; nothing is
// logged or thrown.

// Appends the declaration and the root "All"; null for a document in error.
TiXmlElement* newXmlDocument(TiXmlDocument& document);
// A file, or "res://" + a resource name from the game's archives.  The root
// "All", or null when missing, not well-formed or rooted otherwise.
TiXmlElement* loadXmlDocument(const std::string& path, TiXmlDocument& document);

TiXmlElement* findXmlChildElement(TiXmlNode* node, const std::string& name);
TiXmlElement* addXmlChildElement(const std::string& name, TiXmlNode* parent);
std::string getXmlAttribute(const TiXmlElement* element, const std::string& name, const std::string& defaultValue);

// "1" or "true" (any case) is true; any other non-empty text false.
int readXmlElementInt(const TiXmlElement* element, int defaultValue);
bool readXmlElementBool(const TiXmlElement* element, bool defaultValue);
double readXmlElementFloat(const TiXmlElement* element, double defaultValue);
// A component whose attribute is missing is 0, not the default's.
Ogre::Vector3 readXmlElementVector3(const TiXmlElement* element, const Ogre::Vector3& defaultValue);

int readXmlChildInt(TiXmlNode* node, const std::string& name, int defaultValue);
bool readXmlChildBool(TiXmlNode* node, const std::string& name, bool defaultValue);
double readXmlChildFloat(TiXmlNode* node, const std::string& name, double defaultValue);
std::string readXmlChildString(TiXmlNode* node, const std::string& name, const std::string& defaultValue);
Ogre::Vector3 xmlReadVector3(TiXmlNode* node, const std::string& name, const Ogre::Vector3& defaultValue);

// Without `replace` an existing child of that name is left alone (false).
bool writeXmlChildFloat(TiXmlNode* node, const std::string& name, double value, bool replace);
bool writeXmlChildInt(TiXmlNode* node, const std::string& name, int value, bool replace);
bool writeXmlChildString(TiXmlNode* node, const std::string& name, const std::string& text, bool replace);
bool writeXmlVector3(TiXmlNode* node, const std::string& name, const Ogre::Vector3& value, bool replace);

// Ten significant digits, an integral value keeping its point ("2."), three
// exponent digits ("1.5e+020"): the number form these files carry.
std::string formatXmlNumber(double value);
