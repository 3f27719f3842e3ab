// The game object's table from scripts, row by row, against every kind's table (a game object, a
// sprite, a text, a sound and a camera of the fixture level): results and engine state, too few
// arguments, wrong types (a number, a string, a light userdata, another class's object) and the
// edge cases of each family.

#include "framework/script/tests/Marrowbeck_ScriptTableFixture.h"

#include "core/Core_File.h"
#include "framework/script/Marrowbeck_GameObjectScript.h"
#include "script/Script_Ownership.h"

#include <set>
#include <string>

namespace
{

using Marrowbeck::Testing::ScriptRow;

// `obj` is the object under test; `mount` a plain game object of the same layer.
const std::vector<ScriptRow>& GameObjectRows()
{
    // Built once and shared by every kind. The rows run in order on one obj, so many read what an
    // earlier row left. SetDirection({X = 0, Y = 1}) gives 90 degrees, and the two-number form and
    // the bare call leave it there. SetDirectionX(1) then makes the direction (1,1), or 45
    // degrees, and SetDirectionY(0) leaves (1,0). Modulation reaches C(0.125,0.375,0,0.75) from
    // three single-channel rows plus the alpha of the first. GetMount answers nil for 1, -1 and
    // 1e300, but answers the mount for NaN, taken as index 0.
    static const std::vector<ScriptRow> rows = {
        {"ObjectFunction", "return S(obj:ObjectFunction('Anything', 1, 2))", "[]"},
        {"ObjectFunction", "return S(obj:ObjectFunction())", "[]"},
        {"AddManagedObject", "return S(obj:AddManagedObject())", "[]"},
        {"AddManagedObject", "return S(obj:AddManagedObject(5, 'x'))", "[]"},
        // Not script-made: nothing happens (the layer owns it).
        {"AddManagedObject", "return S(obj:AddManagedObject(mount, 'm'))", "[]"},
        {"Mount", "obj:Mount(mount) return S(obj:GetMountsCount(), obj:GetMount(0), mount:IsMounted())", "[1;mount;true]"},
        {"GetMountSupport", "return S(mount:GetMountSupport() ~= nil, obj:GetMountSupport())", "[true;nil]"},
        {"GetMount", "obj:GetMount() return S(obj:GetMount(1), obj:GetMount(-1), obj:GetMount(1e300), obj:GetMount(0/0))", "[nil;nil;nil;mount]"},
        {"GetMount", "return S(obj:GetMount('x'))", "error"},
        {"UnMount", "obj:UnMount(mount) return S(obj:GetMountsCount(), mount:IsMounted())", "[0;false]"},
        {"Mount", "obj:Mount(obj) obj:Mount(5) obj:Mount() return S(obj:GetMountsCount())", "[0]"},
        {"Mount", "obj:Mount(Light())", "error"},
        {"Mount", "obj:Mount(level)", "error"},
        {"UnMount", "obj:UnMount(Game)", "error"},
        {"GetMountsCount", "return S(obj:GetMountsCount())", "[0]"},
        {"IsMounted", "return S(obj:IsMounted())", "[false]"},
        {"GetLayer", "return S(obj:GetLayer())", "[map]"},
        {"SetName", "local old = obj:GetName() obj:SetName('renamed') local n = obj:GetName() obj:SetName(old) "
                    "obj:SetName() return S(n, obj:GetName() == old)", "[renamed;true]"},
        {"SetName", "obj:SetName({})", "error"},
        {"GetName", "return S(type(obj:GetName()))", "[string]"},
        {"GetID", "return S(type(obj:GetID()), obj:GetID() >= 0)", "[number;true]"},
        {"SetLifeTime", "obj:SetLifeTime(5) obj:SetLifeTime() return S(obj:GetLifeTime())", "[5]"},
        {"SetLifeTime", "obj:SetLifeTime('x')", "error"},
        {"GetLifeTime", "obj:SetLifeTime(0) return S(obj:GetLifeTime())", "[0]"},
        {"GetAge", "return S(obj:GetAge() >= 0)", "[true]"},
        {"ResetAge", "obj:ResetAge() return S(obj:GetAge())", "[0]"},
        {"SetVisible", "obj:SetVisible(false) local v = obj:GetVisible() obj:SetVisible(true) obj:SetVisible() "
                       "return S(v, obj:GetVisible())", "[false;true]"},
        {"GetVisible", "return S(obj:GetVisible())", "[true]"},
        {"IsDestroyed", "return S(obj:IsDestroyed())", "[false]"},
        {"SetPosition", "obj:SetPosition(3, 4) return S(obj:GetPosition())", "[P(3,4)]"},
        {"SetPosition", "obj:SetPosition({X = 5, Y = 6}) return S(obj:GetPositionX(), obj:GetPositionY())", "[5;6]"},
        {"SetPosition", "obj:SetPosition(3) obj:SetPosition('x') obj:SetPosition() return S(obj:GetPosition())",
         "[P(5,6)]"},
        {"SetPosition", "obj:SetPosition('x', 1)", "error"},
        {"SetPosition", "obj:SetPosition({X = 'a', Y = 1})", "error"},
        {"SetPositionX", "obj:SetPositionX(7) obj:SetPositionX() return S(obj:GetPosition())", "[P(7,6)]"},
        {"SetPositionY", "obj:SetPositionY(8) return S(obj:GetPosition())", "[P(7,8)]"},
        {"GetPosition", "return S(obj:GetPosition())", "[P(7,8)]"},
        {"GetPositionX", "return S(obj:GetPositionX())", "[7]"},
        {"GetPositionY", "return S(obj:GetPositionY())", "[8]"},
        {"SetOldPosition", "obj:SetOldPosition(1, 2) obj:SetOldPosition({X = 1, Y = 2}) obj:SetOldPosition(1) "
                           "return S(obj:GetPosition())", "[P(1,2)]"},
        {"SetZOrder", "obj:SetZOrder(2.5) obj:SetZOrder() return S(obj:GetZOrder())", "[2.5]"},
        {"GetZOrder", "obj:SetZOrder(0) return S(obj:GetZOrder())", "[0]"},
        {"SetRotationAngle", "obj:SetRotationAngle(90) return S(obj:GetRotationAngle(), obj:GetDirection())",
         "[90;V(0,1)]"},
        {"SetOldRotationAngle", "obj:SetOldRotationAngle(30) obj:SetOldRotationAngle() "
                                "return S(obj:GetRotationAngle())", "[30]"},
        {"GetRotationAngle", "obj:SetRotationAngle(0) return S(obj:GetRotationAngle())", "[0]"},
        {"SetDirection", "obj:SetDirection({X = 0, Y = 1}) return S(obj:GetRotationAngle())", "[90]"},
        {"SetDirection", "obj:SetDirection(1, 0) obj:SetDirection() return S(obj:GetRotationAngle())", "[90]"},
        {"SetDirectionX", "obj:SetDirectionX(1) return S(obj:GetRotationAngle())", "[45]"},
        {"SetDirectionY", "obj:SetDirectionY(0) return S(obj:GetDirection())", "[V(1,0)]"},
        {"GetDirection", "return S(obj:GetDirection())", "[V(1,0)]"},
        {"GetDirectionX", "return S(obj:GetDirectionX())", "[1]"},
        {"GetDirectionY", "return S(obj:GetDirectionY())", "[0]"},
        {"GetScale", "return S(obj:GetScale())", "[V(1,1)]"},
        {"SetScale", "obj:SetScale(2, 3) obj:SetScale(9) return S(obj:GetScale())", "[V(2,3)]"},
        {"SetScaleX", "obj:SetScaleX(4) return S(obj:GetScaleX(), obj:GetScaleY())", "[4;3]"},
        {"SetScaleY", "obj:SetScaleY(5) return S(obj:GetScale())", "[V(4,5)]"},
        {"GetScaleX", "obj:SetScale(1, 1) return S(obj:GetScaleX())", "[1]"},
        {"GetScaleY", "return S(obj:GetScaleY())", "[1]"},
        {"SetCenter", "obj:SetCenter({X = 1, Y = 2}) obj:SetCenter(5) return S(obj:GetCenter())", "[P(1,2)]"},
        {"SetCenterX", "obj:SetCenterX(3) return S(obj:GetCenter())", "[P(3,2)]"},
        {"SetCenterY", "obj:SetCenterY(4) return S(obj:GetCenterX(), obj:GetCenterY())", "[3;4]"},
        {"GetCenter", "obj:SetCenter({X = 0, Y = 0}) return S(obj:GetCenter())", "[P(0,0)]"},
        {"GetCenterX", "return S(obj:GetCenterX())", "[0]"},
        {"GetCenterY", "return S(obj:GetCenterY())", "[0]"},
        {"SetModulationColor", "obj:SetModulationColor({R = 0.5, G = 0.25, B = 1, A = 0.75}) obj:SetModulationColor(1) "
                               "return S(obj:GetModulationColor())", "[C(0.5,0.25,1,0.75)]"},
        {"SetModulationR", "obj:SetModulationR(0.125) return S(obj:GetModulationR())", "[0.125]"},
        {"SetModulationG", "obj:SetModulationG(0.375) return S(obj:GetModulationG())", "[0.375]"},
        {"SetModulationB", "obj:SetModulationB(0) return S(obj:GetModulationB())", "[0]"},
        {"GetModulationColor", "return S(obj:GetModulationColor())", "[C(0.125,0.375,0,0.75)]"},
        {"GetModulationR", "obj:SetModulationColor({R = 1, G = 1, B = 1, A = 1}) return S(obj:GetModulationR())", "[1]"},
        {"GetModulationG", "return S(obj:GetModulationG())", "[1]"},
        {"GetModulationB", "return S(obj:GetModulationB())", "[1]"},
        {"SetOpacity", "obj:SetOpacity(0.5) obj:SetOpacity() return S(obj:GetOpacity())", "[0.5]"},
        {"GetOpacity", "obj:SetOpacity(1) return S(obj:GetOpacity())", "[1]"},
        // No script made a collision object here: nothing to take.
        {"AddCollision", "obj:AddCollision(1, 2) obj:AddCollision() return S(obj:GetCollisionId())", "[0]"},
        {"AddCollision", "obj:AddCollision(mount, 1)", "error"},
        {"RemoveCollision", "obj:RemoveCollision() return S(obj:GetCollisionId())", "[0]"},
        {"ObjectInCollision", "return S(obj:ObjectInCollision())", "[false]"},
        {"GetCollisionId", "return S(math.type and 0 or obj:GetCollisionId())", "[0]"},
        {"GetCollisionObject", "return S(obj:GetCollisionObject())", "[nil]"},
        {"GetTileMapCollisionObject", "return S(obj:GetTileMapCollisionObject())", "[nil]"},
        // Without a body.
        {"GetSpeed", "return S(obj:GetSpeed(), obj:GetAngularVelocity(), obj:GetVelocity())", "[0;0]"},
        {"GetCenterOfMass", "return S(obj:GetCenterOfMass())", "[]"},
        {"GetVelocity", "return S(obj:GetVelocity())", "[]"},
        {"GetAngularVelocity", "return S(obj:GetAngularVelocity())", "[0]"},
        {"GetVelocityDirection", "return S(obj:GetVelocityDirection())", "[]"},
        {"SetSpeed", "return S(obj:SetSpeed(2), obj:SetSpeed())", "[false]"},
        {"SetAngularVelocity", "return S(obj:SetAngularVelocity(1), obj:SetAngularVelocity())", "[false]"},
        {"SetVelocity", "return S(obj:SetVelocity({X = 1, Y = 0}), obj:SetVelocity(1))", "[false]"},
        {"SetVelocityDirection", "return S(obj:SetVelocityDirection({X = 1, Y = 0}))", "[false]"},
        {"RemovePhysicalProperties", "return S(obj:RemovePhysicalProperties())", "[false]"},
        {"RemoveForce", "return S(obj:RemoveForce(0), obj:RemoveForce())", "[false]"},
        {"GetPhysicsId", "return S(obj:GetPhysicsId())", "[0]"},
        {"AddForce", "return S(obj:AddForce())", "[]"},
        {"AddForce", "obj:AddForce(mount)", "error"},
        {"AddPhysicalProperties", "return S(obj:AddPhysicalProperties(obj:GetMassProperties()))", "[]"},
        {"AddPhysicalProperties", "obj:AddPhysicalProperties(1, 0)", "error"},
        {"GetMassProperties", "return S(type(obj:GetMassProperties()))", "[userdata]"},
        // With a body made from a copy of the default mass properties.
        {"AddPhysicalProperties", "return S(obj:AddPhysicalProperties(obj:GetMassProperties(), 0), obj:GetPhysicsId() > 0)",
         "[true;true]"},
        {"SetMassProperties", "obj:SetMassProperties(1) return S(obj:SetMassProperties(obj:GetMassProperties()))", "[]"},
        {"SetMassProperties", "obj:SetMassProperties(mount)", "error"},
        {"SetVelocity", "return S(obj:SetVelocity({X = 3, Y = 4}), obj:GetVelocity(), obj:GetSpeed())", "[true;V(3,4);5]"},
        {"SetVelocityDirection", "return S(obj:SetVelocityDirection({X = 0, Y = 1}), obj:GetVelocityDirection())",
         "[true;V(0,1)]"},
        {"SetSpeed", "return S(obj:SetSpeed(2), obj:GetVelocity())", "[true;V(0,2)]"},
        {"GetVelocity", "return S(obj:GetVelocity(), obj:GetSpeed())", "[V(0,2);2]"},
        {"SetAngularVelocity", "return S(obj:SetAngularVelocity(1.5), obj:GetAngularVelocity())", "[true;1.5]"},
        {"GetCenterOfMass", "return S(obj:GetCenterOfMass())", "[P(1,2)]"},
        {"RemoveAllForces", "obj:RemoveAllForces() return S(obj:RemoveForce(0))", "[false]"},
        {"RemovePhysicalProperties", "return S(obj:RemovePhysicalProperties(), obj:GetPhysicsId())", "[true;0]"},
        {"GetNetworkKeyboard", "return S(obj:GetNetworkKeyboard() ~= nil)", "[true]"},
        {"GetNetworkMouse", "return S(obj:GetNetworkMouse() ~= nil)", "[true]"},
        {"GetNetworkOwner", "return S(obj:GetNetworkOwner())", "[]"},
        {"ChangeNetworkOwner", "obj:ChangeNetworkOwner() return S(obj:ChangeNetworkOwner(1))", "[]"},
        {"ChangeNetworkOwner", "obj:ChangeNetworkOwner(mount)", "error"},
        {"GetNumberOfCollidedSprites", "return S(obj:GetNumberOfCollidedSprites(true), obj:GetNumberOfCollidedSprites())",
         "[0]"},
        {"GetNumberOfCollidedCircles", "return S(obj:GetNumberOfCollidedCircles())", "[0]"},
        {"GetNumberOfCollidedLineSegments", "return S(obj:GetNumberOfCollidedLineSegments())", "[0]"},
        {"GetNumberOfCollidedTileMaps", "return S(obj:GetNumberOfCollidedTileMaps())", "[0]"},
        {"GetCollidedSprite", "obj:GetCollidedSprite(0, false) obj:GetCollidedSprite(1e300, true) "
                              "return S(obj:GetCollidedSprite(0))", "[]"},
        {"GetCollidedTileMap", "obj:GetCollidedTileMap() return S(obj:GetCollidedTileMap(0))", "[]"},
        {"IsCollidedWithSprite", "return S(obj:IsCollidedWithSprite('mount', true), obj:IsCollidedWithSprite('m'))",
         "[false]"},
        {"IsCollidedWithSpriteLineSegment", "return S(obj:IsCollidedWithSpriteLineSegment(1))", "[false]"},
        {"IsCollidedWithSpriteCircle", "return S(obj:IsCollidedWithSpriteCircle(-1))", "[false]"},
        {"IsCollidedWithLineSegment", "return S(obj:IsCollidedWithLineSegment(0/0))", "[false]"},
        {"IsCollidedWithCircle", "return S(obj:IsCollidedWithCircle(2), obj:IsCollidedWithCircle())", "[false]"},
        {"IsCollidedWithCircle", "obj:IsCollidedWithCircle('x')", "error"},
        {"IsCollidedWithTileMap", "return S(obj:IsCollidedWithTileMap('map'))", "[false]"},
        {"IsMyLineSegmentCollided", "return S(obj:IsMyLineSegmentCollided(1), obj:IsMyLineSegmentCollided(1, 2))",
         "[false;false]"},
        {"IsMyCircleCollided", "return S(obj:IsMyCircleCollided(1), obj:IsMyCircleCollided(1, 2), "
                               "obj:IsMyCircleCollided())", "[false;false]"},
        {"GetTileMapNewEntries_UsingBoundingRectangle",
         "return S(obj:GetTileMapNewEntries_UsingBoundingRectangle(1, 0, 0, 0, 0, 0), "
         "obj:GetTileMapNewEntries_UsingBoundingRectangle(1, 0, 0, 0, 0))", "[{}]"},
        {"GetTileMapStaticEntries_UsingBoundingRectangle",
         "return S(obj:GetTileMapStaticEntries_UsingBoundingRectangle(300.7, -1, -1, 0, 9, 0))", "[{}]"},
        {"GetTileMapNewEntries_UsingHotSpot", "return S(obj:GetTileMapNewEntries_UsingHotSpot(1, 0, 0, 0, 0, 0, 0), "
                                              "obj:GetTileMapNewEntries_UsingHotSpot(1, 0, 0, 0, 0, 0))", "[{}]"},
        {"GetTileMapStaticEntries_UsingHotSpot", "return S(obj:GetTileMapStaticEntries_UsingHotSpot(1, 0, 0, 0, 0, 0))",
         "[{}]"},
        {"GetTileMapStaticEntries_UsingHotSpot", "obj:GetTileMapStaticEntries_UsingHotSpot(1, 0, 0, 0, 0, 'x')", "error"},
        {"GetCollidedCircleData", "return S(obj:GetCollidedCircleData(0), obj:GetCollidedCircleData())", "[nil]"},
        {"GetCollidedLineSegmentData", "return S(obj:GetCollidedLineSegmentData(0))", "[nil]"},
        {"GetCollidedTileMapData", "return S(obj:GetCollidedTileMapData(5))", "[nil]"},
        {"GetCollidedSpriteData", "return S(obj:GetCollidedSpriteData(0, true), obj:GetCollidedSpriteData(0, false), "
                                  "obj:GetCollidedSpriteData(0))", "[nil;nil]"},
        // A name that would leave the scripts folder starts nothing.
        {"SetScript", "obj:SetScript('..') obj:SetScript() return S(obj:RunScript())", "[]"},
        {"RunScript", "return S(obj:RunScript())", "[]"},
        {"SaveNetworkData", "return S(obj:SaveNetworkData(1, 2))", "[]"},
        {"LoadNetworkData", "return S(obj:LoadNetworkData())", "[]"},
        {"Destroy", "return S(mount:IsDestroyed())", "[false]"},
    };
    // Returns a reference to the static. In the body rows the object sits at (1,2), set by
    // SetOldPosition, which is what GetCenterOfMass answers. SetVelocity (3,4) gives a speed of 5;
    // a direction of (0,1) with speed 2 gives V(0,2); removing the body brings the physics id back
    // to 0. Without a body the velocity getters answer nothing and the setters answer false, and
    // AddPhysicalProperties answers nothing until it gets its second argument.
    return rows;
}

class GameObjectScriptTest : public Marrowbeck::Testing::ScriptTableTest
{
protected:
    // Looks a method up by name in a class's null-terminated table. For an unknown class the loop
    // starts from a null pointer, so its body never runs and the answer is false.
    static bool HasMethod(const char* className, const char* method)
    {
        const ScriptClass* scriptClass = FindScriptClass(className);
        for (const ScriptMethod* entry = scriptClass ? scriptClass->methods : nullptr; entry && entry->name; ++entry)
            if (std::string(entry->name) == method)
                return true;
        return false;
    }
};

TEST_F(GameObjectScriptTest, EveryKindsTableRunsTheGameObjectRows)
{
    // Pairs each of the five kinds with the fixture object of that kind; each one runs the shared
    // rows.
    const std::pair<const char*, Marrowbeck::GameObject*> kinds[] = {
        {"GameObject", plain}, {"Sprite", hero}, {"Text", label}, {"Sound", beep}, {"Camera", eye}};
    for (const auto& [className, object] : kinds)
    {
        // Rebinds the shared global obj, so the same row text runs against each kind in turn.
        ASSERT_TRUE(SetSharedGlobalObject("obj", object));
        std::vector<ScriptRow> rows;
        // Only rows whose method the kind's table has are kept, in their order, so a kind without
        // an entry skips those rows instead of failing on a missing method.
        for (const ScriptRow& row : GameObjectRows())
            if (HasMethod(className, row.method))
                rows.push_back(row);
        RunRows(rows, std::string(className) + ": ");
        // The rows end with obj unmounted and its body removed. Both are checked so that the next
        // kind starts from the same state.
        EXPECT_EQ(object->GetMountsCountValue(), 0u) << className;
        EXPECT_EQ(object->GetPhysicsIdValue(), 0u) << className;
    }
}

// Every entry of the game object's table has rows (and so each kind's copies of them).
TEST_F(GameObjectScriptTest, TheRowsCallEveryEntry)
{
    std::set<std::string> called;
    for (const ScriptRow& row : GameObjectRows())
        called.insert(row.method);
    // Walks the base table's entries up to the null name; any method without a row is named in the
    // failure.
    for (const ScriptMethod* entry = Marrowbeck::GameObjectScriptClass.methods; entry->name; ++entry)
        EXPECT_TRUE(called.count(entry->name)) << entry->name;
}

TEST_F(GameObjectScriptTest, DestroyRequestsTheRemovalThroughTheKind)
{
    // The sound is destroyed here rather than in the shared rows, whose Destroy row only reads
    // IsDestroyed; a removed object would be missing for the kinds that follow.
    ASSERT_TRUE(SetSharedGlobalObject("obj", beep));
    // Destroy only queues the removal. IsDestroyed still answers false within the same chunk, and
    // the object leaves the layer at the next frame.
    EXPECT_EQ(Call("obj:Destroy() return S(obj:IsDestroyed())"), "[false]");
    Frame();
    EXPECT_EQ(map->FindGameObjectByName("beep"), nullptr);
    // A plain game object destroyed through its own global goes the same way.
    EXPECT_EQ(Call("mount:Destroy()"), "nil");
    Frame();
    EXPECT_EQ(map->FindGameObjectByName("mount"), nullptr);
}

TEST_F(GameObjectScriptTest, MassPropertiesCopiesBelongToTheirUserdata)
{
    // The number of script values owned by userdata before any copies are made.
    const int before = GetOwnedScriptValueCount();
    // Each GetMassProperties call makes a new copy owned by its userdata, so ten calls give ten
    // more owned values.
    EXPECT_EQ(Call("copies = {} for i = 1, 10 do copies[i] = plain:GetMassProperties() end return S(#copies)"), "[10]");
    EXPECT_EQ(GetOwnedScriptValueCount(), before + 10);
    // Dropping the table and running two full collections lets the copies' userdata be collected.
    // Each takes its owned value with it, so the count returns to where it started.
    EXPECT_EQ(Call("copies = nil collectgarbage() collectgarbage()"), "nil");
    EXPECT_EQ(GetOwnedScriptValueCount(), before);
}

// ObjectFunction on an object with a script: the edge cases of the value protocol.
TEST_F(GameObjectScriptTest, ObjectFunctionCallsTheObjectsOwnScript)
{
    // sum.lua keeps a call counter in a global of the object's own script state, so the counter
    // shows which calls really ran.
    std::ofstream(programFolder.Path("Resources/Scripts/sum.lua"))
        << "calls = 0\nfunction Sum(a, b) calls = calls + 1 return a + b end\nfunction Calls() return calls end\n";
    plain->SetScriptName("sum.lua");
    // The script must be running before ObjectFunction can reach it; the check below stops the
    // test if it did not start.
    plain->StartScript(true);
    ASSERT_NE(plain->GetScript(), nullptr);
    // The first number after the name asks for that many results. 1 gives Sum's 5, while 0 and -4
    // give none, yet all three calls ran Sum, so Calls with 1 answers 3. Calls without a count
    // answers nothing, a missing function answers nothing, and Sum failing on 'a' + {} answers
    // nothing. A string where the count goes raises an error.
    RunRows({
        {"", "return S(plain:ObjectFunction('Sum', 1, 2, 3))", "[5]"},
        {"", "return S(plain:ObjectFunction('Sum', 0, 2, 3))", "[]"},
        {"", "return S(plain:ObjectFunction('Sum', -4, 2, 3))", "[]"},
        {"", "return S(plain:ObjectFunction('Calls'))", "[]"},
        {"", "return S(plain:ObjectFunction('Calls', 1))", "[3]"},
        {"", "return S(plain:ObjectFunction('Missing', 1))", "[]"},
        {"", "return S(plain:ObjectFunction('Sum', 1, 'a', {}))", "[]"},
        {"", "return S(plain:ObjectFunction('Sum', 'x'))", "error"},
    });
    // The level's own script the same way; the Game never has one.
    level->SetScriptName("sum.lua");
    level->StartScript();
    // One result of Sum(20, 22) is 42. The level's counter is apart from the object's, so Calls
    // answers 1, not 4; Game:ObjectFunction answers nothing.
    RunRows({
        {"", "return S(level:ObjectFunction('Sum', 1, 20, 22))", "[42]"},
        {"", "return S(level:ObjectFunction('Calls', 1))", "[1]"},
        {"", "return S(Game:ObjectFunction('Sum', 1, 2, 3))", "[]"},
    });
}

class NetworkDataTest : public GameObjectScriptTest
{
protected:
    // Saves with `saveChunk` (a call on obj) into a memory stream, then loads it back: what
    // LoadNetworkData answers.
    std::string RoundTrip(Marrowbeck::GameObject* object, const std::string& saveChunk, Core::MemoryFile& stream)
    {
        // Saving and loading go through whatever stream the object holds; the same memory stream
        // is read back right after it is written.
        object->SetNetworkStream(&stream);
        EXPECT_EQ(Call(saveChunk), "nil");
        const std::string loaded = Call("return S(obj:LoadNetworkData())");
        // The stream belongs to the caller, so the object is detached from it before returning
        // instead of being left pointing at it.
        object->SetNetworkStream(nullptr);
        return loaded;
    }
};

TEST_F(NetworkDataTest, EveryTagTravelsThroughEveryKind)
{
    // The four kinds other than the plain game object; each gets a fresh stream.
    for (Marrowbeck::GameObject* object : {static_cast<Marrowbeck::GameObject*>(hero), static_cast<Marrowbeck::GameObject*>(label),
                                            static_cast<Marrowbeck::GameObject*>(beep), static_cast<Marrowbeck::GameObject*>(eye)})
    {
        ASSERT_TRUE(SetSharedGlobalObject("obj", object));
        Core::MemoryFile stream;
        // Fifteen values go in and fourteen come out. The thread is dropped entirely, while the
        // light userdata, the table of an unknown class, the empty table, the function and the
        // game object each come back as nil. Y = 1e300 returns as inf, so the vector's components
        // pass through a type narrower than the double that plain numbers use. The last argument
        // is the boolean true.
        EXPECT_EQ(RoundTrip(object,
                            "obj:SaveNetworkData(nil, true, false, Light(), 2.5, 'ab\\0c', CreatePoint(), "
                            "{className = 'Vector2D', X = -1, Y = 1e300}, {className = 'Color', R = 1, G = 0.5, B = 0, A = 1}, "
                            "{className = 'Other'}, {}, print, mount, coroutine.create(function() end), 0/0 ~= 0/0)",
                            stream),
                  "[nil;true;false;nil;2.5;ab;P(0,0);V(-1,inf);C(1,0.5,0,1);nil;nil;nil;nil;true]")
            << object->GetNameValue().c_str();
    }
}

TEST_F(NetworkDataTest, TheStreamHoldsTheDocumentedLayout)
{
    ASSERT_TRUE(SetSharedGlobalObject("obj", hero));
    Core::MemoryFile stream;
    hero->SetNetworkStream(&stream);
    EXPECT_EQ(Call("obj:SaveNetworkData(true, 2.5, 'z')"), "nil");
    hero->SetNetworkStream(nullptr);
    // The stream starts with a 32-bit value count; each value follows as its tag string and then
    // its payload.
    std::int32_t count = 0;
    Core::ReadInt32(stream, count);
    EXPECT_EQ(count, 3);
    Core::String tag;
    Core::ReadString(stream, tag);
    EXPECT_EQ(tag, "tbool");
    std::uint8_t flag = 0;
    // A boolean's payload is one byte, 1 for true.
    stream.Read8(flag);
    EXPECT_EQ(flag, 1);
    Core::ReadString(stream, tag);
    EXPECT_EQ(tag, "tnum");
    double number = 0;
    // A number travels as a double, so 2.5 comes back exact.
    Core::ReadDouble(stream, number);
    EXPECT_EQ(number, 2.5);
    Core::ReadString(stream, tag);
    EXPECT_EQ(tag, "string");
    Core::String text;
    Core::ReadString(stream, text);
    EXPECT_EQ(text, "z");
    // The three values fill the stream exactly, and no read ran past its end.
    EXPECT_EQ(stream.GetBytesLeft(), 0u);
    EXPECT_FALSE(stream.HasFailed());
}

TEST_F(NetworkDataTest, WithoutStreamOrValuesNothingIsWritten)
{
    ASSERT_TRUE(SetSharedGlobalObject("obj", eye));
    // Without a stream, saving writes nowhere and loading answers no values.
    EXPECT_EQ(Call("obj:SaveNetworkData(1) return S(obj:LoadNetworkData())"), "[]");
    Core::MemoryFile stream;
    eye->SetNetworkStream(&stream);
    EXPECT_EQ(Call("obj:SaveNetworkData()"), "nil");
    // With no values, not even the count is written.
    EXPECT_EQ(stream.GetBuffer().GetSize(), 0u);
    // Only a thread: counted nowhere, written nowhere.
    EXPECT_EQ(Call("obj:SaveNetworkData(coroutine.create(function() end))"), "nil");
    eye->SetNetworkStream(nullptr);
    std::int32_t count = -1;
    // A lone thread still writes the count, as 0, and nothing after it: four bytes in all.
    Core::ReadInt32(stream, count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(stream.GetBytesLeft(), 0u);
}

// Truncated and oversized streams: what was read whole is answered, nothing more; a count beyond
// what the bytes or the stack can hold answers nothing.
TEST_F(NetworkDataTest, TruncatedAndOversizedStreams)
{
    ASSERT_TRUE(SetSharedGlobalObject("obj", label));
    Core::MemoryFile whole;
    label->SetNetworkStream(&whole);
    // These three values make the whole byte image whose prefixes are cut below.
    ASSERT_EQ(Call("obj:SaveNetworkData(1.5, 'abc', CreateColor())"), "nil");
    label->SetNetworkStream(nullptr);
    const std::vector<std::uint8_t> bytes = whole.GetBuffer().bytes;
    struct Case
    {
        std::size_t keep;
        const char* expected;
    };
    // 4 bytes for the count; 4 for the length of tnum and 4 for its letters, the same
    // length-then-letters form that the next line uses for string; 8 for the double. That makes 20
    // bytes, the end of the first value.
    const std::size_t first = 4 + 4 + 4 + 8;      // count, "tnum", the number
    // 20, plus 10 for the string tag, plus 7 for abc, gives 37, the end of the second value.
    const std::size_t second = first + 4 + 6 + 4 + 3; // "string", "abc"
    // A value is answered only if all its bytes are there. 0 to 19 bytes give nothing, even at 4
    // bytes, where the count is whole. 20 to 36 give 1.5, and 37 up to one byte short give 1.5 and
    // abc. Only the full image adds the default color, C(0,0,0,1).
    for (const Case& c : {Case{0, "[]"}, Case{3, "[]"}, Case{4, "[]"}, Case{first - 1, "[]"},
                          Case{first, "[1.5]"}, Case{second - 1, "[1.5]"}, Case{second, "[1.5;abc]"},
                          Case{bytes.size() - 1, "[1.5;abc]"}, Case{bytes.size(), "[1.5;abc;C(0,0,0,1)]"}})
    {
        // A stream over the first keep bytes of the saved image.
        Core::MemoryFile cut(bytes.data(), c.keep);
        label->SetNetworkStream(&cut);
        EXPECT_EQ(Call("return S(obj:LoadNetworkData())"), c.expected) << c.keep;
        label->SetNetworkStream(nullptr);
    }
    // Each count claims far more values than one nil tag can supply: -1, 2^30 (1073741824), and
    // the largest 32-bit value. The answer is empty rather than a lone nil.
    for (const std::int32_t count : {-1, 1 << 30, 0x7fffffff})
    {
        Core::MemoryFile oversized;
        Core::WriteInt32(oversized, count);
        Core::WriteString(oversized, "nil");
        label->SetNetworkStream(&oversized);
        EXPECT_EQ(Call("return S(obj:LoadNetworkData())"), "[]") << count;
        label->SetNetworkStream(nullptr);
    }
}

} // namespace
