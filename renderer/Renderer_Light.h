/*
 * Plain records for the kinds of light the renderer can apply: a base with the three colours and
 * an on/off switch, and kinds that add a direction, a position, attenuation or a spot cone. The
 * OpenGL renderer tells the kinds apart by dynamic cast and ignores a kind it does not know.
 */
#pragma once
// Light sources the renderer recognises. A light starts with OpenGL's own defaults for a light.

#include "core/Core_Object.h"
#include "core/Core_ObjectHandle.h"
#include "math/Math_Color.h"
#include "math/Math_Vector3D.h"

#include <cstddef>

namespace Renderer
{

class Light : public Core::Object
{
public:
    std::size_t GetSize() const override { return sizeof(Light); }

    Color ambient{0.0f, 0.0f, 0.0f, 1.0f};
    Color diffuse{1.0f, 1.0f, 1.0f, 1.0f};
    Color specular{1.0f, 1.0f, 1.0f, 1.0f};
    bool enabled = false;
};

class DirectionalLight : public Light
{
public:
    std::size_t GetSize() const override { return sizeof(DirectionalLight); }

    Math::Vector3D direction{0.0f, 0.0f, -1.0f};
};

class PointLight : public Light
{
public:
    std::size_t GetSize() const override { return sizeof(PointLight); }

    Math::Vector3D position{0.0f, 0.0f, 0.0f};
    float constantAttenuation = 1.0f;
    float linearAttenuation = 0.0f;
    float quadraticAttenuation = 0.0f;
};

class SpotLight : public Light
{
public:
    std::size_t GetSize() const override { return sizeof(SpotLight); }

    Math::Vector3D position{0.0f, 0.0f, 0.0f};
    Math::Vector3D direction{0.0f, 0.0f, -1.0f};
    float exponent = 0.0f;
    // A cutoff of 180 means no cone at all, so the light shines in every direction like a point
    // light.
    float cutOff = 180.0f; // degrees
    float constantAttenuation = 1.0f;
    float linearAttenuation = 0.0f;
    float quadraticAttenuation = 0.0f;
};

using LightHandle = Core::ObjectHandle<Light>;

} // namespace Renderer
