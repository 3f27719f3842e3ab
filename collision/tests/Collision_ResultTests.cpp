/*
 * Tests the collision result records and the CollisionResultBuffers store that holds them by kind.
 * Records keep a count below a buffer size and grow their vectors by a step when an advance
 * reaches that size. Save streams the sizes and only the counted entries; Load rebuilds the same
 * capacity and clears partnerOwner. Load marks the file failed on counts, sizes or steps that
 * break these rules. Image builds expected bytes field by field, and Saved and LoadFrom wrap one
 * MemoryFile pass. Reset tests check which marks each kind restores, and the last test loads under
 * a memory budget.
 */
#include "collision/Collision_ResultBuffers.h"
#include "collision/Collision_ResultRecords.h"
#include "core/Core_File.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{

using namespace Collision2D;
using Bytes = std::vector<std::uint8_t>;

// Builds an expected stream image field by field.
struct Image
{
    // Writes the low byte first, so every expected image is little-endian whatever the host order.
    Image& I32(std::int32_t v)
    {
        const auto u = static_cast<std::uint32_t>(v);
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
        return *this;
    }
    // Copies the float's bits into an integer so floats match bit for bit. The sample's normal at
    // k = 0 is -0.0f, which only such a comparison tells from 0.
    Image& F32(float v)
    {
        std::int32_t bits;
        std::memcpy(&bits, &v, 4);
        return I32(bits);
    }
    Image& U8(std::uint8_t v)
    {
        bytes.push_back(v);
        return *this;
    }
    Bytes bytes;
};

template <class T> Bytes Saved(const T& record)
{
    Core::MemoryFile file;
    record.Save(file);
    return file.GetBuffer().bytes;
}

// Success is read from the file's failure flag, so a record that rejects its input must mark the
// file failed.
template <class T> bool LoadFrom(T& record, const Bytes& bytes)
{
    Core::MemoryFile file(bytes.data(), bytes.size());
    record.Load(file);
    return !file.HasFailed();
}

// Each streamed field gets a distinct value, so a dropped or shifted field shows in a byte
// comparison. Three intersected points stays within the four slots.
CIR_C SampleCircleContact(std::int32_t id)
{
    CIR_C record;
    record.id = id;
    record.contactPosition = Math::Vector2D(1.5f, -2.5f);
    record.contactOrientation = 90.0f;
    record.penetrationDistance = 0.25f;
    for (int k = 0; k < 4; ++k)
    {
        record.contactPoint[k] = Math::Vector2D(10.0f + k, 20.0f + k);
        record.normal[k] = Math::Vector2D(-1.0f * k, 0.5f);
        record.myCircleUserId[k] = 100 + k;
        record.myLineSegmentUserId[k] = 200 + k;
    }
    record.numberOfIntersectedPoints = 3;
    record.userId = 0xDEADBEEFu;
    return record;
}

TEST(ResultRecordTest, Defaults)
{
    const CIR_C circle;
    EXPECT_EQ(circle.id, 0);
    EXPECT_EQ(circle.userId, 0u);
    EXPECT_EQ(circle.numberOfIntersectedPoints, 0);
    EXPECT_EQ(circle.partnerOwner, nullptr);
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(circle.myCircleUserId[k], 192038273);
        EXPECT_EQ(circle.myLineSegmentUserId[k], 192038273);
        EXPECT_EQ(circle.contactPoint[k], Math::Vector2D());
    }
    // DGEO_C starts with 5 segment and 5 circle entries and a step of 5; TMAP_C starts with 20 new
    // and 20 static entries and the same step.
    const DGEO_C dgeo;
    EXPECT_EQ(dgeo.deltaBuffer, 5);
    EXPECT_EQ(dgeo.buffer_LineSegments, 5);
    EXPECT_EQ(dgeo.buffer_Circles, 5);
    EXPECT_EQ(dgeo.lineSegments.size(), 5u);
    EXPECT_EQ(dgeo.circles.size(), 5u);
    EXPECT_EQ(dgeo.currentCirclesNumber + dgeo.currentLineSegmentsNumber, 0);
    const TMAP_C tmap;
    EXPECT_EQ(tmap.deltaBuffer, 5);
    EXPECT_EQ(tmap.buffer_NewIds, 20);
    EXPECT_EQ(tmap.buffer_StaticIds, 20);
    EXPECT_EQ(tmap.newEntries.size(), 20u);
    EXPECT_EQ(tmap.staticEntries.size(), 20u);
    const BRECT_C rect;
    EXPECT_EQ(rect.partnerOwner, nullptr);
    EXPECT_EQ(rect.rectangleIntersection, BeckRect());
}

TEST(ResultRecordTest, AdvanceGrowsWhenTheCountReachesTheBuffer)
{
    DGEO_C dgeo;
    for (int i = 0; i < 4; ++i)
        dgeo.AdvanceCirclesNumber();
    EXPECT_EQ(dgeo.currentCirclesNumber, 4);
    EXPECT_EQ(dgeo.buffer_Circles, 5);
    EXPECT_EQ(dgeo.circles.size(), 5u);
    // The first four advances stay below the size of 5. The fifth makes the count equal the size,
    // which adds deltaBuffer (5 + 5 = 10) and resizes only the circle vector. The count thus stays
    // below the size after every advance.
    dgeo.AdvanceCirclesNumber();
    EXPECT_EQ(dgeo.currentCirclesNumber, 5);
    EXPECT_EQ(dgeo.buffer_Circles, 10);
    EXPECT_EQ(dgeo.circles.size(), 10u);
    EXPECT_EQ(dgeo.lineSegments.size(), 5u);

    TMAP_C tmap;
    for (int i = 0; i < 20; ++i)
    {
        TMAP_DATA entry;
        entry.cellX = i;
        // AddNewEntry stores at the current count before advancing, so twenty adds fill indices
        // 0..19 and the twentieth grows the size to 25.
        tmap.AddNewEntry(entry);
    }
    EXPECT_EQ(tmap.currentNewIdsNumber, 20);
    EXPECT_EQ(tmap.buffer_NewIds, 25);
    EXPECT_EQ(tmap.newEntries.size(), 25u);
    EXPECT_EQ(tmap.newEntries[19].cellX, 19);
    TMAP_DATA_BASE staticEntry;
    staticEntry.id = 200;
    tmap.AddStaticEntry(staticEntry);
    EXPECT_EQ(tmap.currentStaticIdsNumber, 1);
    EXPECT_EQ(tmap.staticEntries[0].id, 200);
}

TEST(ResultRecordTest, StreamsFollowTheFieldTables)
{
    const CIR_C circle = SampleCircleContact(9536);
    Image expected;
    // The circle record streams id, contact position, orientation and penetration, then four
    // groups of contact point, normal and the two own-shape ids, then the point count and userId.
    // That is 20 + 4·24 + 8 = 124 bytes, with the point count at offset 116.
    expected.I32(9536).F32(1.5f).F32(-2.5f).F32(90.0f).F32(0.25f);
    for (int k = 0; k < 4; ++k)
        expected.F32(10.0f + k).F32(20.0f + k).F32(-1.0f * k).F32(0.5f).I32(100 + k).I32(200 + k);
    expected.I32(3).I32(static_cast<std::int32_t>(0xDEADBEEFu));
    EXPECT_EQ(Saved(circle), expected.bytes);
    EXPECT_EQ(expected.bytes.size(), 124u);

    TMAP_DATA data;
    data.id = 0x87;
    data.cellX = 3;
    data.cellY = -4;
    data.collisionSide = 6;
    data.hotSpotIndex = 2;
    data.position = Math::Vector2D(7, 8);
    data.normal = Math::Vector2D(0, 1);
    data.zAngle = 45;
    // The id is a single byte, followed by four integers and five floats, 37 bytes; the base type
    // alone streams 17.
    EXPECT_EQ(Saved(data), Image().U8(0x87).I32(3).I32(-4).I32(6).I32(2).F32(7).F32(8).F32(0).F32(1).F32(45).bytes);
    EXPECT_EQ(Saved(static_cast<const TMAP_DATA_BASE&>(data)).size(), 17u);

    TMAP_C tmap;
    tmap.id = 8536;
    tmap.AddNewEntry(data);
    tmap.AddStaticEntry(data);
    Image tmapImage;
    // The tile-map record writes the 20-byte head, then the step, the new and static counts and
    // both sizes. It follows them with only the counted entries: one full entry, then one base
    // entry.
    tmapImage.I32(8536).F32(0).F32(0).F32(0).F32(0).I32(5).I32(1).I32(1).I32(20).I32(20);
    const Bytes newImage = Saved(data);
    tmapImage.bytes.insert(tmapImage.bytes.end(), newImage.begin(), newImage.end());
    const Bytes staticImage = Saved(static_cast<const TMAP_DATA_BASE&>(data));
    tmapImage.bytes.insert(tmapImage.bytes.end(), staticImage.begin(), staticImage.end());
    EXPECT_EQ(Saved(tmap), tmapImage.bytes);

    BRECT_C rect;
    rect.id = 9537;
    rect.rectangleIntersection = BeckRect(4, 1, 3, 2);
    rect.contactPosition = Math::Vector2D(5, 6);
    rect.contactOrientation = 7;
    EXPECT_EQ(Saved(rect), Image().I32(9537).F32(4).F32(1).F32(3).F32(2).F32(5).F32(6).F32(7).bytes);

    DGEO_C dgeo;
    dgeo.id = 9538;
    for (int i = 0; i < 6; ++i)
        dgeo.AdvanceLineSegmentsNumber();
    // The count drops back to 2 after growth to 10, so the image carries size 10 with two entries.
    // DGEO_C writes segment size, count and entries, then circle size and count, and its step
    // last.
    dgeo.currentLineSegmentsNumber = 2;
    dgeo.lineSegments[0].userId = 11;
    dgeo.lineSegments[1].userId = 12;
    Image dgeoImage;
    dgeoImage.I32(9538).F32(0).F32(0).F32(0).F32(0).I32(10).I32(2);
    for (int i = 0; i < 2; ++i)
    {
        const Bytes entry = Saved(dgeo.lineSegments[static_cast<std::size_t>(i)]);
        dgeoImage.bytes.insert(dgeoImage.bytes.end(), entry.begin(), entry.end());
    }
    dgeoImage.I32(5).I32(0).I32(5);
    EXPECT_EQ(Saved(dgeo), dgeoImage.bytes);

    // Empty records stream 20 bytes for the bare head, 40 for the two kinds with size-count pairs
    // and a step, and 32 for the rectangle record's id, rectangle, position and orientation.
    EXPECT_EQ(Saved(COLLISION_C()).size(), 20u);
    EXPECT_EQ(Saved(DGEO_C()).size(), 40u);
    EXPECT_EQ(Saved(TMAP_C()).size(), 40u);
    EXPECT_EQ(Saved(BRECT_C()).size(), 32u);
}

TEST(ResultRecordTest, LoadRoundTripsKeepCapacitiesAndForgetOwners)
{
    int owner = 0;
    CIR_C circle = SampleCircleContact(536);
    circle.partnerOwner = &owner;
    CIR_C loadedCircle;
    // partnerOwner is set on both sides so the check shows Load clears it instead of keeping
    // either value.
    loadedCircle.partnerOwner = &owner;
    ASSERT_TRUE(LoadFrom(loadedCircle, Saved(circle)));
    EXPECT_EQ(Saved(loadedCircle), Saved(circle));
    EXPECT_EQ(loadedCircle.partnerOwner, nullptr);

    DGEO_C dgeo;
    dgeo.partnerOwner = &owner;
    for (int i = 0; i < 6; ++i)
        dgeo.AdvanceLineSegmentsNumber();
    dgeo.currentLineSegmentsNumber = 2;
    dgeo.lineSegments[1].userId = 12;
    DGEO_C loadedDgeo;
    loadedDgeo.partnerOwner = &owner;
    ASSERT_TRUE(LoadFrom(loadedDgeo, Saved(dgeo)));
    EXPECT_EQ(loadedDgeo.buffer_LineSegments, 10);
    EXPECT_EQ(loadedDgeo.currentLineSegmentsNumber, 2);
    EXPECT_GE(loadedDgeo.lineSegments.size(), 10u);
    EXPECT_EQ(loadedDgeo.lineSegments[1].userId, 12u);
    EXPECT_EQ(loadedDgeo.buffer_Circles, 5);
    EXPECT_EQ(loadedDgeo.partnerOwner, nullptr);
    EXPECT_EQ(Saved(loadedDgeo), Saved(dgeo));

    TMAP_C tmap;
    tmap.partnerOwner = &owner;
    // The static size grows from 20 to 25 at the twentieth advance and to 30 at the twenty-fifth.
    // Zeroing the count then leaves only the size to stream, and after loading, 29 adds fit
    // because the count never reaches 30.
    for (int i = 0; i < 25; ++i)
        tmap.AdvanceStaticIdsNumber();
    tmap.currentStaticIdsNumber = 0;
    ASSERT_EQ(tmap.buffer_StaticIds, 30);
    TMAP_C loadedTmap;
    ASSERT_TRUE(LoadFrom(loadedTmap, Saved(tmap)));
    EXPECT_EQ(loadedTmap.buffer_StaticIds, 30);
    EXPECT_GE(loadedTmap.staticEntries.size(), 30u);
    EXPECT_EQ(loadedTmap.partnerOwner, nullptr);
    for (int i = 0; i < 29; ++i)
        loadedTmap.AddStaticEntry(TMAP_DATA_BASE());
    EXPECT_EQ(loadedTmap.currentStaticIdsNumber, 29);
    EXPECT_EQ(loadedTmap.buffer_StaticIds, 30);

    BRECT_C rect;
    rect.partnerOwner = &owner;
    rect.id = 4;
    BRECT_C loadedRect;
    loadedRect.partnerOwner = &owner;
    ASSERT_TRUE(LoadFrom(loadedRect, Saved(rect)));
    EXPECT_EQ(loadedRect.id, 4);
    EXPECT_EQ(loadedRect.partnerOwner, nullptr);
}

TEST(ResultRecordTest, CorruptCountsAndStepsFailTheRecord)
{
    const Bytes base = Image().I32(1).F32(0).F32(0).F32(0).F32(0).bytes;
    // Builds a DGEO_C image with the given segment size and count, at most two zero-filled
    // 124-byte entries, no circles, and the given step. Capping at two leaves "count beyond the
    // bytes" far short of the 3000 entries it claims.
    const auto dgeo = [&](std::int32_t buffer, std::int32_t count, std::int32_t step) {
        Image image;
        image.bytes = base;
        image.I32(buffer).I32(count);
        for (std::int32_t i = 0; i < count && i < 2; ++i)
            image.bytes.insert(image.bytes.end(), 124, 0);
        image.I32(5).I32(0).I32(step);
        return image.bytes;
    };
    // Builds a TMAP_C head without entries, in stream order: step, new count, static count, new
    // size, static size.
    const auto tmap = [&](std::int32_t step, std::int32_t newCount, std::int32_t staticCount, std::int32_t newBuffer,
                          std::int32_t staticBuffer) {
        Image image;
        image.bytes = base;
        image.I32(step).I32(newCount).I32(staticCount).I32(newBuffer).I32(staticBuffer);
        return image.bytes;
    };
    struct Case
    {
        const char* name;
        Bytes dgeoImage;
        Bytes tmapImage;
        bool fails;
    };
    const Case cases[] = {
        {"valid", dgeo(5, 1, 5), tmap(5, 0, 0, 20, 20), false},
        {"negative count", dgeo(5, -1, 5), tmap(5, -1, 0, 20, 20), true},
        {"count at the buffer", dgeo(2, 2, 5), tmap(5, 0, 20, 20, 20), true},
        {"zero buffer", dgeo(0, 0, 5), tmap(5, 0, 0, 0, 20), true},
        {"huge buffer", dgeo(0x7FFFFFFF, 0, 5), tmap(5, 0, 0, 20, 0x7FFFFFFF), true},
        {"zero growth step", dgeo(5, 1, 0), tmap(0, 0, 0, 20, 20), true},
        {"negative growth step", dgeo(5, 1, -5), tmap(-5, 0, 0, 20, 20), true},
        {"count beyond the bytes", dgeo(4000, 3000, 5), tmap(5, 3000, 0, 4000, 20), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DGEO_C dgeoRecord;
        EXPECT_EQ(!LoadFrom(dgeoRecord, c.dgeoImage), c.fails);
        // Failed or not, the record must stay usable: count below size, step at least 1, vector at
        // least as long as the size.
        EXPECT_LT(dgeoRecord.currentLineSegmentsNumber, dgeoRecord.buffer_LineSegments);
        EXPECT_GE(dgeoRecord.deltaBuffer, 1);
        EXPECT_LE(dgeoRecord.buffer_LineSegments, static_cast<std::int32_t>(dgeoRecord.lineSegments.size()));
        TMAP_C tmapRecord;
        EXPECT_EQ(!LoadFrom(tmapRecord, c.tmapImage), c.fails);
        EXPECT_LT(tmapRecord.currentStaticIdsNumber, tmapRecord.buffer_StaticIds);
        EXPECT_GE(tmapRecord.deltaBuffer, 1);
        EXPECT_LE(tmapRecord.buffer_NewIds, static_cast<std::int32_t>(tmapRecord.newEntries.size()));
    }

    Bytes badPoints = Saved(SampleCircleContact(1));
    // Offset 116 is numberOfIntersectedPoints. The value 5 exceeds the four slots, so the load
    // fails and the kept value stays at most 4.
    badPoints[116] = 5;
    CIR_C circle;
    EXPECT_FALSE(LoadFrom(circle, badPoints));
    EXPECT_LE(circle.numberOfIntersectedPoints, 4);
}

TEST(ResultBuffersTest, DefaultsAndGrowth)
{
    // The store starts with 5 records of each kind except 20 tile maps, and each nested record is
    // default-built. The store grows by the same count-reaches-size rule.
    CollisionResultBuffers buffers;
    EXPECT_EQ(buffers.boundingRectangleResults.size(), 5u);
    EXPECT_EQ(buffers.dgeoResults.size(), 5u);
    EXPECT_EQ(buffers.cirResults.size(), 5u);
    EXPECT_EQ(buffers.lnsResults.size(), 5u);
    EXPECT_EQ(buffers.tmapResults.size(), 20u);
    EXPECT_EQ(buffers.tmapResults[19].newEntries.size(), 20u);
    EXPECT_EQ(buffers.dgeoResults[4].circles.size(), 5u);
    EXPECT_EQ(buffers.boundingRectangleCount + buffers.dgeoCount + buffers.cirCount + buffers.lnsCount +
                  buffers.tmapCount,
              0);
    EXPECT_EQ(buffers.deltaBuffer, 5);
    EXPECT_EQ(buffers.tmapInitialBuffer, 20);

    for (int i = 0; i < 5; ++i)
        buffers.AdvanceCIRCount();
    EXPECT_EQ(buffers.cirCount, 5);
    EXPECT_EQ(buffers.cirBuffer, 10);
    EXPECT_EQ(buffers.cirResults.size(), 10u);
    for (int i = 0; i < 20; ++i)
        buffers.AdvanceTMAPCount();
    EXPECT_EQ(buffers.tmapBuffer, 25);
    EXPECT_EQ(buffers.tmapResults.size(), 25u);
    buffers.AdvanceBoundingRectangleCount();
    buffers.AdvanceDGEOCount();
    buffers.AdvanceLNSCount();
    EXPECT_EQ(buffers.boundingRectangleCount + buffers.dgeoCount + buffers.lnsCount, 3);
}

TEST(ResultBuffersTest, ResetTouchesCountsAndUserIdMarksOnly)
{
    CollisionResultBuffers buffers;
    for (int i = 0; i < 3; ++i)
    {
        LNS_C& record = buffers.lnsResults[static_cast<std::size_t>(i)];
        record.numberOfIntersectedPoints = 2;
        record.userId = 7;
        record.id = 3536;
        for (int k = 0; k < 4; ++k)
            record.myLineSegmentUserId[k] = record.myCircleUserId[k] = k;
        buffers.AdvanceLNSCount();
    }
    // Record 4 lies past cirCount of 2, yet this first Reset still clears it.
    buffers.cirResults[4].numberOfIntersectedPoints = 4;
    buffers.cirResults[4].myCircleUserId[3] = 1;
    buffers.cirCount = 2;

    DGEO_C& dgeo = buffers.dgeoResults[1];
    for (int k = 0; k < 4; ++k)
        dgeo.circles[2].myCircleUserId[k] = dgeo.lineSegments[0].myLineSegmentUserId[k] = 50 + k;
    dgeo.circles[2].numberOfIntersectedPoints = 3;
    dgeo.currentCirclesNumber = 3;
    dgeo.currentLineSegmentsNumber = 1;
    buffers.dgeoCount = 2;

    buffers.boundingRectangleResults[0].id = 9999;
    buffers.boundingRectangleCount = 1;
    buffers.tmapResults[17].AdvanceNewIdsNumber();
    buffers.tmapResults[17].AdvanceStaticIdsNumber();
    buffers.tmapResults[17].newEntries[0].cellX = 4;
    buffers.tmapCount = 18;

    buffers.Reset();

    // Static segment records get their point count zeroed and all four marks set to kNoUserId,
    // while userId and id keep their values.
    EXPECT_EQ(buffers.lnsCount, 0);
    for (int i = 0; i < buffers.lnsBuffer; ++i)
    {
        const LNS_C& record = buffers.lnsResults[static_cast<std::size_t>(i)];
        EXPECT_EQ(record.numberOfIntersectedPoints, 0);
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_EQ(record.myLineSegmentUserId[k], kNoUserId);
            EXPECT_EQ(record.myCircleUserId[k], kNoUserId);
        }
    }
    EXPECT_EQ(buffers.lnsResults[2].userId, 7u);
    EXPECT_EQ(buffers.lnsResults[2].id, 3536);
    EXPECT_EQ(buffers.cirCount, 0);
    EXPECT_EQ(buffers.cirResults[4].numberOfIntersectedPoints, 0);
    EXPECT_EQ(buffers.cirResults[4].myCircleUserId[3], kNoUserId);

    // Inside the pair records only entry 0 of the own-shape marks is reset.
    EXPECT_EQ(buffers.dgeoCount, 0);
    // Nested counts drop to zero while entries beyond them keep their data.
    EXPECT_EQ(dgeo.currentCirclesNumber, 0);
    EXPECT_EQ(dgeo.currentLineSegmentsNumber, 0);
    EXPECT_EQ(dgeo.circles[2].myCircleUserId[0], kNoUserId);
    EXPECT_EQ(dgeo.circles[2].myCircleUserId[1], 51);
    EXPECT_EQ(dgeo.circles[2].numberOfIntersectedPoints, 3);
    EXPECT_EQ(dgeo.lineSegments[0].myLineSegmentUserId[0], kNoUserId);
    EXPECT_EQ(dgeo.lineSegments[0].myLineSegmentUserId[3], 53);

    // Rectangle records and tile-map entries keep their contents; only the counts return to zero.
    EXPECT_EQ(buffers.boundingRectangleCount, 0);
    EXPECT_EQ(buffers.boundingRectangleResults[0].id, 9999);
    EXPECT_EQ(buffers.tmapCount, 0);
    EXPECT_EQ(buffers.tmapResults[17].currentNewIdsNumber, 0);
    EXPECT_EQ(buffers.tmapResults[17].currentStaticIdsNumber, 0);
    EXPECT_EQ(buffers.tmapResults[17].newEntries[0].cellX, 4);
}

// Frames after the first reset: records and entries written at the counts and then left uncounted
// (a contact test dropping its entries for an earlier time, a record no contact closed) are restored
// like counted ones, over several frames and after the buffers grew.
TEST(ResultBuffersTest, ResetRestoresEveryRecordWrittenSinceTheLastReset)
{
    CollisionResultBuffers buffers;
    // The Reset before the loop means each frame tests a later Reset, which must still reach
    // records and entries written past the counts.
    buffers.Reset();
    const auto markEntry = [](ShapeContactRecord& entry, std::int32_t value) {
        entry.myLineSegmentUserId[0] = value;
        entry.myCircleUserId[0] = value;
    };
    const auto expectRestored = [](const ShapeContactRecord& entry) {
        EXPECT_EQ(entry.myLineSegmentUserId[0], kNoUserId);
        EXPECT_EQ(entry.myCircleUserId[0], kNoUserId);
    };
    for (int frame = 0; frame < 3; ++frame)
    {
        SCOPED_TRACE(frame);
        // Record 0: three counted segment entries, then the count dropped and entry 0 rewritten.
        DGEO_C& first = buffers.dgeoResults[0];
        for (int k = 0; k < 3; ++k)
        {
            markEntry(first.lineSegments[static_cast<std::size_t>(k)], 10 + k);
            first.AdvanceLineSegmentsNumber();
        }
        // Entries 1 and 2 now lie past a count of 0, so Reset has to reach them some other way
        // than through the count.
        first.currentLineSegmentsNumber = 0;
        markEntry(first.lineSegments[0], 20);
        markEntry(first.circles[0], 21);
        buffers.AdvanceDGEOCount();
        // Record 1 written at the count and never counted; on the last frame the records grow.
        const int counted = frame == 2 ? 7 : 0;
        for (int k = 0; k < counted; ++k)
            buffers.AdvanceDGEOCount();
        DGEO_C& open = buffers.dgeoResults[static_cast<std::size_t>(buffers.dgeoCount)];
        for (int k = 0; k < 6; ++k)
        {
            markEntry(open.circles[static_cast<std::size_t>(k)], 30 + k);
            // The fifth advance grows circles from 5 to 10, which is what makes index 5 exist for
            // the sixth mark.
            open.AdvanceCirclesNumber();
        }
        // Static records: one counted, one written at the count.
        buffers.lnsResults[0].numberOfIntersectedPoints = 2;
        markEntry(buffers.lnsResults[0], 40);
        buffers.AdvanceLNSCount();
        // Record 1 is written past lnsCount of 1, and cirResults[0] and tmapResults[1] are changed
        // without being counted.
        buffers.lnsResults[1].numberOfIntersectedPoints = 1;
        buffers.lnsResults[1].myCircleUserId[3] = 41;
        buffers.cirResults[0].numberOfIntersectedPoints = 3;
        buffers.tmapResults[0].AdvanceNewIdsNumber();
        buffers.AdvanceTMAPCount();
        buffers.tmapResults[1].AdvanceStaticIdsNumber();

        buffers.Reset();

        // Growing the records moved them: look them up again.
        const DGEO_C& closed = buffers.dgeoResults[0];
        for (int k = 0; k < 3; ++k)
            expectRestored(closed.lineSegments[static_cast<std::size_t>(k)]);
        expectRestored(closed.circles[0]);
        EXPECT_EQ(closed.currentLineSegmentsNumber, 0);
        const DGEO_C& reopened = buffers.dgeoResults[static_cast<std::size_t>(1 + counted)];
        for (int k = 0; k < 6; ++k)
            expectRestored(reopened.circles[static_cast<std::size_t>(k)]);
        EXPECT_EQ(reopened.currentCirclesNumber, 0);
        EXPECT_EQ(buffers.dgeoCount, 0);
        for (int i = 0; i < 2; ++i)
        {
            const LNS_C& record = buffers.lnsResults[static_cast<std::size_t>(i)];
            EXPECT_EQ(record.numberOfIntersectedPoints, 0);
            for (int k = 0; k < 4; ++k)
            {
                EXPECT_EQ(record.myLineSegmentUserId[k], kNoUserId);
                EXPECT_EQ(record.myCircleUserId[k], kNoUserId);
            }
        }
        EXPECT_EQ(buffers.cirResults[0].numberOfIntersectedPoints, 0);
        EXPECT_EQ(buffers.tmapResults[0].currentNewIdsNumber, 0);
        EXPECT_EQ(buffers.tmapResults[1].currentStaticIdsNumber, 0);
        EXPECT_EQ(buffers.lnsCount + buffers.cirCount + buffers.tmapCount, 0);
    }
}

// A loaded store is restored whole by its first reset, whatever its records hold.
TEST(ResultBuffersTest, ALoadedStoreIsRestoredWholeByItsFirstReset)
{
    CollisionResultBuffers source;
    source.Reset();
    Core::MemoryFile file;
    source.Save(file);
    CollisionResultBuffers loaded;
    // This Reset comes before the load, so the next one is a later Reset. After Load it must still
    // cover indices past zero counts, such as lnsResults[4] and dgeoResults[3].
    loaded.Reset();
    Core::MemoryFile in(file.GetBuffer().GetData(), file.GetBuffer().GetSize());
    loaded.Load(in);
    ASSERT_FALSE(in.HasFailed());
    loaded.lnsResults[4].myLineSegmentUserId[2] = 5;
    loaded.dgeoResults[3].circles[4].myCircleUserId[0] = 6;
    loaded.Reset();
    EXPECT_EQ(loaded.lnsResults[4].myLineSegmentUserId[2], kNoUserId);
    EXPECT_EQ(loaded.dgeoResults[3].circles[4].myCircleUserId[0], kNoUserId);
}

TEST(ResultBuffersTest, CopiesAreIndependent)
{
    CollisionResultBuffers source;
    for (int i = 0; i < 6; ++i)
        source.AdvanceDGEOCount();
    source.dgeoResults[0].AdvanceCirclesNumber();
    source.dgeoResults[0].circles[0].userId = 5;
    int owner = 0;
    source.cirResults[0].partnerOwner = &owner;

    // Copy construction and assignment copy the nested vectors with their sizes and counts and
    // keep partnerOwner unchanged, unlike Load. Assigning over a store with lnsCount 1 replaces it
    // with 0.
    CollisionResultBuffers copy(source);
    CollisionResultBuffers assigned;
    assigned.AdvanceLNSCount();
    assigned = source;
    for (const CollisionResultBuffers* target : {&copy, &assigned})
    {
        EXPECT_EQ(target->dgeoCount, 6);
        EXPECT_EQ(target->dgeoBuffer, 10);
        EXPECT_EQ(target->dgeoResults.size(), 10u);
        EXPECT_EQ(target->dgeoResults[0].circles[0].userId, 5u);
        EXPECT_EQ(target->dgeoResults[0].currentCirclesNumber, 1);
        EXPECT_EQ(target->cirResults[0].partnerOwner, &owner);
        EXPECT_EQ(target->lnsCount, 0);
    }
    source.dgeoResults[0].circles[0].userId = 6;
    EXPECT_EQ(copy.dgeoResults[0].circles[0].userId, 5u);
    auto& self = assigned;
    // Self-assignment must leave the store as it was.
    assigned = self;
    EXPECT_EQ(assigned.dgeoCount, 6);
}

TEST(ResultBuffersTest, StreamAndLoadKeepEveryBufferSize)
{
    CollisionResultBuffers fresh;
    // Each of the first four kinds writes size 5 and count 0, and the tile maps write 20 and 0.
    // The store's step 5 and tile-map starting size 20 follow, twelve integers in all.
    const Bytes freshImage =
        Image().I32(5).I32(0).I32(5).I32(0).I32(5).I32(0).I32(5).I32(0).I32(20).I32(0).I32(5).I32(20).bytes;
    EXPECT_EQ(Saved(fresh), freshImage);

    CollisionResultBuffers buffers;
    for (int i = 0; i < 6; ++i)
        buffers.AdvanceDGEOCount();
    buffers.dgeoCount = 0;
    for (int i = 0; i < 22; ++i)
        buffers.AdvanceTMAPCount();
    buffers.tmapResults[3].id = 8537;
    buffers.tmapResults[3].partnerOwner = &buffers;
    buffers.AdvanceCIRCount();
    buffers.cirResults[0] = SampleCircleContact(600);
    buffers.cirResults[0].partnerOwner = &buffers;
    buffers.boundingRectangleResults[0].id = 9540;
    buffers.AdvanceBoundingRectangleCount();

    const Bytes image = Saved(buffers);
    // The rectangle kind's size and count plus its one counted 32-byte record take 8 + 32 = 40
    // bytes. The next kind therefore starts at byte 40, with its grown size 10 and count 0.
    EXPECT_EQ(std::vector<std::uint8_t>(image.begin() + 40, image.begin() + 48), Image().I32(10).I32(0).bytes);

    CollisionResultBuffers loaded;
    // Load rebuilds each size, fills only counted records and clears partnerOwner, so saving again
    // reproduces the image.
    ASSERT_TRUE(LoadFrom(loaded, image));
    EXPECT_EQ(loaded.dgeoBuffer, 10);
    EXPECT_EQ(loaded.dgeoResults.size(), 10u);
    EXPECT_EQ(loaded.tmapBuffer, 25);
    EXPECT_EQ(loaded.tmapResults.size(), 25u);
    EXPECT_EQ(loaded.tmapCount, 22);
    EXPECT_EQ(loaded.tmapResults[3].id, 8537);
    EXPECT_EQ(loaded.tmapResults[3].partnerOwner, nullptr);
    EXPECT_EQ(loaded.cirCount, 1);
    EXPECT_EQ(loaded.cirResults[0].userId, 0xDEADBEEFu);
    EXPECT_EQ(loaded.cirResults[0].partnerOwner, nullptr);
    EXPECT_EQ(loaded.boundingRectangleResults[0].id, 9540);
    EXPECT_EQ(Saved(loaded), image);
}

TEST(ResultBuffersTest, CorruptStoresFailWithoutHugeAllocations)
{
    // Builds four empty kinds, then the tile-map size and count, then at most two tile-map records
    // that ask for 4000-entry inner sizes. The store's step and initial tile-map size come last.
    const auto store = [](std::int32_t tmapBuffer, std::int32_t tmapCount, std::int32_t step, std::int32_t initial) {
        Image image;
        for (int kind = 0; kind < 4; ++kind)
            image.I32(5).I32(0);
        image.I32(tmapBuffer).I32(tmapCount);
        for (std::int32_t i = 0; i < tmapCount && i < 2; ++i)
            image.I32(8536).F32(0).F32(0).F32(0).F32(0).I32(5).I32(0).I32(0).I32(4000).I32(4000);
        return image.I32(step).I32(initial).bytes;
    };
    struct Case
    {
        const char* name;
        Bytes image;
        bool fails;
    };
    const Case cases[] = {
        {"valid", store(20, 2, 5, 20), false},
        {"count at the buffer", store(2, 2, 5, 20), true},
        {"negative buffer", store(-20, 0, 5, 20), true},
        {"huge buffer", store(1 << 30, 0, 5, 20), true},
        {"zero growth step", store(20, 0, 0, 20), true},
        {"zero initial size", store(20, 0, 5, 0), true},
        {"cut short", Bytes(20, 0), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CollisionResultBuffers buffers;
        EXPECT_EQ(!LoadFrom(buffers, c.image), c.fails);
        // After any failure, the store must keep its invariants and still accept Reset and an
        // advance.
        EXPECT_GE(buffers.deltaBuffer, 1);
        EXPECT_LT(buffers.tmapCount, buffers.tmapBuffer);
        EXPECT_LE(buffers.tmapBuffer, static_cast<std::int32_t>(buffers.tmapResults.size()));
        buffers.Reset();
        buffers.AdvanceTMAPCount();
    }

    // Records that each ask for the largest inner buffers exhaust the whole load's budget.
    Image greedy;
    for (int kind = 0; kind < 4; ++kind)
        greedy.I32(5).I32(0);
    // 4095 tile-map records each ask for 4096 new and 4096 static entries, far beyond what the
    // budget allows.
    greedy.I32(4096).I32(4095);
    for (int i = 0; i < 4095; ++i)
        greedy.I32(8536).F32(0).F32(0).F32(0).F32(0).I32(5).I32(0).I32(0).I32(4096).I32(4096);
    greedy.I32(5).I32(20);
    CollisionResultBuffers buffers;
    Core::MemoryFile file(greedy.bytes.data(), greedy.bytes.size());
    LoadBudget budget;
    buffers.Load(file, budget);
    EXPECT_TRUE(file.HasFailed());
    EXPECT_GE(budget.GetRemaining(), 0);
    // The budget is charged by memory: what the failed load reserved stays within four bytes for
    // each entry of the allowance, however large the records are.
    std::size_t held = buffers.dgeoResults.capacity() * sizeof(DGEO_C) + buffers.tmapResults.capacity() * sizeof(TMAP_C);
    for (const DGEO_C& record : buffers.dgeoResults)
        held += record.lineSegments.capacity() * sizeof(LNS_C) + record.circles.capacity() * sizeof(CIR_C);
    for (const TMAP_C& record : buffers.tmapResults)
        held += record.newEntries.capacity() * sizeof(TMAP_DATA) + record.staticEntries.capacity() * sizeof(TMAP_DATA_BASE);
    EXPECT_LE(held, static_cast<std::size_t>(LoadBudget::kDefaultAllowance) * 4);

    // The same with records of pair contacts, whose entries are larger still.
    Image pairs;
    // Bounding rectangles are empty; 4095 pair records follow, each asking for 4096 segment and
    // 4096 circle entries with zero counts.
    pairs.I32(5).I32(0).I32(4096).I32(4095);
    for (int i = 0; i < 4095; ++i)
        pairs.I32(9536).F32(0).F32(0).F32(0).F32(0).I32(4096).I32(0).I32(4096).I32(0).I32(5);
    for (int kind = 0; kind < 3; ++kind)
        pairs.I32(5).I32(0);
    pairs.I32(5).I32(20);
    CollisionResultBuffers pairBuffers;
    Core::MemoryFile pairFile(pairs.bytes.data(), pairs.bytes.size());
    pairBuffers.Load(pairFile);
    EXPECT_TRUE(pairFile.HasFailed());
    std::size_t pairHeld = pairBuffers.dgeoResults.capacity() * sizeof(DGEO_C);
    for (const DGEO_C& record : pairBuffers.dgeoResults)
        pairHeld += record.lineSegments.capacity() * sizeof(LNS_C) + record.circles.capacity() * sizeof(CIR_C);
    EXPECT_LE(pairHeld, static_cast<std::size_t>(LoadBudget::kDefaultAllowance) * 4);

    // Counts the file cannot hold fail before their buffers are reserved.
    struct Short
    {
        const char* name;
        Image image;
    };
    // Builds an image with the given number of empty kinds before the one under test.
    const auto kinds = [](int before) {
        Image image;
        for (int kind = 0; kind < before; ++kind)
            image.I32(5).I32(0);
        return image;
    };
    Image innerCount = kinds(1);
    // The record's segment count of 4095 has no entry bytes behind it.
    innerCount.I32(5).I32(1).I32(9536).F32(0).F32(0).F32(0).F32(0).I32(4096).I32(4095);
    Image tileCount = kinds(4);
    // The tile-map record claims 4095 new entries, and nothing follows its head.
    tileCount.I32(5).I32(1).I32(8536).F32(0).F32(0).F32(0).F32(0).I32(5).I32(4095).I32(0).I32(4096).I32(20);
    const Short shorts[] = {
        {"bounding rectangles", kinds(0).I32(4096).I32(4095)},
        {"records with other objects", kinds(1).I32(4096).I32(4095)},
        {"static circles", kinds(2).I32(4096).I32(4095)},
        {"static segments", kinds(3).I32(4096).I32(4095)},
        {"tile maps", kinds(4).I32(4096).I32(4095)},
        {"a record's segment entries", innerCount},
        {"a record's tile entries", tileCount},
    };
    for (const Short& c : shorts)
    {
        SCOPED_TRACE(c.name);
        CollisionResultBuffers fresh;
        Core::MemoryFile in(c.image.bytes.data(), c.image.bytes.size());
        LoadBudget charged;
        fresh.Load(in, charged);
        EXPECT_TRUE(in.HasFailed());
        // Less than 4096 charged shows the count was checked against the bytes left before any
        // buffer was reserved.
        EXPECT_GT(charged.GetRemaining(), LoadBudget::kDefaultAllowance - 4096) << "nothing large was reserved";
    }
}

} // namespace
