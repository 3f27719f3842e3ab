/*
 * Checks the GUI cursor and its manager against the recording renderer, render queue and fake
 * textures that GuiTest sets up. A cursor draws one 32 x 32 quad placed so its hot spot sits on
 * the given mouse position, with its order set to the largest float so it sorts above other
 * records. The manager holds the current cursor and draws it, or nothing when it has none, and
 * while alive it is the singleton instance. Saving and loading round trip the manager, its
 * cursor's hot spot and its picture; pictures from outside the cursor folder come back from that
 * folder by file name.
 */
#include "GuiTestSupport.h"

#include "gui/Gui_Cursor.h"
#include "gui/Gui_Folders.h"

#include <limits>

namespace
{

using namespace GuiTesting;
using GUI::Cursor;
using GUI::CursorHandle;
using GUI::CursorManager;

class CursorTest : public GuiTest
{
protected:
    // Arrow picture with its hot spot at (0, 32), the top-left corner of the 32 x 32 quad in y-up
    // coordinates.
    CursorHandle Arrow()
    {
        CursorHandle cursor(new Cursor(GUI::GetCursorFile("Arrow.png")));
        cursor->SetHotSpot(Math::Vector2D(0, 32));
        return cursor;
    }
};

TEST_F(CursorTest, TheQuadIs32By32WithTheHotSpotOnTheMouse)
{
    // Big.png is given 64 x 48, yet the quad below is still 32 x 32, so the picture's size does
    // not set the quad's size.
    textures.SetSize(GUI::GetCursorFile("Big.png"), 64, 48);
    for (const char* picture : {"Arrow.png", "Big.png"})
    {
        queue.ClearScreenObjects();
        CursorHandle cursor(new Cursor(GUI::GetCursorFile(picture)));
        EXPECT_EQ(cursor->GetHotSpot(), Math::Vector2D());
        EXPECT_TRUE(cursor->GetTexture()->HasMipmaps());
        cursor->SetHotSpot(Math::Vector2D(4, 6));
        graphics.SetOrder(5);                  // left over from another drawing:
        graphics.SetClipRectangle({0, 0, 1, 1}); // the cursor resets the context first
        cursor->Draw(Math::Vector2D(100, 200));
        ASSERT_EQ(Queued().size(), 1u) << picture;
        const Engine::TextRenderContext& quad = *cursor->GetContext();
        // Corner 0 is the mouse position minus the hot spot: (100 - 4, 200 - 6) = (96, 194).
        // Corner 2 adds 32 to each, giving (128, 226).
        EXPECT_EQ(quad.corners[0], Math::Vector3D(96, 194, 0)) << picture;
        EXPECT_EQ(quad.corners[2], Math::Vector3D(128, 226, 0)) << picture;
        EXPECT_EQ(quad.texCoords[0], (GUI::TexCoord{0, 0}));
        EXPECT_EQ(quad.texCoords[2], (GUI::TexCoord{1, 1}));
        EXPECT_EQ(quad.order, std::numeric_limits<float>::max());
    }
}

TEST_F(CursorTest, AtTheTopLeftCornerTheWholeArrowStaysInTheWindow)
{
    const CursorHandle cursor = Arrow();
    cursor->Draw(Math::Vector2D(0, 599));
    ASSERT_EQ(Queued().size(), 1u);
    const Engine::TextRenderContext& quad = *cursor->GetContext();
    // With hot spot (0, 32) at (0, 599), the quad spans 0 to 32 across and 567 to 599 up, so it
    // ends at the top edge.
    EXPECT_EQ(quad.corners[0], Math::Vector3D(0, 567, 0));
    EXPECT_EQ(quad.corners[2], Math::Vector3D(32, 599, 0));
    EXPECT_EQ(quad.texCoords[3], (GUI::TexCoord{0, 1}));
}

TEST_F(CursorTest, TheManagerDrawsTheCurrentCursorLastOrNothing)
{
    CursorManager manager;
    manager.Draw(0.016f);
    EXPECT_TRUE(Queued().empty());

    // A foreign image with order 1e30 is submitted before and after the cursor. It shows the
    // cursor still draws last, since its order is the float maximum.
    Core::ObjectHandle<Engine::TextRenderContext> other(new Engine::TextRenderContext());
    graphics.SetOrder(1e30f);
    graphics.SetupImage(*other, GUI::TRectangle(0, 0, 10, 10), Renderer::CreateTexture("other.png", false));
    graphics.SubmitImage(*other);

    CursorHandle cursor(new Cursor(GUI::GetCursorFile("Arrow.png")));
    manager.SetCursor(cursor);
    manager.Draw(0.016f); // no mouse: at (0, 0)
    graphics.Reset();
    graphics.SetOrder(1e30f);
    graphics.SubmitImage(*other);
    ASSERT_EQ(Queued().size(), 3u);
    renderer->ClearLog();
    queue.DrawScreenObjects();
    const auto textures = renderer->FindCalls("SetTexture");
    std::vector<const void*> drawn;
    // Only SetTexture calls that carry a texture object count as drawn images; the last of the
    // three must be the cursor's texture.
    for (const auto* call : textures)
        if (call->object)
            drawn.push_back(call->object);
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn.back(), cursor->GetTexture().Get());

    manager.SetCursor(CursorHandle());
    manager.Draw(0.016f);
    EXPECT_TRUE(Queued().empty());
}

TEST_F(CursorTest, TheInstanceIsTheLastManagerBuiltAndClearedWhenItDies)
{
    {
        CursorManager first;
        EXPECT_EQ(CursorManager::GetInstance(), &first);
        {
            CursorManager second;
            EXPECT_EQ(CursorManager::GetInstance(), &second);
        }
        // Destroying the inner manager sets the instance to null instead of restoring the outer
        // one.
        EXPECT_EQ(CursorManager::GetInstance(), nullptr);
    }
    // A manager created through the class registry by name also becomes the instance, and
    // releasing its last handle clears it.
    Core::ObjectHandle<Core::Object> made(Core::ClassRegistry::CreateObject("GUI::CursorManager"));
    EXPECT_EQ(CursorManager::GetInstance(), made.Get());
    made = nullptr;
    EXPECT_EQ(CursorManager::GetInstance(), nullptr);
}

TEST_F(CursorTest, SaveAndLoadRoundTripTheManagerAndItsCursor)
{
    struct Case
    {
        Core::String path;
        Core::String loaded;
    };
    // A path already in the cursor folder loads unchanged. One from elsewhere is reloaded from the
    // cursor folder by its file name. ".." and the empty path both fall back to Arrow.png.
    const Case cases[] = {
        {GUI::GetCursorFile("EditCursor.png"), GUI::GetCursorFile("EditCursor.png")},
        {"/somewhere/else/Pointer.png", GUI::GetCursorFile("Pointer.png")},
        {"..", GUI::GetCursorFile("Arrow.png")},
        {"", GUI::GetCursorFile("Arrow.png")},
    };
    for (const Case& c : cases)
    {
        Core::ObjectHandle<CursorManager> manager(new CursorManager());
        CursorHandle cursor(new Cursor(c.path));
        cursor->SetHotSpot(Math::Vector2D(3, 29));
        manager->SetCursor(cursor);
        Core::MemoryFile file;
        file.WriteObject(manager.Get());
        Core::MemoryFile reading(file.GetBuffer().GetData(), file.GetBuffer().GetSize());
        Core::ObjectHandle<CursorManager> loaded(reading.ReadObjectAs<CursorManager>());
        ASSERT_FALSE(reading.HasFailed()) << c.path;
        ASSERT_TRUE(loaded && loaded->GetCursor()) << c.path;
        // Loading a manager makes the loaded object the current instance.
        EXPECT_EQ(CursorManager::GetInstance(), loaded.Get());
        EXPECT_EQ(loaded->GetCursor()->GetHotSpot(), Math::Vector2D(3, 29));
        EXPECT_EQ(loaded->GetCursor()->GetImageName(), c.loaded) << c.path;
        ASSERT_TRUE(loaded->GetCursor()->GetTexture());
        EXPECT_EQ(loaded->GetCursor()->GetTexture()->GetFileName(), c.loaded);
        EXPECT_TRUE(loaded->GetCursor()->GetContext());
    }

    // A manager without a cursor also round trips and loads with none.
    Core::ObjectHandle<CursorManager> empty(new CursorManager());
    Core::MemoryFile file;
    file.WriteObject(empty.Get());
    Core::MemoryFile reading(file.GetBuffer().GetData(), file.GetBuffer().GetSize());
    Core::ObjectHandle<CursorManager> loaded(reading.ReadObjectAs<CursorManager>());
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(loaded->GetCursor());
}

TEST_F(CursorTest, ACursorWithoutAPictureDrawsNothing)
{
    // A cursor made by the registry has no picture, and its Draw queues no record.
    CursorHandle cursor(static_cast<Cursor*>(Core::ClassRegistry::CreateObject("GUI::Cursor")));
    ASSERT_TRUE(cursor);
    cursor->Draw(Math::Vector2D(10, 10));
    EXPECT_TRUE(Queued().empty());
}

} // namespace
