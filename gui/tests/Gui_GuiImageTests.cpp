/*
 * Tests for GUI::GuiImage, a nine-piece image built from a skin. A skin is a record file of
 * states, each a picture region with four borders, plus a picture. They check that loading reads
 * the records and the texture, and how the pieces and texture coordinates are laid out at
 * different sizes. They also cover which pieces a draw queues under a clip, and which setter calls
 * mark the records dirty so that the next Draw sets them up again. The rest covers state changes,
 * CloneWithSkin, empty or unreadable skins, loading pieces from memory, and save/load through
 * object references, including corrupted saved data.
 */
#include "GuiTestSupport.h"

#include "gui/Gui_Folders.h"

#include <cstring>
#include <functional>

namespace
{

using namespace GuiTesting;
using GUI::GuiImage;
using GUI::GuiImageHandle;
using GUI::TexCoord;

// Helpers that write skins into the fixture folder and build images from them.
class GuiImageTest : public GuiTest
{
protected:
    // Picture 64 x 32. State 0: region (2, 4) 20 x 12 with borders left 3, right 5, bottom 2,
    // top 4. State 1: region (30, 4) 20 x 12 with borders of 2.
    Core::String StandardSkin(const std::string& name = "standard")
    {
        return WriteSkin(name, {Region(2, 4, 20, 12, 3, 5, 2, 4), Region(30, 4, 20, 12, 2, 2, 2, 2)}, 64, 32);
    }

    GuiImageHandle Image(const Core::String& name, float width, float height)
    {
        // The image is built from a skin name and a size.
        return GuiImageHandle(new GuiImage(name, Math::Vector2D(width, height)));
    }

    // How many of the image's records a draw queued.
    std::size_t DrawCount(GuiImage& image, const GUI::NRectangle& clip = GUI::NRectangle(0, 0, 800, 600))
    {
        // The queue is cleared first, so the count covers only this one draw.
        queue.ClearScreenObjects();
        image.Draw(clip);
        return Queued().size();
    }
};

TEST_F(GuiImageTest, LoadingReadsTheRecordsAndThePicture)
{
    const GuiImageHandle image = Image(StandardSkin(), 100, 50);
    // This is the name the class registry knows it by; the empty-name test creates one from that
    // name.
    EXPECT_EQ(image->GetClassName(), std::string("GUI::GuiImage"));
    ASSERT_EQ(image->GetStateCount(), 2u);
    // Borders are stored as positions inside the region. Right 5 in a 20-wide region is kept as 20
    // - 5 = 15, and top 4 in a 12-high region as 12 - 4 = 8; left 3 and bottom 2 stay as they are.
    EXPECT_EQ(image->GetState(0), (GUI::SkinState{2, 4, 20, 12, 3, 15, 2, 8}));
    EXPECT_TRUE(image->IsVisible());
    EXPECT_TRUE(image->IsDirty());
    EXPECT_EQ(image->GetOpacity(), 1.0f);
    EXPECT_EQ(image->GetColor(), Color::White);
    EXPECT_EQ(image->GetTexture()->GetWidth(), 64);
    EXPECT_FALSE(image->GetTexture()->HasMipmaps());
    EXPECT_EQ(image->GetLeftBorder(), 3.0f);
    EXPECT_EQ(image->GetRightBorder(), 5.0f);
    EXPECT_EQ(image->GetTopBorder(), 4.0f);
    EXPECT_EQ(image->GetBottomBorder(), 2.0f);
    // Once a skin has loaded, every one of the nine pieces has its render record.
    for (int k = 0; k < GuiImage::PieceCount; ++k)
        EXPECT_TRUE(image->GetContext(k)) << k;
}

// Worked example for 100 x 50 at (10, 20). The middle column is 100 - 3 - 5 = 92 wide, and the
// right column starts at 10 + 100 - 5 = 105. The top row starts at 20 + 50 - 4 = 66, and the
// middle row is 50 - 2 - 4 = 44 high.
TEST_F(GuiImageTest, PiecesAndTextureCoordinatesAtSeveralSizes)
{
    struct Case
    {
        float width, height;
        float columnWidths[3], columnLefts[3];
        float rowHeights[3], rowBottoms[3];
    };
    // Position (10, 20). Columns start at X, X + 3 and X + W - 5; rows at Y + H - 4, Y + 2, Y.
    const Case cases[] = {
        {100, 50, {3, 92, 5}, {10, 13, 105}, {4, 44, 2}, {66, 22, 20}},
        {20, 12, {3, 12, 5}, {10, 13, 25}, {4, 6, 2}, {28, 22, 20}},
        // Narrower and lower than the borders: the middle column and row vanish and the far
        // column and row overlap the near ones.
        {6, 5, {3, 0, 5}, {10, 13, 11}, {4, 0, 2}, {21, 22, 20}},
        // Smaller than one border: that border is held to the size.
        {2, 1, {2, 0, 2}, {10, 13, 7}, {1, 0, 1}, {17, 22, 20}},
    };
    // u = (2 + a) / 64 over a in [0, 3], [3, 15], [15, 20]; v = (4 + b) / 32 over the rows
    // [8, 12] (top), [2, 8], [0, 2] (bottom).
    const float us[4] = {2 / 64.0f, 5 / 64.0f, 17 / 64.0f, 22 / 64.0f};
    // These are the v ranges for the top, middle and bottom rows. The top row runs from region y 4
    // + 8 = 12 to 4 + 12 = 16, over a 32-pixel picture.
    const float vs[3][2] = {{12 / 32.0f, 16 / 32.0f}, {6 / 32.0f, 12 / 32.0f}, {4 / 32.0f, 6 / 32.0f}};
    const Core::String skin = StandardSkin();
    for (const Case& c : cases)
    {
        const GuiImageHandle image = Image(skin, c.width, c.height);
        image->SetPosition(Math::Vector2D(10, 20));
        for (int k = 0; k < GuiImage::PieceCount; ++k)
        {
            // Pieces are numbered row by row: k % 3 is the column from the left, and k / 3 is the
            // row from the top.
            const int column = k % 3, row = k / 3;
            const GUI::TRectangle& piece = image->GetPiece(k);
            EXPECT_EQ(piece.GetWidth(), c.columnWidths[column]) << c.width << " piece " << k;
            EXPECT_EQ(piece.GetHeight(), c.rowHeights[row]) << c.width << " piece " << k;
            EXPECT_EQ(piece.GetLeft(), c.columnLefts[column]) << c.width << " piece " << k;
            EXPECT_EQ(piece.GetBottom(), c.rowBottoms[row]) << c.width << " piece " << k;
            // Texture coordinates depend only on the skin state, not on the image size, so even
            // collapsed pieces keep the same u and v.
            const TexCoord expected[4] = {{us[column], vs[row][0]},
                                          {us[column + 1], vs[row][0]},
                                          {us[column + 1], vs[row][1]},
                                          {us[column], vs[row][1]}};
            for (int corner = 0; corner < 4; ++corner)
                EXPECT_EQ(piece.GetTexCoord(corner), expected[corner]) << "piece " << k << " corner " << corner;
        }
    }
}

// Pieces of zero width or height are not queued, and neither are ones under a whole pixel. With
// the standard borders of 3 and 5, a width of 6 leaves no middle column and a width of 8.5 leaves
// one of only 0.5.
TEST_F(GuiImageTest, DrawingQueuesOnePieceRecordPerPieceOfAWholePixel)
{
    const Core::String skin = StandardSkin();
    // The left and right borders are 0, so only the middle column has width; with a height of 40
    // that gives three pieces.
    const Core::String noSides = WriteSkin("nosides", {Region(0, 0, 16, 16, 0, 0, 3, 3)}, 16, 16);
    struct Case
    {
        Core::String skin;
        float width, height;
        std::size_t queued;
    };
    const Case cases[] = {
        {skin, 100, 50, 9},
        {skin, 6, 50, 6},   // no middle column
        {skin, 6, 5, 4},    // only the corners
        {noSides, 40, 40, 3}, // zero-width side borders leave the middle column
        {skin, 100, 50.5f, 9},
        {skin, 8.5f, 50, 6},  // a middle column of half a pixel
    };
    for (const Case& c : cases)
    {
        const GuiImageHandle image = Image(c.skin, c.width, c.height);
        EXPECT_EQ(DrawCount(*image), c.queued) << c.width << " x " << c.height;
    }
}

TEST_F(GuiImageTest, PieceRecordsCarryTheDrawnValuesAndTheClip)
{
    const GuiImageHandle image = Image(StandardSkin(), 100, 50);
    image->SetPosition(Math::Vector2D(10, 20));
    image->SetColor(Color(1, 0.5f, 0.25f, 0.1f));
    image->SetOpacity(0.5f);
    image->SetOrder(4);
    // The clip cuts the image at x = 60: the right column and half the middle go.
    ASSERT_EQ(DrawCount(*image, GUI::NRectangle(0, 0, 60, 600)), 6u);
    const GUI::ImageRenderContext& centre = *image->GetContext(4);
    // The record's alpha is the image opacity of 0.5, not the colour's 0.1.
    EXPECT_EQ(centre.color, Color(1, 0.5f, 0.25f, 0.5f));
    EXPECT_EQ(centre.order, 4.0f);
    EXPECT_EQ(centre.corners[1].x, 60.0f);
    EXPECT_EQ(centre.corners[0].x, 13.0f);
    // Of the middle column's 92 units, 60 - 13 = 47 are kept. Its u runs over texels 5 to 17, so
    // the cut u is (5 + 12 x 47 / 92) / 64.
    EXPECT_FLOAT_EQ(centre.texCoords[1].u, (5 + 12 * (47 / 92.0f)) / 64.0f);
    // Piece 5, the middle row of the right column, is wholly clipped.
    EXPECT_FALSE(image->GetContext(5)->visible);
    EXPECT_EQ(centre.effect, graphics.GetImageEffect().Get());
}

TEST_F(GuiImageTest, OnlyRealChangesMarkTheRecordsDirty)
{
    const GuiImageHandle image = Image(StandardSkin(), 100, 50);
    image->SetPosition(Math::Vector2D(5, 5));
    image->SetOpacity(0.5f);
    image->SetColor(Color(0.5f, 0.5f, 0.5f, 1));
    image->SetOrder(2);
    const GUI::NRectangle clip(0, 0, 800, 600);
    image->Draw(clip);
    ASSERT_FALSE(image->IsDirty());

    image->SetWidth(100);
    image->SetHeight(50);
    image->SetState(0);
    // An index with no record is ignored and the state stays 0, so this does not count as a
    // change.
    image->SetState(7); // names no record
    image->SetColor(Color(0.5f, 0.5f, 0.5f, 1));
    image->SetOpacity(0.5f);
    image->SetOrder(2);
    image->SetPosition(Math::Vector2D(5, 5));
    image->SetVisible(true);
    // Every setter above was given the value it already held, so nothing became dirty.
    EXPECT_FALSE(image->IsDirty());
    EXPECT_EQ(image->GetStateIndex(), 0u);

    struct Change
    {
        const char* what;
        std::function<void(GuiImage&)> apply;
    };
    const Change changes[] = {
        {"width", [](GuiImage& i) { i.SetWidth(90); }},
        {"height", [](GuiImage& i) { i.SetHeight(40); }},
        {"state", [](GuiImage& i) { i.SetState(1); }},
        {"colour", [](GuiImage& i) { i.SetColor(Color(0.5f, 0.5f, 0.5f, 0.9f)); }},
        {"opacity", [](GuiImage& i) { i.SetOpacity(0.25f); }},
        {"order", [](GuiImage& i) { i.SetOrder(3); }},
        {"position", [](GuiImage& i) { i.SetPosition(Math::Vector2D(6, 5)); }},
    };
    // Each real change marks the image dirty, and the next Draw clears the mark.
    for (const Change& change : changes)
    {
        change.apply(*image);
        EXPECT_TRUE(image->IsDirty()) << change.what;
        image->Draw(clip);
        EXPECT_FALSE(image->IsDirty()) << change.what;
    }

    // A moved clip sets the records up again.
    image->Draw(GUI::NRectangle(0, 0, 30, 600));
    EXPECT_FALSE(GUI::IsRectangleDifferent(image->GetClipRectangle(), GUI::NRectangle(0, 0, 30, 600)));
    // By now the width is 90, the state has borders of 2 and the position is (6, 5). The centre's
    // right edge at 94 is cut to the clip's 30.
    EXPECT_EQ(image->GetContext(4)->corners[1].x, 30.0f);
    // Hiding draws nothing and keeps the records as they are.
    image->SetVisible(false);
    // A hidden image queues nothing, and the records from the last visible draw are not touched.
    EXPECT_EQ(DrawCount(*image, clip), 0u);
    EXPECT_EQ(image->GetContext(4)->corners[1].x, 30.0f);
}

TEST_F(GuiImageTest, StateChangesLayThePiecesOutAgain)
{
    const GuiImageHandle image = Image(StandardSkin(), 100, 50);
    image->SetState(1);
    EXPECT_EQ(image->GetLeftBorder(), 2.0f);
    EXPECT_EQ(image->GetPiece(0).GetWidth(), 2.0f);
    // The position is (0, 0), so the right column starts at 100 - 2 = 98.
    EXPECT_EQ(image->GetPiece(2).GetLeft(), 98.0f);
    // u is the region's x of 30 over 64. v is region y 4 + 12 - 2 = 14 over 32, the lower edge of
    // the top row.
    EXPECT_EQ(image->GetPiece(0).GetTexCoord(0), (TexCoord{30 / 64.0f, 14 / 32.0f}));
}

TEST_F(GuiImageTest, CloneWithSkinKeepsTheStateOnlyWhenTheNewSkinHasIt)
{
    const GuiImageHandle image = Image(StandardSkin(), 100, 50);
    image->SetState(1);
    image->SetPosition(Math::Vector2D(30, 40));
    image->SetOpacity(0.5f);
    image->SetOrder(6);
    image->SetColor(Color(0.1f, 0.2f, 0.3f, 0.4f));
    image->SetVisible(false);

    const Core::String twoStates = WriteSkin("two", {Region(0, 0, 8, 8, 1, 1, 1, 1), Region(8, 0, 8, 8, 3, 3, 3, 3)},
                                             16, 8);
    const Core::String oneState = WriteSkin("one", {Region(0, 0, 8, 8, 1, 1, 1, 1)}, 8, 8);
    // The first skin has a record 1, so the clone keeps state 1. The one-state skin does not, so
    // the clone falls back to state 0.
    for (const auto& [skin, state] : {std::pair{twoStates, 1u}, std::pair{oneState, 0u}})
    {
        const GuiImageHandle clone = image->CloneWithSkin(skin);
        EXPECT_EQ(clone->GetName(), skin);
        EXPECT_EQ(clone->GetStateIndex(), state);
        EXPECT_FALSE(clone->IsVisible());
        EXPECT_EQ(clone->GetOpacity(), 0.5f);
        EXPECT_EQ(clone->GetOrder(), 6.0f);
        EXPECT_EQ(clone->GetColor(), Color(0.1f, 0.2f, 0.3f, 0.4f));
        EXPECT_EQ(clone->GetWidth(), 100.0f);
        EXPECT_EQ(clone->GetHeight(), 50.0f);
        // The clone copies visibility, opacity, order, colour and size, but starts at position (0,
        // 0).
        EXPECT_EQ(clone->GetPosition(), Math::Vector2D(0, 0));
        // Laid out and placed for the copied size and state.
        const GuiImageHandle fresh = Image(skin, 100, 50);
        fresh->SetState(state);
        for (int k = 0; k < GuiImage::PieceCount; ++k)
        {
            EXPECT_FALSE(GUI::IsRectangleDifferent(clone->GetPiece(k), fresh->GetPiece(k))) << k;
            EXPECT_EQ(clone->GetPiece(k).GetTexCoord(2), fresh->GetPiece(k).GetTexCoord(2)) << k;
        }
    }
}

TEST_F(GuiImageTest, AnEmptyNameLoadsNothing)
{
    // An empty name loads no skin, so the image is invisible, has no texture and no records, and
    // draws nothing.
    const GuiImageHandle image = Image("", 40, 40);
    EXPECT_FALSE(image->IsVisible());
    EXPECT_FALSE(image->GetTexture());
    EXPECT_EQ(image->GetStateCount(), 0u);
    EXPECT_FALSE(image->GetContext(0));
    EXPECT_EQ(DrawCount(*image), 0u);
    // A default image made through the class registry is 32 x 32 with no skin, and draws nothing.
    const GuiImageHandle registered(static_cast<GuiImage*>(Core::ClassRegistry::CreateObject("GUI::GuiImage")));
    ASSERT_TRUE(registered);
    EXPECT_EQ(registered->GetWidth(), 32.0f);
    EXPECT_EQ(registered->GetHeight(), 32.0f);
    EXPECT_EQ(DrawCount(*registered), 0u);
}

TEST_F(GuiImageTest, UnreadablePieceFilesDrawNothingAndAreReportedOncePerPath)
{
    auto bytes = [](std::initializer_list<std::uint8_t> list) { return std::vector<std::uint8_t>(list); };
    // The first four bytes of the file are the record count, low byte first; this skin holds one
    // record.
    std::vector<std::uint8_t> oneRecord = SkinBytes({Region(0, 0, 8, 8, 1, 1, 1, 1)});
    std::vector<std::uint8_t> shortRecord(oneRecord.begin(), oneRecord.end() - 1);
    std::vector<std::uint8_t> overCount = oneRecord;
    // The count now claims 2 records, but only one follows.
    overCount[0] = 2;
    struct Case
    {
        const char* what;
        bool write;
        std::vector<std::uint8_t> contents;
    };
    const Case cases[] = {
        {"missing", false, {}},
        {"empty file", true, {}},
        {"count 0", true, bytes({0, 0, 0, 0})},
        {"negative count", true, bytes({0xFF, 0xFF, 0xFF, 0xFF})},
        {"huge count", true, bytes({0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3})},
        {"count beyond the records", true, overCount},
        {"short record", true, shortRecord},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        const std::string name = "bad" + std::to_string(index++);
        const std::string base = (folder / name).string();
        if (c.write)
            WriteBytes(base + ".gui", c.contents);
        ::testing::internal::CaptureStderr();
        // The same bad path loads twice, yet the error for it should appear only once.
        const GuiImageHandle first = Image(Core::String(base), 40, 40);
        const GuiImageHandle second = Image(Core::String(base), 40, 40);
        const std::string errors = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(first->GetStateCount(), 0u) << c.what;
        EXPECT_FALSE(first->CanDraw()) << c.what;
        EXPECT_EQ(DrawCount(*first), 0u) << c.what;
        // Neither choosing a state nor resizing can make a skin that failed to load drawable.
        first->SetState(0);
        first->SetWidth(80);
        EXPECT_EQ(DrawCount(*first), 0u) << c.what;
        EXPECT_NE(errors.find(base), std::string::npos) << c.what << ": " << errors;
        // When the first and last matches are at the same place, the path was reported exactly
        // once.
        EXPECT_EQ(errors.find(base), errors.rfind(base)) << c.what << " reported twice: " << errors;
    }
}

TEST_F(GuiImageTest, APictureWithoutPixelsDrawsNothing)
{
    // The picture is 0 x 0, so even with a valid record the image cannot draw, and the skin's name
    // is reported.
    const Core::String skin = WriteSkin("blank", {Region(0, 0, 8, 8, 1, 1, 1, 1)}, 0, 0);
    ::testing::internal::CaptureStderr();
    const GuiImageHandle image = Image(skin, 40, 40);
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(image->CanDraw());
    EXPECT_EQ(DrawCount(*image), 0u);
    EXPECT_NE(errors.find("blank"), std::string::npos) << errors;
}

TEST_F(GuiImageTest, PieceFilesFromMemoryReplaceTheRecords)
{
    const GuiImageHandle image = Image(StandardSkin(), 100, 50);
    image->SetState(1);
    const std::vector<std::uint8_t> one = SkinBytes({Region(0, 0, 16, 16, 4, 4, 4, 4)});
    Core::MemoryFile file(one.data(), one.size());
    // Loading replaces both earlier records and resets the state index to 0; the new borders of 4
    // show in piece 0's width.
    EXPECT_TRUE(image->LoadPieces(file));
    EXPECT_EQ(image->GetStateCount(), 1u);
    EXPECT_EQ(image->GetStateIndex(), 0u);
    EXPECT_EQ(image->GetPiece(0).GetWidth(), 4.0f);
    // The count claims 5 records but only one byte follows, so LoadPieces fails and leaves no
    // records at all.
    const std::uint8_t bad[] = {5, 0, 0, 0, 1};
    Core::MemoryFile badFile(bad, sizeof(bad));
    EXPECT_FALSE(image->LoadPieces(badFile));
    EXPECT_EQ(image->GetStateCount(), 0u);
    EXPECT_EQ(DrawCount(*image), 0u);
}

class GuiImageSaveTest : public GuiImageTest
{
protected:
    // Saves `image` as an object reference and reads it back.
    GuiImageHandle RoundTrip(GuiImage& image, std::vector<std::uint8_t>* bytes = nullptr)
    {
        Core::MemoryFile file;
        // The image is written as an object reference, so ReadObjectAs can create a GuiImage from
        // the data.
        file.WriteObject(&image);
        if (bytes)
            *bytes = file.GetBuffer().bytes;
        Core::MemoryFile reading(file.GetBuffer().GetData(), file.GetBuffer().GetSize());
        GuiImageHandle loaded(reading.ReadObjectAs<GuiImage>());
        EXPECT_FALSE(reading.HasFailed());
        return loaded;
    }
};

TEST_F(GuiImageSaveTest, SaveAndLoadRoundTripWithTheNameFoundInTheSkinsFolder)
{
    const GuiImageHandle image = Image(StandardSkin("Custom"), 100, 50);
    // The picture at the skins-folder path gets the 64 x 32 size of the standard skin, since the
    // loaded image is named by that path.
    textures.SetSize(GUI::GetSkinPath("Custom") + ".png", 64, 32);
    image->SetState(1);
    image->SetPosition(Math::Vector2D(7, 8));
    image->SetColor(Color(0.1f, 0.2f, 0.3f, 0.4f));
    image->SetOpacity(0.5f);
    image->SetOrder(3);
    // Drawing with this clip stores it, so the round trip can check that the clip is saved too.
    image->Draw(GUI::NRectangle(1, 2, 300, 400));

    const GuiImageHandle loaded = RoundTrip(*image);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetName(), GUI::GetSkinPath("Custom"));
    EXPECT_EQ(loaded->GetStateIndex(), 1u);
    ASSERT_EQ(loaded->GetStateCount(), 2u);
    EXPECT_EQ(loaded->GetState(1), image->GetState(1));
    EXPECT_EQ(loaded->GetPosition(), Math::Vector2D(7, 8));
    EXPECT_EQ(loaded->GetColor(), Color(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(loaded->GetOpacity(), 0.5f);
    EXPECT_EQ(loaded->GetOrder(), 3.0f);
    EXPECT_EQ(loaded->GetWidth(), 100.0f);
    EXPECT_TRUE(loaded->IsVisible());
    // A loaded image starts dirty, so its records are set up again at its first draw.
    EXPECT_TRUE(loaded->IsDirty());
    EXPECT_EQ(loaded->GetLeftBorder(), image->GetLeftBorder());
    EXPECT_FALSE(GUI::IsRectangleDifferent(loaded->GetClipRectangle(), GUI::NRectangle(1, 2, 300, 400)));
    for (int k = 0; k < GuiImage::PieceCount; ++k)
    {
        EXPECT_FALSE(GUI::IsRectangleDifferent(loaded->GetPiece(k), image->GetPiece(k))) << k;
        EXPECT_EQ(loaded->GetPiece(k).GetTexCoord(1), image->GetPiece(k).GetTexCoord(1)) << k;
        EXPECT_TRUE(loaded->GetContext(k)) << k;
        // The loaded image owns records of its own, not the saved image's.
        EXPECT_NE(loaded->GetContext(k), image->GetContext(k)) << k;
    }
    EXPECT_EQ(loaded->GetTexture()->GetFileName(), GUI::GetSkinPath("Custom") + ".png");
    EXPECT_EQ(DrawCount(*loaded), 9u);
}

TEST_F(GuiImageSaveTest, BadSavedImagesLoadEmpty)
{
    const GuiImageHandle image = Image(StandardSkin(), 100, 50);
    image->SetState(1);
    Core::MemoryFile file;
    image->Save(file);
    const std::vector<std::uint8_t> bytes = file.GetBuffer().bytes;
    // Offsets in the saved data: the name, nine pieces, six floats, the visible byte, ten floats.
    const std::size_t nameLength = image->GetName().size();
    // The name takes a 4-byte length plus its characters. With n characters the state index lies
    // at 4 + n + 432 + 24 + 1 + 40 = n + 501, and the record count follows four bytes later.
    const std::size_t stateIndexAt = 4 + nameLength + 9 * 48 + 6 * 4 + 1 + 10 * 4;
    const std::size_t countAt = stateIndexAt + 4;

    auto load = [](const std::vector<std::uint8_t>& changed, bool& failed) {
        Core::MemoryFile reading(changed.data(), changed.size());
        GuiImageHandle loaded(new GuiImage());
        loaded->Load(reading);
        failed = reading.HasFailed();
        return loaded;
    };
    bool failed = false;
    {
        std::vector<std::uint8_t> changed = bytes;
        // An out-of-range saved state index is not a load failure; the image takes state 0 and
        // still draws all nine pieces.
        changed[stateIndexAt] = 9; // names no record: state 0
        const GuiImageHandle loaded = load(changed, failed);
        EXPECT_FALSE(failed);
        EXPECT_EQ(loaded->GetStateIndex(), 0u);
        EXPECT_EQ(loaded->GetStateCount(), 2u);
        EXPECT_EQ(DrawCount(*loaded), 9u);
    }
    struct Case
    {
        const char* what;
        std::uint8_t low, high;
    };
    // The count's low and high bytes are set to claim 3 records where 2 were saved, then a
    // negative count, then a huge one. Each load fails and leaves an invisible image with no
    // records.
    for (const Case& c : {Case{"records that are not there", 3, 0}, Case{"negative count", 0xFF, 0xFF},
                          Case{"huge count", 0xFF, 0x7F}})
    {
        std::vector<std::uint8_t> changed = bytes;
        changed[countAt] = c.low;
        changed[countAt + 3] = c.high;
        const GuiImageHandle loaded = load(changed, failed);
        EXPECT_TRUE(failed) << c.what;
        EXPECT_EQ(loaded->GetStateCount(), 0u) << c.what;
        EXPECT_FALSE(loaded->IsVisible()) << c.what;
        EXPECT_EQ(DrawCount(*loaded), 0u) << c.what;
    }
    {
        // A name of ".." gives an empty image.
        std::vector<std::uint8_t> changed = bytes;
        // The name's characters are removed, the length prefix is set to 2, and ".." goes in its
        // place.
        changed.erase(changed.begin() + 4, changed.begin() + 4 + static_cast<std::ptrdiff_t>(nameLength));
        changed[0] = 2;
        changed[1] = changed[2] = changed[3] = 0;
        changed.insert(changed.begin() + 4, {'.', '.'});
        const GuiImageHandle loaded = load(changed, failed);
        EXPECT_FALSE(failed);
        EXPECT_TRUE(loaded->GetName().empty());
        EXPECT_FALSE(loaded->IsVisible());
        EXPECT_FALSE(loaded->GetTexture());
        EXPECT_EQ(DrawCount(*loaded), 0u);
    }
}

} // namespace
