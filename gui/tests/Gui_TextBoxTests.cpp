// The text breaker, the caret and the text box with DefaultFont and keys held and released on
// the scripted input device frame by frame.

#include "core/Core_File.h"
#include "gui/Gui_Caret.h"
#include "gui/Gui_Folders.h"
#include "gui/Gui_TextBox.h"
#include "gui/Gui_TextBreaker.h"
#include "gui/testing/Gui_TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace
{

using GuiTesting::BlockHandle;
using GUI::NRectangle;
using GUI::TextBox;
using GUI::TextBoxHandle;
using GUI::TextBreaker;

// Key indices in the form HoldKey, ReleaseKey and TapKey take them. The two lock codes are a
// different kind of number, passed only to the scripted device's SetToggle.
constexpr int kLeftShift = 131;
constexpr int kCapsLockCode = 0x14;
constexpr int kNumLockCode = 0x90;
// kA + n types the n-th letter after 'a'. The tests here show kA + 1 as 'b' or 'B' and kA + 7, kA
// + 8 as "hi".
constexpr int kA = 53;

// Text tests on the GUI fixture, which supplies the HUD, the render queue, the scripted keyboard
// and mouse, and Step for one frame.
class GuiTextTest : public GuiTesting::GuiFixture
{
protected:
    // Copies the breaker's lines in order into std::string values, so whole line lists can be
    // compared with EXPECT_EQ.
    std::vector<std::string> Lines(const TextBreaker& breaker) const
    {
        std::vector<std::string> lines;
        for (std::uint32_t i = 0; i < breaker.GetLineCount(); ++i)
            lines.push_back(breaker.GetLine(i).ToStd());
        return lines;
    }

    // The breaker keeps one line record and one line width per line. After any change, all three
    // counts must stay equal.
    static void ExpectArraysEqual(const TextBreaker& breaker, const char* what)
    {
        EXPECT_EQ(breaker.GetRecordCount(), breaker.GetLineCount()) << what;
        EXPECT_EQ(breaker.GetWidthCount(), breaker.GetLineCount()) << what;
    }

    // Only queued objects of the string kind are counted, so other queued objects such as a
    // caret's do not inflate the number.
    std::size_t QueuedTextRecords() const
    {
        return static_cast<std::size_t>(std::count_if(Queue()->GetScreenObjects().begin(),
                                                      Queue()->GetScreenObjects().end(),
                                                      [](const Engine::ScreenObjectHandle& r) {
                                                          return r->GetKind() == Engine::ScreenObject::KindString;
                                                      }));
    }

    // A text box in a block form, focused and the active control after one frame.
    TextBoxHandle AddFocusedTextBox(float width = 120.0f)
    {
        // The form is a 320 x 240 block at the origin. The single Step lets the HUD pick the new
        // box as its active, focused control before any key is typed.
        form = AddBlockForm(0, 0, 320, 240);
        TextBoxHandle box(CORE_NEW TextBox());
        box->SetPositionXY(20, 100);
        box->SetWidthValue(width);
        form->AddControlPtr(box);
        Step();
        EXPECT_TRUE(box->IsFocused());
        EXPECT_EQ(Hud().GetActiveControl(), box.Get());
        return box;
    }

    // A single tap through the fixture, named so that the tests read as typing.
    void Type(int keyIndex)
    {
        TapKey(keyIndex);
    }

    BlockHandle form;
};

// ---- Text breaker ----

TEST_F(GuiTextTest, TheBreakerCutsTextAtLineFeeds)
{
    struct Case
    {
        const char* text;
        std::vector<std::string> lines;
    };
    // The cases pin the edge rules. A trailing line feed adds an empty last line ("a\n" gives "a",
    // ""), yet a lone "\n" gives one empty line. A leading line feed is dropped ("\na" gives "a").
    // Carriage returns vanish, so "a\r\r\n\nb" reads as "a\n\nb". Empty text gives no lines at
    // all.
    const std::vector<Case> cases = {
        {"ab", {"ab"}},        {"a\nb", {"a", "b"}},     {"a\n\nb", {"a", "", "b"}}, {"a\n", {"a", ""}},
        {"\n", {""}},          {"\na", {"a"}},           {"a\r\nb", {"a", "b"}},     {"", {}},
        {"a\r\r\n\nb", {"a", "", "b"}},
    };
    TextBreaker breaker;
    for (const Case& c : cases)
    {
        breaker.SetText(c.text);
        EXPECT_EQ(Lines(breaker), c.lines) << c.text;
        ExpectArraysEqual(breaker, c.text);
    }
    // GetText must give the same text back after SetText, including an inner empty line and the
    // empty text.
    breaker.SetText("a\n\nb");
    EXPECT_EQ(breaker.GetText(), "a\n\nb");
    breaker.SetText("");
    EXPECT_EQ(breaker.GetText(), "");
    breaker.SetText("one");
    EXPECT_EQ(breaker.GetText(), "one");
}

TEST_F(GuiTextTest, LineOperationsKeepTheThreeArraysEqualAndTheExtent)
{
    TextBreaker breaker;
    const Engine::BitmapFontHandle font = breaker.GetFont();
    ASSERT_TRUE(font);
    // Widths are measured with the breaker's own font, so the exact float comparisons below hold.
    auto width = [&](const char* text) {
        float w = 0, h = 0;
        font->MeasureText(text, w, h);
        return w;
    };
    breaker.AddLine("short");
    breaker.AddLine("a longer line");
    ExpectArraysEqual(breaker, "add");
    EXPECT_EQ(breaker.GetWidestLine(), width("a longer line"));
    // The total height is the line count times the font's line height: 2 lines give 2 * h.
    EXPECT_EQ(breaker.GetTotalHeight(), 2 * font->GetLineHeight());
    breaker.SetLine(0, "the longest line of all");
    EXPECT_EQ(breaker.GetWidestLine(), width("the longest line of all"));
    EXPECT_EQ(breaker.GetLineWidth(0), width("the longest line of all"));
    // Indices past the last line are ignored by both SetLine and RemoveLine. The three counts stay
    // at 2.
    breaker.SetLine(5, "outside"); // nothing
    breaker.RemoveLine(7);          // nothing
    ExpectArraysEqual(breaker, "outside");
    EXPECT_EQ(breaker.GetLineCount(), 2u);
    breaker.RemoveLine(0);
    ExpectArraysEqual(breaker, "remove");
    EXPECT_EQ(breaker.GetWidestLine(), width("a longer line"));
    EXPECT_EQ(breaker.GetTotalHeight(), font->GetLineHeight());
    // Reading a line past the end gives an empty string.
    EXPECT_EQ(breaker.GetLine(3), "");
    breaker.RemoveLine(0);
    // With no lines left, both the widest width and the total height fall back to zero.
    EXPECT_EQ(breaker.GetWidestLine(), 0.0f);
    EXPECT_EQ(breaker.GetTotalHeight(), 0.0f);
}

TEST_F(GuiTextTest, OnlyTheLinesInsideTheClipAreBuiltAndSubmitted)
{
    TextBreaker breaker;
    const float h = breaker.GetFont()->GetLineHeight();
    std::string text;
    for (int i = 0; i < 20; ++i)
        text += "line " + std::to_string(i) + "\n";
    breaker.SetText(text.c_str());
    ASSERT_EQ(breaker.GetLineCount(), 21u);
    struct Case
    {
        float linesAbove; // how far the area's top lies above the clip's top, in lines
        std::uint32_t first;
        std::uint32_t end;
    };
    // Each case gives how many lines the area's top lies above the clip's top, and the expected
    // visible range. The range reaches one line beyond the three-line clip: 0 gives 0..4 and 5.5
    // gives 5..9. It is clamped at both ends, so -2 gives 0..4 and 19 gives 19..21.
    for (const Case& c : {Case{0, 0, 4}, Case{5, 5, 9}, Case{5.5f, 5, 9}, Case{-2, 0, 4}, Case{19, 19, 21}})
    {
        // A clip three lines high; the area as high as the clip.
        const NRectangle clip(10, 100, 200, 3 * h);
        breaker.SetClipRectangle(clip);
        // Y grows upward here, so raising the area's bottom by linesAbove * h scrolls that many
        // lines above the clip.
        breaker.SetArea(NRectangle(10, 100 + c.linesAbove * h, 200, 3 * h));
        std::uint32_t first = 0, end = 0;
        breaker.GetVisibleLines(first, end);
        EXPECT_EQ(first, c.first) << c.linesAbove;
        EXPECT_EQ(end, c.end) << c.linesAbove;
        // The queue is cleared first so that every object read below comes from this Draw. That is
        // also what makes the cast to a string record hold.
        Queue()->ClearScreenObjects();
        breaker.Draw();
        // Lines beyond the clip draw nothing even when submitted as visible lines.
        EXPECT_LE(QueuedTextRecords(), static_cast<std::size_t>(end - first)) << c.linesAbove;
        for (const auto& record : Queue()->GetScreenObjects())
        {
            for (const auto& v : static_cast<const Engine::StringRenderContext&>(*record).vertices)
            {
                // Half a pixel of tolerance on each side of the clip.
                EXPECT_GE(v.y, clip.GetBottom() - 0.5f);
                EXPECT_LE(v.y, clip.GetTop() + 0.5f);
            }
        }
    }
    Queue()->ClearScreenObjects();
}

TEST_F(GuiTextTest, AFrameWithNothingChangedRebuildsNoRecord)
{
    TextBreaker breaker;
    breaker.SetText("one\ntwo");
    breaker.SetArea(NRectangle(0, 0, 200, 100));
    breaker.SetClipRectangle(NRectangle(0, 0, 200, 100));
    breaker.Draw();
    EXPECT_FALSE(breaker.IsDirty());
    // Writing to the record directly leaves the breaker clean. Only a rebuild would overwrite this
    // -7 with the breaker's own order.
    breaker.GetRecord(0)->order = -7.0f; // a mark a rebuild would overwrite
    breaker.Draw();
    EXPECT_EQ(breaker.GetRecord(0)->order, -7.0f);
    // Setting the order to its current value does not mark the breaker dirty.
    breaker.SetOrder(0.0f); // the same value: still nothing
    breaker.Draw();
    EXPECT_EQ(breaker.GetRecord(0)->order, -7.0f);
    breaker.SetOrder(3.0f);
    breaker.Draw();
    // A different order marks it dirty, and the next Draw rebuilds the record with 3.
    EXPECT_EQ(breaker.GetRecord(0)->order, 3.0f);
    Queue()->ClearScreenObjects();
}

TEST_F(GuiTextTest, TheBreakerSavesAndLoadsAndRefusesUnequalCounts)
{
    TextBreaker breaker;
    breaker.SetText("first\n\nthird line");
    breaker.SetCurrentLine(2);
    breaker.SetColor(Color(1, 0, 0, 1));
    breaker.SetArea(NRectangle(5, 6, 70, 80));
    Core::MemoryFile file;
    breaker.Save(file);
    {
        TextBreaker loaded;
        Core::MemoryFile reading(file.GetBuffer().GetData(), file.GetBuffer().GetSize());
        loaded.Load(reading);
        ASSERT_FALSE(reading.HasFailed());
        EXPECT_EQ(Lines(loaded), Lines(breaker));
        EXPECT_EQ(loaded.GetCurrentLine(), 2u);
        EXPECT_FALSE(GUI::IsRectangleDifferent(loaded.GetArea(), NRectangle(5, 6, 70, 80)));
        EXPECT_EQ(loaded.GetWidestLine(), breaker.GetWidestLine());
        ExpectArraysEqual(loaded, "loaded");
        // A loaded breaker starts dirty, so its first Draw rebuilds the line records.
        EXPECT_TRUE(loaded.IsDirty());
        EXPECT_EQ(loaded.GetText(), "first\n\nthird line");
    }
    // The record count sits before the width count and the three widths.
    std::vector<std::uint8_t> bytes = file.GetBuffer().bytes;
    // The save ends with the record count, the width count and three 4-byte widths. Here the
    // record count sits 4 * 3 + 4 + 4 = 20 bytes before the end.
    const std::size_t recordCountAt = bytes.size() - 4 * 3 - 4 - 4;
    for (std::uint8_t count : {std::uint8_t(2), std::uint8_t(4)})
    {
        // Overwrites the first byte of the record count with 2 or 4 against 3 lines. The load must
        // then fail and leave the earlier "kept" text alone.
        bytes[recordCountAt] = count;
        TextBreaker loaded;
        loaded.SetText("kept");
        Core::MemoryFile reading(bytes.data(), bytes.size());
        loaded.Load(reading);
        EXPECT_TRUE(reading.HasFailed()) << int(count);
        EXPECT_EQ(Lines(loaded), (std::vector<std::string>{"kept"}));
    }
    // A current line past the last line becomes the last one.
    bytes = file.GetBuffer().bytes;
    // The byte at offset 8 is the one the test treats as the saved current line. 9 lies past the
    // last index, 2, and Load brings it back to 2.
    bytes[8] = 9;
    TextBreaker loaded;
    Core::MemoryFile reading(bytes.data(), bytes.size());
    loaded.Load(reading);
    EXPECT_EQ(loaded.GetCurrentLine(), 2u);
}

// ---- Caret ----

TEST_F(GuiTextTest, TheCaretBlinksWithTheFrameTimes)
{
    struct Case
    {
        float dt;
        std::vector<bool> shown;
    };
    // The cases fit this rule: elapsed time grows by dt and, on reaching half a second, the caret
    // flips and elapsed restarts at zero without keeping the remainder. With 0.2, the flips fall
    // at the third and sixth updates (0.6 each time). With 0.5 or 0.7, every update flips once.
    for (const Case& c : {Case{0.2f, {true, true, false, false, false, true}}, Case{0.5f, {false, true, false, true}},
                          Case{0.7f, {false, true, false}}})
    {
        GUI::CaretHandle caret(CORE_NEW GUI::Caret());
        caret->SetClipRectangle(NRectangle(0, 0, 100, 100));
        caret->SetPosition(Math::Vector2D(10, 10));
        caret->SetWidth(2);
        caret->SetHeight(15);
        std::vector<bool> shown;
        for (std::size_t i = 0; i < c.shown.size(); ++i)
        {
            Queue()->ClearScreenObjects();
            caret->Update(c.dt);
            shown.push_back(caret->IsShown());
            const bool queued = !Queue()->GetScreenObjects().empty();
            // Something is queued exactly when the caret is shown.
            EXPECT_EQ(queued, caret->IsShown()) << c.dt << " " << i;
        }
        EXPECT_EQ(shown, c.shown) << c.dt;
    }
    Queue()->ClearScreenObjects();
}

TEST_F(GuiTextTest, AHeldKeyOrALeftClickAnywhereForcesTheCaretOn)
{
    GUI::CaretHandle caret(CORE_NEW GUI::Caret());
    caret->SetClipRectangle(NRectangle(0, 0, 100, 100));
    // The first flip hides the caret.
    caret->Update(0.6f);
    ASSERT_FALSE(caret->IsShown());
    HoldKey(kA);
    // The keyboard is updated before the caret so that the caret sees the key as held.
    keyboard->Update();
    caret->Update(0.6f);
    caret->Update(0.6f);
    EXPECT_TRUE(caret->IsShown());
    // While a key is held, elapsed stays at zero. Two 0.6-second updates therefore leave the caret
    // shown.
    EXPECT_EQ(caret->GetElapsed(), 0.0f);
    ReleaseKey(kA);
    keyboard->Update();
    caret->Update(0.6f);
    ASSERT_FALSE(caret->IsShown());
    // A left click forces the caret on wherever it lands, even 300, 200, far outside the caret's
    // clip.
    MoveMouse(300, 200); // far from the caret
    mouse->Update();
    Press(Input::LeftButton);
    mouse->Update();
    caret->Update(0.6f);
    EXPECT_TRUE(caret->IsShown());
    // A second mouse update leaves the button held but no longer triggered. Only the trigger frame
    // forces the caret on, so this 0.6 update flips it off.
    mouse->Update(); // held, no longer triggered
    caret->Update(0.6f);
    EXPECT_FALSE(caret->IsShown());
    Release(Input::LeftButton);
    Queue()->ClearScreenObjects();
}

TEST_F(GuiTextTest, NothingIsQueuedOutsideTheClipOrWhileInactive)
{
    GUI::CaretHandle caret(CORE_NEW GUI::Caret());
    caret->SetWidth(2);
    caret->SetHeight(15);
    // Position 200, 200 lies outside the 0..100 clip. The caret counts as shown, but nothing is
    // queued.
    caret->SetPosition(Math::Vector2D(200, 200));
    caret->SetClipRectangle(NRectangle(0, 0, 100, 100));
    Queue()->ClearScreenObjects();
    caret->Update(0.01f);
    EXPECT_TRUE(caret->IsShown());
    EXPECT_TRUE(Queue()->GetScreenObjects().empty());
    caret->SetPosition(Math::Vector2D(50, 50));
    caret->SetActive(false);
    caret->Update(0.01f);
    EXPECT_TRUE(Queue()->GetScreenObjects().empty());
    caret->SetActive(true);
    // The caret's order is passed on to the record it queues.
    caret->SetOrder(4.5f);
    caret->Update(0.01f);
    ASSERT_EQ(Queue()->GetScreenObjects().size(), 1u);
    EXPECT_EQ(Queue()->GetScreenObjects()[0]->GetOrder(), 4.5f);
    Queue()->ClearScreenObjects();
}

TEST_F(GuiTextTest, TheCaretSavesAndLoads)
{
    GUI::CaretHandle caret(CORE_NEW GUI::Caret());
    caret->SetPosition(Math::Vector2D(3, 4));
    caret->SetClipRectangle(NRectangle(1, 2, 30, 40));
    caret->SetOrder(2.5f);
    caret->SetWidth(2);
    caret->SetHeight(13);
    caret->SetOpacity(0.5f);
    // A 0.6 update hides the caret before the save. The loaded caret must report hidden too.
    caret->Update(0.6f);
    Core::MemoryFile file;
    caret->Save(file);
    GUI::CaretHandle loaded(CORE_NEW GUI::Caret());
    Core::MemoryFile reading(file.GetBuffer().GetData(), file.GetBuffer().GetSize());
    loaded->Load(reading);
    ASSERT_FALSE(reading.HasFailed());
    EXPECT_EQ(loaded->GetPosition(), Math::Vector2D(3, 4));
    EXPECT_FALSE(GUI::IsRectangleDifferent(loaded->GetClipRectangle(), NRectangle(1, 2, 30, 40)));
    EXPECT_EQ(loaded->GetOrder(), 2.5f);
    EXPECT_EQ(loaded->GetHeight(), 13.0f);
    EXPECT_EQ(loaded->GetOpacity(), 0.5f);
    EXPECT_FALSE(loaded->IsShown());
    // Short: nothing applied.
    Core::MemoryFile shortFile(file.GetBuffer().GetData(), 10);
    GUI::CaretHandle untouched(CORE_NEW GUI::Caret());
    untouched->Load(shortFile);
    EXPECT_EQ(untouched->GetWidth(), 32.0f);
    Queue()->ClearScreenObjects();
}

// ---- Text box ----

TEST_F(GuiTextTest, KeysTypeTheirCharactersThroughTheKeyTable)
{
    TextBoxHandle box = AddFocusedTextBox();
    struct Case
    {
        const char* what;
        int key;
        bool shift, capsLock, numLock;
        const char* typed;
    };
    // Shift and caps lock cancel for letters ("d"). Shift picks a digit key's second character
    // ("@") and a punctuation key's second character (":"). Keypad digits type only with num lock.
    // Arrow, F1, Enter and Tab type nothing.
    const std::vector<Case> cases = {
        {"letter", kA, false, false, false, "a"},
        {"letter, shift", kA + 1, true, false, false, "B"},
        {"letter, caps lock", kA + 2, false, true, false, "C"},
        {"letter, shift and caps lock", kA + 3, true, true, false, "d"},
        {"digit", 43 + 7, false, false, false, "7"},
        {"digit, shift", 43 + 2, true, false, false, "@"},
        {"pad digit, num lock", 83 + 5, false, false, true, "5"},
        {"pad digit, no num lock", 83 + 5, false, false, false, ""},
        {"punctuation", 155, false, false, false, ";"},
        {"punctuation, shift", 155, true, false, false, ":"},
        {"space", 27, false, false, false, " "},
        {"arrow", 32, false, false, false, ""},
        {"F1", 99, false, false, false, ""},
        {"Enter", 9, false, false, false, ""},
        {"Tab", 7, false, false, false, ""},
    };
    for (const Case& c : cases)
    {
        box->SetTextValue("");
        // Both lock toggles are set on every case, so one case's lock state never carries into the
        // next.
        device.SetToggle(kCapsLockCode, c.capsLock);
        device.SetToggle(kNumLockCode, c.numLock);
        if (c.shift)
        {
            HoldKey(kLeftShift); // down a frame earlier: the letter is the key triggered
            Step();
        }
        Type(c.key);
        if (c.shift)
        {
            ReleaseKey(kLeftShift);
            Step();
        }
        EXPECT_EQ(box->GetTextValue(), c.typed) << c.what;
        // Enter types nothing, and the box stays on a single line.
        EXPECT_EQ(box->GetBreaker().GetLineCount(), 1u) << c.what;
    }
}

TEST_F(GuiTextTest, KeysTappedWithinOneFrameAreTypedOnce)
{
    TextBoxHandle box = AddFocusedTextBox();
    // Each key pressed and released again between two frames, as fast typing does.
    for (int key : {kA + 7, kA + 8, 27, kA + 7})
    {
        // The key goes down and up again within the same frame. The Step after it must still type
        // the key exactly once.
        device.Tap(Input::GetVirtualKey(key));
        Step();
    }
    Step();
    EXPECT_EQ(box->GetTextValue(), "hi h");
}

TEST_F(GuiTextTest, BackspaceInsideALineAndOnTheOnlyEmptyLine)
{
    TextBoxHandle box = AddFocusedTextBox();
    box->SetTextValue("ab");
    Type(GUI::BackspaceKeyIndex);
    EXPECT_EQ(box->GetTextValue(), "a");
    Type(GUI::BackspaceKeyIndex);
    EXPECT_EQ(box->GetTextValue(), "");
    EXPECT_EQ(box->GetBreaker().GetLineCount(), 1u);
    // On the only, empty line: the line goes; the next update adds a new one.
    HoldKey(GUI::BackspaceKeyIndex);
    Step();
    EXPECT_EQ(box->GetBreaker().GetLineCount(), 0u);
    ReleaseKey(GUI::BackspaceKeyIndex);
    Step();
    // The next update restores one empty line and makes it current, so typing works again.
    EXPECT_EQ(box->GetBreaker().GetLineCount(), 1u);
    EXPECT_EQ(box->GetBreaker().GetCurrentLine(), 0u);
    Type(kA);
    EXPECT_EQ(box->GetTextValue(), "a");
    // Several lines set by code: Backspace works on the current line only.
    box->SetTextValue("x\ny");
    box->GetBreaker().SetCurrentLine(1);
    Type(GUI::BackspaceKeyIndex);
    Type(GUI::BackspaceKeyIndex);
    EXPECT_EQ(box->GetTextValue(), "x");
    EXPECT_EQ(box->GetBreaker().GetCurrentLine(), 0u);
}

TEST_F(GuiTextTest, AHeldKeyTypesOnceThenRepeatsAfterHalfASecondAtMostOncePerFrame)
{
    // A 2000-wide box, so the growing text never scrolls.
    TextBoxHandle box = AddFocusedTextBox(2000);
    const float dt = 1.0f / 60.0f;
    HoldKey(kA);
    std::vector<std::size_t> lengths;
    for (int frame = 0; frame < 60; ++frame)
    {
        Step(dt);
        lengths.push_back(box->GetTextValue().size());
    }
    EXPECT_EQ(lengths[0], 1u);
    // Index 28 is the 29th frame, about 0.48 s after the first press, so still inside the
    // half-second wait.
    EXPECT_EQ(lengths[28], 1u); // no repeat within half a second
    for (int frame = 1; frame < 60; ++frame)
        EXPECT_LE(lengths[frame] - lengths[frame - 1], 1u) << frame;
    // After the wait: every second frame (more than 0.03 s since the last).
    for (int frame = 33; frame < 60; ++frame)
        EXPECT_EQ(lengths[frame] - lengths[frame - 2], 1u) << frame;
    // A new key restarts the wait; the held A then repeats only after another half second.
    HoldKey(kA + 1);
    // Pressing B types it at once and restarts the wait for the whole keyboard.
    Step(dt);
    const std::string afterB = box->GetTextValue().ToStd();
    EXPECT_EQ(afterB.back(), 'b');
    for (int frame = 0; frame < 28; ++frame)
        Step(dt);
    EXPECT_EQ(box->GetTextValue().ToStd(), afterB);
    // 1 + 28 + 4 frames, about 0.55 s after B, so the repeat has begun.
    StepFrames(4, dt);
    EXPECT_GT(box->GetTextValue().size(), afterB.size());
    EXPECT_EQ(box->GetTextValue().ToStd().back(), 'a'); // the lowest key index held repeats
    ReleaseKey(kA);
    ReleaseKey(kA + 1);
}

TEST_F(GuiTextTest, NothingIsTypedUnlessFocusedActiveEnabledAndVisible)
{
    TextBoxHandle box = AddFocusedTextBox();
    // A second control in the same form, used to take the active role away from the box.
    BlockHandle other = AddBlockChild(form.Get(), 200, 10, 50, 50);
    struct Case
    {
        const char* what;
        std::function<void()> before;
        std::function<void()> after;
    };
    // Each case breaks one condition, checks that typing does nothing, then restores it. The
    // ASSERTs below make sure the box is focused and active again before the next 'a'.
    const std::vector<Case> cases = {
        {"another active control", [&] { Hud().SetActiveControl(other.Get()); },
         [&] { Hud().SetActiveControl(box.Get()); }},
        {"not focused", [&] { box->LostFocus(); }, [&] { box->GotFocus(); }},
        {"disabled", [&] { box->SetEnabledValue(false); },
         [&] {
             box->SetEnabledValue(true);
             // After re-enabling, GotFocus is called as well, so that focus is back before the
             // checks below.
             box->GotFocus();
         }},
        {"hidden parent", [&] { form->SetVisibleValue(false); }, [&] { form->SetVisibleValue(true); }},
    };
    for (const Case& c : cases)
    {
        box->SetTextValue("");
        c.before();
        Type(kA);
        EXPECT_EQ(box->GetTextValue(), "") << c.what;
        c.after();
        ASSERT_TRUE(box->IsFocused()) << c.what;
        ASSERT_EQ(Hud().GetActiveControl(), box.Get()) << c.what;
        Type(kA);
        EXPECT_EQ(box->GetTextValue(), "a") << c.what;
    }
}

TEST_F(GuiTextTest, TheScrollJumpsByHalfABoxAndTheCaretStaysInside)
{
    TextBoxHandle box = AddFocusedTextBox(100);
    const Engine::BitmapFontHandle font = box->GetFont();
    float lastScroll = 0.0f;
    bool scrolled = false;
    for (int i = 0; i < 30; ++i)
    {
        Type(kA + (i % 26));
        const Math::Vector2D at = box->GetAbsolutePosition();
        // The caret must stay at least 2 pixels inside the box's 100-pixel width.
        EXPECT_LE(box->GetCaret()->GetPosition().x, at.x + 100 - 2) << i;
        float w = 0, h = 0;
        font->MeasureText(box->GetTextValue(), w, h);
        const float scroll = box->GetScrollOffset();
        if (scroll != lastScroll)
        {
            // A jump: the text's end half a box width left of the clip's right edge.
            const float clipWidth = box->GetCaret()->GetClipRectangle().GetWidth();
            // Each jump puts the text's end half the box's width (50) short of the clip's right
            // edge. For example, with w = 130 and a clip 98 wide, the scroll is 130 - 98 + 50 =
            // 82.
            EXPECT_FLOAT_EQ(scroll, w - clipWidth + 50) << i;
            scrolled = true;
        }
        lastScroll = scroll;
        // The end of the text is inside the visible window.
        EXPECT_LE(w - scroll, box->GetCaret()->GetClipRectangle().GetWidth() + 0.01f) << i;
    }
    EXPECT_TRUE(scrolled);
    // Back: removing text until the scroll passes the text's end jumps back by half a box.
    bool back = false;
    // Backspace runs until the scroll is back at zero, with at most 30 presses.
    for (int i = 0; i < 30 && box->GetScrollOffset() > 0; ++i)
    {
        const float before = box->GetScrollOffset();
        Type(GUI::BackspaceKeyIndex);
        float w = 0, h = 0;
        font->MeasureText(box->GetTextValue(), w, h);
        if (box->GetScrollOffset() < before)
        {
            // A jump back puts the end 50 pixels in from the clip's left edge, or at no scroll
            // once the text is narrower: w = 40 gives 0.
            EXPECT_FLOAT_EQ(box->GetScrollOffset(), std::max(0.0f, w - 50)) << i;
            back = true;
        }
    }
    EXPECT_TRUE(back);
}

TEST_F(GuiTextTest, HeightCaretSizeOrderValuesAndText)
{
    TextBoxHandle box = AddFocusedTextBox();
    const float lineHeight = box->GetFont()->GetLineHeight();
    // The box height follows the font's line height, so the 90 set next is ignored.
    EXPECT_EQ(box->GetHeightValue(), lineHeight);
    box->SetHeightValue(90);
    EXPECT_EQ(box->GetHeightValue(), lineHeight);
    // The caret is 4 pixels shorter than a line and 2 pixels wide.
    EXPECT_EQ(box->GetCaret()->GetHeight(), lineHeight - 4);
    EXPECT_EQ(box->GetCaret()->GetWidth(), 2.0f);
    // Switching the font moves the box height, the caret height and the breaker's font along with
    // it.
    box->SetFontValue("DefaultFont0");
    const float smaller = box->GetFont()->GetLineHeight();
    EXPECT_EQ(box->GetHeightValue(), smaller);
    EXPECT_EQ(box->GetCaret()->GetHeight(), smaller - 4);
    EXPECT_EQ(box->GetBreaker().GetFont().Get(), box->GetFont().Get());
    EXPECT_EQ(box->GetCursor()->GetImageName(), GUI::GetCursorFile("EditCursor.png"));
    EXPECT_EQ(box->GetCursor()->GetHotSpot(), Math::Vector2D(0, 32));

    box->SetTextValue("Name");
    EXPECT_EQ(box->GetTextValue(), "Name");
    // One frame, so that the line's record and the caret's record are both queued.
    Step();
    const auto* line = box->GetBreaker().GetRecord(0).Get();
    const auto* caret = box->GetCaret()->GetContext().Get();
    bool lineQueued = false, caretQueued = false;
    for (const auto& record : Queued())
    {
        lineQueued = lineQueued || record.Get() == line;
        caretQueued = caretQueued || record.Get() == caret;
    }
    EXPECT_TRUE(lineQueued);
    EXPECT_TRUE(caretQueued);
    // The text sits just above the box's own order, and the caret well above both.
    EXPECT_EQ(line->GetOrder(), box->GetZOrder() + 0.002f);
    EXPECT_EQ(caret->GetOrder(), box->GetZOrder() + 0.5f);
}

TEST_F(GuiTextTest, ATextBoxSavesAndLoads)
{
    TextBoxHandle box = AddFocusedTextBox();
    box->SetNameValue("name");
    Type(kA);
    Type(kA + 1);
    Core::MemoryFile file;
    // The whole HUD is saved, cleared and loaded again. The box is then found by the name set
    // above.
    Hud().Save(file);
    Hud().Clear();
    Core::MemoryFile reading(file.GetBuffer().GetData(), file.GetBuffer().GetSize());
    Hud().Load(reading);
    ASSERT_FALSE(reading.HasFailed());
    ASSERT_EQ(Hud().GetForms().size(), 1u);
    auto* loaded = dynamic_cast<TextBox*>(Hud().GetForms()[0]->FindControlByName("name"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetTextValue(), "ab");
    EXPECT_NE(loaded->GetCaret(), nullptr);
    EXPECT_EQ(loaded->GetBreaker().GetFont().Get(), loaded->GetFont().Get());
    // The loaded box is active again, and typing carries on after the loaded text.
    EXPECT_EQ(Hud().GetActiveControl(), loaded);
    Type(kA + 2);
    EXPECT_EQ(loaded->GetTextValue(), "abc");
}

} // namespace
