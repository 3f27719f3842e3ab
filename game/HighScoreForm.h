#pragma once
// The name-entry form of the high-score table: the score reached, a text box for the player's
// name and an OK button that merges the pair into the high-score file and goes to the table.

#include "gui/Gui_Button.h"
#include "gui/Gui_Form.h"
#include "gui/Gui_Label.h"
#include "gui/Gui_TextBox.h"

class HighScoreForm : public GUI::Form
{
    CORE_DECLARE_CLASS(HighScoreForm)

public:
    // Builds the look and the five controls, unless the GUI manager is loading a saved GUI:
    // then the controls come from the saved state.
    HighScoreForm();
    // The OK button forgets this form's handler.
    ~HighScoreForm() override;

    // The form's load; then the five controls are found again among the form's own children
    // (by class and order) and OK gets its handler back, since handlers are not saved.
    void Load(Core::File& file) override;

    // Moves the form to its place and shows MyGame's score.
    void OnAddedToHUD() override;

    // OK: the name and score go into the high-score file of the form named "form" in the GUI
    // manager, then level 6 is requested in every case.
    void OnOkClicked(GUI::Control* control);

    // The children; null while missing (a loaded GUI without them).
    GUI::TextBox* nameTextBox = nullptr;
    GUI::Label* scoreCaptionLabel = nullptr;
    GUI::Label* scoreLabel = nullptr;
    GUI::Label* namePromptLabel = nullptr;
    GUI::Button* okButton = nullptr;

private:
    void BuildControls();
    void FindControls();
    // A child pointer is used only while the child is still one of this form's children.
    bool IsOwnChild(const GUI::Control* control) const;
};
