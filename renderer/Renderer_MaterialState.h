/*
 * Material state: four RGBA colours and a shininess, which the renderer applies to front and back
 * faces together and keeps a copy of, so its getter can hand it back.
 */
#pragma once
// Surface material for lit drawing, both faces.

#include "math/Math_Color.h"
#include "renderer/Renderer_State.h"

namespace Renderer
{

class Material : public State
{
    RENDERER_DECLARE_STATE(Material)
public:
    Material();
    Material(float ambientRed, float ambientGreen, float ambientBlue, float ambientAlpha, float diffuseRed,
             float diffuseGreen, float diffuseBlue, float diffuseAlpha, float specularRed,
             float specularGreen, float specularBlue, float specularAlpha, float emissionRed,
             float emissionGreen, float emissionBlue, float emissionAlpha, float shininess);

    void Reset() override;
    bool operator==(const Material& other) const;

    Color ambient;
    Color diffuse;
    Color specular;
    Color emission;
    float shininess;
};

} // namespace Renderer
