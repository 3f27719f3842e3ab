// Text, camera and viewport objects: texts in fonts made by the font generator and found again
// by name below the program folder, cameras as listener and free fliers driven through the
// input device, viewports drawing their camera's view into their rectangle (pixels read back
// under Xvfb) and their saved backgrounds kept inside their folder.

#include "framework/Marrowbeck_Camera.h"
#include "framework/Marrowbeck_Game.h"
#include "framework/Marrowbeck_LineCircle.h"
#include "framework/Marrowbeck_Text.h"
#include "framework/Marrowbeck_Viewport.h"
#include "framework/testing/Marrowbeck_GameFixture.h"

#include "core/Core_ClassRegistry.h"
#include "input/Input_Keyboard.h"
#include "input/testing/Input_FakeInputDevice.h"
#include "pal/PAL_Image.h"
#include "pal/PAL_KeyMap.h"
#include "tools/fontgen/Tools_FontGenerator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <vector>

namespace
{

using Marrowbeck::Camera;
using Marrowbeck::Text;
using Marrowbeck::Viewport;
using Math::Vector2D;
using Math::Vector3D;

// Cell size given to the DefaultFont files; tests compare a loaded font's cell size with it to
// tell which font file was actually read.
constexpr int kDefaultCell = 16;
// Cell size for the "Second" font; it differs from kDefaultCell, so a font that fell back to the
// default shows up as a wrong cell size.
constexpr int kSecondCell = 24;

// Plain concatenation onto the program directory, so callers pass a relative part that starts with
// its own separator, as in "\\Resources\\Fonts\\Second\\Second".
Core::String ProgramPath(const char* relative)
{
    return Marrowbeck::Game::GetProgramDirectory() + relative;
}

// Writes an object reference into a memory file, then reads it back through a second reader over
// the same bytes. The handle holds the object read back, which later tests compare against the
// source (for a camera, a different object with the same field of view).
template <class T> Core::ObjectHandle<T> RoundTrip(T& object)
{
    Core::MemoryFile file;
    Core::WriteObjectReference(file, &object);
    Core::MemoryFile reader(file.GetBuffer().GetData(), file.GetBuffer().GetSize());
    return Core::ObjectHandle<T>(reader.ReadObjectAs<T>());
}

// ---- texts ----

class TextTest : public Marrowbeck::Testing::GameTest
{
protected:
    // The fonts are written before BuildGame, so both font folders already exist below the program
    // folder when the game is built and when a test makes texts. A skipped fixture returns early
    // and writes nothing.
    void SetUp() override
    {
        GameTest::SetUp();
        if (IsSkipped())
            return;
        WriteFont("DefaultFont", kDefaultCell);
        WriteFont("Second", kSecondCell);
        BuildGame(2);
    }

    // Writes the generated font to Resources/Fonts/<name>/<name> below the program folder, the
    // same layout ProgramPath("\\Resources\\Fonts\\Second\\Second") names. A failing ASSERT_TRUE
    // here only leaves this helper, not the test.
    void WriteFont(const char* name, int cell)
    {
        Tools::FixedFontSettings settings;
        settings.name = name;
        settings.cellSize = cell;
        const Tools::GeneratedFont font = Tools::MakeFixedFont(settings);
        const std::string folder = programFolder.Path(std::string("Resources/Fonts/") + name);
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(Tools::WriteFont(font, folder + "/" + name));
    }
};

// A text made through the class registry gets an empty string, a node parented to its scene group
// and the default font path. It must be the DefaultFont file written in SetUp, since the cell size
// is 16.
TEST_F(TextTest, ARegistryTextIsEmptyInTheDefaultFont)
{
    Core::ObjectHandle<Text> text(dynamic_cast<Text*>(Core::ClassRegistry::CreateObject("Marrowbeck::Text")));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->GetTextValue(), "");
    ASSERT_TRUE(text->GetEngineText());
    EXPECT_EQ(text->GetEngineText()->GetParent(), text->GetSceneGroup().Get());
    ASSERT_TRUE(text->GetEngineText()->GetFont());
    EXPECT_EQ(text->GetEngineText()->GetFont()->GetPath(), Engine::BitmapFont::GetDefaultPath());
    EXPECT_EQ(text->GetEngineText()->GetFont()->GetCellSize(), kDefaultCell);
    EXPECT_FALSE(text->GetEngineText()->HasSecondEffect());
}

// Two texts built from one path hold the same font object, checked by handle equality, not two
// loads of the same file.
TEST_F(TextTest, FontsComeFromTheApplicationsCache)
{
    const Core::String path = ProgramPath("\\Resources\\Fonts\\Second\\Second");
    Core::ObjectHandle<Text> a(new Text("a", path));
    Core::ObjectHandle<Text> b(new Text("b", path));
    EXPECT_EQ(a->GetEngineText()->GetFont(), b->GetEngineText()->GetFont());
    EXPECT_EQ(a->GetEngineText()->GetFont()->GetCellSize(), kSecondCell);
}

// The text, overlay flag and hidden state survive a save and load. The font is found again under
// the program folder with the 24-pixel cell of "Second".
TEST_F(TextTest, SavedAndLoadedIntoARegistryTextWithTheFontFoundByName)
{
    Core::ObjectHandle<Text> text(new Text("Score 100", ProgramPath("\\Resources\\Fonts\\Second\\Second")));
    text->SetDrawableOverlay(true);
    text->SetVisibleValue(false);
    Core::ObjectHandle<Text> loaded = RoundTrip(*text);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetTextValue(), "Score 100");
    EXPECT_TRUE(loaded->IsDrawableOverlay());
    EXPECT_FALSE(loaded->GetEngineText()->GetVisible());
    ASSERT_TRUE(loaded->GetEngineText()->GetFont());
    EXPECT_EQ(loaded->GetEngineText()->GetFont()->GetPath(), ProgramPath("\\Resources\\Fonts\\Second\\Second"));
    EXPECT_EQ(loaded->GetEngineText()->GetFont()->GetCellSize(), kSecondCell);
}

// On load, only the last part of the saved font path is used as a font name under Resources/Fonts.
// A last part of "." or ".." falls back to DefaultFont.
TEST_F(TextTest, SavedFontNamesNeverLeaveTheFontsFolder)
{
    struct Case
    {
        const char* fontPath; // as the text was made
        const char* expected; // the loaded font's path below the program folder
    };
    for (const Case& c : {Case{"C:\\elsewhere\\Second", "\\Resources\\Fonts\\Second\\Second"},
                          Case{"Second", "\\Resources\\Fonts\\Second\\Second"},
                          Case{"x\\up/../Second", "\\Resources\\Fonts\\Second\\Second"},
                          Case{"x\\..", "\\Resources\\Fonts\\DefaultFont\\DefaultFont"},
                          Case{"x\\.", "\\Resources\\Fonts\\DefaultFont\\DefaultFont"}})
    {
        Core::ObjectHandle<Text> text(new Text("t", c.fontPath));
        Core::ObjectHandle<Text> loaded = RoundTrip(*text);
        ASSERT_TRUE(loaded) << c.fontPath;
        ASSERT_TRUE(loaded->GetEngineText()->GetFont()) << c.fontPath;
        EXPECT_EQ(loaded->GetEngineText()->GetFont()->GetPath(), ProgramPath(c.expected)) << c.fontPath;
    }
}

// The setters only store the values; the engine node keeps opacity 1 and white modulation until
// Update copies them across.
TEST_F(TextTest, OpacityAndColourReachTheNodeAtTheNextUpdate)
{
    Core::ObjectHandle<Text> text(new Text("hp", ""));
    text->SetOpacityValue(0.25f);
    text->SetModulationColorValue(Color(1.0f, 0.5f, 0.0f, 1.0f));
    EXPECT_EQ(text->GetEngineText()->GetOpacity(), 1.0f);
    EXPECT_EQ(text->GetEngineText()->GetModulationColor(), Color(1.0f, 1.0f, 1.0f, 1.0f));
    text->Update(0.016f);
    EXPECT_EQ(text->GetEngineText()->GetOpacity(), 0.25f);
    EXPECT_EQ(text->GetEngineText()->GetModulationColor(), Color(1.0f, 0.5f, 0.0f, 1.0f));
}

// The flag is read from and written to the engine node itself, so IsDrawableOverlay follows
// whatever the node reports.
TEST_F(TextTest, TheOverlayFlagIsTheNodes)
{
    Core::ObjectHandle<Text> text(new Text("hud", ""));
    EXPECT_FALSE(text->IsDrawableOverlay());
    text->SetDrawableOverlay(true);
    EXPECT_TRUE(text->GetEngineText()->IsOverlay());
    text->SetDrawableOverlay(false);
    EXPECT_FALSE(text->IsDrawableOverlay());
}

// Create makes a new object with its own node under its own group. The node shares the font
// handle, and changing the clone's text leaves the source unchanged.
TEST_F(TextTest, ACloneOwnsACopyOfTheNodeInTheSameFont)
{
    Core::ObjectHandle<Text> text(new Text("combo", ProgramPath("\\Resources\\Fonts\\Second\\Second")));
    Core::ObjectHandle<Text> clone(text->Create());
    ASSERT_TRUE(clone->GetEngineText());
    EXPECT_NE(clone->GetEngineText(), text->GetEngineText());
    EXPECT_EQ(clone->GetEngineText()->GetParent(), clone->GetSceneGroup().Get());
    EXPECT_EQ(clone->GetEngineText()->GetFont(), text->GetEngineText()->GetFont());
    clone->SetTextValue("other");
    EXPECT_EQ(text->GetTextValue(), "combo");
    EXPECT_STREQ(clone->GetClassName(), "Marrowbeck::Text");
}

// The full network form carries the text but neither the font nor the overlay flag: the remote
// keeps its own default font and overlay stays false. The sync form carries the text and the
// overlay flag, but still not the font.
TEST_F(TextTest, NetworkFormsCarryTheContentButNeverTheFont)
{
    Core::ObjectHandle<Text> source(new Text("wave 3", ProgramPath("\\Resources\\Fonts\\Second\\Second")));
    source->SetDrawableOverlay(true);
    Core::ObjectHandle<Text> remote(new Text("", ""));
    const Engine::BitmapFontHandle remoteFont = remote->GetEngineText()->GetFont();

    Core::MemoryFile full;
    source->NetworkSave(full);
    Core::MemoryFile fullReader(full.GetBuffer().GetData(), full.GetBuffer().GetSize());
    remote->NetworkLoad(fullReader);
    EXPECT_FALSE(fullReader.HasFailed());
    EXPECT_EQ(fullReader.GetBytesLeft(), 0u);
    EXPECT_EQ(remote->GetTextValue(), "wave 3");
    EXPECT_EQ(remote->GetEngineText()->GetFont(), remoteFont);
    EXPECT_FALSE(remote->IsDrawableOverlay());

    source->SetTextValue("wave 4");
    Core::MemoryFile sync;
    source->NetworkSyncSend(sync);
    Core::MemoryFile syncReader(sync.GetBuffer().GetData(), sync.GetBuffer().GetSize());
    remote->NetworkSyncReceive(syncReader);
    EXPECT_EQ(syncReader.GetBytesLeft(), 0u);
    EXPECT_EQ(remote->GetTextValue(), "wave 4");
    EXPECT_TRUE(remote->IsDrawableOverlay());
    EXPECT_EQ(remote->GetEngineText()->GetFont(), remoteFont);

    // A sync message cut short changes nothing of the text's own part.
    Core::MemoryFile shortReader(sync.GetBuffer().GetData(), sync.GetBuffer().GetSize() - 1);
    // The sync bytes were captured before this change, so it does not affect them. The truncated
    // reader lacks the last byte, and the remote keeps the overlay flag it received in the
    // complete sync above.
    source->SetDrawableOverlay(false);
    remote->NetworkSyncReceive(shortReader);
    EXPECT_TRUE(remote->IsDrawableOverlay());
}

// ---- cameras ----

class CameraTest : public ::testing::Test
{
protected:
    // The active listener and the fly position and orientation are process-wide state shared by
    // all cameras. Each test starts and ends with them cleared so no test sees another's listener.
    void SetUp() override { Camera::ResetProcessState(); }
    void TearDown() override { Camera::ResetProcessState(); }
};

// A camera made with `new` takes the listener slot only while the slot is empty, so the 60-degree
// camera does not.
TEST_F(CameraTest, TheFirstCameraBecomesTheListenerACopyNever)
{
    EXPECT_EQ(Camera::GetActiveListener(), nullptr);
    Core::ObjectHandle<Camera> first(new Camera(45.0f));
    Core::ObjectHandle<Camera> second(new Camera(60.0f));
    EXPECT_EQ(Camera::GetActiveListener(), first.Get());
    EXPECT_TRUE(first->IsActiveListenerValue());
    EXPECT_FALSE(second->IsActiveListenerValue());

    // Releasing the listener empties the slot; the later release of the same camera shows a second
    // call has no effect.
    first->Release();
    EXPECT_EQ(Camera::GetActiveListener(), nullptr);
    // A copy made by Create does not take the slot, even when it is empty.
    Core::ObjectHandle<Camera> copy(second->Create());
    EXPECT_EQ(Camera::GetActiveListener(), nullptr);
    // A registry-made camera defaults to a 45-degree field of view and, unlike a copy, takes the
    // empty slot.
    Core::ObjectHandle<Camera> registryMade(dynamic_cast<Camera*>(Core::ClassRegistry::CreateObject("Marrowbeck::Camera")));
    ASSERT_TRUE(registryMade);
    EXPECT_EQ(registryMade->GetFOVValue(), 45.0f);
    EXPECT_EQ(Camera::GetActiveListener(), registryMade.Get());

    second->SetActiveListener();
    EXPECT_TRUE(second->IsActiveListenerValue());
    // A second release does nothing, also not to a listener taken since.
    first->Release();
    EXPECT_EQ(Camera::GetActiveListener(), second.Get());
    // A listener that goes away leaves none behind.
    second = nullptr;
    EXPECT_EQ(Camera::GetActiveListener(), nullptr);
}

// The engine camera hangs under the group with near plane 0.1 and far plane 10000. SetFOVValue
// reaches the node at once, with no Update needed, unlike Text's opacity. A clone copies the field
// of view into its own node.
TEST_F(CameraTest, TheNodeHangsUnderTheGroupWithTheFieldOfViewAndPlanes)
{
    Core::ObjectHandle<Camera> camera(new Camera(50.0f));
    const auto& node = camera->GetEngineCamera();
    ASSERT_TRUE(node);
    EXPECT_EQ(node->GetParent(), camera->GetSceneGroup().Get());
    EXPECT_EQ(node->GetFieldOfView(), 50.0f);
    EXPECT_FLOAT_EQ(node->GetNearPlane(), 0.1f);
    EXPECT_FLOAT_EQ(node->GetFarPlane(), 10000.0f);
    camera->SetFOVValue(70.0f);
    EXPECT_EQ(node->GetFieldOfView(), 70.0f);
    Core::ObjectHandle<Camera> clone(camera->Create());
    EXPECT_EQ(clone->GetFOVValue(), 70.0f);
    EXPECT_EQ(clone->GetEngineCamera()->GetFieldOfView(), 70.0f);
    EXPECT_NE(clone->GetEngineCamera(), node);
    EXPECT_EQ(clone->GetEngineCamera()->GetParent(), clone->GetSceneGroup().Get());
}

// Camera::Save writes the GameObject form, then 5 more bytes: a zero byte, then the 4 bytes of the
// float field of view as it lies in memory. Here 30.0f is read back by memcpy from tail + 1.
TEST_F(CameraTest, SavedFormAndRoundTrip)
{
    Core::ObjectHandle<Camera> camera(new Camera(30.0f));
    Core::MemoryFile plain;
    camera->GameObject::Save(plain);
    Core::MemoryFile full;
    camera->Save(full);
    ASSERT_EQ(full.GetBuffer().GetSize(), plain.GetBuffer().GetSize() + 5);
    const std::uint8_t* tail = full.GetBuffer().GetData() + plain.GetBuffer().GetSize();
    EXPECT_EQ(tail[0], 0);
    float fov = 0.0f;
    std::memcpy(&fov, tail + 1, 4);
    EXPECT_EQ(fov, 30.0f);

    // Released state is not set on a loaded camera, and its node gets the saved 30-degree field of
    // view.
    Core::ObjectHandle<Camera> loaded = RoundTrip(*camera);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetFOVValue(), 30.0f);
    EXPECT_EQ(loaded->GetEngineCamera()->GetFieldOfView(), 30.0f);
    EXPECT_FALSE(loaded->IsCameraReleased());
}

// SaveActiveCamera writes a record after the camera's own reference. Reading the camera back does
// not touch the listener; only LoadActiveCamera, reading that record, makes the loaded camera the
// listener.
TEST_F(CameraTest, TheActiveCameraIsSavedAndLoadedByReference)
{
    Core::ObjectHandle<Camera> camera(new Camera(45.0f));
    ASSERT_TRUE(camera->IsActiveListenerValue());
    Core::MemoryFile file;
    Core::WriteObjectReference(file, camera.Get());
    Camera::SaveActiveCamera(file);

    // Another listener is in place when the state is read.
    Core::ObjectHandle<Camera> other(new Camera(45.0f));
    other->SetActiveListener();
    Core::MemoryFile reader(file.GetBuffer().GetData(), file.GetBuffer().GetSize());
    Core::ObjectHandle<Camera> loaded(reader.ReadObjectAs<Camera>());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(Camera::GetActiveListener(), other.Get());
    Camera::LoadActiveCamera(reader);
    EXPECT_EQ(Camera::GetActiveListener(), loaded.Get());

    // No listener is saved as none.
    Camera::ResetProcessState();
    // With the slot empty, the record saved means "none". Loading it clears the listener that
    // `other` took after the save.
    Core::MemoryFile none;
    Camera::SaveActiveCamera(none);
    other->SetActiveListener();
    Core::MemoryFile noneReader(none.GetBuffer().GetData(), none.GetBuffer().GetSize());
    Camera::LoadActiveCamera(noneReader);
    EXPECT_EQ(Camera::GetActiveListener(), nullptr);
}

// Keys held on a scripted input device, read through the process keyboard.
class FlyTest : public CameraTest
{
protected:
    // Creates the process keyboard that FlyFromKeyboard reads. The first Update is made with
    // nothing held on the device.
    void SetUp() override
    {
        CameraTest::SetUp();
        keyboard = Input::CreateKeyboard();
        keyboard->Update(); // nothing held: the keyboard stops waiting for a release
    }

    // Releases every key first, so each call sets exactly the given keys. The keyboard Update
    // makes the new held state visible to the next FlyFromKeyboard.
    void Hold(const std::vector<int>& keyIndices)
    {
        device.ReleaseAll();
        for (int key : keyIndices)
            device.Hold(Input::GetVirtualKey(key));
        keyboard->Update();
    }

    InputTest::FakeInputDevice device;
    Core::ObjectHandle<Input::Keyboard> keyboard;
};

// Per-component comparison with 1e-4 tolerance; `what` labels the failing case.
void ExpectNear(const Vector3D& actual, const Vector3D& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

// Compares all four components with the tighter 1e-5 tolerance used for orientations.
void ExpectNear(const Math::Quaternion& actual, const Math::Quaternion& expected)
{
    EXPECT_NEAR(actual.w, expected.w, 1e-5f);
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

// Wraps FromAxisAngle, which fills its first argument, so expected orientations can be built
// inline and multiplied.
Math::Quaternion Rotation(Vector3D axis, float degrees)
{
    Math::Quaternion q;
    Math::Quaternion::FromAxisAngle(q, axis, degrees);
    return q;
}

// Each call moves the shared fly position 4 units along one axis per held key. Opposing keys add
// up to zero, e.g. up and down arrows give 4 + -4 = 0 on z.
TEST_F(FlyTest, MovesAlongTheAxesAndOpposingKeysCancel)
{
    struct Case
    {
        std::vector<int> keys;
        Vector3D step;
        const char* what;
    };
    const std::vector<Case> cases = {
        {{33}, Vector3D(0, 0, -4), "up arrow: forward"},    {{35}, Vector3D(0, 0, 4), "down arrow: back"},
        {{69}, Vector3D(0, 4, 0), "Q: up"},                 {{53}, Vector3D(0, -4, 0), "A: down"},
        {{78}, Vector3D(-4, 0, 0), "Z: left"},              {{76}, Vector3D(4, 0, 0), "X: right"},
        {{33, 35}, Vector3D(0, 0, 0), "up and down arrows"}, {{69, 53, 78, 76}, Vector3D(0, 0, 0), "Q A Z X"},
    };
    Core::ObjectHandle<Camera> camera(new Camera());
    for (const Case& c : cases)
    {
        // The same camera is reused, so the shared position is reset before each case to start
        // from the origin.
        Camera::ResetProcessState();
        Hold(c.keys);
        camera->FlyFromKeyboard();
        ExpectNear(Camera::GetFlyPosition(), c.step, c.what);
        // The group stands at the fly position.
        const Math::Matrix4x4& m = *camera->GetSceneGroup()->GetTransformMatrix();
        // Elements 12, 13 and 14 of the group's matrix hold its translation, compared with the
        // same 4-unit step.
        ExpectNear(Vector3D(m.m[12], m.m[13], m.m[14]), c.step, c.what);
    }
}

TEST_F(FlyTest, TurnsUseTheAxesOfTheCallsStartAndShowAtTheNextCall)
{
    Core::ObjectHandle<Camera> camera(new Camera());
    // Right arrow and V together: both turns about the start's axes (up = y, forward = -z).
    Hold({34, 74});
    // Both 4-degree turns are composed about the axes the call started with. The expected value
    // multiplies the y turn by the -z turn, then normalizes.
    camera->FlyFromKeyboard();
    Math::Quaternion expected = Rotation(Vector3D(0, 1, 0), 4.0f);
    expected *= Rotation(Vector3D(0, 0, -1), 4.0f);
    expected.Normalize();
    ExpectNear(Camera::GetFlyOrientation(), expected);
    // This call's matrix still has the start's rotation.
    EXPECT_NEAR(camera->GetSceneGroup()->GetTransformMatrix()->m[0], 1.0f, 1e-6f);

    // With nothing held, this call only writes the orientation stored by the previous call into
    // the matrix, which must now equal that rotation element by element.
    Hold({});
    camera->FlyFromKeyboard();
    Math::Matrix4x4 rotation;
    Math::Quaternion::ToMatrix(expected, rotation);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(camera->GetSceneGroup()->GetTransformMatrix()->m[i], rotation.m[i], 1e-5f) << i;

    // W then, with the turned axes: a turn about the new right axis.
    Hold({75});
    camera->FlyFromKeyboard();
    // The new right axis is x turned by that rotation. W is expected to turn -4 degrees about it,
    // multiplied after the earlier orientation.
    const Vector3D right = Math::TransformPoint(rotation, Vector3D(1, 0, 0));
    Math::Quaternion afterW = expected;
    afterW *= Rotation(right, -4.0f);
    afterW.Normalize();
    ExpectNear(Camera::GetFlyOrientation(), afterW);
}

// Both cameras move the one shared position: one's call takes it to -4 and two's to -8. Each
// camera's matrix shows the position as of its own call, so one's z stays at -4.
TEST_F(FlyTest, ResetAndTwoCamerasShareOneFlyState)
{
    Core::ObjectHandle<Camera> one(new Camera());
    Core::ObjectHandle<Camera> two(new Camera());
    Hold({33});
    one->FlyFromKeyboard();
    two->FlyFromKeyboard();
    ExpectNear(Camera::GetFlyPosition(), Vector3D(0, 0, -8), "shared");
    EXPECT_NEAR(two->GetSceneGroup()->GetTransformMatrix()->m[14], -8.0f, 1e-5f);
    EXPECT_NEAR(one->GetSceneGroup()->GetTransformMatrix()->m[14], -4.0f, 1e-5f);

    // After turning and moving, key 70 held on the second camera returns the shared position to
    // the origin and the orientation to identity.
    Hold({34, 69});
    one->FlyFromKeyboard();
    Hold({70});
    two->FlyFromKeyboard();
    ExpectNear(Camera::GetFlyPosition(), Vector3D(0, 0, 0), "reset");
    ExpectNear(Camera::GetFlyOrientation(), Math::Quaternion(1, 0, 0, 0));
}

TEST_F(FlyTest, NoKeyboardMovesNothing)
{
    // Dropping the fixture's only handle leaves no process keyboard. FlyFromKeyboard then ignores
    // the key held on the device, and the position stays at the origin.
    keyboard = nullptr;
    ASSERT_EQ(Input::GetKeyboard(), nullptr);
    Core::ObjectHandle<Camera> camera(new Camera());
    device.Hold(Input::GetVirtualKey(33));
    camera->FlyFromKeyboard();
    ExpectNear(Camera::GetFlyPosition(), Vector3D(0, 0, 0), "no keyboard");
}

// ---- viewports ----

TEST(ViewportTest, SizesAreNeverNegativeAndPositionsAreTruncated)
{
    // Collects GetRect's four outputs so whole rectangles compare in one expectation.
    auto rect = [](const Viewport& v) {
        std::int32_t x, y, w, h;
        v.GetRect(x, y, w, h);
        return std::vector<std::int32_t>{x, y, w, h};
    };
    // The default rectangle is 0,0,800,600. Negative widths or heights become 0, while negative
    // positions are kept.
    EXPECT_EQ(rect(Viewport()), (std::vector<std::int32_t>{0, 0, 800, 600}));
    EXPECT_EQ(rect(Viewport(-5, -6, -1, 30)), (std::vector<std::int32_t>{-5, -6, 0, 30}));
    EXPECT_EQ(rect(Viewport(1, 2, 30, -7)), (std::vector<std::int32_t>{1, 2, 30, 0}));

    struct Case
    {
        void (*apply)(Viewport&);
        std::vector<std::int32_t> expected;
        const char* what;
    };
    // Positions are truncated toward zero, not floored: 10.9→10, -3.7→-3, -0.5→0, 99.99→99,
    // -7.9→-7, 5.5→5. A positive width such as 7 is kept as given.
    const std::vector<Case> cases = {
        {[](Viewport& v) { v.SetRect(3, 4, -10, -20); }, {3, 4, 0, 0}, "SetRect"},
        {[](Viewport& v) { v.SetWidthValue(-1); }, {10, 20, 0, 200}, "SetWidthValue"},
        {[](Viewport& v) { v.SetHeightValue(-1); }, {10, 20, 100, 0}, "SetHeightValue"},
        {[](Viewport& v) { v.SetWidthValue(7); }, {10, 20, 7, 200}, "SetWidthValue positive"},
        {[](Viewport& v) { v.SetPositionXY(10.9f, -3.7f); }, {10, -3, 100, 200}, "SetPositionXY"},
        {[](Viewport& v) { v.SetPositionPoint(Vector2D(-0.5f, 99.99f)); }, {0, 99, 100, 200}, "SetPositionPoint"},
        {[](Viewport& v) { v.SetPositionXValue(-7.9f); }, {-7, 20, 100, 200}, "SetPositionXValue"},
        {[](Viewport& v) { v.SetPositionYValue(5.5f); }, {10, 5, 100, 200}, "SetPositionYValue"},
    };
    for (const Case& c : cases)
    {
        // A fresh 10,20,100,200 viewport for every case, so each setter is checked alone.
        Viewport viewport(10, 20, 100, 200);
        c.apply(viewport);
        EXPECT_EQ(rect(viewport), c.expected) << c.what;
    }
    // The truncated integers are what the float getters return, so 10.9,-3.7 reads back as
    // 10.0,-3.0.
    Viewport viewport(10, 20, 100, 200);
    viewport.SetPositionXY(10.9f, -3.7f);
    EXPECT_EQ(viewport.GetPositionValue(), Vector2D(10.0f, -3.0f));
    float x = 0, y = 0;
    viewport.GetPositionXY(x, y);
    EXPECT_EQ(x, 10.0f);
    EXPECT_EQ(y, -3.0f);
    EXPECT_EQ(viewport.GetWidthValue(), 100);
    EXPECT_EQ(viewport.GetHeightValue(), 200);
}

// A registry viewport has the 800x600 default, no camera and opaque black clearing. A new clear
// colour reaches the engine viewport immediately.
TEST(ViewportTest, RegisteredWithTheDefaultRectangleAndKeepsItsValues)
{
    Core::ObjectHandle<Viewport> viewport(dynamic_cast<Viewport*>(Core::ClassRegistry::CreateObject("Marrowbeck::Viewport")));
    ASSERT_TRUE(viewport);
    EXPECT_EQ(viewport->GetWidthValue(), 800);
    EXPECT_EQ(viewport->GetHeightValue(), 600);
    EXPECT_EQ(viewport->GetCameraObject(), nullptr);
    EXPECT_EQ(viewport->GetClearColorValue(), Color(0.0f, 0.0f, 0.0f, 1.0f));
    viewport->SetClearColorValue(Color(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(viewport->GetEngineViewport()->GetClearColor(), Color(0.1f, 0.2f, 0.3f, 0.4f));
    viewport->SetNameValue("main");
    EXPECT_EQ(viewport->GetNameValue(), "main");
}

class ViewportGameTest : public Marrowbeck::Testing::GameTest
{
protected:
    // The listener and fly state are cleared before BuildGame. `built` stays null when the fixture
    // is skipped.
    void SetUp() override
    {
        GameTest::SetUp();
        if (IsSkipped())
            return;
        Camera::ResetProcessState();
        built = BuildGame(2);
    }
    // Resets after the game fixture's teardown, so no camera state outlives the test.
    void TearDown() override
    {
        GameTest::TearDown();
        Camera::ResetProcessState();
    }

    struct Rgb
    {
        int r, g, b;
        bool operator==(const Rgb&) const = default;
    };

    // The read-back buffer is rows of 160 pixels with 3 bytes each, so (100,10) starts at
    // (10*160+100)*3 = 5100.
    Rgb PixelAt(int x, int y) const
    {
        const std::size_t at = (static_cast<std::size_t>(y) * 160 + x) * 3;
        return Rgb{pixels[at], pixels[at + 1], pixels[at + 2]};
    }

    // Updates the scene graph and clears the whole screen to black. It then lets each viewport, in
    // list order, prepare its rendering, and reads every pixel back into `pixels`.
    void Draw(std::initializer_list<Viewport*> viewports)
    {
        Engine::SceneGraph& graph = *built->GetSceneGraph();
        graph.UpdateAsCurrent(0.0f);
        graph.ClearScreen(Color(0.0f, 0.0f, 0.0f, 1.0f));
        for (Viewport* viewport : viewports)
            viewport->PrepareRender(0.016f);
        built->GetRenderer()->ReadPixels(pixels);
    }

    // Whether any pixel of the rectangle is `colour`; white counts for any pixel with red and
    // blue (a line between two pixel rows is drawn half into each).
    bool AnyIn(int x0, int y0, int x1, int y1, Rgb colour) const
    {
        // Exact colours are compared only when not asking for white. White accepts any pixel with
        // red and blue at 100 or more, to catch the half-intensity rows of a line.
        const bool white = colour == Rgb{255, 255, 255};
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
            {
                const Rgb p = PixelAt(x, y);
                if (white ? p.r >= 100 && p.b >= 100 : p == colour)
                    return true;
            }
        return false;
    }

    // A PNG of w x h pixels of one colour.
    void WritePicture(const std::string& relative, int w, int h)
    {
        PAL::Bitmap bitmap;
        bitmap.width = w;
        bitmap.height = h;
        // Four bytes per pixel, each set to 255.
        bitmap.pixels.assign(static_cast<std::size_t>(w) * h * 4, 255);
        // The relative path is placed below the program folder, and missing parent folders are
        // created before the PNG is saved.
        const std::filesystem::path path = programFolder.Path(relative);
        std::filesystem::create_directories(path.parent_path());
        ASSERT_TRUE(PAL::SavePng(path.string(), bitmap));
    }

    Marrowbeck::Game* built = nullptr;
    std::vector<std::uint8_t> pixels;
};

// The left viewport has no camera and the right one does. The left keeps the screen's black:
// neither its red clear colour nor the line appears. The right is cleared green and shows the
// horizontal line near its vertical middle (rows 50 to 70), with none in rows 0 to 45.
TEST_F(ViewportGameTest, PrepareRenderDrawsTheCamerasViewIntoTheRectangleOnly)
{
    Core::ObjectHandle<Camera> camera(new Camera(45.0f));
    // At 145 units a 120-pixel high view shows about one unit per pixel.
    camera->SetZOrderValue(145.0f);
    camera->UpdateTransform();
    Core::ObjectHandle<Marrowbeck::Line> line(new Marrowbeck::Line(Vector2D(-1000, 0), Vector2D(1000, 0)));
    built->GetSceneGraph()->AddChild(camera->GetSceneGroup());
    built->GetSceneGraph()->AddChild(line->GetSceneGroup());

    Core::ObjectHandle<Viewport> without(new Viewport(0, 0, 80, 120));
    without->SetClearColorValue(Color(1.0f, 0.0f, 0.0f, 1.0f));
    Core::ObjectHandle<Viewport> with(new Viewport(80, 0, 80, 120));
    with->SetClearColorValue(Color(0.0f, 1.0f, 0.0f, 1.0f));
    with->SetCameraValue(camera.Get());
    EXPECT_EQ(with->GetCameraObject(), camera.Get());

    Draw({without.Get(), with.Get()});
    const Rgb red{255, 0, 0}, green{0, 255, 0}, white{255, 255, 255}, black{0, 0, 0};
    EXPECT_EQ(PixelAt(100, 10), green);
    EXPECT_EQ(PixelAt(159, 119), green);
    EXPECT_TRUE(AnyIn(80, 50, 160, 70, white)) << "the line through the camera's view";
    EXPECT_FALSE(AnyIn(80, 0, 160, 45, white));
    EXPECT_FALSE(AnyIn(0, 0, 80, 120, red));
    EXPECT_FALSE(AnyIn(0, 0, 80, 120, white));
    EXPECT_EQ(PixelAt(40, 60), black);

    // A released (destroyed) camera is no longer drawn, also once only the viewport holds it.
    camera->RequestDestroy();
    camera->Release();
    camera = nullptr;
    ASSERT_TRUE(with->GetCameraObject());
    Draw({without.Get(), with.Get()});
    EXPECT_FALSE(AnyIn(0, 0, 160, 120, green));
    EXPECT_FALSE(AnyIn(0, 0, 160, 120, white));
    with->SetCameraValue(nullptr);
    Draw({with.Get()});
    EXPECT_FALSE(AnyIn(0, 0, 160, 120, green));
}

// After a viewport of 120x90 draws through the camera, the node's frustum equals, exactly and not
// within a tolerance, one built for that size. PrepareRender therefore builds it from the
// viewport's width and height. A 240-wide build gives different corners.
TEST_F(ViewportGameTest, TheFrustumOfAViewSizeIsTheNodesOwn)
{
    Core::ObjectHandle<Camera> camera(new Camera(45.0f));
    camera->SetPositionXY(30.0f, -20.0f);
    camera->SetZOrderValue(200.0f);
    camera->UpdateTransform();
    built->GetSceneGraph()->AddChild(camera->GetSceneGroup());
    Core::ObjectHandle<Viewport> viewport(new Viewport(0, 0, 120, 90));
    viewport->SetCameraValue(camera.Get());
    Draw({viewport.Get()});
    Math::Frustum built_;
    camera->BuildFrustum(built_, 120, 90);
    const Math::Frustum& own = camera->GetEngineCamera()->GetFrustum();
    for (int i = 0; i < Math::Frustum::CornerCount; ++i)
        EXPECT_EQ(built_.corners[i], own.corners[i]) << i;
    for (int i = 0; i < Math::Frustum::PlaneCount; ++i)
    {
        EXPECT_EQ(built_.planes[i].normal, own.planes[i].normal) << i;
        EXPECT_EQ(built_.planes[i].d, own.planes[i].d) << i;
    }
    // Another size gives another frustum.
    Math::Frustum wide;
    camera->BuildFrustum(wide, 240, 90);
    EXPECT_NE(wide.corners[0], own.corners[0]);
}

// The saved form written by hand: name, no camera, rectangle, colour, level name, file name.
std::vector<std::uint8_t> SavedViewport(const char* levelName, const char* fileName)
{
    Core::MemoryFile file;
    file << Core::String("saved");
    file.Write8(0);
    for (std::int32_t v : {5, 6, 70, 80})
        Core::WriteInt32(file, v);
    for (float v : {0.25f, 0.5f, 0.75f, 1.0f})
        Core::WriteFloat(file, v);
    file << Core::String(levelName);
    file << Core::String(fileName);
    return file.GetBuffer().bytes;
}

// The background is set by its full path and loads as an 8-pixel-wide image. Save writes only its
// last part, "back.png", and an empty level name.
TEST_F(ViewportGameTest, SavingStoresOnlyTheBackgroundsFileNameAndTheLevelName)
{
    WritePicture("pics/back.png", 8, 4);
    Core::ObjectHandle<Viewport> viewport(new Viewport(5, 6, 70, 80));
    viewport->SetNameValue("saved");
    viewport->SetClearColorValue(Color(0.25f, 0.5f, 0.75f, 1.0f));
    viewport->SetBackgroundValue(ProgramPath("\\pics\\back.png"));
    EXPECT_EQ(viewport->GetBackgroundValue(), ProgramPath("\\pics\\back.png"));
    ASSERT_TRUE(viewport->GetEngineViewport()->GetBackground());
    EXPECT_EQ(viewport->GetEngineViewport()->GetBackground().Get()->GetWidth(), 8);
    Core::MemoryFile file;
    viewport->Save(file);
    // No level is current: the level name is empty.
    EXPECT_EQ(file.GetBuffer().bytes, SavedViewport("", "back.png"));
}

TEST_F(ViewportGameTest, LoadingRebuildsTheBackgroundInsideTheLevelsFolder)
{
    WritePicture("Resources/Viewports Backgrounds/Forest/back.png", 8, 4);
    struct Case
    {
        const char* levelName;
        const char* fileName;
        const char* expected; // below the program folder; empty: no background
    };
    const Case cases[] = {
        {"Forest", "back.png", "\\Resources\\Viewports Backgrounds\\Forest\\back.png"},
        {"up\\..\\Forest", "C:\\other\\back.png", "\\Resources\\Viewports Backgrounds\\Forest\\back.png"},
        {"../Forest", "x/../back.png", "\\Resources\\Viewports Backgrounds\\Forest\\back.png"},
        {"..", "back.png", "\\Resources\\Viewports Backgrounds\\\\back.png"},
        {"Forest", "..", ""},
        {"Forest", "pics\\..", ""},
        {"Forest", "", ""},
    };
    // The rectangle, colour and name load the same in every case, whatever happens to the
    // background.
    for (const Case& c : cases)
    {
        const std::vector<std::uint8_t> bytes = SavedViewport(c.levelName, c.fileName);
        Core::MemoryFile reader(bytes.data(), bytes.size());
        Core::ObjectHandle<Viewport> viewport(new Viewport());
        viewport->Load(reader);
        EXPECT_FALSE(reader.HasFailed()) << c.levelName << " " << c.fileName;
        std::int32_t x, y, w, h;
        viewport->GetRect(x, y, w, h);
        EXPECT_EQ((std::vector<std::int32_t>{x, y, w, h}), (std::vector<std::int32_t>{5, 6, 70, 80}));
        EXPECT_EQ(viewport->GetClearColorValue(), Color(0.25f, 0.5f, 0.75f, 1.0f));
        EXPECT_EQ(viewport->GetNameValue(), "saved");
        // A file name that is empty or ends in ".." leaves no background value and no engine
        // background.
        if (*c.expected == 0)
        {
            EXPECT_EQ(viewport->GetBackgroundValue(), "") << c.levelName << " " << c.fileName;
            EXPECT_FALSE(viewport->GetEngineViewport()->GetBackground()) << c.levelName << " " << c.fileName;
            continue;
        }
        EXPECT_EQ(viewport->GetBackgroundValue(), ProgramPath(c.expected)) << c.levelName << " " << c.fileName;
        ASSERT_TRUE(viewport->GetEngineViewport()->GetBackground());
        // A level of ".." becomes empty, giving a doubled separator and a path where no picture
        // was written. The background object still exists, but its size is not checked.
        if (std::string(c.levelName) != "..")
        {
            EXPECT_EQ(viewport->GetEngineViewport()->GetBackground().Get()->GetWidth(), 8) << c.levelName;
            EXPECT_EQ(viewport->GetEngineViewport()->GetBackground().Get()->GetHeight(), 4) << c.levelName;
        }
    }
}

// The camera is saved inside the viewport. Loading gives a different camera object with the same
// 55-degree field of view, and the background stays empty.
TEST_F(ViewportGameTest, SavedAndLoadedWithItsCamera)
{
    Core::ObjectHandle<Camera> camera(new Camera(55.0f));
    Core::ObjectHandle<Viewport> viewport(new Viewport(1, 2, 3, 4));
    viewport->SetCameraValue(camera.Get());
    viewport->SetNameValue("hud");
    Core::ObjectHandle<Viewport> loaded = RoundTrip(*viewport);
    ASSERT_TRUE(loaded);
    ASSERT_TRUE(loaded->GetCameraObject());
    EXPECT_NE(loaded->GetCameraObject(), camera.Get());
    EXPECT_EQ(loaded->GetCameraObject()->GetFOVValue(), 55.0f);
    EXPECT_EQ(loaded->GetNameValue(), "hud");
    EXPECT_EQ(loaded->GetWidthValue(), 3);
    EXPECT_EQ(loaded->GetBackgroundValue(), "");
}

} // namespace
