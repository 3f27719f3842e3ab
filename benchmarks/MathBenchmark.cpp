// The math operations the scene graph and the collision engine run many times per frame.

#include "math/Math_Circle2D.h"
#include "math/Math_LineSegment2D.h"
#include "math/Math_Matrix3x3.h"
#include "math/Math_Matrix4x4.h"
#include "math/Math_Random.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

// Each test set holds 256 items. The neighbour-pair loops therefore make 255 comparisons per
// iteration, which is what SetItemsProcessed counts.
constexpr int kCount = 256;

// Draw(100) asks for a value between -100 and 100.
float Draw(float range)
{
    return Marrowbeck::RandomFloatInRange(-range, range);
}

std::vector<Math::LineSegment2D> MakeSegments()
{
    // A fixed seed gives the same segments on every run, so timings from different runs test
    // identical inputs. Circles use seed 11, so they follow a different sequence.
    Marrowbeck::RandomSeed(7);
    std::vector<Math::LineSegment2D> segments;
    for (int i = 0; i < kCount; ++i)
        segments.emplace_back(Math::Vector2D(Draw(100), Draw(100)), Math::Vector2D(Draw(100), Draw(100)));
    return segments;
}

std::vector<Math::Circle2D> MakeCircles()
{
    Marrowbeck::RandomSeed(11);
    std::vector<Math::Circle2D> circles;
    for (int i = 0; i < kCount; ++i)
        circles.emplace_back(Math::Vector2D(Draw(100), Draw(100)), 1.0f + Marrowbeck::RandomFloat(30));
    return circles;
}

void BM_Matrix4x4Multiply(benchmark::State& state)
{
    Math::Matrix4x4 rotation, translation, world;
    rotation.MakeRotationZ(30.0f);
    translation.MakeTranslation(4, 5, 6);
    // The second product overwrites translation. Each iteration therefore starts from the previous
    // result instead of repeating one constant product that could be hoisted out of the loop.
    for (auto _ : state)
    {
        translation.Multiply(rotation, world);
        benchmark::DoNotOptimize(world);
        world.Multiply(rotation, translation);
        benchmark::DoNotOptimize(translation);
    }
    // Each iteration performs two matrix products, so items processed is twice the iteration
    // count.
    state.SetItemsProcessed(state.iterations() * 2);
}

void BM_Matrix3x3Multiply(benchmark::State& state)
{
    Math::Matrix3x3 rotation, translation, pose;
    rotation.MakeRotation(30.0f);
    translation.MakeTranslation(4, 5);
    for (auto _ : state)
    {
        translation.Multiply(rotation, pose);
        benchmark::DoNotOptimize(pose);
        pose.Multiply(rotation, translation);
        benchmark::DoNotOptimize(translation);
    }
    state.SetItemsProcessed(state.iterations() * 2);
}

void BM_SegmentIntersectSegment(benchmark::State& state)
{
    const std::vector<Math::LineSegment2D> segments = MakeSegments();
    Math::Vector2D point;
    Math::LineSegment2D overlap;
    for (auto _ : state)
    {
        int sum = 0;
        // The condition i + 1 < kCount stops before the last item, so segment i is tested only
        // against its successor.
        for (int i = 0; i + 1 < kCount; ++i)
            sum += segments[i].IntersectLineSegment(segments[i + 1], point, overlap);
        benchmark::DoNotOptimize(sum);
        // Marking both the count and the last intersection point as used keeps the compiler from
        // dropping the calls whose results would otherwise be unread.
        benchmark::DoNotOptimize(point);
    }
    state.SetItemsProcessed(state.iterations() * (kCount - 1));
}

void BM_SegmentTestSegment(benchmark::State& state)
{
    const std::vector<Math::LineSegment2D> segments = MakeSegments();
    for (auto _ : state)
    {
        int sum = 0;
        for (int i = 0; i + 1 < kCount; ++i)
            sum += Math::LineSegment2D::TestLineSegment(segments[i], segments[i + 1]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * (kCount - 1));
}

void BM_SegmentIntersectCircle(benchmark::State& state)
{
    const std::vector<Math::LineSegment2D> segments = MakeSegments();
    const std::vector<Math::Circle2D> circles = MakeCircles();
    // The array has room for the two points a segment or circle can share with a circle.
    Math::Vector2D points[2];
    for (auto _ : state)
    {
        int sum = 0;
        // Each segment is tested against the circle at the same index, giving 256 pairs per
        // iteration.
        for (int i = 0; i < kCount; ++i)
            sum += segments[i].IntersectCircle(circles[i], points);
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(points);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_CircleIntersectCircle(benchmark::State& state)
{
    const std::vector<Math::Circle2D> circles = MakeCircles();
    Math::Vector2D points[2];
    for (auto _ : state)
    {
        int sum = 0;
        for (int i = 0; i + 1 < kCount; ++i)
            sum += circles[i].IntersectCircle(circles[i + 1], points);
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(points);
    }
    state.SetItemsProcessed(state.iterations() * (kCount - 1));
}

} // namespace

BENCHMARK(BM_Matrix4x4Multiply);
BENCHMARK(BM_Matrix3x3Multiply);
BENCHMARK(BM_SegmentIntersectSegment);
BENCHMARK(BM_SegmentTestSegment);
BENCHMARK(BM_SegmentIntersectCircle);
BENCHMARK(BM_CircleIntersectCircle);
