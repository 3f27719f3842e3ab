/*
 * Material state: the default constructor resets to the defaults, the long constructor takes each
 * colour's four channels in ambient, diffuse, specular, emission order and then shininess, and
 * equality compares every field exactly, so values that differ only by rounding count as
 * different. The renderer writes all four colours and the shininess to both faces when the state
 * is set.
 */
#include "renderer/Renderer_MaterialState.h"

#include "renderer/Renderer_IRenderer.h"

namespace Renderer
{

Material::Material()
{
    Reset();
}

Material::Material(float ambientRed, float ambientGreen, float ambientBlue, float ambientAlpha,
                   float diffuseRed, float diffuseGreen, float diffuseBlue, float diffuseAlpha,
                   float specularRed, float specularGreen, float specularBlue, float specularAlpha,
                   float emissionRed, float emissionGreen, float emissionBlue, float emissionAlpha,
                   float shininess_)
    : ambient(ambientRed, ambientGreen, ambientBlue, ambientAlpha),
      diffuse(diffuseRed, diffuseGreen, diffuseBlue, diffuseAlpha),
      specular(specularRed, specularGreen, specularBlue, specularAlpha),
      emission(emissionRed, emissionGreen, emissionBlue, emissionAlpha), shininess(shininess_)
{
}

// Defaults: ambient 0.2 grey, black diffuse, specular and emission, and shininess 0, so under
// lighting a surface left at these values shows only its ambient part.
void Material::Reset()
{
    ambient = Color(0.2f, 0.2f, 0.2f, 1.0f);
    diffuse = Color(0.0f, 0.0f, 0.0f, 1.0f);
    specular = Color(0.0f, 0.0f, 0.0f, 1.0f);
    emission = Color(0.0f, 0.0f, 0.0f, 1.0f);
    shininess = 0.0f;
}

bool Material::operator==(const Material& other) const
{
    return ambient == other.ambient && diffuse == other.diffuse && specular == other.specular &&
           emission == other.emission && shininess == other.shininess;
}

RENDERER_IMPLEMENT_STATE(Material, SetMaterial, GetMaterial)

} // namespace Renderer
