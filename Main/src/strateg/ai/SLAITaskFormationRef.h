#pragma once

#include "ObjectAttribute.h"
#include "TrackingRef.h"

class SLFormation;

// The part of a task that one formation, the doer, carries out.  The link
// clears itself when the formation is destroyed.  Main thread only.
class SLAITaskFormationRef
{
public:
    SLAITaskFormationRef() = default;
    virtual ~SLAITaskFormationRef();
    SLAITaskFormationRef(const SLAITaskFormationRef&) = delete;
    SLAITaskFormationRef& operator=(const SLAITaskFormationRef&) = delete;

    // Null for none or once it is gone.
    SLFormation* getDoer() const;
    void setDoer(SLFormation* doer);

protected:
    // "FormationId", written only while there is a doer.
    void saveDoer(const ObjectAttributeRef& object) const;
    // A missing id, -1 or a formation that no longer exists gives no doer.
    void loadDoer(const ObjectAttributeRef& object);

private:
    TrackingRef mDoer;
};
