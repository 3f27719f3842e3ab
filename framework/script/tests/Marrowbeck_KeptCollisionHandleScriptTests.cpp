// Userdata that scripts keep of the collision world's values (layers, bodies, actors, animations,
// frames, tile maps, tiles, cells, shapes) after the engine let the value go: each reads as gone,
// never as freed memory or as the value that took its place.

#include "framework/script/tests/Marrowbeck_ScriptTableFixture.h"

#include "collision/Collision_CollisionActor.h"
#include "collision/Collision_DynamicObject.h"
#include "collision/Collision_Engine.h"
#include "collision/testing/Collision_TestBodies.h"
#include "collision/testing/Collision_TileMapFiles.h"

#include <string>

namespace
{

using namespace Collision2D::Testing;


class KeptCollisionHandleTest : public Marrowbeck::Testing::ScriptTableTest
{
protected:
    void SetUp() override
    {
        ScriptTableTest::SetUp();
        if (IsSkipped())
            return;
        engine = game->GetCollisionEnginePtr();
        ASSERT_NE(engine, nullptr);
        ASSERT_NE(map->GetCollisionLayerObject(), nullptr);
    }

    void ExpectGone(const std::string& chunk)
    {
        const std::string got = Call(chunk);
        EXPECT_NE(got.find(ObjectGoneMessage), std::string::npos) << chunk << " gave " << got;
    }

    void SwitchLevel()
    {
        ASSERT_EQ(Call("Game:GoToLevel(1)"), "nil");
        Frame();
        ASSERT_EQ(game->GetCurrentLevelPtr()->GetNameValue(), "other");
    }

    // Two columns and rows; cell (1, 1) shows the one tile, image 7 and id 3.
    static InformationSpec TwoByTwo()
    {
        InformationSpec spec;
        spec.columns = 2;
        spec.rows = 2;
        spec.tiles = {TileSpec{{TileFrameSpec{1.0f, 7, 3}}}};
        spec.usedCells = {UsedCellSpec{1, 1, 0}};
        return spec;
    }

    // The same shape with id 5, in a file a script can read.
    std::string WriteMapFile()
    {
        InformationSpec spec = TwoByTwo();
        spec.tiles = {TileSpec{{TileFrameSpec{1.0f, 8, 5}}}};
        const std::string path = programFolder.Path("Resources/Scripts/cells.txt");
        EXPECT_TRUE(WriteInformationFile(path, spec));
        return path;
    }

    Collision2D::CollisionEngine* engine = nullptr;
};

// A body kept after its game object removed it: the layer deleted it.
TEST_F(KeptCollisionHandleTest, ABodyKeptPastRemoveCollisionReadsAsGone)
{
    OwnedActor actor{{{FrameSpec{Collision2D::BeckRect(10, -10, 10, -10), {}, {}, {}}}}};
    plain->AddCollisionObject(MakeBody(actor.Get(), BodySpec{}).release(), 0);
    ASSERT_EQ(Call("body = plain:GetCollisionObject() again = plain:GetCollisionObject() "
                   "body:SetZCollision(2) return S(body ~= nil)"),
              "[true]");
    ASSERT_EQ(Call("plain:RemoveCollision()"), "nil");
    ASSERT_EQ(plain->GetCollisionObjectPtr(), nullptr);
    ExpectGone("body:SetZCollision(3)");
    ExpectGone("again:SetZCollision(3)");
    ExpectGone("return body:GetBoundingRectangle()");
    // As an argument too.
    ExpectGone("plain:AddCollision(body, 0)");
}

// Parts a script made and handed to the Game, and assets got back from it: the Game frees its
// assets at the level switch.
TEST_F(KeptCollisionHandleTest, CollisionAssetsKeptPastTheLevelSwitchReadAsGone)
{
    game->AddCollisionActor(new Collision2D::CollisionActor());
    ASSERT_EQ(Call("frame = CollisionFrame() animation = CollisionAnimation() animation:AddCollisionFrame(frame) "
                   "actor = CollisionActor() actor:AddCollisionAnimation(animation) Game:AddCollisionAssets(actor) "
                   "assets = Game:GetCollisionAssets() return S(#assets)"),
              "[2]");
    ASSERT_EQ(Call("frame:AddCollisionData({X=1,Y=1}, true) return S(1)"), "[1]");
    SwitchLevel();
    ExpectGone("frame:AddCollisionData({X=1,Y=1}, true)");
    ExpectGone("animation:AddCollisionFrame(CollisionFrame())");
    ExpectGone("actor:AddCollisionAnimation(CollisionAnimation())");
    ExpectGone("assets[1]:AddCollisionAnimation(CollisionAnimation())");
    ExpectGone("assets[2]:AddCollisionAnimation(CollisionAnimation())");
    EXPECT_EQ(Call("return S(#Game:GetCollisionAssets())"), "[0]");
}

// The layer's collision layer is deleted with the level, and the new level's layer may take its
// memory: the kept handle must not answer for it.
TEST_F(KeptCollisionHandleTest, ALayersCollisionLayerKeptPastTheLevelSwitchReadsAsGone)
{
    ASSERT_EQ(Call("for i = 1, 3 do map:AddCollisionData({X=0,Y=0}, {X=i,Y=i}, 0) end "
                   "map:AddCollisionData({X=0,Y=0}, 2, 0) cl = map:GetLayerCollision() "
                   "segment = cl:GetLineSegments()[1] circle = cl:GetCircles()[1] "
                   "line = segment.lineSegment round = circle.circle "
                   "return S(cl:GetLineSegmentsNumber(), segment:GetUserId(), line ~= nil, round ~= nil)"),
              "[4;0;true;true]");
    SwitchLevel();
    ExpectGone("return cl:GetLineSegmentsNumber()");
    ExpectGone("return cl:GetCircles()");
    ExpectGone("return segment:GetUserId()");
    ExpectGone("return circle:GetUserId()");
    ExpectGone("return line:GetPointA()");
    ExpectGone("return round:GetRadius()");
    // The new level's layer answers as ever.
    EXPECT_EQ(Call("return S(Game:GetCurrentLevel():GetLayer('map'):GetLayerCollision():GetLineSegmentsNumber())"),
              "[1]");
}

// A tile map with its cells and tiles, removed by its game object.
TEST_F(KeptCollisionHandleTest, ATileMapWithItsCellsAndTilesKeptPastRemoveCollisionReadsAsGone)
{
    InformationSpec spec;
    spec.columns = 2;
    spec.rows = 2;
    spec.tiles = {TileSpec{{TileFrameSpec{1.0f, 7, 3}}}};
    spec.usedCells = {UsedCellSpec{1, 1, 0}};
    Collision2D::TileMap* tileMap = NewTileMap(spec);
    ASSERT_NE(tileMap, nullptr);
    ASSERT_NE(plain->AddCollisionObject(tileMap, 0), 0u);
    ASSERT_EQ(Call("tiles = plain:GetTileMapCollisionObject() cell = tiles:GetCell(1, 1) tile = cell.MyTile "
                   "return S(tiles:NumberOfColumns(), cell:Id(), tile:CurrentImage())"),
              "[2;3;7]");
    ASSERT_EQ(Call("plain:RemoveCollision()"), "nil");
    ExpectGone("return tiles:NumberOfColumns()");
    ExpectGone("return cell:Id()");
    ExpectGone("return cell.isUsed");
    ExpectGone("return tile:CurrentImage()");
    ExpectGone("return tile.isActivated");
}

// A cell a script pointed at a tile it does not share an owner with: once that tile goes (its map
// removed or refilled) the cell shows no tile.
TEST_F(KeptCollisionHandleTest, ACellPointedAtAnotherOwnersTileReadsItAsGone)
{
    struct Case
    {
        const char* before; // `mine`: mount's map; `theirs`: plain's map, whose tile goes
        const char* end;    // what ends the tile
        const char* after;
        const char* expected;
    };
    const std::string mapPath = WriteMapFile();
    const Case cases[] = {
        {"cell = mine:GetCell(0, 0) cell.MyTile = theirs:GetCell(1, 1).MyTile", "plain:RemoveCollision()",
         "return S(cell:Id(), cell:MyImage(), cell.MyTile == nil)", "[255;0;true]"},
        {"cell = Cell() cell.MyTile = theirs:GetCell(1, 1).MyTile", "plain:RemoveCollision()",
         "return S(cell:Id(), cell:MyImage(), cell.MyTile == nil)", "[255;0;true]"},
        {"cell = mine:GetCell(0, 0) cell.MyTile = theirs:GetCell(1, 1).MyTile",
         "theirs:ReadInformation(mapFile)", "return S(cell:Id(), cell.MyTile == nil, theirs:GetCell(1, 1):Id())",
         "[255;true;5]"},
        {"cell = Cell() cell.MyTile = theirs:GetCell(1, 1).MyTile", "theirs:ReadInformation(mapFile)",
         "return S(cell:Id(), cell.MyTile == nil)", "[255;true]"},
        // The map's own cells keep their own tiles.
        {"cell = mine:GetCell(0, 0) cell.MyTile = mine:GetCell(1, 1).MyTile", "plain:RemoveCollision()",
         "return S(cell:Id(), cell:MyImage())", "[3;7]"},
    };
    for (const Case& row : cases)
    {
        ASSERT_NE(plain->AddCollisionObject(NewTileMap(TwoByTwo()), 0), 0u);
        ASSERT_NE(mount->AddCollisionObject(NewTileMap(TwoByTwo()), 0), 0u);
        ASSERT_EQ(Call(std::string("mapFile = '") + mapPath +
                       "' theirs = plain:GetTileMapCollisionObject() mine = mount:GetTileMapCollisionObject() " +
                       row.before + " return S(cell ~= nil)"),
                  "[true]")
            << row.before;
        ASSERT_EQ(Call(row.end), "nil") << row.end;
        EXPECT_EQ(Call(row.after), row.expected) << row.before << " / " << row.end;
        ASSERT_EQ(Call("cell = nil theirs = nil mine = nil plain:RemoveCollision() mount:RemoveCollision() "
                       "collectgarbage()"),
                  "nil");
    }
}

// The frame shapes of an actor (and the variants they hand out), freed with the Game's assets.
TEST_F(KeptCollisionHandleTest, FrameShapesKeptPastTheirActorReadAsGone)
{
    auto* actor = new OwnedActor{{{FrameSpec{Collision2D::BeckRect(10, -10, 10, -10),
                                             {SegmentSpec{{0, 0}, {1, 1}, 4}},
                                             {CircleSpec{{0, 0}, 2.0f, 5}},
                                             {Math::Vector2D(1, 2)}}}}};
    plain->AddCollisionObject(MakeBody(actor->Get(), BodySpec{}).release(), 0);
    ASSERT_EQ(Call("body = plain:GetCollisionObject() s = body:GetLineSegments()[1] c = body:GetCircles()[1] "
                   "h = body:GetHotSpots()[1] variant = c.circleNoFlip "
                   "return S(s:GetUserId(), c:GetUserId(), h ~= nil, variant:GetRadius())"),
              "[4;5;true;2]");
    plain->RemoveCollisionObject();
    game->AddCollisionActor(actor->Release());
    delete actor;
    SwitchLevel();
    ExpectGone("return s:GetUserId()");
    ExpectGone("return c:GetUserId()");
    ExpectGone("return h:GetHotSpotNoFlip()");
    ExpectGone("return variant:GetRadius()");
}

// What the Game hands out of its own keeps working: the collision engine outlives the level.
TEST_F(KeptCollisionHandleTest, TheCollisionEngineKeptPastTheLevelSwitchStillAnswers)
{
    ASSERT_EQ(Call("world = Game:GetCollisionEngine() return S(world:GetMaximumInterpolationValue() > 0)"), "[true]");
    SwitchLevel();
    EXPECT_EQ(Call("return S(world:GetMaximumInterpolationValue() > 0)"), "[true]");
}

} // namespace
