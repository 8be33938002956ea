#pragma once

#include <OgreStringConverter.h>
#include <OgreStringInterface.h>

namespace QM
{
// A number parameter of a control class: read in the engine's number-to-text
// form, written through the engine's parser (unparsable text gives what the
// parser gives, 0).  Targets of another class read as empty text.
template <class Class>
class CCmdReal : public Ogre::ParamCommand
{
public:
    using Getter = Ogre::Real (Class::*)() const;
    using Setter = void (Class::*)(Ogre::Real);

    CCmdReal(Getter getter, Setter setter) : mGetter(getter), mSetter(setter) {}

    Ogre::String doGet(const void* target) const override
    {
        const Class* object = dynamic_cast<const Class*>(static_cast<const Ogre::StringInterface*>(target));
        return object ? Ogre::StringConverter::toString((object->*mGetter)()) : Ogre::String();
    }

    void doSet(void* target, const Ogre::String& value) override
    {
        if (Class* object = dynamic_cast<Class*>(static_cast<Ogre::StringInterface*>(target)))
            (object->*mSetter)(Ogre::StringConverter::parseReal(value));
    }

private:
    Getter mGetter;
    Setter mSetter;
};
}
