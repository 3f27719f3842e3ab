/*
 * Loads a nine-piece skin from a ".gui" state file and a ".png" picture, lays the chosen state out
 * as nine quads, and queues them through the shared Graphics context. LayoutPieces sizes the
 * pieces and sets their texture coordinates from the current state and the image size. PlacePieces
 * then moves them to the position, so a change of size or state needs both calls in that order,
 * while a move needs only the second. Every change marks the image dirty, and the next Draw
 * rebuilds the nine records; between changes Draw only queues them again.
 */
#include "gui/Gui_GuiImage.h"

#include "core/Core_File.h"
#include "core/Core_Log.h"
#include "gui/Gui_Folders.h"
#include "gui/Gui_Graphics.h"
#include "gui/Gui_ImageEffect.h"
#include "renderer/Renderer_TextureOGL.h"

#include <mutex>
#include <set>
#include <string>

namespace GUI
{

CORE_IMPLEMENT_CLASS(GuiImage, "GUI::GuiImage")

namespace
{

// Clamps a column width or row height to [0, limit].
float Clamp(float value, float limit)
{
    // NaN fails both tests and gives 0; Clamp(40, 32) is 32 and Clamp(-6, 32) is 0.
    if (value > limit)
        return limit;
    if (value >= 0.0f)
        return value;
    return 0.0f;
}

// Returns the file so that the caller can test HasFailed after each record.
Core::File& ReadState(Core::File& file, SkinState& state)
{
    for (float* value : {&state.x, &state.y, &state.width, &state.height, &state.leftCut, &state.rightCut,
                         &state.bottomCut, &state.topCut})
        Core::ReadFloat(file, *value);
    return file;
}

void WriteState(Core::File& file, const SkinState& state)
{
    for (float value : {state.x, state.y, state.width, state.height, state.leftCut, state.rightCut, state.bottomCut,
                        state.topCut})
        Core::WriteFloat(file, value);
}

// Reads into a local vector and swaps only after every record is read, so on any failure `states`
// keeps what it held.
bool ReadStateList(Core::File& file, std::vector<SkinState>& states)
{
    std::int32_t count = 0;
    Core::ReadInt32(file, count);
    if (file.HasFailed())
        return false;
    if (count < 0)
    {
        file.MarkFailed();
        return false;
    }
    // Bounds the count by what the file can hold before the vector is sized, so a huge count fails
    // here instead of allocating.
    if (!file.CheckLength(count, SkinStateRecordSize))
        return false;
    std::vector<SkinState> read(static_cast<std::size_t>(count));
    for (SkinState& state : read)
        if (ReadState(file, state).HasFailed())
            return false;
    states.swap(read);
    return true;
}

} // namespace

bool ReadSkinStates(Core::File& file, std::vector<SkinState>& states)
{
    // Clearing first is what leaves `states` empty when the read fails.
    states.clear();
    return ReadStateList(file, states);
}

void WriteSkinStates(Core::File& file, const std::vector<SkinState>& states)
{
    Core::WriteInt32(file, static_cast<std::int32_t>(states.size()));
    for (const SkinState& state : states)
        WriteState(file, state);
}

void ImageRenderContext::Reset()
{
    filter = 0;
    TextRenderContext::Reset();
}

void ImageRenderContext::Prepare()
{
    // Only an ImageEffect takes a filter; with any other effect, or none, nothing is set.
    if (auto* imageEffect = dynamic_cast<ImageEffect*>(effect.Get()))
    {
        imageEffect->SetFilter(filter);
        imageEffect->ApplyFilter();
    }
}

GuiImage::GuiImage() = default;

GuiImage::GuiImage(const Core::String& name_, const Math::Vector2D& size)
{
    width = size.x;
    height = size.y;
    if (!name_.empty())
        LoadSkin(name_, size);
}

// LoadSkin resets size, state and the rest, and the fields of `other` are copied afterwards, so
// the pieces must be laid out and placed again for that size and state.
GuiImage::GuiImage(const Core::String& name_, const GuiImage& other)
{
    LoadSkin(name_, Math::Vector2D(other.width, other.height));
    visible = other.visible;
    opacity = other.opacity;
    width = other.width;
    height = other.height;
    order = other.order;
    color = other.color;
    // An index beyond the new file's records keeps state 0 from LoadSkin.
    if (other.stateIndex < states.size())
        stateIndex = other.stateIndex;
    LayoutPieces();
    PlacePieces();
    dirty = true;
}

GuiImage::~GuiImage() = default;

Core::ObjectHandle<GuiImage> GuiImage::CloneWithSkin(const Core::String& path) const
{
    return Core::ObjectHandle<GuiImage>(CORE_NEW GuiImage(path, *this));
}

void GuiImage::LoadSkin(const Core::String& skinName, const Math::Vector2D& size)
{
    name = skinName;
    opacity = 1.0f;
    visible = true;
    {
        // The file lives in this block and is closed before the picture is loaded.
        Core::DiskFile file(name + ".gui", Core::DiskFile::ReadMode);
        if (!ReadSkinStates(file, states))
            states.clear();
    }
    width = size.x;
    height = size.y;
    order = 0.0f;
    LoadTexture();
    color = Color::White;
    stateIndex = 0;
    LayoutPieces();
    dirty = true;
    CreateContexts();
    PlacePieces();
    // Reported after setup, so an unusable skin still leaves an image that simply draws nothing.
    if (states.empty())
        ReportUnusable("no readable state record");
    else if (!CanDraw())
        ReportUnusable("the picture has no pixels");
}

void GuiImage::LoadTexture()
{
    texture = Renderer::CreateTexture(name + ".png", false);
    // A missing picture gives size 0, which CanDraw refuses.
    textureWidth = texture ? static_cast<float>(texture->GetWidth()) : 0.0f;
    textureHeight = texture ? static_cast<float>(texture->GetHeight()) : 0.0f;
}

void GuiImage::CreateContexts()
{
    for (ImageRenderContextHandle& context : contexts)
        context = CORE_NEW ImageRenderContext();
}

void GuiImage::ReportUnusable(const char* reason) const
{
    // Once per path: a widget redrawn every frame must not flood the error stream.
    static std::mutex mutex;
    static std::set<std::string> reported;
    std::lock_guard<std::mutex> lock(mutex);
    // insert answers true only the first time a path is seen; the set is shared by every image and
    // thread, hence the lock.
    if (reported.insert(name.ToStd()).second)
        Core::ReportRefusedFile("skin", name.ToStd(), reason);
}

bool GuiImage::CanDraw() const
{
    // Only contexts[0] is tested: CreateContexts fills all nine and MakeEmpty clears all nine, so
    // the first stands for the rest.
    return stateIndex < states.size() && texture && textureWidth > 0.0f && textureHeight > 0.0f && contexts[0];
}

void GuiImage::LayoutPieces()
{
    // Without a state each piece keeps its corner but shrinks to 0 x 0; the borders keep their
    // last values.
    if (stateIndex >= states.size())
    {
        for (TRectangle& piece : pieces)
            piece = TRectangle(piece.GetLeft(), piece.GetBottom(), 0.0f, 0.0f);
        return;
    }
    const SkinState& s = states[stateIndex];
    // Borders are widths: the right one is the region width less rightCut, the top one the height
    // less topCut. A 48 x 48 region cut at 8 and 40 both ways gives four borders of 8.
    leftBorder = s.leftCut;
    rightBorder = s.width - s.rightCut;
    topBorder = s.height - s.topCut;
    bottomBorder = s.bottomCut;

    // Corners keep their border size and the centre takes the rest, each clamped to the image. At
    // width 100 the columns are 8, 84, 8; at width 10 the centre clamps from -6 to 0 while the
    // corners stay 8.
    const float columns[3] = {Clamp(leftBorder, width), Clamp(width - leftBorder - rightBorder, width),
                              Clamp(rightBorder, width)};
    const float rows[3] = {Clamp(topBorder, height), Clamp(height - topBorder - bottomBorder, height),
                           Clamp(bottomBorder, height)};
    const float columnSpans[4] = {0.0f, s.leftCut, s.rightCut, s.width};
    // Rows from the top: [topCut, height], [bottomCut, topCut], [0, bottomCut].
    const float rowSpans[3][2] = {{s.topCut, s.height}, {s.bottomCut, s.topCut}, {0.0f, s.bottomCut}};
    // A picture without pixels is never drawn; keep its coordinates finite all the same.
    const float tw = textureWidth > 0.0f ? textureWidth : 1.0f;
    const float th = textureHeight > 0.0f ? textureHeight : 1.0f;
    for (int k = 0; k < PieceCount; ++k)
    {
        // Piece k sits in column k % 3 and row k / 3, so piece 4 is column 1, row 1, the centre.
        const int column = k % 3, row = k / 3;
        TRectangle& piece = pieces[k];
        piece.SetWidth(columns[column]);
        piece.SetHeight(rows[row]);
        // Texture coordinates are picture pixels over picture size, v up from the bottom: for a
        // region at x 0 in a 64-wide picture, column 0 runs from u 0 to 8 / 64 = 0.125.
        const float u0 = (s.x + columnSpans[column]) / tw;
        const float u1 = (s.x + columnSpans[column + 1]) / tw;
        const float v0 = (s.y + rowSpans[row][0]) / th;
        const float v1 = (s.y + rowSpans[row][1]) / th;
        // Corners go bottom-left, bottom-right, top-right, top-left.
        piece.SetTexCoord(0, TexCoord{u0, v0});
        piece.SetTexCoord(1, TexCoord{u1, v0});
        piece.SetTexCoord(2, TexCoord{u1, v1});
        piece.SetTexCoord(3, TexCoord{u0, v1});
    }
}

void GuiImage::PlacePieces()
{
    // Placement uses the border widths, not the clamped column widths. At (10, 20), 100 x 50 with
    // borders of 8, the column lefts are 10, 18 and 102, and the row bottoms are 62, 28 and 20.
    const float x = position.x, y = position.y;
    const float columns[3] = {x, x + leftBorder, x + width - rightBorder};
    const float rows[3] = {y + height - topBorder, y + bottomBorder, y};
    for (int k = 0; k < PieceCount; ++k)
    {
        pieces[k].SetLeft(columns[k % 3]);
        pieces[k].SetBottom(rows[k / 3]);
    }
}

void GuiImage::SetPosition(const Math::Vector2D& value)
{
    if (value == position)
        return;
    position = value;
    PlacePieces();
    dirty = true;
}

void GuiImage::SetState(std::uint32_t index)
{
    // The same index, or one that names no record, changes nothing.
    if (index == stateIndex || index >= states.size())
        return;
    stateIndex = index;
    LayoutPieces();
    PlacePieces();
    dirty = true;
}

void GuiImage::SetWidth(float value)
{
    if (value == width)
        return;
    width = value;
    LayoutPieces();
    PlacePieces();
    dirty = true;
}

void GuiImage::SetHeight(float value)
{
    if (value == height)
        return;
    height = value;
    LayoutPieces();
    PlacePieces();
    dirty = true;
}

void GuiImage::SetOrder(float value)
{
    if (value == order)
        return;
    // Order, colour and opacity live only in the records, so these setters just mark the image
    // dirty.
    order = value;
    dirty = true;
}

void GuiImage::SetColor(const Color& value)
{
    if (!IsColorDifferent(value, color))
        return;
    color = value;
    dirty = true;
}

void GuiImage::SetOpacity(float value)
{
    if (value == opacity)
        return;
    opacity = value;
    dirty = true;
}

void GuiImage::Draw(const NRectangle& clip)
{
    // Nothing is queued while hidden or unusable, and the dirty flag waits for a later draw.
    if (!visible || !CanDraw())
        return;
    Graphics* graphics = Graphics::GetInstance();
    if (!graphics)
        return;
    // A new clip changes every clipped record, so it forces a rebuild like any setter.
    if (IsRectangleDifferent(clip, clipRectangle))
    {
        clipRectangle = clip;
        dirty = true;
    }
    if (dirty)
    {
        // The context is shared by all widgets; Reset drops another widget's flips and smoothing
        // before this image's settings are applied.
        graphics->Reset();
        graphics->SetClipRectangle(clipRectangle);
        graphics->SetOrder(order);
        graphics->SetOpacity(opacity);
        graphics->SetColor(color);
        for (int k = 0; k < PieceCount; ++k)
            graphics->SetupImage(*contexts[k], pieces[k], texture);
        dirty = false;
    }
    // Records are queued every frame, whether or not they were rebuilt.
    for (int k = 0; k < PieceCount; ++k)
        if (pieces[k].IsValid())
            graphics->DrawImage(contexts[k]);
}

bool GuiImage::LoadPieces(Core::File& file)
{
    // An unreadable file leaves no records, state 0 and nine 0 x 0 pieces.
    const bool readable = ReadSkinStates(file, states);
    if (stateIndex >= states.size())
        stateIndex = 0;
    LayoutPieces();
    PlacePieces();
    dirty = true;
    return readable;
}

void GuiImage::Save(Core::File& file)
{
    // Load reads the fields back in this order.
    file << name;
    for (const TRectangle& piece : pieces)
        WriteTexturedRectangle(file, piece);
    for (float value : {leftBorder, rightBorder, topBorder, bottomBorder, textureWidth, textureHeight})
        Core::WriteFloat(file, value);
    Core::WriteBool(file, visible);
    for (float value : {color.r, color.g, color.b, color.a, opacity, width, height, order, position.x, position.y})
        Core::WriteFloat(file, value);
    Core::WriteUInt32(file, stateIndex);
    WriteSkinStates(file, states);
    WriteRectangle(file, clipRectangle);
}

void GuiImage::Load(Core::File& file)
{
    Core::String savedName;
    file >> savedName;
    for (TRectangle& piece : pieces)
        ReadTexturedRectangle(file, piece);
    for (float* value : {&leftBorder, &rightBorder, &topBorder, &bottomBorder, &textureWidth, &textureHeight})
        Core::ReadFloat(file, *value);
    Core::ReadBool(file, visible);
    for (float* value : {&color.r, &color.g, &color.b, &color.a, &opacity, &width, &height, &order, &position.x,
                         &position.y})
        Core::ReadFloat(file, *value);
    Core::ReadUInt32(file, stateIndex);
    const bool statesRead = ReadStateList(file, states);
    ReadRectangle(file, clipRectangle);
    // Everything is read before anything is judged; an empty result from GetSafeName counts as a
    // refused name.
    const Core::String skin = GetSafeName(savedName);
    if (file.HasFailed() || !statesRead || skin.empty())
    {
        MakeEmpty();
        return;
    }
    // The pieces and borders stay as read; only the state index is brought into range.
    if (stateIndex >= states.size())
        stateIndex = 0;
    name = GetSkinPath(skin);
    // The picture is reloaded, and its real size replaces the one read from the file.
    LoadTexture();
    CreateContexts();
    dirty = true;
}

void GuiImage::MakeEmpty()
{
    name.clear();
    visible = false;
    texture = Renderer::TextureHandle();
    textureWidth = 0.0f;
    textureHeight = 0.0f;
    states.clear();
    stateIndex = 0;
    for (ImageRenderContextHandle& context : contexts)
        context = ImageRenderContextHandle();
    // With no records and no contexts CanDraw answers false, so there is nothing to rebuild.
    dirty = false;
}

} // namespace GUI
