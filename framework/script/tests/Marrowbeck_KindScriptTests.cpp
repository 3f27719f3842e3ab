// The kinds' own entries (sprite, text, sound, camera), the viewport's, the juke-box's and the
// sprite animation's tables from scripts; every script constructor with each argument form; the
// kinds' Clone with and without a script; and who owns what scripts make: the owners that delete
// take an object once, counted holders keep theirs, and the rest goes at the next level switch.

#include "framework/script/tests/Marrowbeck_ScriptTableFixture.h"

#include "framework/Marrowbeck_JukeBox.h"
#include "script/Script_LuaScript.h"
#include "sound/testing/Sound_TestSupport.h"

#include <set>

namespace
{

using Marrowbeck::Testing::ScriptRow;

// Adds to the shared fixture a short tone WAV and two script globals, TONE and WALK, holding the
// tone's and the walk sheet's paths, so rows in this file can build sounds, juke-boxes and
// animations from files.
class KindScriptTest : public Marrowbeck::Testing::ScriptTableTest
{
protected:
    void SetUp() override
    {
        ScriptTableTest::SetUp();
        // The base returns before building the game when the test is skipped, so the steps below
        // could have no game or Lua state to work on.
        if (IsSkipped())
            return;
        // The folder must exist before WriteToneWav writes into it; ASSERT_TRUE on the next line
        // ends SetUp if writing fails.
        std::filesystem::create_directories(programFolder.Path("Resources/Sounds"));
        ASSERT_TRUE(SoundTesting::WriteToneWav(programFolder.Path("Resources/Sounds/tone.wav"), 1, 22050, 2205));
        // Scripts see the tone under the game's program directory joined with backslashes, the
        // same form Sheet uses for walkPath.
        const std::string sounds = std::string(Marrowbeck::Game::GetProgramDirectory().c_str()) + "\\Resources\\Sounds\\";
        // Lua long brackets keep the backslashes in both paths literal, where a quoted Lua string
        // would read them as escapes; RunChunk answering "" is what the assert takes as success.
        ASSERT_EQ(ScriptTesting::RunChunk(Shared(), "TONE = [[" + sounds + "tone.wav]] WALK = [[" +
                                                        std::string(walkPath.c_str()) + "]]"),
                  "");
    }

    // The rows of `className` must call every entry that is the class's own (not the game
    // object's).
    static void ExpectOwnEntriesCalled(const char* className, const std::vector<ScriptRow>& rows)
    {
        // Coverage is counted by each row's method label, not by what its chunk calls: a row
        // labelled "Play" that also calls IsPlaying covers only Play.
        std::set<std::string> called;
        for (const ScriptRow& row : rows)
            called.insert(row.method);
        // The game object's entries are collected so entries the kind shares with it are not
        // demanded here; for example, no Sprite row needs to cover GetID.
        std::set<std::string> gameObject;
        // A method table ends at the entry whose name is null; both loops stop there.
        for (const ScriptMethod* entry = Marrowbeck::GameObjectScriptClass.methods; entry->name; ++entry)
            gameObject.insert(entry->name);
        // The looked-up class is used without a null check, so className must name a registered
        // script class. The two network entries are left out of the demand as well.
        for (const ScriptMethod* entry = FindScriptClass(className)->methods; entry->name; ++entry)
            if (!gameObject.count(entry->name) && std::string(entry->name) != "SaveNetworkData" &&
                std::string(entry->name) != "LoadNetworkData")
            {
                // The failure message names the class and the missing entry, e.g.
                // "Sprite.GoToLastFrame".
                EXPECT_TRUE(called.count(entry->name)) << className << "." << entry->name;
            }
    }
};

// Rows run in order against the one shared hero, and later rows read state that earlier rows left.
// SetCurrentFrameIndex(2) leaves frame 2 for the next row to read, and GoToLastFrame then gives 3,
// the last of walk's four frames.
TEST_F(KindScriptTest, SpriteRows)
{
    // Most setter rows end with a bare call and expect the earlier value kept:
    // SetAnimationSpeed(2) then SetAnimationSpeed() still reads 2. The flip rows instead expect
    // false after the bare call. Out-of-range indices read 0 (GetFramesCount(7),
    // GetFrameWidth(-1)), a missing index returns nothing ("[]"), and a wrong type is an error.
    // The delays are 0.1 for walk and 0.25 for jump. Clone keeps the name "hero" and reports no
    // layer and a new ID.
    const std::vector<ScriptRow> rows = {
        {"SetFlipHorizontal", "hero:SetFlipHorizontal(true) local a = hero:GetFlipHorizontal() hero:SetFlipHorizontal() "
                              "return S(a, hero:GetFlipHorizontal())", "[true;false]"},
        {"GetFlipHorizontal", "return S(hero:GetFlipHorizontal())", "[false]"},
        {"SetFlipVertical", "hero:SetFlipVertical(true) local a = hero:GetFlipVertical() hero:SetFlipVertical() "
                            "return S(a, hero:GetFlipVertical())", "[true;false]"},
        {"GetFlipVertical", "return S(hero:GetFlipVertical())", "[false]"},
        {"GetAnimationsCount", "return S(hero:GetAnimationsCount())", "[2]"},
        {"GetFramesCount", "return S(hero:GetFramesCount(0), hero:GetFramesCount(1), hero:GetFramesCount(7))", "[4;2;0]"},
        {"GetFramesCount", "return S(hero:GetFramesCount())", "[]"},
        {"GetFramesCount", "hero:GetFramesCount('x')", "error"},
        {"GetFrameWidth", "return S(hero:GetFrameWidth(0), hero:GetFrameWidth(1), hero:GetFrameWidth(-1))", "[16;8;0]"},
        {"GetFrameWidth", "return S(hero:GetFrameWidth())", "[]"},
        {"GetFrameHeight", "return S(hero:GetFrameHeight(0), hero:GetFrameHeight(1))", "[16;8]"},
        {"GetFrameHeight", "return S(hero:GetFrameHeight())", "[]"},
        {"GetFrameDelay", "return S(hero:GetFrameDelay(0, 1), hero:GetFrameDelay(1, 0), hero:GetFrameDelay(0, 99))",
         "[0.1;0.25;0]"},
        {"GetFrameDelay", "return S(hero:GetFrameDelay(0))", "[]"},
        {"GetCurrentAnimationIndex", "return S(hero:GetCurrentAnimationIndex())", "[0]"},
        {"GetCurrentAnimationName", "return S(hero:GetCurrentAnimationName())", "[walk]"},
        {"SetCurrentAnimationIndex", "hero:SetCurrentAnimationIndex(1) hero:SetCurrentAnimationIndex() "
                                     "return S(hero:GetCurrentAnimationIndex(), hero:GetCurrentAnimationName())",
         "[1;jump]"},
        {"SetCurrentAnimationName", "hero:SetCurrentAnimationName('walk', true) hero:SetCurrentAnimationName() "
                                    "return S(hero:GetCurrentAnimationIndex())", "[0]"},
        {"SetCurrentAnimationName", "hero:SetCurrentAnimationName({})", "error"},
        {"SetCurrentFrameIndex", "hero:SetCurrentFrameIndex(2) hero:SetCurrentFrameIndex() "
                                 "return S(hero:GetCurrentFrameIndex())", "[2]"},
        {"GetCurrentFrameIndex", "return S(hero:GetCurrentFrameIndex())", "[2]"},
        {"GetCurrentFrameDelay", "return S(hero:GetCurrentFrameDelay())", "[0.1]"},
        {"GoToLastFrame", "hero:GoToLastFrame() return S(hero:GetCurrentFrameIndex())", "[3]"},
        {"GoToFirstFrame", "hero:GoToFirstFrame(true) return S(hero:GetCurrentFrameIndex())", "[0]"},
        {"IsEndOfAnimation", "return S(hero:IsEndOfAnimation())", "[false]"},
        {"SetLoop", "hero:SetLoop(false) local a = hero:GetLoop() hero:SetLoop(true) hero:SetLoop() "
                    "return S(a, hero:GetLoop())", "[false;true]"},
        {"GetLoop", "return S(hero:GetLoop())", "[true]"},
        {"SetAnimationSpeed", "hero:SetAnimationSpeed(2) hero:SetAnimationSpeed() return S(hero:GetAnimationSpeed())",
         "[2]"},
        {"SetAnimationSpeed", "hero:SetAnimationSpeed(-1) return S(hero:GetAnimationSpeed())", "[0]"},
        {"GetAnimationSpeed", "hero:SetAnimationSpeed(1) return S(hero:GetAnimationSpeed())", "[1]"},
        {"Play", "hero:Play() return S(hero:IsPlaying(), hero:IsPaused())", "[true;false]"},
        {"Pause", "hero:Pause() return S(hero:IsPaused())", "[true]"},
        {"IsPaused", "hero:Play(true) return S(hero:IsPaused())", "[false]"},
        {"Play", "hero:Play(false) return S(hero:IsPlaying())", "[false]"},
        {"Stop", "hero:Play() hero:Stop() return S(hero:IsPlaying())", "[false]"},
        {"IsPlaying", "return S(hero:IsPlaying())", "[false]"},
        {"IsInViewport", "return S(hero:IsInViewport(view), hero:IsInViewport(0), hero:IsInViewport(5))",
         "[true;true;false]"},
        {"IsInViewport", "return S(hero:IsInViewport('x'))", "[]"},
        {"IsInViewport", "hero:IsInViewport(hero)", "error"},
        {"SetHUDObject", "hero:SetHUDObject(true) local a = hero:IsHUDObject() hero:SetHUDObject(false) "
                         "hero:SetHUDObject() return S(a, hero:IsHUDObject())", "[true;false]"},
        {"IsHUDObject", "return S(hero:IsHUDObject())", "[false]"},
        {"SetCollisionActorIndex", "hero:SetCollisionActorIndex(3) hero:SetCollisionActorIndex()", "nil"},
        {"SetVisibleCollisionData", "hero:SetVisibleCollisionData(true) hero:SetVisibleCollisionData() "
                                    "return S(hero:GetVisibleCollisionData())", "[true]"},
        {"GetVisibleCollisionData", "hero:SetVisibleCollisionData(false) return S(hero:GetVisibleCollisionData())",
         "[false]"},
        {"SetCollisionDataColor", "hero:SetCollisionDataColor({R = 1, G = 0.5, B = 0.25, A = 1}) "
                                  "hero:SetCollisionDataColor(3) return S(hero:GetCollisionDataColor())",
         "[C(1,0.5,0.25,1)]"},
        {"GetCollisionDataColor", "return S(hero:GetCollisionDataColor())", "[C(1,0.5,0.25,1)]"},
        {"SetVisibleBoundingRectangle", "hero:SetVisibleBoundingRectangle(true) "
                                        "return S(hero:GetVisibleBoundingRectangle())", "[true]"},
        {"GetVisibleBoundingRectangle", "hero:SetVisibleBoundingRectangle(false) "
                                        "return S(hero:GetVisibleBoundingRectangle())", "[false]"},
        {"SetBoundingRectangleColor", "hero:SetBoundingRectangleColor({R = 0, G = 0, B = 1, A = 0.5}) "
                                      "hero:SetBoundingRectangleColor() return S(hero:GetBoundingRectangleColor())",
         "[C(0,0,1,0.5)]"},
        {"GetBoundingRectangleColor", "return S(hero:GetBoundingRectangleColor())", "[C(0,0,1,0.5)]"},
        {"Clone", "local c = hero:Clone() return S(c, c:GetAnimationsCount(), c:GetLayer(), c:GetID() ~= hero:GetID())",
         "[hero;2;nil;true]"},
    };
    // RunRows checks each answer and that the Lua stack height is unchanged; the prefix labels any
    // failure.
    RunRows(rows, "Sprite: ");
    // Checked against the same rows, so a new Sprite entry with no row fails here.
    ExpectOwnEntriesCalled("Sprite", rows);
    // Scripts have no getter for this index, so the row only expects nil. Here C++ confirms that 3
    // was stored and that the bare call after it left 3 in place.
    EXPECT_EQ(hero->GetCollisionActorIndexValue(), 3);
}

// Three kinds share one test and one Lua state. Each has its own table and coverage check, and
// state carries across rows: label's text "changed" from the first row is what its Clone row
// reads.
TEST_F(KindScriptTest, TextSoundCameraRows)
{
    const std::vector<ScriptRow> rows = {
        {"SetText", "label:SetText('changed') label:SetText() return S(label:GetText())", "[changed]"},
        {"GetText", "return S(label:GetText())", "[changed]"},
        {"SetText", "label:SetText({})", "error"},
        {"SetHUDObject", "label:SetHUDObject(true) local a = label:IsHUDObject() label:SetHUDObject(false) "
                         "return S(a, label:IsHUDObject())", "[true;false]"},
        {"IsHUDObject", "return S(label:IsHUDObject())", "[false]"},
        {"Clone", "local c = label:Clone() return S(c, c:GetText())", "[label;changed]"},
    };
    RunRows(rows, "Text: ");
    ExpectOwnEntriesCalled("Text", rows);

    // beep was built with Sound() and no file, so its rows expect an empty name, volume 1, pitch
    // 1, intensity 10 and nothing playing even after Play. SetVolume(-1) and SetPitch(0) leave the
    // earlier 0.5 and 2. The `tone` global made from TONE is reused by the rows after it, and its
    // clone keeps the file and looping but does not play.
    const std::vector<ScriptRow> soundRows = {
        {"GetFileName", "return S(beep:GetFileName())", "[]"},
        {"GetVolume", "return S(beep:GetVolume())", "[1]"},
        {"SetVolume", "beep:SetVolume(0.5) beep:SetVolume(-1) beep:SetVolume() return S(beep:GetVolume())", "[0.5]"},
        {"GetPitch", "return S(beep:GetPitch())", "[1]"},
        {"SetPitch", "beep:SetPitch(2) beep:SetPitch(0) return S(beep:GetPitch())", "[2]"},
        {"GetIntensity", "return S(beep:GetIntensity())", "[10]"},
        {"SetIntensity", "beep:SetIntensity(4) beep:SetIntensity() return S(beep:GetIntensity())", "[4]"},
        {"GetLooping", "return S(beep:GetLooping())", "[false]"},
        {"SetLooping", "beep:SetLooping(true) beep:SetLooping() return S(beep:GetLooping())", "[true]"},
        // Nothing loaded: nothing plays.
        {"Play", "beep:Play() beep:Play(true) return S(beep:IsPlaying())", "[false]"},
        {"Pause", "beep:Pause() return S(beep:IsPlaying())", "[false]"},
        {"Rewind", "beep:Rewind() return S(beep:IsPlaying())", "[false]"},
        {"Stop", "beep:Stop() return S(beep:IsPlaying())", "[false]"},
        {"IsPlaying", "return S(beep:IsPlaying())", "[false]"},
        // A sound made from a file plays.
        {"Play", "tone = Sound(TONE, 0, 10, true) tone:Play() return S(tone:IsPlaying(), tone:GetFileName() ~= '')",
         "[true;true]"},
        {"Pause", "tone:Pause() return S(tone:IsPlaying())", "[false]"},
        {"Rewind", "tone:Rewind() tone:Play(true) return S(tone:IsPlaying())", "[true]"},
        {"Stop", "tone:Stop() return S(tone:IsPlaying())", "[false]"},
        {"Clone", "local c = tone:Clone() return S(c:GetFileName() == tone:GetFileName(), c:GetLooping(), c:IsPlaying())",
         "[true;true;false]"},
    };
    // Failures here are labelled "Sound: ".
    RunRows(soundRows, "Sound: ");
    // Coverage is taken from soundRows, so beep's and tone's rows both count toward Sound's
    // entries.
    ExpectOwnEntriesCalled("Sound", soundRows);

    // eye starts at FOV 45 (BuildLevel's Camera(45.0f)) and is the active listener. In the
    // MakeActiveListener row another camera takes the listener role, so eye reports false; then
    // eye takes it back and the other camera reports false. The clone keeps the 60 set two rows
    // earlier but does not become the listener.
    const std::vector<ScriptRow> cameraRows = {
        {"GetFOV", "return S(eye:GetFOV())", "[45]"},
        {"SetFOV", "eye:SetFOV(60) eye:SetFOV() return S(eye:GetFOV())", "[60]"},
        {"SetFOV", "eye:SetFOV('x')", "error"},
        {"IsActiveListener", "return S(eye:IsActiveListener())", "[true]"},
        {"MakeActiveListener", "local other = Camera(30) other:MakeActiveListener() "
                               "local was = eye:IsActiveListener() eye:MakeActiveListener() "
                               "return S(was, other:IsActiveListener(), eye:IsActiveListener(), other:GetFOV())",
         "[false;false;true;30]"},
        {"UpdateFromKeyboard", "eye:UpdateFromKeyboard()", "nil"},
        {"Clone", "local c = eye:Clone() return S(c, c:GetFOV(), c:IsActiveListener())", "[eye;60;false]"},
    };
    // Failures here are labelled "Camera: ".
    RunRows(cameraRows, "Camera: ");
    // Checks that cameraRows cover each entry Camera adds beyond the game object's.
    ExpectOwnEntriesCalled("Camera", cameraRows);
}

TEST_F(KindScriptTest, ViewportJukeBoxAndAnimationRows)
{
    // view is BuildLevel's Viewport(0, 0, 160, 120). Set with only three numbers leaves 1, 2, 30,
    // 40 as they were, and SetWidth(-5) reads 0. SetPosition(3.7, -2.5) reads P(3,-2), dropping
    // fractions toward zero. A fresh Viewport returns no values from GetCamera until one is set,
    // and SetCamera(3) leaves eye in place.
    const std::vector<ScriptRow> rows = {
        {"GetWidth", "return S(view:GetWidth(), view:GetHeight())", "[160;120]"},
        {"GetHeight", "return S(view:GetHeight())", "[120]"},
        {"Get", "return S(view:Get())", "[0;0;160;120]"},
        {"Set", "view:Set(1, 2, 30, 40) view:Set(1, 2, 3) return S(view:Get())", "[1;2;30;40]"},
        {"Set", "view:Set(1, 2, 'x', 4)", "error"},
        {"SetWidth", "view:SetWidth(-5) view:SetWidth() return S(view:GetWidth())", "[0]"},
        {"SetHeight", "view:SetHeight(50) return S(view:GetHeight())", "[50]"},
        {"SetPosition", "view:SetPosition(3.7, -2.5) return S(view:GetPosition())", "[P(3,-2)]"},
        {"SetPosition", "view:SetPosition({X = 5, Y = 6}) view:SetPosition(1) return S(view:GetPositionX(), "
                        "view:GetPositionY())", "[5;6]"},
        {"SetPositionX", "view:SetPositionX(7) return S(view:GetPositionX())", "[7]"},
        {"SetPositionY", "view:SetPositionY(8) return S(view:GetPosition())", "[P(7,8)]"},
        {"GetPosition", "return S(view:GetPosition())", "[P(7,8)]"},
        {"GetPositionX", "return S(view:GetPositionX())", "[7]"},
        {"GetPositionY", "return S(view:GetPositionY())", "[8]"},
        {"SetClearColor", "view:SetClearColor({R = 0.5, G = 0.5, B = 0.5, A = 1}) view:SetClearColor(2) "
                          "return S(view:GetClearColor())", "[C(0.5,0.5,0.5,1)]"},
        {"GetClearColor", "return S(view:GetClearColor())", "[C(0.5,0.5,0.5,1)]"},
        {"GetCamera", "return S(view:GetCamera())", "[eye]"},
        {"SetCamera", "local v = Viewport() local a = select('#', v:GetCamera()) v:SetCamera(eye) v:SetCamera(3) "
                      "return S(a, v:GetCamera())", "[0;eye]"},
        {"SetCamera", "view:SetCamera(hero)", "error"},
        {"SetName", "view:SetName('renamed') view:SetName() return S(view:GetName())", "[renamed]"},
        {"GetName", "view:SetName('main') return S(view:GetName())", "[main]"},
        {"SetBackground", "view:SetBackground('') view:SetBackground() return S(view:GetBackground())", "[]"},
        {"GetBackground", "return S(view:GetBackground())", "[]"},
    };
    // Failures here are labelled "Viewport: ".
    RunRows(rows, "Viewport: ");
    // Checks that viewport rows cover each entry Viewport adds beyond the game object's.
    ExpectOwnEntriesCalled("Viewport", rows);

    // JukeBox(TONE, TONE) holds two tracks of the same file, indexed from 0; after StopMusic the
    // current track reads -1. SetCurrentPlaylist answers true for "Default", false for an unknown
    // name and nothing when no name is given. The `box` global stays for the checks after the
    // rows.
    const std::vector<ScriptRow> jukeRows = {
        {"PlayMusic", "box = JukeBox(TONE, TONE) box:PlayMusic() return S(box:IsPlaying(), box:GetCurrentTrack())",
         "[true;0]"},
        {"IsPlaying", "return S(box:IsPlaying())", "[true]"},
        {"NextTrack", "box:NextTrack() return S(box:GetCurrentTrack())", "[1]"},
        {"PreviousTrack", "box:PreviousTrack() return S(box:GetCurrentTrack())", "[0]"},
        {"PauseMusic", "box:PauseMusic() return S(box:IsPlaying())", "[false]"},
        {"RewindMusic", "box:RewindMusic()", "nil"},
        {"StopMusic", "box:StopMusic() return S(box:IsPlaying())", "[false]"},
        {"GetCurrentTrack", "return S(box:GetCurrentTrack())", "[-1]"},
        {"PlayMusic", "box:PlayMusic(1) return S(box:GetCurrentTrack())", "[1]"},
        // The gain follows at the juke-box's next update (it starts from silence).
        {"SetMusicVolume", "box:SetMusicVolume(0.5) box:SetMusicVolume(0.25, 0) box:SetMusicVolume() "
                           "return S(box:GetMusicVolume())", "[0]"},
        {"GetMusicVolume", "return S(box:GetMusicVolume())", "[0]"},
        {"PlayMusic", "box:PlayMusic('x')", "error"},
        {"SetCurrentPlaylist", "return S(box:SetCurrentPlaylist('Default'), box:SetCurrentPlaylist('none'))",
         "[true;false]"},
        {"SetCurrentPlaylist", "return S(box:SetCurrentPlaylist())", "[]"},
        {"SetRepeat", "box:SetRepeat(true) box:SetRepeat() return S(box:GetRepeat())", "[true]"},
        {"GetRepeat", "box:SetRepeat(false) return S(box:GetRepeat())", "[false]"},
        {"SetShuffle", "box:SetShuffle(true) return S(box:GetShuffle())", "[true]"},
        {"GetShuffle", "box:SetShuffle(false) return S(box:GetShuffle())", "[false]"},
        {"SetFadeTime", "box:SetFadeTime(2) box:SetFadeTime() return S(box:GetFadeTime())", "[2]"},
        {"GetFadeTime", "return S(box:GetFadeTime())", "[2]"},
    };
    {
        // Held still: the 0.1 s track would otherwise end between two rows on a loaded machine.
        SoundTesting::HeldDevice held(*game->GetSoundEnginePtr());
        // If the engine could not be held, the test stops before any juke-box row runs; the hold
        // ends at the closing brace below.
        ASSERT_TRUE(held.IsHeld());
        RunRows(jukeRows, "JukeBox: ");
    }
    // Done after the held block, since coverage needs no sound.
    ExpectOwnEntriesCalled("JukeBox", jukeRows);
    // lua_getglobal pushes `box`, LuaToAnyObject reads it from the top, and lua_pop restores the
    // stack height.
    lua_getglobal(Shared(), "box");
    auto* box = static_cast<Marrowbeck::JukeBox*>(LuaToAnyObject(Shared(), -1));
    lua_pop(Shared(), 1);
    ASSERT_NE(box, nullptr);
    // GetMusicVolume read 0 in the rows, but the stored target is 0.25 from SetMusicVolume(0.25,
    // 0); the bare call after it did not change it.
    EXPECT_EQ(box->GetTargetMusicVolume(), 0.25f);
    // The 2 from SetFadeTime(2) survives the bare SetFadeTime() that followed it.
    EXPECT_EQ(box->GetFadeTimeValue(), 2.0f);
    // Stops the box's music from a script; StopMusic returns nothing, so Call answers "nil".
    EXPECT_EQ(Call("box:StopMusic()"), "nil");

    // SpriteAnimation(WALK, 4, 1, ...) takes one delay per frame, so GetFrameDelay(3) reads the
    // fourth, 0.4, and indices 9 and -1 read 0. Frame width 16 matches the walk sheet. The name is
    // empty until SetName, and the bare SetName() keeps "walk".
    const std::vector<ScriptRow> animationRows = {
        {"GetName", "walk = SpriteAnimation(WALK, 4, 1, 0.1, 0.2, 0.3, 0.4) return S(walk:GetName())", "[]"},
        {"SetName", "walk:SetName('walk') walk:SetName() return S(walk:GetName())", "[walk]"},
        {"GetFrameWidth", "return S(walk:GetFrameWidth())", "[16]"},
        {"GetFrameHeight", "return S(walk:GetFrameHeight())", "[16]"},
        {"GetFramesCount", "return S(walk:GetFramesCount())", "[4]"},
        {"GetFrameDelay", "return S(walk:GetFrameDelay(3), walk:GetFrameDelay(9), walk:GetFrameDelay(-1))",
         "[0.4;0;0]"},
        {"GetFrameDelay", "return S(walk:GetFrameDelay())", "[]"},
        {"SetLoopStartingFrame", "walk:SetLoopStartingFrame(1) walk:SetLoopStartingFrame() "
                                 "return S(walk:GetLoopStartingFrame())", "[1]"},
        {"GetLoopStartingFrame", "return S(walk:GetLoopStartingFrame())", "[1]"},
        {"SetLoopEndingFrame", "walk:SetLoopEndingFrame(2) return S(walk:GetLoopEndingFrame())", "[2]"},
        {"GetLoopEndingFrame", "return S(walk:GetLoopEndingFrame())", "[2]"},
    };
    // Failures here are labelled "SpriteAnimation: ".
    RunRows(animationRows, "SpriteAnimation: ");
    // Checks that animation rows cover each entry SpriteAnimation has beyond the game object's.
    ExpectOwnEntriesCalled("SpriteAnimation", animationRows);
}

TEST_F(KindScriptTest, EveryConstructorWithEachArgumentForm)
{
    // Each row tries one argument form. Sprite(WALK) reads frame width 64 where the four-frame
    // walk animation reads 16. Sprite(5) gives no animations, while a plain game object, or an
    // animation followed by a number, is an error. SpriteAnimation needs its delays: (WALK, 4, 1)
    // reads no frames, and (WALK, 2, 2, ...) halves the height to 8. Text('only') reads empty text
    // but Text('shown', '') reads "shown". A Sound from a missing file has an empty name. A
    // three-number Viewport falls back to 0, 0, 800, 600, and a negative width reads 0.
    const std::vector<ScriptRow> rows = {
        {"Layer", "local l = Layer() return S(l:GetZOrder(), l:GetGameObjectsCount())", "[0;0]"},
        {"Layer", "return S(Layer(2.5):GetZOrder())", "[2.5]"},
        {"Layer", "Layer('x')", "error"},
        {"GameObject", "local o = GameObject() return S(o:GetPosition(), o:GetLayer())", "[P(0,0);nil]"},
        {"Sprite", "return S(Sprite():GetAnimationsCount())", "[0]"},
        {"Sprite", "return S(Sprite(WALK):GetAnimationsCount(), Sprite(WALK):GetFrameWidth(0))", "[1;64]"},
        {"Sprite", "local a = SpriteAnimation(WALK, 4, 1, 0.1, 0.1, 0.1, 0.1) "
                   "return S(Sprite(a):GetAnimationsCount(), Sprite(a, a, a):GetAnimationsCount())", "[1;3]"},
        {"Sprite", "return S(Sprite(5):GetAnimationsCount())", "[0]"},
        {"Sprite", "Sprite(plain)", "error"},
        {"Sprite", "Sprite(SpriteAnimation(), 5)", "error"},
        {"SpriteAnimation", "local a = SpriteAnimation(WALK, 4, 1) return S(a:GetFramesCount(), a:GetFrameWidth())",
         "[0;0]"},
        {"SpriteAnimation", "return S(SpriteAnimation():GetFramesCount())", "[0]"},
        {"SpriteAnimation", "return S(SpriteAnimation(WALK, 0, 1, 0.5):GetFramesCount())", "[0]"},
        {"SpriteAnimation", "return S(SpriteAnimation(WALK, 2, 2, 0.5, 0.5):GetFrameHeight())", "[8]"},
        {"SpriteAnimation", "SpriteAnimation(WALK, 'x', 1, 0.5)", "error"},
        {"Text", "local t = Text() return S(t:GetText(), t:IsHUDObject())", "[;false]"},
        {"Text", "return S(Text('only'):GetText())", "[]"},
        {"Text", "return S(Text('shown', ''):GetText())", "[shown]"},
        {"Text", "Text('a', {})", "error"},
        {"Sound", "local s = Sound() return S(s:GetFileName(), s:GetIntensity(), s:GetLooping())", "[;10;false]"},
        {"Sound", "local s = Sound(TONE) return S(s:GetFileName() ~= '', s:GetIntensity())", "[true;10]"},
        {"Sound", "local s = Sound(TONE, 1, 3, true, 0, true) return S(s:GetIntensity(), s:GetLooping())", "[3;true]"},
        {"Sound", "return S(Sound('missing.wav'):GetFileName())", "[]"},
        {"Sound", "Sound(TONE, 'x')", "error"},
        {"Camera", "return S(Camera():GetFOV(), Camera(70):GetFOV())", "[45;70]"},
        {"Camera", "Camera('x')", "error"},
        {"Viewport", "return S(Viewport():Get())", "[0;0;800;600]"},
        {"Viewport", "return S(Viewport(1, 2, -3, 4):Get())", "[1;2;0;4]"},
        {"Viewport", "return S(Viewport(1, 2, 3):Get())", "[0;0;800;600]"},
        {"Viewport", "Viewport(1, 2, 'x', 4)", "error"},
        {"JukeBox", "return S(JukeBox():GetCurrentTrack(), JukeBox(TONE):SetCurrentPlaylist('Default'))", "[-1;true]"},
        {"JukeBox", "JukeBox({})", "error"},
    };
    // No prefix: each row's own chunk already names the constructor it tries.
    RunRows(rows);
    // The kinds made by scripts are scripted.
    EXPECT_EQ(Call("made = Sprite() return S(1)"), "[1]");
    // Reads `made` back as a C++ Sprite; the pop leaves the stack as it was.
    lua_getglobal(Shared(), "made");
    auto* made = static_cast<Marrowbeck::Sprite*>(LuaToAnyObject(Shared(), -1));
    lua_pop(Shared(), 1);
    ASSERT_NE(made, nullptr);
    // Both flags are expected: the object runs as scripted and is counted among the objects
    // scripts made.
    EXPECT_TRUE(made->IsScripted());
    EXPECT_TRUE(IsScriptMadeObject(made));
}

// Clone with a script: the clone's script runs the source's compiled chunk with itself as "self".
TEST_F(KindScriptTest, CloneOfEachKindWithAScript)
{
    // `loads` counts how often the chunk runs in the script's globals; Who reports the object's
    // name with that count.
    std::ofstream(programFolder.Path("Resources/Scripts/kind.lua"))
        << "loads = (loads or 0) + 1\nfunction Who() return self:GetName() .. ':' .. loads end\n";
    // Sprite, Text and Camera are cast to GameObject so one loop can give each the same script.
    for (Marrowbeck::GameObject* object : {static_cast<Marrowbeck::GameObject*>(hero),
                                            static_cast<Marrowbeck::GameObject*>(label),
                                            static_cast<Marrowbeck::GameObject*>(eye)})
    {
        // The object must be marked scripted and given a file before StartScript, and the assert
        // requires that a script came out.
        object->SetScriptedValue(true);
        object->SetScriptName("kind.lua");
        object->StartScript(true);
        ASSERT_NE(object->GetScript(), nullptr);
        // Binds the object as `obj` so the chunk below can clone it.
        ASSERT_TRUE(SetSharedGlobalObject("obj", object));
        // Each call answers ":1", for the source on every pass and for the clone, so each script
        // runs the chunk once in globals of its own; the clone answers "copy" because Who reads
        // self's name.
        EXPECT_EQ(Call("clone = obj:Clone() clone:SetName('copy') "
                       "return S(obj:ObjectFunction('Who', 1), clone:ObjectFunction('Who', 1))"),
                  "[" + std::string(object->GetNameValue().c_str()) + ":1;copy:1]");
        // Reads the `clone` global back to compare the two scripts from C++; the pop restores the
        // stack.
        lua_getglobal(Shared(), "clone");
        auto* clone = static_cast<Marrowbeck::GameObject*>(LuaToAnyObject(Shared(), -1));
        lua_pop(Shared(), 1);
        ASSERT_NE(clone, nullptr);
        // The clone has a script object of its own, but its chunk source is the source's script,
        // whose compiled chunk it reuses.
        EXPECT_NE(clone->GetScript(), object->GetScript());
        EXPECT_EQ(clone->GetChunkSource(), object->GetScript());
        // A clone made from a script counts as script-made, so it falls under the level-switch
        // cleanup.
        EXPECT_TRUE(IsScriptMadeObject(clone));
    }
    // Without a script the clone has none.
    EXPECT_EQ(Call("local c = plain:ObjectFunction('x') return S(type(mount.Clone))"), "[nil]");
}

// Owners that delete take a script-made object once; anything else does nothing.
TEST_F(KindScriptTest, OwnersTakeOnlyScriptMadeObjectsOnce)
{
    // Counted before the test, since the Game may already manage objects.
    const std::size_t gameBefore = game->GetManagedObjectsCount();
    // The same layer is handed to the Game twice, then to the level and to plain; none of these
    // raises a Lua error.
    EXPECT_EQ(Call("kept = Layer() Game:AddManagedObject(kept, 'a') Game:AddManagedObject(kept, 'b') "
                   "level:AddManagedObject(kept, 'c') plain:AddManagedObject(kept, 'd')"),
              "nil");
    // The Game took it once despite the two adds.
    EXPECT_EQ(game->GetManagedObjectsCount(), gameBefore + 1);
    // Once the Game owns kept, the level and plain take nothing.
    EXPECT_EQ(level->GetManagedObjectsCount(), 0u);
    EXPECT_EQ(plain->GetManagedObjectsCount(), 0u);
    // A layer: in one level only, and only one a script made.
    EXPECT_EQ(Call("top = Layer(1) level:AddLayer(top) level:AddLayer(top) level:AddManagedObject(top, 't') "
                   "level:AddLayer(map) return S(level:GetLayersCount())"),
              "[2]");
    // AddLayer of top twice and of the existing map leave two layers, and top, already held as a
    // layer, is not also taken as a managed object.
    EXPECT_EQ(level->GetManagedObjectsCount(), 0u);
    // part goes first to plain, then to the level.
    EXPECT_EQ(Call("part = GameObject() plain:AddManagedObject(part, 'part') level:AddManagedObject(part, 'p')"), "nil");
    // plain, the first owner, took part.
    EXPECT_EQ(plain->GetManagedObjectsCount(), 1u);
    // The level's later add took nothing, since plain already owns part.
    EXPECT_EQ(level->GetManagedObjectsCount(), 0u);
}

// At a level switch what scripts made and handed to nobody is freed; userdata still naming it
// then hold nothing and give argument errors; what a layer holds lives on with it.
TEST_F(KindScriptTest, LevelSwitchFreesWhatNobodyTook)
{
    // Baseline of script-made objects before this test makes more.
    const int before = GetScriptMadeObjectCount();
    // Five objects are made: loose, lost and anim go to no owner, held is added to the map layer,
    // and managed is handed to the Game.
    EXPECT_EQ(Call("loose = GameObject() loose:SetName('loose') lost = Sprite() anim = SpriteAnimation() "
                   "held = GameObject() held:SetName('held') map:AddGameObject(held) managed = Text() "
                   "Game:AddManagedObject(managed, 'm') return S(1)"),
              "[1]");
    // Five objects were made but the count is expected to rise by four.
    EXPECT_EQ(GetScriptMadeObjectCount(), before + 4);
    // Live objects are counted before the switch, so the next checks can show some were freed.
    const int live = Core::Object::GetLiveObjectCount();
    // Frame after the switch runs the extra update that restarts the frame clock when the last
    // frame time is 0.
    game->GoToLevelByIndex(1);
    Frame();
    // After the switch no script-made object is still counted.
    EXPECT_EQ(GetScriptMadeObjectCount(), 0);
    // Fewer live objects than before the switch shows objects were freed, not only uncounted.
    EXPECT_LT(Core::Object::GetLiveObjectCount(), live);
    // rfind at 0 tests that the answer starts with "error:": the userdata is still bound, but the
    // object it named is gone.
    EXPECT_EQ(Call("return S(loose:GetName())").rfind("error:", 0), 0u);
    // The same holds for lost, a Sprite no owner took.
    EXPECT_EQ(Call("return S(lost:GetAnimationsCount())").rfind("error:", 0), 0u);
    // Index 1 is the level BuildLevel names "other".
    EXPECT_EQ(Call("plain2 = 1 return S(Game:GetCurrentLevel())"), "[other]");
    // The Game's managed object lives until shut-down.
    EXPECT_EQ(Call("return S(managed:GetText())"), "[]");
    // Switches back to index 0 from a script; the call returns nothing, so Call answers "nil".
    EXPECT_EQ(Call("Game:GoToLevel(0)"), "nil");
    // Lets the switch take effect before the level is read.
    Frame();
    // Back at index 0, the current level's lookup for "held" answers an empty table.
    EXPECT_EQ(Call("return S(Game:GetCurrentLevel():GetGameObjects('held'))"), "[{}]");
}

} // namespace
