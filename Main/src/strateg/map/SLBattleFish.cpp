/*
 * Names the material that SLFish clones when this marker blinks or fades.
 */
#include "SLBattleFish.h"

SLBattleFish::SLBattleFish(std::int32_t id, const std::string& mesh) : SLFish(id, mesh)
{
    mBaseMaterial = MATERIAL;
}
