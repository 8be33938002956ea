#pragma once

#include "ObjectAttribute.h"

#include <vector>

// The children of a list saved as "0", "1", "2" … in the list's order, in
// that order.  The data tree keeps children in name order, where "10" comes
// before "2", so a loader that walks them as they lie reads eleven or more
// entries out of order.  Children whose names give one number ("7" and a
// hand-made "07") keep the tree's order among themselves.  A child whose name
// is no whole decimal number is left out with a warning under `function`.
// A null list gives none.
std::vector<AttributeRef> numberedChildren(const ObjectAttributeRef& list, const char* function);

// As `numberedChildren`, of the object children alone; another child is left
// out with a warning under `function`.
std::vector<ObjectAttributeRef> numberedObjects(const ObjectAttributeRef& list, const char* function);
