#include "LineShape.h"

#include "LineBatch.h"

LineShape::~LineShape()
{
    if (mOwner != nullptr)
        mOwner->forgetLine(this);
}
