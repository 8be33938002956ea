/*
 * Declares an appearance that hands its material and render group to the drawing base and accepts
 * triangles, with the factory that makes it.
 */
#pragma once

#include "TLDrawnAreaAppearance.h"

// Fills the area with coloured triangles, a fan the shape emits.
class TLSolidAreaAppearance : public TLDrawnAreaAppearance<TLAreaColourVertex>
{
public:
    static constexpr const char* MATERIAL = "TL/Area/Solid";
    static constexpr std::uint8_t RENDER_GROUP = 22;

    explicit TLSolidAreaAppearance(TLAreaAppearanceFactory* factory)
        : TLDrawnAreaAppearance(factory, MATERIAL, RENDER_GROUP)
    {
    }

    // Shapes choose by this what to emit: here a rectangle sends two triangles instead of four
    // border segments.
    int getPrimitiveType() const override { return PT_TRIANGLES; }
    void addTriangle(float x1, float z1, float x2, float z2, float x3, float z3) override;
};

class TLSolidAppearanceFactory : public TLAreaAppearanceFactory
{
public:
    TLAreaAppearance* create() override { return new TLSolidAreaAppearance(this); }
    const std::string& getType() const override;
};
