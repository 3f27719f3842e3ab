/*
 * Shows a modal message box through SDL, or prints it to stderr when there is no display or an
 * environment variable asks for that. Each style's buttons come from ButtonsOf in screen order.
 * The first button is the Return default, and Cancel (or the lone OK) is the Escape default.
 * ShowMessageBox is the integer entry point: it maps the numeric message type and button set to
 * the enums, calls MessageBoxShow, and maps the DialogResult back to an answer code. When SDL
 * cannot show the box, it falls back to the printed form.
 */
#include "pal/PAL_MessageBox.h"

#include "pal/PAL_Video.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace PAL
{
namespace
{

// The result doubles as the SDL button id, and the label is both the button text and the printed
// name.
struct ButtonInfo
{
    DialogResult result;
    const char* label;
};

// Every path returns at least one button, and PrintMessageBox relies on that when it reads
// front(). A style value outside the listed cases gets a single OK.
std::vector<ButtonInfo> ButtonsOf(MessageBoxStyle style)
{
    switch (style)
    {
    case MessageBoxStyle::OK:
        return {{DialogResult::OK, "OK"}};
    case MessageBoxStyle::OKCancel:
        return {{DialogResult::OK, "OK"}, {DialogResult::Cancel, "Cancel"}};
    case MessageBoxStyle::AbortRetryIgnore:
        return {
            {DialogResult::Abort, "Abort"}, {DialogResult::Retry, "Retry"}, {DialogResult::Ignore, "Ignore"}};
    case MessageBoxStyle::YesNoCancel:
        return {{DialogResult::Yes, "Yes"}, {DialogResult::No, "No"}, {DialogResult::Cancel, "Cancel"}};
    case MessageBoxStyle::YesNo:
        return {{DialogResult::Yes, "Yes"}, {DialogResult::No, "No"}};
    case MessageBoxStyle::RetryCancel:
        return {{DialogResult::Retry, "Retry"}, {DialogResult::Cancel, "Cancel"}};
    case MessageBoxStyle::CancelTryContinue:
        return {{DialogResult::Cancel, "Cancel"},
                {DialogResult::TryAgain, "Try Again"},
                {DialogResult::Continue, "Continue"}};
    }
    return {{DialogResult::OK, "OK"}};
}

// A variable that is set but empty counts as absent.
bool HasDisplay()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

// Always answers with the first button. For YesNo it prints "[buttons: Yes No; answered Yes]" and
// returns Yes. The flush makes the text appear before the program goes on.
DialogResult PrintMessageBox(const char* caption, const char* text, const std::vector<ButtonInfo>& buttons)
{
    std::fprintf(stderr, "[message box] %s\n%s\n[buttons:", caption, text);
    for (const ButtonInfo& button : buttons)
        std::fprintf(stderr, " %s", button.label);
    std::fprintf(stderr, "; answered %s]\n", buttons.front().label);
    std::fflush(stderr);
    return buttons.front().result;
}

} // namespace

bool AreMessageBoxesPrinted()
{
    // The variable only has to exist; any value, including an empty one, turns printing on.
    return std::getenv("EMBERHOLD_NO_MESSAGE_BOXES") != nullptr || !HasDisplay();
}

MessageBoxIcon MessageBoxIconStyle(int messageType)
{
    // Unknown message types get no icon.
    switch (messageType)
    {
    case MessageInformation:
        return MessageBoxIcon::Information;
    case MessageWarning:
        return MessageBoxIcon::Warning;
    case MessageError:
        return MessageBoxIcon::Error;
    case MessageQuestion:
        return MessageBoxIcon::Question;
    default:
        return MessageBoxIcon::None;
    }
}

MessageBoxStyle MessageBoxButtonStyle(int buttonSet)
{
    // Unknown button sets fall back to a box with OK alone.
    switch (buttonSet)
    {
    case ButtonsOKCancel:
        return MessageBoxStyle::OKCancel;
    case ButtonsAbortRetryIgnore:
        return MessageBoxStyle::AbortRetryIgnore;
    case ButtonsYesNoCancel:
        return MessageBoxStyle::YesNoCancel;
    case ButtonsYesNo:
        return MessageBoxStyle::YesNo;
    case ButtonsRetryCancel:
        return MessageBoxStyle::RetryCancel;
    case ButtonsCancelTryContinue:
        return MessageBoxStyle::CancelTryContinue;
    default:
        return MessageBoxStyle::OK;
    }
}

int MessageBoxResultCode(DialogResult result)
{
    switch (result)
    {
    case DialogResult::OK:
        return AnswerOK;
    case DialogResult::Cancel:
        return AnswerCancel;
    case DialogResult::Abort:
        return AnswerAbort;
    case DialogResult::Retry:
        return AnswerRetry;
    case DialogResult::Ignore:
        return AnswerIgnore;
    case DialogResult::Yes:
        return AnswerYes;
    case DialogResult::No:
        return AnswerNo;
    case DialogResult::TryAgain:
        return AnswerTryAgain;
    case DialogResult::Continue:
        return AnswerContinue;
    // Other, a press matching no button, falls through to the same AnswerOK as the default below.
    case DialogResult::Other:
        break;
    }
    return AnswerOK;
}

DialogResult MessageBoxShow(const char* caption, const char* text, MessageBoxIcon icon, MessageBoxStyle style)
{
    // Null strings become empty, so both the printer and SDL get valid C strings.
    caption = caption ? caption : "";
    text = text ? text : "";
    const std::vector<ButtonInfo> buttons = ButtonsOf(style);
    if (AreMessageBoxesPrinted())
        return PrintMessageBox(caption, text, buttons);

    std::vector<SDL_MessageBoxButtonData> data;
    for (std::size_t i = 0; i < buttons.size(); ++i)
    {
        SDL_MessageBoxButtonData button{};
        // The enum's integer value is the id, so the loop after the call can map SDL's answer back
        // to a DialogResult.
        button.buttonid = static_cast<int>(buttons[i].result);
        button.text = buttons[i].label;
        if (i == 0)
            button.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        // Escape answers Cancel where there is one, and OK in a box that only has OK.
        if (buttons[i].result == DialogResult::Cancel || style == MessageBoxStyle::OK)
            button.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        data.push_back(button);
    }

    SDL_MessageBoxData box{};
    // Left-to-right keeps the on-screen order the same as ButtonsOf's order.
    box.flags = SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    switch (icon)
    {
    case MessageBoxIcon::Error:
        box.flags |= SDL_MESSAGEBOX_ERROR;
        break;
    case MessageBoxIcon::Warning:
        box.flags |= SDL_MESSAGEBOX_WARNING;
        break;
    case MessageBoxIcon::Information:
    case MessageBoxIcon::Question: // SDL has no question icon
        box.flags |= SDL_MESSAGEBOX_INFORMATION;
        break;
    case MessageBoxIcon::None:
        break;
    }
    box.title = caption;
    box.message = text;
    box.numbuttons = static_cast<int>(data.size());
    // Points into the local vector, which lives until SDL_ShowMessageBox returns.
    box.buttons = data.data();

    int pressed = -1;
    // A non-zero return means SDL could not show the box. The printed form then answers with the
    // first button, as when printing was chosen.
    if (SDL_ShowMessageBox(&box, &pressed) != 0)
        return PrintMessageBox(caption, text, buttons);
    for (const ButtonInfo& button : buttons)
    {
        if (static_cast<int>(button.result) == pressed)
            return button.result;
    }
    // Reached when pressed matches no button id, for example if it stays at -1.
    return DialogResult::Other;
}

int ShowMessageBox(const char* caption, const char* text, int messageType, int buttonSet)
{
    DialogResult result =
        MessageBoxShow(caption, text, MessageBoxIconStyle(messageType), MessageBoxButtonStyle(buttonSet));
    return MessageBoxResultCode(result);
}

} // namespace PAL
