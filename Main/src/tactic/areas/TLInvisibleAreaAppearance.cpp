/*
 * Supplies the type name under which the invisible appearance's factory is registered.
 */
#include "TLInvisibleAreaAppearance.h"

const std::string& TLInvisibleAppearanceFactory::getType() const
{
    static const std::string TYPE = "Invisible";
    return TYPE;
}
