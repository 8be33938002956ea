#pragma once

#include <OgreStringInterface.h>

namespace QM
{
// A text parameter of a control class bound to a getter and a setter.  The
// engine hands the target over as its StringInterface base, so the command
// casts back through it; a target of another class reads as empty text and
// ignores writes.
template <class Class>
class CCmdString : public Ogre::ParamCommand
{
public:
    using Getter = Ogre::String (Class::*)() const;
    using Setter = void (Class::*)(const Ogre::String&);

    CCmdString(Getter getter, Setter setter) : mGetter(getter), mSetter(setter) {}

    Ogre::String doGet(const void* target) const override
    {
        const Class* object = dynamic_cast<const Class*>(static_cast<const Ogre::StringInterface*>(target));
        return object ? (object->*mGetter)() : Ogre::String();
    }

    void doSet(void* target, const Ogre::String& value) override
    {
        if (Class* object = dynamic_cast<Class*>(static_cast<Ogre::StringInterface*>(target)))
            (object->*mSetter)(value);
    }

private:
    Getter mGetter;
    Setter mSetter;
};
}
