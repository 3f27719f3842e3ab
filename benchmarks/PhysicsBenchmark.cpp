// The physics engine against Box2D 2.4.1 on two scenes built alike: a 20-row pyramid of unit
// boxes on a static ground (210 bodies) and 1,000 unit boxes dropped between two walls.
// Rotation locked, mass 1, gravity 10, friction 0.5, restitution 0, world scale 1, step 1/60 s,
// 600 steps, equal iteration counts. This engine's contacts come from a contact callback here
// (a uniform grid and box overlap, one or two points per touching pair); its time counts, as
// Box2D's collision counts in Box2D's figure. Box2D sleeping and continuous collision are off.

#include "physics/Physics_Globals.h"
#include "physics/Physics_PhysicsEngine.h"

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
using namespace Physics2D;
using Math::Vector2D;

// Ten simulated seconds at kStep, the same for both engines.
constexpr int kSteps = 600;
constexpr float kStep = 1.0f / 60.0f;
constexpr float kFriction = 0.5f;

// Box centres and wall faces shared by RunEngine and RunBox2D, so the two engines build the same
// scene from one description.
struct SceneLayout
{
    std::vector<Vector2D> boxes; // centres of unit boxes
    // Pyramid sets both to 0, so it gets no walls; Drop puts the faces at -15 and 15.
    float leftWall;              // inner faces of the walls; none when left >= right
    float rightWall;
};

// Row r holds 20 - r boxes, 20 + 19 + … + 1 = 210 in all, each row shifted by half a box. Row 0
// spans x = -9.5 to 9.5 at y = 0.5, resting on the ground top at y = 0; row 19 is one box at x =
// 0, y = 19.5.
SceneLayout Pyramid()
{
    SceneLayout scene{{}, 0.0f, 0.0f};
    for (int row = 0; row < 20; ++row)
        for (int i = 0; i < 20 - row; ++i)
            scene.boxes.emplace_back(float(i) - (19 - row) * 0.5f, 0.5f + float(row));
    return scene;
}

// A grid of 50 rows by 20 columns, 1,000 boxes with a 0.4 gap between neighbours. Centres run from
// x = -13.3 to 13.3, so the outer edges at ±13.8 start inside the walls; rows run from y = 1.0 to
// 69.6.
SceneLayout Drop()
{
    SceneLayout scene{{}, -15.0f, 15.0f};
    for (int row = 0; row < 50; ++row)
        for (int column = 0; column < 20; ++column)
            scene.boxes.emplace_back(-13.3f + 1.4f * float(column), 1.0f + 1.4f * float(row));
    return scene;
}

// ---- This engine with its benchmark contact callback ----

struct EngineScene
{
    // Points at the caller's layout, which must outlive the run.
    const SceneLayout* layout = nullptr;
    // Points per touching pair: with rotation locked the two points of a face give the same
    // normal row, so one point at the face's middle is the lighter model.
    int points = 2;
    // Engine ids in layout order; positions is parallel to it and refreshed from the engine at the
    // start of each contact callback.
    std::vector<std::int32_t> ids;
    std::vector<Vector2D> positions;
    // Uniform grid of cell size 1 over the scene, rebuilt by counting sort every frame.
    float gridLeft = 0.0f;
    // Cells cover x from gridLeft to gridLeft + gridWidth and y from 0 to gridHeight; boxes
    // outside are clamped into the edge cells.
    int gridWidth = 0;
    int gridHeight = 0;
    // gridWidth * gridHeight + 1 entries: after the prefix sum, cell c's boxes are
    // cellItems[cellStart[c]] up to cellItems[cellStart[c + 1]].
    std::vector<int> cellStart;
    std::vector<int> cellItems;
    // The cell index of each box, in layout order.
    std::vector<int> cellOf;
};

// The contact gets kFriction, and its last flag is false exactly when id2 is 0, the id this file
// passes for the ground and walls.
void AttachBoxContact(PhysicsEngine* engine, std::int32_t id1, std::int32_t id2, Vector2D point, Vector2D normal,
                      Vector2D reference1, Vector2D reference2, float depth)
{
    Core::ObjectHandle<Contact> contact(
        CORE_NEW Contact(point, normal, reference1, reference2, depth, 0.0f, kFriction, id2 != 0));
    engine->AttachContact(id1, id2, contact.Get());
}

// One or two points along the touching face of a box against a plane or another box.
void BoxContacts(PhysicsEngine* engine, std::int32_t id1, std::int32_t id2, Vector2D p1, Vector2D p2, bool againstBox,
                 int points)
{
    // Both shapes are unit boxes, so the overlap along an axis is 1 minus the centre distance;
    // either overlap at or below 0 means no contact.
    const float dx = p1.x - p2.x;
    const float dy = p1.y - p2.y;
    const float overlapX = 1.0f - std::fabs(dx);
    const float overlapY = 1.0f - std::fabs(dy);
    if (overlapX <= 0.0f || overlapY <= 0.0f)
        return;
    // Against static geometry the second reference point is the origin.
    const Vector2D reference2 = againstBox ? p2 : Vector2D();
    // The axis of least overlap gives the normal, vertical on a tie; the normal points from shape
    // 2 toward box 1. Ground is modelled as a box centred under p, so its overlapX is always 1 and
    // its normal always vertical. Example: p1 = (0, 0.4) on the ground gives dy = 0.9, overlapY =
    // 0.1, normal (0, 1), points at x = -0.5 and 0.5, y = -0.05, depth 0.1.
    if (overlapY <= overlapX)
    {
        const Vector2D normal(0.0f, dy >= 0.0f ? 1.0f : -1.0f);
        const float y = (p1.y + p2.y) * 0.5f;
        // The shared x span of the two boxes; the points lie at its ends.
        const float left = std::max(p1.x, p2.x) - 0.5f;
        const float right = std::min(p1.x, p2.x) + 0.5f;
        if (points == 1)
            return AttachBoxContact(engine, id1, id2, Vector2D((left + right) * 0.5f, y), normal, p1, reference2,
                                    overlapY);
        AttachBoxContact(engine, id1, id2, Vector2D(left, y), normal, p1, reference2, overlapY);
        AttachBoxContact(engine, id1, id2, Vector2D(right, y), normal, p1, reference2, overlapY);
    }
    else
    {
        const Vector2D normal(dx >= 0.0f ? 1.0f : -1.0f, 0.0f);
        const float x = (p1.x + p2.x) * 0.5f;
        const float bottom = std::max(p1.y, p2.y) - 0.5f;
        const float top = std::min(p1.y, p2.y) + 0.5f;
        if (points == 1)
            return AttachBoxContact(engine, id1, id2, Vector2D(x, (bottom + top) * 0.5f), normal, p1, reference2,
                                    overlapX);
        AttachBoxContact(engine, id1, id2, Vector2D(x, bottom), normal, p1, reference2, overlapX);
        AttachBoxContact(engine, id1, id2, Vector2D(x, top), normal, p1, reference2, overlapX);
    }
}

// Runs as the engine's contact-list callback with the EngineScene given at RunEngine. It reads
// every position, adds contacts against ground and walls, buckets the boxes into the grid by
// counting sort, then tests each box against the boxes in its 3×3 neighbourhood of cells.
void SceneContacts(PhysicsEngine* engine, void* data)
{
    auto& scene = *static_cast<EngineScene*>(data);
    const std::size_t n = scene.ids.size();
    for (std::size_t i = 0; i < n; ++i)
        scene.positions[i] = engine->GetRigidBodyHandle(scene.ids[i])->GetPositionValue();

    // Ground (a static box whose top is y = 0) and walls, as static geometry.
    for (std::size_t i = 0; i < n; ++i)
    {
        const Vector2D p = scene.positions[i];
        BoxContacts(engine, scene.ids[i], 0, p, Vector2D(p.x, -0.5f), false, scene.points);
        if (scene.layout->leftWall < scene.layout->rightWall)
        {
            BoxContacts(engine, scene.ids[i], 0, p, Vector2D(scene.layout->leftWall - 0.5f, p.y), false, scene.points);
            BoxContacts(engine, scene.ids[i], 0, p, Vector2D(scene.layout->rightWall + 0.5f, p.y), false,
                        scene.points);
        }
    }

    // Boxes against boxes through the grid.
    const int cells = scene.gridWidth * scene.gridHeight;
    // Counts go into cellStart[cell + 1], so the prefix sum below turns them into start offsets.
    // Example: counts 2, 0, 1 for cells 0 to 2 give 0, 2, 0, 1, then 0, 2, 2, 3.
    std::fill(scene.cellStart.begin(), scene.cellStart.end(), 0);
    for (std::size_t i = 0; i < n; ++i)
    {
        const int cx = std::clamp(int(std::floor(scene.positions[i].x - scene.gridLeft)), 0, scene.gridWidth - 1);
        const int cy = std::clamp(int(std::floor(scene.positions[i].y)), 0, scene.gridHeight - 1);
        scene.cellOf[i] = cy * scene.gridWidth + cx;
        ++scene.cellStart[static_cast<std::size_t>(scene.cellOf[i]) + 1];
    }
    for (int c = 0; c < cells; ++c)
        scene.cellStart[static_cast<std::size_t>(c) + 1] += scene.cellStart[static_cast<std::size_t>(c)];
    // Write cursors kept apart from cellStart, which must stay intact for the reads below.
    std::vector<int> fill(scene.cellStart.begin(), scene.cellStart.end() - 1);
    for (std::size_t i = 0; i < n; ++i)
        scene.cellItems[static_cast<std::size_t>(fill[static_cast<std::size_t>(scene.cellOf[i])]++)] = int(i);
    for (std::size_t i = 0; i < n; ++i)
    {
        const int cx = scene.cellOf[i] % scene.gridWidth;
        const int cy = scene.cellOf[i] / scene.gridWidth;
        // Two overlapping unit boxes have centres less than 1 apart on each axis, so with cells of
        // size 1 their cells differ by at most one in x and in y.
        for (int y = std::max(cy - 1, 0); y <= std::min(cy + 1, scene.gridHeight - 1); ++y)
            for (int x = std::max(cx - 1, 0); x <= std::min(cx + 1, scene.gridWidth - 1); ++x)
            {
                const std::size_t cell = static_cast<std::size_t>(y * scene.gridWidth + x);
                for (int k = scene.cellStart[cell]; k < scene.cellStart[cell + 1]; ++k)
                {
                    const std::size_t j = static_cast<std::size_t>(scene.cellItems[static_cast<std::size_t>(k)]);
                    // Also skips a box against itself.
                    if (j <= i)
                        continue; // each pair once
                    BoxContacts(engine, scene.ids[i], scene.ids[j], scene.positions[i], scene.positions[j], true,
                                scene.points);
                }
            }
    }
}

// Returns the highest box centre after kSteps steps, reported as top_height to compare the two
// engines' results.
float RunEngine(const SceneLayout& layout, std::uint32_t iterations, int points)
{
    ResetGlobalValues();
    Core::ObjectHandle<PhysicsEngine> engine(CORE_NEW PhysicsEngine());
    engine->SetScaleValue(1.0f);
    // The same count goes to Box2D as both its velocity and its position iterations.
    engine->SetAccuracyValue(iterations);
    EngineScene scene;
    scene.layout = &layout;
    scene.points = points;
    for (const Vector2D& p : layout.boxes)
    {
        Core::ObjectHandle<RigidBody> body(
            CORE_NEW RigidBody(MassProperties(1.0f, 0.0f, Vector2D()), SolverEuler, nullptr, nullptr, nullptr));
        body->SetPositionValue(p);
        // Gravity pointing down with magnitude 10, matching Box2D's (0, -10).
        body->AttachForce(Core::ObjectHandle<Force>(CORE_NEW GravityForce(Vector2D(0.0f, -1.0f), 10.0f)));
        scene.ids.push_back(engine->RegisterRigidBody(body));
    }
    scene.positions.resize(layout.boxes.size());
    scene.cellOf.resize(layout.boxes.size());
    scene.cellItems.resize(layout.boxes.size());
    // 80 by 80 cells: x from -40 to 40, y from 0 to 80, which holds both scenes.
    scene.gridLeft = -40.0f;
    scene.gridWidth = 80;
    scene.gridHeight = 80;
    scene.cellStart.resize(static_cast<std::size_t>(scene.gridWidth * scene.gridHeight) + 1);
    engine->SetContactListUpdateCallback(&SceneContacts);
    // The scene lives in this frame, and the engine is released at its end while the scene is
    // still alive.
    engine->SetContactListUpdateDataPtr(&scene);
    for (int step = 0; step < kSteps; ++step)
    {
        engine->UpdateStep(kStep);
        engine->PostCollisionUpdateStep(kStep);
    }
    // Any box centre is above this start value, so top ends at the highest one.
    float top = -1e9f;
    for (std::int32_t id : scene.ids)
        top = std::max(top, engine->GetRigidBodyHandle(id)->GetPositionValue().y);
    // Drops the handle before the second ResetGlobalValues.
    engine = nullptr;
    ResetGlobalValues();
    return top;
}

// ---- Box2D ----

float RunBox2D(const SceneLayout& layout, int iterations)
{
    b2World world(b2Vec2(0.0f, -10.0f));
    // Sleeping and continuous collision off; this engine's callback has neither.
    world.SetAllowSleeping(false);
    world.SetContinuousPhysics(false);
    b2BodyDef groundDef;
    b2Body* ground = world.CreateBody(&groundDef);
    b2PolygonShape groundShape;
    // Half extents 60 by 0.5 centred at y = -0.5, so its top is y = 0, as in SceneContacts.
    groundShape.SetAsBox(60.0f, 0.5f, b2Vec2(0.0f, -0.5f), 0.0f);
    ground->CreateFixture(&groundShape, 0.0f)->SetFriction(kFriction);
    if (layout.leftWall < layout.rightWall)
    {
        b2PolygonShape wall;
        // Centred half a box beyond the inner face, matching the wall boxes in SceneContacts, and
        // spanning y = 0 to 120.
        wall.SetAsBox(0.5f, 60.0f, b2Vec2(layout.leftWall - 0.5f, 60.0f), 0.0f);
        ground->CreateFixture(&wall, 0.0f)->SetFriction(kFriction);
        wall.SetAsBox(0.5f, 60.0f, b2Vec2(layout.rightWall + 0.5f, 60.0f), 0.0f);
        ground->CreateFixture(&wall, 0.0f)->SetFriction(kFriction);
    }
    b2PolygonShape box;
    // Half extents 0.5 make a unit box; with density 1 its mass is 1, as in RunEngine.
    box.SetAsBox(0.5f, 0.5f);
    std::vector<b2Body*> bodies;
    for (const Vector2D& p : layout.boxes)
    {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.fixedRotation = true;
        def.position.Set(p.x, p.y);
        b2Body* body = world.CreateBody(&def);
        b2FixtureDef fixture;
        fixture.shape = &box;
        fixture.density = 1.0f;
        fixture.friction = kFriction;
        fixture.restitution = 0.0f;
        body->CreateFixture(&fixture);
        bodies.push_back(body);
    }
    for (int step = 0; step < kSteps; ++step)
        world.Step(kStep, iterations, iterations);
    float top = -1e9f;
    for (b2Body* body : bodies)
        top = std::max(top, body->GetPosition().y);
    return top;
}

void Report(benchmark::State& state, std::size_t bodies, float top)
{
    // An iteration-invariant rate is multiplied by the iteration count and divided by the time,
    // giving bodies × steps per second.
    state.counters["body_steps_per_s"] =
        benchmark::Counter(double(bodies) * kSteps, benchmark::Counter::kIsIterationInvariantRate);
    // From the last run.
    state.counters["top_height"] = top;
}

// range(0) is the iteration count and range(1) the points per touching pair.
void BM_PyramidEmberhold(benchmark::State& state)
{
    const SceneLayout layout = Pyramid();
    float top = 0.0f;
    for (auto _ : state)
        top = RunEngine(layout, static_cast<std::uint32_t>(state.range(0)), static_cast<int>(state.range(1)));
    Report(state, layout.boxes.size(), top);
}

void BM_PyramidBox2D(benchmark::State& state)
{
    const SceneLayout layout = Pyramid();
    float top = 0.0f;
    for (auto _ : state)
        top = RunBox2D(layout, static_cast<int>(state.range(0)));
    Report(state, layout.boxes.size(), top);
}

void BM_DropEmberhold(benchmark::State& state)
{
    const SceneLayout layout = Drop();
    float top = 0.0f;
    for (auto _ : state)
        top = RunEngine(layout, static_cast<std::uint32_t>(state.range(0)), static_cast<int>(state.range(1)));
    Report(state, layout.boxes.size(), top);
}

void BM_DropBox2D(benchmark::State& state)
{
    const SceneLayout layout = Drop();
    float top = 0.0f;
    for (auto _ : state)
        top = RunBox2D(layout, static_cast<int>(state.range(0)));
    Report(state, layout.boxes.size(), top);
}

} // namespace

// Arguments: iterations, points per touching pair.
BENCHMARK(BM_PyramidEmberhold)
    ->Args({150, 2})
    ->Args({150, 1})
    ->Args({10, 2})
    ->Args({10, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
// Box2D takes only the iteration count; it has no points-per-pair argument.
BENCHMARK(BM_PyramidBox2D)->Arg(150)->Arg(10)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DropEmberhold)
    ->Args({150, 2})
    ->Args({150, 1})
    ->Args({10, 2})
    ->Args({10, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
// Iterations(1): each timed run is already a full 600-step simulation.
BENCHMARK(BM_DropBox2D)->Arg(150)->Arg(10)->Iterations(1)->Unit(benchmark::kMillisecond);
