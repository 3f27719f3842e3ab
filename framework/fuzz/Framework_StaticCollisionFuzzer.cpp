// Static-collision files through the parser, every record handed to a layer of a real collision
// engine (with a grid, so shapes are entered into its cells), then one collision update and the
// layer's statics cleared. The first byte chooses the format.

#include "collision/Collision_Engine.h"
#include "framework/Marrowbeck_Layer.h"
#include "framework/Marrowbeck_StaticCollisionFile.h"

#include <cstdint>
#include <string_view>

namespace
{

class EngineSink : public Marrowbeck::StaticCollisionSink
{
public:
    explicit EngineSink(Collision2D::CollisionEngine& engine_) : engine(engine_) {}
    void OnLineSegment(const Marrowbeck::StaticSegmentRecord& r) override
    {
        Marrowbeck::Layer::AddStaticLineSegmentTo(engine, 0, r.a, r.b, r.z, r.userId);
    }
    void OnCircle(const Marrowbeck::StaticCircleRecord& r) override
    {
        Marrowbeck::Layer::AddStaticCircleTo(engine, 0, r.center, r.radius, r.z, r.userId);
    }

private:
    Collision2D::CollisionEngine& engine;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    Collision2D::CollisionEngine engine;
    engine.AddLayer();
    engine.SetLayerGrid(0, Math::Vector2D(-500.0f, -500.0f), 1000, 1000, 100);
    EngineSink sink(engine);
    const auto format = (data[0] & 1) ? Marrowbeck::StaticCollisionFormat::WithoutUserIds
                                      : Marrowbeck::StaticCollisionFormat::WithUserIds;
    Marrowbeck::ParseStaticCollisionText(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1), format,
                                         sink);
    engine.Update(0.016f);
    engine.ClearLayerStatics(0);
    return 0;
}
