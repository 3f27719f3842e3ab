// The name-entry form in the running game: an 800 x 600 window under Xvfb, the real GUI manager
// with the generated skins, fonts and form picture in the program folder, the high-score file in
// a temporary working directory, names typed and OK pressed through the scripted keyboard and
// mouse, level 6 reading what OK wrote.

#include "game/HighScoreFile.h"
#include "game/HighScoreForm.h"
#include "game/MyGame.h"
#include "game/tests/Game_PipeWatchdog.h"
#include "game/tests/Game_ScreensFixture.h"

#include "core/Core_ClassRegistry.h"
#include "framework/Marrowbeck_Camera.h"
#include "framework/Marrowbeck_Layer.h"
#include "framework/Marrowbeck_Viewport.h"
#include "core/Core_File.h"
#include "gui/Gui_Folders.h"
#include "gui/Gui_HUD.h"
#include "pal/PAL_Image.h"
#include "pal/PAL_Paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace
{

// The window size that SetUp sets; kWidth is also the row length of the pixel buffer in the
// picture tests.
constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kKeyA = 53; // the letters follow in order
// Tapped to move the focus from the name box to OK.
constexpr int kKeyTab = 7;

// Five pairs with the lowest score first and CR LF after each line, the starting file for most
// tests.
const std::string kBase = "ann\r\n10\r\nbob\r\n20\r\ncid\r\n30\r\ndee\r\n40\r\neve\r\n50\r\n";

// Puts CR LF after every line, the last one included, as the merge writes them; no lines give "".
std::string Lines(const std::vector<std::string>& lines)
{
    std::string bytes;
    for (const std::string& line : lines)
        bytes += line + "\r\n";
    return bytes;
}

// The file after `written` went over `before` from its start: nothing is cut off.
std::string Overwritten(const std::string& before, const std::string& written)
{
    // Example: longNames loses "annabelle\r\n10\r\n" (15 bytes) and gains "x\r\n60\r\n" (7 bytes),
    // so the written table is 8 bytes shorter and the old file's last 8 bytes stay after it.
    return written.size() >= before.size() ? written : written + before.substr(written.size());
}

// The whole file in binary. A missing file gives "", because the failed stream yields no
// characters.
std::string ReadBytes(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class HighScoreFormTest : public ScreensTesting::ScreensTest
{
protected:
    // Returns right after a skipped base setup, leaving folder empty, which TearDown uses as its
    // sign. The Skins, Fonts, Forms and Cursors folders are copied from the Resources folder
    // beside the test executable, found through /proc/self/exe, into the program folder. The
    // temporary working directory is set up last, as in the file tests, so relative high-score
    // paths resolve there.
    void SetUp() override
    {
        ScreensTest::SetUp();
        if (IsSkipped())
            return;
        windowSettings.width = kWidth;
        windowSettings.height = kHeight;
        // The GUI's generated files beside this program, copied into the test's program folder.
        const std::filesystem::path built = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "Resources";
        for (const char* folder : {"Skins", "Fonts", "Forms", "Cursors"})
        {
            const std::filesystem::path target = std::filesystem::path(programFolder.Path("Resources")) / folder;
            std::filesystem::create_directories(target);
            std::filesystem::copy(built / folder, target, std::filesystem::copy_options::recursive);
        }
        std::filesystem::create_directories(programFolder.Path("Saves"));
        previous = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "scoreformXXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        std::filesystem::current_path(folder);
        std::filesystem::create_directory("Saves");
    }
    // Runs the file cleanup only when SetUp got as far as the temporary folder. The base teardown
    // comes last.
    void TearDown() override
    {
        if (!folder.empty())
        {
            std::filesystem::current_path(previous);
            std::error_code error;
            std::filesystem::permissions(folder / "Saves" / "highscores.txt", std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, error);
            std::filesystem::remove_all(folder, error);
        }
        ScreensTest::TearDown();
    }

    // trunc is written out explicitly, so a shorter table really replaces a longer file.
    static void Write(const std::string& bytes)
    {
        std::ofstream("Saves/highscores.txt", std::ios::binary | std::ios::trunc) << bytes;
    }
    // "" when the file does not exist.
    static std::string OnDisk() { return ReadBytes("Saves/highscores.txt"); }

    // The game on level 13 with `score`, reached from another level as after a game (the
    // game's start-up clears the score), the form added by the level's creation; level 6 is the
    // high-score screen with its table texts.
    MyGame* StartOnForm(std::int32_t score)
    {
        // Level 6 is set up as the high-score screen, so the table texts can be read after OK.
        levels->Describe(MyGame::kHighscoreLevel, ScreensTesting::Screen(MyGame::kHighscoreLevel));
        // The name-entry level shows only its camera's view, cleared to dark grey, under the form.
        GameTesting::LevelSpec enterName = GameTesting::EmptyLevel();
        enterName.finish = [](Marrowbeck::Level& level) {
            Core::ObjectHandle<Marrowbeck::Camera> camera(CORE_NEW Marrowbeck::Camera(50.0f));
            level.GetLayerAt(0)->Add(camera.Get());
            Core::ObjectHandle<Marrowbeck::Viewport> viewport(CORE_NEW Marrowbeck::Viewport(0, 0, kWidth, kHeight));
            viewport->SetClearColorValue(Color(0.2f, 0.2f, 0.2f, 1.0f));
            viewport->SetCameraValue(camera.Get());
            level.AppendViewport(viewport.Get());
        };
        levels->Describe(MyGame::kEnterNameLevel, enterName);
        // Starting on the victory level makes the name level a level change away. The score is set
        // only after start-up, which clears it.
        MyGame* game = StartMyGame(MyGame::kVictoryLevel);
        game->score = score;
        // The mouse rests at (10, 10), away from the form. The picture test leaves this corner out
        // of its comparison.
        stepper->SetMouse(*game, 10, 10);
        GoTo(*game, MyGame::kEnterNameLevel);
        return game;
    }

    // Looks the form up by the HUD name "form". Null when there is no HUD, no form of that name,
    // or a form of another class.
    static HighScoreForm* Form()
    {
        GUI::HUD* hud = GUI::HUD::GetInstance();
        return hud ? dynamic_cast<HighScoreForm*>(hud->FindFormByName("form")) : nullptr;
    }

    // "player0", "score0", ..., "player4", "score4" of level 6: the file's order.
    static std::vector<std::string> Table()
    {
        std::vector<std::string> texts;
        for (int k = 0; k < 5; ++k)
            for (const char* stem : {"player", "score"})
            {
                Marrowbeck::Text* text = FindText((stem + std::to_string(k)).c_str());
                // A missing text reads "(missing)", so a comparison fails with a readable value
                // instead of dereferencing null.
                texts.push_back(text ? text->GetTextValue().ToStd() : "(missing)");
            }
        return texts;
    }

    // The cursor on the middle of a control, then one frame; a press frame, a release frame
    // (the click) and the next frame, which carries out a level request made by the click.
    void ClickOn(MyGame& game, GUI::Control& control)
    {
        const Math::Vector2D at = control.GetAbsolutePosition();
        stepper->SetMouse(game, static_cast<int>(at.x + control.GetWidthValue() / 2),
                          static_cast<int>(at.y + control.GetHeightValue() / 2));
        stepper->Step(game);
        stepper->SetButton(0, true);
        stepper->Step(game);
        stepper->SetButton(0, false);
        stepper->Step(game);
        stepper->Step(game);
    }

    void Type(MyGame& game, const std::string& lowerCase)
    {
        for (char c : lowerCase)
        {
            // Only lowercase letters map correctly, because each one is an offset from kKeyA. Each
            // key gets its own tap and step, so the box receives them one at a time.
            stepper->Tap(game, kKeyA + (c - 'a'));
            stepper->Step(game);
        }
    }

    std::filesystem::path previous;
    std::filesystem::path folder;
};

// ---------------------------------------------------------------------------------------------
// Geometry

TEST_F(HighScoreFormTest, TheFormHasItsLookAndItsControlsTheirPlacesAndIsMovedShowingTheScore)
{
    MyGame* game = StartOnForm(1234);
    HighScoreForm* form = Form();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(game->GetCurrentLevelIndexValue(), MyGame::kEnterNameLevel);
    EXPECT_EQ(GUI::HUD::GetInstance()->GetForms().size(), 1u);
    EXPECT_STREQ(form->GetClassName(), "HighScoreForm");

    // The form stands at (220, 230), so its client area starts at (228, 238): the 8-pixel left
    // border and the 8-pixel bottom border added.
    EXPECT_EQ(form->GetPosition(), Math::Vector2D(220, 230));
    EXPECT_EQ(form->GetControlSizeValue(), Math::Vector2D(288, 197));
    EXPECT_EQ(form->GetSkinValue(), "DefaultFormSkin1");
    EXPECT_EQ(form->GetTextValue(), "");
    EXPECT_EQ(form->GetFontName(), "DefaultFont0");
    EXPECT_FALSE(form->GetCloseButtonVisibleValue());
    EXPECT_FALSE(form->GetShowOnlyControlsValue());
    EXPECT_EQ(form->GetCaptionHeightValue(), 32.0f);
    EXPECT_EQ(form->GetBottomBorderHeightValue(), 8.0f);
    EXPECT_EQ(form->GetLeftBorderWidthValue(), 8.0f);
    EXPECT_EQ(form->GetRightBorderWidthValue(), 8.0f);
    const Color active = form->GetModulationColorValue();
    // Colors are given as byte values over 255; FLOAT_EQ allows the rounding of that division.
    EXPECT_FLOAT_EQ(active.r, 2.0f / 255.0f);
    EXPECT_FLOAT_EQ(active.g, 106.0f / 255.0f);
    EXPECT_FLOAT_EQ(active.b, 254.0f / 255.0f);
    const Color inactive = form->GetInactiveModulationColorValue();
    EXPECT_FLOAT_EQ(inactive.r, 129.0f / 255.0f);
    EXPECT_FLOAT_EQ(inactive.b, 232.0f / 255.0f);
    // The expected name joins the forms directory and the picture's subpath with backslashes.
    EXPECT_EQ(form->GetPictureName(), GUI::GetFormsDirectory() + "\\HighScoreForm\\HighScoreForm.png");
    ASSERT_TRUE(form->GetPictureTexture());
    EXPECT_EQ(form->GetPictureTexture()->GetWidth(), 256u) << "the generated picture was found";

    // The five children follow the close button, in the order of the fields.
    const std::vector<GUI::ControlHandle>& children = form->GetChildren();
    // Index 0 is the close button; indices 1 to 5 must follow the field order listed below.
    ASSERT_EQ(children.size(), 6u);
    EXPECT_EQ(children[0].Get(), form->GetCloseButton());
    const GUI::Control* fields[] = {form->nameTextBox, form->scoreCaptionLabel, form->scoreLabel,
                                    form->namePromptLabel, form->okButton};
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(children[i + 1].Get(), fields[i]) << i;

    struct Expected
    {
        GUI::Control* control;
        Math::Vector2D position;
        const char* skin;
        const char* text;
        const char* font;
    };
    // The score label shows 1234, the value passed to StartOnForm.
    const Expected expected[] = {
        {form->nameTextBox, {53, 27}, "DefaultTextBoxSkin1", "", "DefaultFont0"},
        {form->scoreCaptionLabel, {18, 106}, "DefaultLabelSkin1", "Your score is: ", "IMMUNE_FONT"},
        {form->scoreLabel, {183, 105}, "DefaultLabelSkin1", "1234", "IMMUNE_FONT"},
        {form->namePromptLabel, {17, 60}, "DefaultLabelSkin00", "Enter your name:", "IMMUNE_FONT"},
        {form->okButton, {193, 26}, "DefaultButtonSkin1", "OK", "DefaultFont0"},
    };
    for (const Expected& e : expected)
    {
        SCOPED_TRACE(e.text);
        ASSERT_NE(e.control, nullptr);
        ASSERT_TRUE(e.control->GetFont()) << "the generated font was found";
        EXPECT_EQ(e.control->GetPosition(), e.position);
        EXPECT_EQ(e.control->GetSkinValue(), e.skin);
        EXPECT_EQ(e.control->GetTextValue(), e.text);
        EXPECT_EQ(e.control->GetFontName(), e.font);
        EXPECT_TRUE(e.control->GetVisibleValue());
        EXPECT_TRUE(e.control->GetEnabledValue());
        // Every child is unnamed, so FindFormByName("form") can only match the form itself.
        EXPECT_EQ(e.control->GetNameValue(), "");
        EXPECT_EQ(e.control->GetOpacityValue(), 1.0f);
        // Placed inside the form's client area, which starts past the left and bottom borders.
        EXPECT_EQ(e.control->GetAbsolutePosition(), Math::Vector2D(228 + e.position.x, 238 + e.position.y));
    }
    // Labels fitted to their text, one line high; the text box one line high; the button as set.
    for (GUI::Label* label : {form->scoreCaptionLabel, form->scoreLabel, form->namePromptLabel})
    {
        // The width comes from measuring each label's own text. The height is one font line, not
        // the measured height.
        float width = 0.0f;
        float height = 0.0f;
        label->GetFont()->MeasureText(label->GetTextValue(), width, height);
        EXPECT_EQ(label->GetControlSizeValue(), Math::Vector2D(width, label->GetFont()->GetLineHeight()))
            << label->GetTextValue().ToStd();
        EXPECT_TRUE(label->GetShowOnlyTextValue());
    }
    EXPECT_EQ(form->nameTextBox->GetControlSizeValue(),
              Math::Vector2D(120, form->nameTextBox->GetFont()->GetLineHeight()));
    EXPECT_EQ(form->nameTextBox->GetHeightValue(), 17.0f);
    EXPECT_EQ(form->okButton->GetControlSizeValue(), Math::Vector2D(58, 20));
    // Exactly one click handler, so one click merges once.
    EXPECT_EQ(form->okButton->GetEventHandlerCount(GUI::EventClick), 1u);
    // The name-entry screen shows the GUI cursor.
    EXPECT_TRUE(GUI::HUD::GetInstance()->IsCursorVisible());
}

TEST_F(HighScoreFormTest, AFormMadeByItsClassNameIsBuiltAtTheOriginWithTheCaptionScore)
{
    // The game is started first, so the form is made inside a running game.
    StartOnForm(0);
    Core::ObjectHandle<Core::Object> made(Core::ClassRegistry::CreateObject("HighScoreForm"));
    auto* form = dynamic_cast<HighScoreForm*>(made.Get());
    ASSERT_NE(form, nullptr);
    // Made this way, it carries the class name as its name rather than "form", so Form() would not
    // find it.
    EXPECT_EQ(form->GetNameValue(), "HighScoreForm");
    EXPECT_EQ(form->GetPosition(), Math::Vector2D(0, 0));
    ASSERT_NE(form->scoreLabel, nullptr);
    EXPECT_EQ(form->scoreLabel->GetTextValue(), "000000") << "the score is shown once the form is added";
}

// ---------------------------------------------------------------------------------------------
// The merge

TEST_F(HighScoreFormTest, OkMergesTheNameAndScoreIntoTheFileAndAlwaysGoesToTheTable)
{
    // Merge rules traced by these cases. Pair 0 is the slot that gets dropped, and the new pair
    // rises past every pair whose score it beats. A tie stops it below the equal score, as 30
    // shows. A score that only equals, or is below, the lowest score changes nothing. In the case
    // of the 12-character third line, only ann and 10 are read, yet ann sits in pair 0, so it is
    // dropped even though the empty pairs score lower.
    const std::string tail = "an older, longer tail";
    const std::string lfBase = "ann\n10\nbob\n20\ncid\n30\ndee\n40\neve\n50\n";
    const std::string longNames = Lines({"annabelle", "10", "bobbinson", "20", "cidcidcid", "30", "deedeedee", "40",
                                         "everybody", "50"});
    struct Case
    {
        const char* what;
        std::string before;
        std::string name;
        std::int32_t score;
        std::string after;
    };
    // Atoi case traced: the pairs read as ann 12, bob 0, cid -5, dee 40 and eve 50. 13 beats 12,
    // so ann goes; neo rises past bob and cid and stops below dee. Stored texts such as " +12x"
    // and "abc" are written back as they were, not renumbered.
    const Case cases[] = {
        {"between: 35", kBase, "neo", 35, Lines({"bob", "20", "cid", "30", "neo", "35", "dee", "40", "eve", "50"})},
        {"above all: 60", kBase, "neo", 60, Lines({"bob", "20", "cid", "30", "dee", "40", "eve", "50", "neo", "60"})},
        {"above the lowest: 15", kBase, "neo", 15,
         Lines({"neo", "15", "bob", "20", "cid", "30", "dee", "40", "eve", "50"})},
        {"equal to a stored one goes below it: 30", kBase, "neo", 30,
         Lines({"bob", "20", "neo", "30", "cid", "30", "dee", "40", "eve", "50"})},
        {"below the lowest: 5", kBase, "neo", 5, kBase},
        {"equal to the lowest: 10", kBase, "neo", 10, kBase},
        {"an empty file", "", "neo", 7, Lines({"", "", "", "", "", "", "", "", "neo", "7"})},
        {"an empty file and 0", "", "neo", 0, ""},
        {"bytes after line 10 kept", kBase + tail, "neo", 60,
         Lines({"bob", "20", "cid", "30", "dee", "40", "eve", "50", "neo", "60"}) + tail},
        {"a shorter table leaves the old bytes after it", longNames, "x", 60,
         Overwritten(longNames,
                     Lines({"bobbinson", "20", "cidcidcid", "30", "deedeedee", "40", "everybody", "50", "x", "60"}))},
        {"LF lines come back with CR LF", lfBase, "neo", 35,
         Lines({"bob", "20", "cid", "30", "neo", "35", "dee", "40", "eve", "50"})},
        {"a name of 12 characters is cut to 9", kBase, "abcdefghijkl", 60,
         Lines({"bob", "20", "cid", "30", "dee", "40", "eve", "50", "abcdefghi", "60"})},
        {"control characters are dropped before the cut", kBase, "a\r\nb\tc\x7f" "defghijk", 60,
         Lines({"bob", "20", "cid", "30", "dee", "40", "eve", "50", "abcdefghi", "60"})},
        {"a 12-character third line ends the reading; the rest counts as empty",
         "ann\r\n10\r\nabcdefghijkl\r\n20\r\n", "neo", 35,
         Overwritten("ann\r\n10\r\nabcdefghijkl\r\n20\r\n", Lines({"", "", "", "", "", "", "", "", "neo", "35"}))},
        {"scores read as atoi does", Lines({"ann", " +12x", "bob", "abc", "cid", "-5", "dee", "40", "eve", "50"}), "neo",
         13,
         Overwritten(Lines({"ann", " +12x", "bob", "abc", "cid", "-5", "dee", "40", "eve", "50"}),
                     Lines({"bob", "abc", "cid", "-5", "neo", "13", "dee", "40", "eve", "50"}))},
    };
    // One game serves every case. Going to the name level again gives a fresh form, and the score
    // and name are set directly. OnClick is called without any input, the file is checked at once,
    // and one step then carries out the level request.
    MyGame* game = StartOnForm(0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Write(c.before);
        GoTo(*game, MyGame::kEnterNameLevel);
        HighScoreForm* form = Form();
        ASSERT_NE(form, nullptr);
        game->score = c.score;
        form->nameTextBox->SetTextValue(c.name);
        form->okButton->OnClick();
        EXPECT_EQ(OnDisk(), c.after);
        stepper->Step(*game);
        EXPECT_EQ(game->GetCurrentLevelIndexValue(), MyGame::kHighscoreLevel);
    }
}

TEST_F(HighScoreFormTest, AMissingFileIsNotCreatedAndTheTableStillFollows)
{
    // 60 would enter any table, yet the file must still not be created.
    MyGame* game = StartOnForm(60);
    Form()->nameTextBox->SetTextValue("neo");
    Form()->okButton->OnClick();
    stepper->Step(*game);
    EXPECT_EQ(game->GetCurrentLevelIndexValue(), MyGame::kHighscoreLevel);
    EXPECT_FALSE(std::filesystem::exists("Saves/highscores.txt"));
}

TEST_F(HighScoreFormTest, APipeOrALinkIsNotWrittenAndTheTableFollowsAtOnce)
{
    const std::string target = (folder / "elsewhere.txt").string();
    MyGame* game = StartOnForm(60);
    // The same pipe and link setup as in the file tests, here driven through the form. The bytes
    // behind the link must stay kBase, and level 6 must follow after one step.
    for (bool pipe : {true, false})
    {
        SCOPED_TRACE(pipe ? "named pipe" : "symbolic link");
        std::filesystem::remove("Saves/highscores.txt");
        std::ofstream(target, std::ios::binary | std::ios::trunc) << kBase;
        if (pipe)
            ASSERT_EQ(mkfifo("Saves/highscores.txt", 0600), 0);
        else
            std::filesystem::create_symlink(target, "Saves/highscores.txt");
        GoTo(*game, MyGame::kEnterNameLevel);
        ASSERT_NE(Form(), nullptr);
        Form()->nameTextBox->SetTextValue("neo");
        EXPECT_TRUE(GameTesting::ReturnsWithoutThePipe("Saves/highscores.txt", [] { Form()->okButton->OnClick(); }));
        stepper->Step(*game);
        EXPECT_EQ(game->GetCurrentLevelIndexValue(), MyGame::kHighscoreLevel);
        EXPECT_EQ(ReadBytes(target.c_str()), kBase);
    }
}

TEST_F(HighScoreFormTest, AReadOnlyFileIsNotWrittenAndTheTableStillFollows)
{
    Write(kBase);
    std::filesystem::permissions("Saves/highscores.txt", std::filesystem::perms::owner_read |
                                                             std::filesystem::perms::group_read |
                                                             std::filesystem::perms::others_read);
    // Skipped when the user can still open the read-only file for writing, as root can.
    if (std::ofstream("Saves/highscores.txt", std::ios::in | std::ios::out | std::ios::binary).is_open())
        GTEST_SKIP() << "this user may write a read-only file (root)";
    MyGame* game = StartOnForm(60);
    Form()->nameTextBox->SetTextValue("neo");
    Form()->okButton->OnClick();
    stepper->Step(*game);
    EXPECT_EQ(game->GetCurrentLevelIndexValue(), MyGame::kHighscoreLevel);
    EXPECT_EQ(OnDisk(), kBase);
}

// The second OK drops bob, and the second neo 60 ties with the first, so it goes below it: cid,
// dee, eve, neo, neo.
TEST_F(HighScoreFormTest, ASecondOkMergesAgainAndAFormNotNamedFormMergesNothing)
{
    Write(kBase);
    MyGame* game = StartOnForm(60);
    HighScoreForm* form = Form();
    form->nameTextBox->SetTextValue("neo");
    form->okButton->OnClick();
    form->okButton->OnClick();
    EXPECT_EQ(OnDisk(), Lines({"cid", "30", "dee", "40", "eve", "50", "neo", "60", "neo", "60"}));

    // OK reaches the form through the GUI manager's "form", not through the button.
    Write(kBase);
    // Once renamed, the form is no longer found under "form", so OK merges nothing; the level
    // change still follows.
    form->SetNameValue("renamed");
    form->okButton->OnClick();
    EXPECT_EQ(OnDisk(), kBase);
    stepper->Step(*game);
    EXPECT_EQ(game->GetCurrentLevelIndexValue(), MyGame::kHighscoreLevel);
}

// ---------------------------------------------------------------------------------------------
// End to end

TEST_F(HighScoreFormTest, ANameTypedAndOkClickedShowsTheMergedPairInTheTable)
{
    Write(kBase);
    MyGame* game = StartOnForm(35);
    HighScoreForm* form = Form();
    ASSERT_NE(form, nullptr);
    // One step gives the focus to the name box, so the typed keys land there.
    stepper->Step(*game);
    ASSERT_TRUE(form->nameTextBox->IsFocused());
    ASSERT_EQ(GUI::HUD::GetInstance()->GetActiveControl(), form->nameTextBox);
    Type(*game, "neo");
    EXPECT_EQ(form->nameTextBox->GetTextValue(), "neo");
    ClickOn(*game, *form->okButton);
    // The table texts show the file's order, lowest first, as level 6 read it after OK.
    EXPECT_EQ(game->GetCurrentLevelIndexValue(), MyGame::kHighscoreLevel);
    EXPECT_EQ(Table(), (std::vector<std::string>{"bob", "20", "cid", "30", "neo", "35", "dee", "40", "eve", "50"}));
    EXPECT_EQ(OnDisk(), Lines({"bob", "20", "cid", "30", "neo", "35", "dee", "40", "eve", "50"}));
}

TEST_F(HighScoreFormTest, ReturnOnTheFocusedOkButtonClicksIt)
{
    Write(kBase);
    MyGame* game = StartOnForm(60);
    HighScoreForm* form = Form();
    stepper->Step(*game);
    Type(*game, "zed");
    // Tab moves the focus to OK; one step applies it before the check.
    stepper->Tap(*game, kKeyTab);
    stepper->Step(*game);
    ASSERT_TRUE(form->okButton->IsFocused());
    // Return on the focused button acts as a click; one step both merges and changes the level.
    stepper->Tap(*game, MyGame::kKeyReturn);
    stepper->Step(*game);
    EXPECT_EQ(game->GetCurrentLevelIndexValue(), MyGame::kHighscoreLevel);
    EXPECT_EQ(Table(), (std::vector<std::string>{"bob", "20", "cid", "30", "dee", "40", "eve", "50", "zed", "60"}));
}

// ---------------------------------------------------------------------------------------------
// Saved with the GUI state

TEST_F(HighScoreFormTest, TheFormSavedAndLoadedWithTheGameFindsItsControlsAndOkWorksAgain)
{
    Write(kBase);
    MyGame* game = StartOnForm(60);
    Form()->nameTextBox->SetTextValue("sam");
    // Saves while the name box holds "sam". The fresh form made next proves that the load, not the
    // old form, brings the name back.
    game->RequestSaveGame("withform");
    game->RunSaveLoadRequest();
    // A fresh form in its place, with an empty name.
    GoTo(*game, MyGame::kEnterNameLevel);
    ASSERT_EQ(Form()->nameTextBox->GetTextValue(), "");
    game->RequestLoadGame("withform");
    game->RunSaveLoadRequest();
    stepper->Step(*game);

    HighScoreForm* form = Form();
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(GUI::HUD::GetInstance()->GetForms().size(), 1u);
    const std::vector<GUI::ControlHandle>& children = form->GetChildren();
    ASSERT_EQ(children.size(), 6u);
    // After the load, each field must point at the loaded child in its place, and OK must have one
    // handler, not two.
    EXPECT_EQ(form->nameTextBox, children[1].Get());
    EXPECT_EQ(form->scoreCaptionLabel, children[2].Get());
    EXPECT_EQ(form->scoreLabel, children[3].Get());
    EXPECT_EQ(form->namePromptLabel, children[4].Get());
    EXPECT_EQ(form->okButton, children[5].Get());
    EXPECT_EQ(form->scoreLabel->GetTextValue(), "60");
    EXPECT_EQ(form->nameTextBox->GetTextValue(), "sam");
    EXPECT_EQ(form->okButton->GetEventHandlerCount(GUI::EventClick), 1u);

    ClickOn(*game, *form->okButton);
    EXPECT_EQ(game->GetCurrentLevelIndexValue(), MyGame::kHighscoreLevel);
    EXPECT_EQ(OnDisk(), Lines({"bob", "20", "cid", "30", "dee", "40", "eve", "50", "sam", "60"}));
}

TEST_F(HighScoreFormTest, ALoadedFormWithoutItsControlsMergesNothingAndStillGoesToTheTable)
{
    Write(kBase);
    MyGame* game = StartOnForm(60);
    // Its children gone before the save.
    for (const GUI::ControlHandle& child : Form()->TakeChildren())
        GUI::HUD::GetInstance()->UnregisterControl(child.Get());
    game->RequestSaveGame("bare");
    game->RunSaveLoadRequest();
    game->RequestLoadGame("bare");
    game->RunSaveLoadRequest();
    HighScoreForm* form = Form();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->nameTextBox, nullptr);
    EXPECT_EQ(form->scoreLabel, nullptr);
    EXPECT_EQ(form->okButton, nullptr);
    // With no button to click, the handler is called directly with null. With null fields it
    // merges nothing but still requests level 6.
    form->OnOkClicked(nullptr);
    stepper->Step(*game);
    EXPECT_EQ(game->GetCurrentLevelIndexValue(), MyGame::kHighscoreLevel);
    EXPECT_EQ(OnDisk(), kBase);
}

// ---------------------------------------------------------------------------------------------
// Pixels

class HighScoreFormPictureTest : public HighScoreFormTest
{
protected:
    // Fills pixels with three bytes per pixel, RGB, row y counted from the bottom, matching the
    // control rectangles, whose bottom is below their top.
    void ReadBack(MyGame& game) { game.GetRenderer()->ReadPixels(pixels); }

    const std::uint8_t* At(int x, int y) const { return &pixels[(static_cast<std::size_t>(y) * kWidth + x) * 3]; }

    // Pixels of the control's rectangle bright enough to be text (the picture is dark blue).
    int Bright(const GUI::Control& control) const
    {
        const GUI::NRectangle& r = control.GetRectangle();
        int count = 0;
        for (int y = static_cast<int>(r.GetBottom()); y < static_cast<int>(r.GetTop()); ++y)
            for (int x = static_cast<int>(r.GetLeft()); x < static_cast<int>(r.GetRight()); ++x)
            {
                const std::uint8_t* p = At(x, y);
                // A channel sum above 560, an average of about 187, counts as text against the
                // dark blue picture.
                if (p[0] + p[1] + p[2] > 560)
                    ++count;
            }
        return count;
    }

    // Counts pixels inside the control whose RGB differs from the snapshot before.
    int Changed(const GUI::Control& control, const std::vector<std::uint8_t>& before) const
    {
        const GUI::NRectangle& r = control.GetRectangle();
        int count = 0;
        for (int y = static_cast<int>(r.GetBottom()); y < static_cast<int>(r.GetTop()); ++y)
            for (int x = static_cast<int>(r.GetLeft()); x < static_cast<int>(r.GetRight()); ++x)
            {
                const std::size_t at = (static_cast<std::size_t>(y) * kWidth + x) * 3;
                if (pixels[at] != before[at] || pixels[at + 1] != before[at + 1] || pixels[at + 2] != before[at + 2])
                    ++count;
            }
        return count;
    }

    void Save(const char* name) const
    {
        PAL::Bitmap shot;
        shot.width = kWidth;
        shot.height = kHeight;
        // Fills all four channels with 255, so alpha stays opaque while RGB is copied over below.
        shot.pixels.assign(static_cast<std::size_t>(kWidth * kHeight * 4), 255);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                const std::uint8_t* p = At(x, y);
                // Rows are flipped, because the read-back starts at the bottom and the PNG starts
                // at the top.
                std::uint8_t* q = shot.Pixel(x, kHeight - 1 - y);
                q[0] = p[0];
                q[1] = p[1];
                q[2] = p[2];
            }
        const std::filesystem::path exeFolder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
        PAL::SavePng((exeFolder / name).string(), shot);
    }

    std::vector<std::uint8_t> pixels;
};

TEST_F(HighScoreFormPictureTest, ThePictureTheLabelsAndTheTypedNameAreInkedWhereTheirControlsStand)
{
    MyGame* game = StartOnForm(4321);
    HighScoreForm* form = Form();
    ASSERT_NE(form, nullptr);
    stepper->Step(*game);
    ReadBack(*game);
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(kWidth * kHeight * 3));
    // The frame before typing, kept as the reference for what typing may change.
    const std::vector<std::uint8_t> empty = pixels;

    // The picture over the client area: dark blue away from the controls (between the prompt
    // and the score caption), nothing of the form outside it.
    const GUI::NRectangle& client = form->GetClientRectangle();
    // 240 pixels right and 80 up in the client area, between the prompt at y 60 and the score
    // caption at y 106, where only the picture shows.
    const std::uint8_t* panel = At(static_cast<int>(client.GetLeft()) + 240, static_cast<int>(client.GetBottom()) + 80);
    EXPECT_GT(panel[2], panel[0] + 20);
    EXPECT_GT(panel[2], panel[1]);
    EXPECT_LT(panel[0] + panel[1] + panel[2], 300);
    const std::uint8_t* outside = At(100, 100);
    // Two distant points outside the form must match, so the form draws nothing outside its area.
    EXPECT_EQ(outside[0] + outside[1] + outside[2], At(700, 550)[0] + At(700, 550)[1] + At(700, 550)[2]);

    // Each label's text inked inside its own rectangle.
    for (GUI::Label* label : {form->scoreCaptionLabel, form->scoreLabel, form->namePromptLabel})
        EXPECT_GT(Bright(*label), 30) << label->GetTextValue().ToStd();
    // A lower threshold, since the two-letter caption inks fewer pixels.
    EXPECT_GT(Bright(*form->okButton), 5) << "the caption OK";

    // The typed name inks the text box and nothing else changes but the caret's blink there.
    Type(*game, "mara");
    ReadBack(*game);
    Save("high_score_form.png");
    EXPECT_EQ(form->nameTextBox->GetTextValue(), "mara");
    // More than 30 pixels must change inside the box.
    EXPECT_GT(Changed(*form->nameTextBox, empty), 30);
    int changedElsewhere = 0;
    const GUI::NRectangle& box = form->nameTextBox->GetRectangle();
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            // The box is widened by one pixel on each side, so its edge and the caret count as
            // inside it.
            const bool inBox = x >= box.GetLeft() - 1 && x < box.GetRight() + 1 && y >= box.GetBottom() - 1 &&
                               y < box.GetTop() + 1;
            const std::size_t at = (static_cast<std::size_t>(y) * kWidth + x) * 3;
            // The GUI cursor, 32 pixels square, hangs from the mouse at (10, 10).
            const bool atCursor = x < 10 + 32 && y < 10 + 32;
            if (!inBox && !atCursor &&
                (pixels[at] != empty[at] || pixels[at + 1] != empty[at + 1] || pixels[at + 2] != empty[at + 2]))
                ++changedElsewhere;
        }
    // Outside the box and the cursor square, the frame must equal the one before typing.
    EXPECT_EQ(changedElsewhere, 0);
}

} // namespace
