/*
 * Builds, restores and drives the name-entry form. A new form builds its look and five controls in
 * BuildControls and keeps plain pointers to them. A form restored from saved GUI state finds them
 * again among its children in FindControls and attaches the OK handler again. Each later use of
 * those pointers first checks through IsOwnChild that the control is still one of the form's
 * children. OnAddedToHUD shows the game's score, and OnOkClicked merges the typed name with that
 * score into the high-score file before asking for the high-score level.
 */
#include "game/HighScoreForm.h"

#include "game/HighScoreFile.h"
#include "game/MyGame.h"
#include "game/ScreenInput.h"
#include "gui/Gui_Folders.h"
#include "gui/Gui_HUD.h"

#include <algorithm>
#include <string>

CORE_IMPLEMENT_CLASS(HighScoreForm, "HighScoreForm")

namespace
{

bool Loading()
{
    // With no HUD instance the answer is false, so the form builds its own controls.
    GUI::HUD* hud = GUI::HUD::GetInstance();
    return hud && hud->GetLoadingFlag();
}

constexpr Color kOpaqueWhite{1.0f, 1.0f, 1.0f, 1.0f};

// The values that differ between the five controls; SetUp fills in everything else.
struct ControlSetup
{
    float x, y, width, height;
    const char* skin;
    const char* text;
    const char* font;
};

// Position, size, skin, visible, enabled, name, opacity, colours, text and font, in this order.
void SetUp(GUI::Control& control, const ControlSetup& setup)
{
    control.SetPositionXY(setup.x, setup.y);
    control.SetControlSizeValue(Math::Vector2D(setup.width, setup.height));
    control.SetSkinValue(setup.skin);
    control.SetVisibleValue(true);
    control.SetEnabledValue(true);
    control.SetNameValue("");
    control.SetOpacityValue(1.0f);
    control.SetModulationColorValue(kOpaqueWhite);
    control.SetTextValue(setup.text);
    control.SetFontValue(setup.font);
    control.SetTextModulationColorValue(kOpaqueWhite);
}

} // namespace

HighScoreForm::HighScoreForm()
{
    // While a saved GUI is loading, nothing is built: Load brings the children from the saved
    // state and FindControls points the fields at them.
    if (Loading())
        return;
    BuildControls();
}

HighScoreForm::~HighScoreForm()
{
    // The button is only reached while it is still one of the form's own children.
    if (IsOwnChild(okButton))
        okButton->RemoveEventHandlersOf(this);
}

void HighScoreForm::BuildControls()
{
    // 1. The form.
    SetPositionXY(0.0f, 0.0f);
    SetControlSizeValue(Math::Vector2D(288.0f, 197.0f));
    SetSkinValue("DefaultFormSkin1");
    SetTextValue("");
    SetFontValue("DefaultFont0");
    SetNameValue("HighScoreForm");
    SetCloseButtonVisibleValue(false);
    SetModulationColorValue(Color(2.0f / 255.0f, 106.0f / 255.0f, 254.0f / 255.0f, 1.0f));
    SetTextModulationColorValue(kOpaqueWhite);
    SetInactiveModulationColorValue(Color(129.0f / 255.0f, 169.0f / 255.0f, 232.0f / 255.0f, 1.0f));
    LoadPicture(GUI::GetFormsDirectory() + "\\HighScoreForm\\HighScoreForm.png");
    SetShowOnlyControlsValue(false);
    SetCaptionHeightValue(32.0f);
    SetBottomBorderHeightValue(8.0f);
    SetLeftBorderWidthValue(8.0f);
    SetRightBorderWidthValue(8.0f);

    // 2. The controls, in the order of the fields.
    GUI::TextBoxHandle box(CORE_NEW GUI::TextBox());
    // The fields take the raw pointers now, in field order; the controls join the form's children
    // through AddControlPtr below.
    Core::ObjectHandle<GUI::Label> caption(CORE_NEW GUI::Label());
    Core::ObjectHandle<GUI::Label> value(CORE_NEW GUI::Label());
    Core::ObjectHandle<GUI::Label> prompt(CORE_NEW GUI::Label());
    GUI::ButtonHandle ok(CORE_NEW GUI::Button());
    nameTextBox = box.Get();
    scoreCaptionLabel = caption.Get();
    scoreLabel = value.Get();
    namePromptLabel = prompt.Get();
    okButton = ok.Get();

    // 3. Each set up and added.
    SetUp(*box, {53.0f, 27.0f, 120.0f, 17.0f, "DefaultTextBoxSkin1", "", "DefaultFont0"});
    // Children are added as text box, caption, value, prompt, OK. FindControls relies on the three
    // labels keeping this order when a saved form is read back.
    AddControlPtr(box);
    SetUp(*caption, {18.0f, 106.0f, 162.0f, 37.0f, "DefaultLabelSkin1", "Your score is: ", "IMMUNE_FONT"});
    caption->SetShowOnlyTextValue(true);
    AddControlPtr(caption);
    SetUp(*value, {183.0f, 105.0f, 91.0f, 37.0f, "DefaultLabelSkin1", "000000", "IMMUNE_FONT"});
    value->SetShowOnlyTextValue(true);
    AddControlPtr(value);
    SetUp(*prompt, {17.0f, 60.0f, 187.0f, 37.0f, "DefaultLabelSkin00", "Enter your name:", "IMMUNE_FONT"});
    prompt->SetShowOnlyTextValue(true);
    AddControlPtr(prompt);
    SetUp(*ok, {193.0f, 26.0f, 58.0f, 20.0f, "DefaultButtonSkin1", "OK", "DefaultFont0"});
    AddControlPtr(ok);

    // 4.
    SetVisibleValue(true);
    SetEnabledValue(true);
    SetOpacityValue(1.0f);
    // 5.
    okButton->AddEventHandler(GUI::EventClick, this, &HighScoreForm::OnOkClicked);
}

void HighScoreForm::Load(Core::File& file)
{
    GUI::Form::Load(file);
    FindControls();
    // A saved GUI without a matching button leaves okButton null and the form without an OK
    // handler.
    if (okButton)
        okButton->AddEventHandler(GUI::EventClick, this, &HighScoreForm::OnOkClicked);
}

void HighScoreForm::FindControls()
{
    // Every field is reset first, so a control missing from the loaded children stays null instead
    // of keeping a pointer from before the load.
    nameTextBox = nullptr;
    scoreCaptionLabel = scoreLabel = namePromptLabel = nullptr;
    okButton = nullptr;
    // Labels are matched by position: the first three Label children become caption, value and
    // prompt, in that order, and any further labels are ignored. Only the first TextBox and the
    // first Button that is not the close button are taken.
    GUI::Label** labels[] = {&scoreCaptionLabel, &scoreLabel, &namePromptLabel};
    std::size_t labelsFound = 0;
    for (const GUI::ControlHandle& child : GetChildren())
    {
        GUI::Control* control = child.Get();
        if (auto* box = dynamic_cast<GUI::TextBox*>(control))
        {
            if (!nameTextBox)
                nameTextBox = box;
        }
        else if (auto* label = dynamic_cast<GUI::Label*>(control))
        {
            if (labelsFound < std::size(labels))
                *labels[labelsFound++] = label;
        }
        else if (auto* button = dynamic_cast<GUI::Button*>(control))
        {
            // The form's own close button is a child too.
            if (!okButton && button != GetCloseButton())
                okButton = button;
        }
    }
}

bool HighScoreForm::IsOwnChild(const GUI::Control* control) const
{
    // Null is never a child. Otherwise the raw pointer is compared against each child handle in
    // turn.
    if (!control)
        return false;
    const std::vector<GUI::ControlHandle>& children = GetChildren();
    return std::any_of(children.begin(), children.end(),
                       [control](const GUI::ControlHandle& child) { return child.Get() == control; });
}

void HighScoreForm::OnAddedToHUD()
{
    // Set on every add to the HUD, over the 0, 0 from BuildControls or any position from a loaded
    // state.
    SetPositionXY(220.0f, 230.0f);
    MyGame* game = GetMyGame();
    // Without the game or the label, the label keeps its "000000" placeholder or its loaded text.
    if (game && IsOwnChild(scoreLabel))
        scoreLabel->SetTextValue(Core::String(std::to_string(game->score)));
}

void HighScoreForm::OnOkClicked(GUI::Control*)
{
    GUI::HUD* hud = GUI::HUD::GetInstance();
    // The name comes from the form registered under "form" in the HUD, which need not be this one;
    // that form's own pointer is checked against that form's children.
    auto* form = dynamic_cast<HighScoreForm*>(hud ? hud->FindFormByName("form") : nullptr);
    MyGame* game = GetMyGame();
    if (form && game && form->IsOwnChild(form->nameTextBox))
    {
        const Core::String name = form->nameTextBox->GetTextValue();
        // The merge result is not examined. An unopened file, a score too low and a written table
        // all lead to the same level change below.
        Marrowbeck::MergeIntoHighScoreFile(Marrowbeck::kHighScoreFilePath, std::string_view(name.data(), name.size()),
                                           game->score);
    }
    ScreenInput::RequestLevel(MyGame::kHighscoreLevel);
}
