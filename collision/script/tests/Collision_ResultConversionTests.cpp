/*
 * Checks the conversions that turn collision result records into Lua tables. A Lua prelude
 * replaces each Create<kind> constructor with one that counts its calls in made and logs, through
 * __newindex, the order in which keys are set. convert runs one of the fixture's prepared records
 * through its Push function and checks the stack, and each test row runs a chunk and compares its
 * printed results. The fixture fills the records in SetUp and shares them with convert through
 * g_records, which is set only between SetUp and TearDown.
 */
#include "collision/Collision_ResultRecords.h"
#include "collision/script/Collision_ResultConversions.h"
#include "collision/script/Collision_ScriptClasses.h"
#include "script/testing/Script_HostFixture.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <cstring>
#include <string>
#include <vector>

namespace
{

using namespace Collision2D;
using Math::Vector2D;
using ScriptTesting::ResultRow;

// Record constructors that note the keys in the order they are set, and the two array globals.
const char* const Constructors = R"(
keys = {}
made = {}
local function maker(kind)
  return function()
    made[kind] = (made[kind] or 0) + 1
    local order = {}
    keys[kind] = order
    return setmetatable({}, { __newindex = function(t, k, v) order[#order + 1] = k rawset(t, k, v) end })
  end
end
for _, kind in ipairs({ 'COLLISION_C', 'BRECT_C', 'CIR_C', 'LNS_C', 'DGEO_C', 'TMAP_DATA_BASE', 'TMAP_DATA',
                        'TMAP_C' }) do
  _G['Create' .. kind] = maker(kind)
end
function CreateArrayTable(t, a, b, c, d) t[1] = a t[2] = b t[3] = c t[4] = d end
function CreateArrayTableVar(t, ...) for i = 1, select('#', ...) do t[i] = select(i, ...) end end
function names(kind) return table.concat(keys[kind], ',') end
)";

// There is one record of each kind; those not set in SetUp keep their default contents, which the
// map rows rely on for their twenty entries.
struct Records
{
    COLLISION_C contact;
    BRECT_C rectangle;
    CIR_C circle;
    LNS_C segment;
    DGEO_C geometry;
    TMAP_DATA_BASE cellBase;
    TMAP_DATA cell;
    TMAP_C map;
};

// convert is a plain C function registered with Lua, so it reaches the fixture's records only
// through this pointer.
Records* g_records = nullptr;

// convert(kind): the prepared record of that kind through its conversion; the stack must hold
// exactly the table the conversion answers, on top.
int Convert(lua_State* state)
{
    const std::string kind = luaL_checkstring(state, 1);
    // top is taken after the kind argument, so a balanced conversion ends with exactly one new
    // value at top + 1, which must also be the index the Push function answers.
    const int top = lua_gettop(state);
    int table = 0;
    Records& r = *g_records;
    if (kind == "COLLISION_C")
        table = PushCOLLISION_C(state, &r.contact);
    else if (kind == "BRECT_C")
        table = PushBRECT_C(state, &r.rectangle);
    else if (kind == "CIR_C")
        table = PushCIR_C(state, &r.circle);
    else if (kind == "LNS_C")
        table = PushLNS_C(state, &r.segment);
    else if (kind == "DGEO_C")
        table = PushDGEO_C(state, &r.geometry);
    else if (kind == "TMAP_DATA_BASE")
        table = PushTMAP_DATA_BASE(state, &r.cellBase);
    else if (kind == "TMAP_DATA")
        table = PushTMAP_DATA(state, &r.cell);
    else if (kind == "TMAP_C")
        table = PushTMAP_C(state, &r.map);
    else if (kind == "null")
    {
        // Each conversion given null must answer -1; the number of values they pushed is returned,
        // which the test expects to be 0.
        const int results[] = {PushCOLLISION_C(state, nullptr), PushCIR_C(state, nullptr), PushDGEO_C(state, nullptr),
                               PushTMAP_C(state, nullptr), PushTMAP_DATA(state, nullptr)};
        for (int result : results)
            if (result != -1)
                return luaL_error(state, "a null record answered %d", result);
        lua_pushinteger(state, lua_gettop(state) - top);
        return 1;
    }
    if (table != top + 1 || lua_gettop(state) != top + 1)
        return luaL_error(state, "unbalanced: answered %d, top %d, before %d", table, lua_gettop(state), top);
    return 1;
}

class ResultConversionTest : public ScriptTesting::ScriptHostTest
{
protected:
    void SetUp() override
    {
        // The base SetUp comes first so Global() exists before convert is registered and the
        // constructors are run.
        ScriptTesting::ScriptHostTest::SetUp();
        g_records = &records;
        lua_register(Global(), "convert", &Convert);
        RunShared(Constructors);

        records.contact.id = 536;
        records.contact.contactPosition = Vector2D(1, 2);
        records.contact.contactOrientation = 90;
        records.contact.penetrationDistance = 0.5f;
        records.rectangle.id = 9536;
        records.rectangle.rectangleIntersection = BeckRect(4, 1, 3, 2);
        records.rectangle.contactPosition = Vector2D(5, 6);
        records.circle.id = 537;
        records.circle.numberOfIntersectedPoints = 1;
        records.circle.contactPoint[0] = Vector2D(7, 8);
        records.circle.normal[0] = Vector2D(0, 1);
        // This value is above the int32 range, so the userId prints as 4e+09.
        records.circle.userId = 4000000000u;
        records.circle.myCircleUserId[0] = 12;
        // Grown to ten segment records, six valid.
        records.geometry.lineSegments.resize(10);
        records.geometry.buffer_LineSegments = 10;
        // The conversion still converts all ten segment records, and the count of six is passed as
        // its own key.
        records.geometry.currentLineSegmentsNumber = 6;
        records.geometry.lineSegments[5].userId = 77;
        records.cell.id = 7;
        records.cell.cellX = 3;
        records.cell.position = Vector2D(30, 40);
        records.cell.normal = Vector2D(-1, 0);
        records.cell.zAngle = 45;
    }

    void TearDown() override
    {
        // The pointer is cleared before the base TearDown, so it never outlives the records it
        // points to.
        g_records = nullptr;
        ScriptTesting::ScriptHostTest::TearDown();
    }

    void ExpectRows(const std::vector<ResultRow>& rows) { ScriptTesting::ExpectResults(Global(), rows); }

    Records records;
};

TEST_F(ResultConversionTest, EveryRecordKindsKeysInOrder)
{
    // Keys must appear in exactly this order; CIR_C and LNS_C share one key list, and TMAP_DATA
    // extends the TMAP_DATA_BASE list with position, normal and zAngle.
    ExpectRows({
        {"convert('COLLISION_C') return names('COLLISION_C')",
         "\"id,contactPosition,contactOrientation,penetrationDistance\""},
        {"convert('BRECT_C') return names('BRECT_C')", "\"id,rectangleIntersection,contactPosition,contactOrientation\""},
        {"convert('CIR_C') return names('CIR_C')",
         "\"id,contactPosition,contactOrientation,penetrationDistance,contactPoint,normal,numberOfIntersectedPoints,"
         "userId,myLineSegmentUserId,myCircleUserId\""},
        {"convert('LNS_C') return names('LNS_C')",
         "\"id,contactPosition,contactOrientation,penetrationDistance,contactPoint,normal,numberOfIntersectedPoints,"
         "userId,myLineSegmentUserId,myCircleUserId\""},
        {"convert('DGEO_C') return names('DGEO_C')",
         "\"id,contactPosition,contactOrientation,penetrationDistance,lineSegments,circles,currentLineSegmentsNumber,"
         "currentCirclesNumber,deltaBuffer,buffer_LineSegments,buffer_Circles\""},
        {"convert('TMAP_DATA_BASE') return names('TMAP_DATA_BASE')", "\"id,cellX,cellY,collisionSide,hotSpotIndex\""},
        {"convert('TMAP_DATA') return names('TMAP_DATA')",
         "\"id,cellX,cellY,collisionSide,hotSpotIndex,position,normal,zAngle\""},
        {"convert('TMAP_C') return names('TMAP_C')",
         "\"id,contactPosition,contactOrientation,penetrationDistance,deltaBuffer,currentNewIdsNumber,"
         "currentStaticIdsNumber,buffer_NewIds,buffer_StaticIds,newEntries,staticEntries\""},
    });
}

TEST_F(ResultConversionTest, ValuesAndArrayLengths)
{
    // The DGEO_C row builds one LNS_C per segment record, ten, while the circles keep their
    // default five. TMAP_C was never filled, yet both entry lists convert twenty records and the
    // constructor counts match.
    ExpectRows({
        {"local t = convert('COLLISION_C') return t.id, t.contactPosition, t.contactPosition.className, "
         "t.contactOrientation, t.penetrationDistance",
         "536, (1, 2), \"Point2D\", 90, 0.5"},
        // The intersection is a plain table of exactly four keys, made without a constructor.
        {"local t = convert('BRECT_C') local r = t.rectangleIntersection "
         "return r, getmetatable(r), made.BRECT_C",
         "{bottom=2, left=1, right=3, top=4}, nil, 1"},
        // One contact point still gives four entries; the unused user-id slots keep the reset value.
        {"local t = convert('CIR_C') return #t.contactPoint, #t.normal, #t.myLineSegmentUserId, #t.myCircleUserId, "
         "t.contactPoint[1], t.normal[1].className, t.numberOfIntersectedPoints, t.userId",
         "4, 4, 4, 4, (7, 8), \"Vector2D\", 1, 4e+09"},
        {"local t = convert('CIR_C') return t.myCircleUserId[1], t.myCircleUserId[2], t.myLineSegmentUserId[4]",
         "12, 1.92038e+08, 1.92038e+08"},
        // Every record of a grown array is converted; the counts come separately.
        {"local t = convert('DGEO_C') return #t.lineSegments, t.currentLineSegmentsNumber, #t.circles, "
         "t.lineSegments[6].userId, t.buffer_LineSegments, made.LNS_C",
         "10, 6, 5, 77, 10, 10"},
        {"local t = convert('TMAP_C') return #t.newEntries, #t.staticEntries, t.buffer_NewIds, made.TMAP_DATA, "
         "made.TMAP_DATA_BASE",
         "20, 20, 20, 20, 20"},
        {"local t = convert('TMAP_DATA') return t.id, t.cellX, t.position, t.normal.className, t.zAngle",
         "7, 3, (30, 40), \"Vector2D\", 45"},
        // A null record answers -1 and leaves the stack as it was.
        {"return convert('null')", "0"},
    });
}

TEST_F(ResultConversionTest, ConstructorFailuresRaiseInTheCaller)
{
    // These rows replace or remove constructor globals in the shared state; each failure must
    // surface as a Lua error in the calling chunk with the shown message.
    ExpectRows({
        {"CreateCIR_C = nil return convert('CIR_C')", "error:CreateCIR_C failed"},
        {"CreateTMAP_DATA = function() return 5 end return convert('TMAP_C')", "error:CreateTMAP_DATA made no table"},
        {"CreateDGEO_C = function() error('no room') end return convert('DGEO_C')", "error:no room"},
        {"CreatePoint = nil return convert('COLLISION_C')", "error:CreatePoint"},
    });
    // The rows above left CreateCIR_C and CreatePoint removed and two constructors replaced, so
    // the prelude runs again and CreatePoint is defined anew, with a className key.
    RunShared(Constructors);
    RunShared("function CreatePoint() return { className = 'Point2D', X = 0, Y = 0 } end");
    // Errors inside the array globals are dropped: the array keeps what was stored before.
    ExpectRows({
        {"CreateArrayTable = function(t, a) t[1] = a error('half') end "
         "local t = convert('CIR_C') return #t.contactPoint, t.contactPoint[1], t.userId",
         "1, (7, 8), 4e+09"},
        {"CreateArrayTableVar = nil local t = convert('TMAP_C') return #t.newEntries, t.buffer_StaticIds", "0, 20"},
    });
}

TEST_F(ResultConversionTest, TheLargestBuffersConvertWithTheStackChecked)
{
    // These lengths push many values while converting, so the conversions must check and grow the
    // stack as they go.
    records.geometry.lineSegments.resize(400);
    records.geometry.circles.resize(400);
    records.map.newEntries.resize(1000);
    records.map.staticEntries.resize(1000);
    ExpectRows({
        {"local t = convert('DGEO_C') return #t.lineSegments, #t.circles, #t.circles[400].contactPoint",
         "400, 400, 4"},
        {"local t = convert('TMAP_C') return #t.newEntries, #t.staticEntries", "1000, 1000"},
        // From a coroutine, whose stack starts small.
        {"return coroutine.wrap(function() local t = convert('TMAP_C') return #t.staticEntries end)()", "1000"},
    });
}

} // namespace
