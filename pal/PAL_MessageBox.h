#pragma once
// Message boxes with the engine's codes for icons, button sets and answers.

namespace PAL
{

// Message types.
enum MessageType
{
    MessageInformation = 1,
    MessageWarning = 2,
    MessageError = 3,
    MessageQuestion = 4
};

// Answer codes; a button set is the sum of its answers.
enum MessageBoxAnswer
{
    AnswerAbort = 0,
    AnswerCancel = 2,
    AnswerContinue = 4,
    AnswerIgnore = 8,
    AnswerNo = 16,
    AnswerOK = 32,
    AnswerRetry = 64,
    AnswerTryAgain = 128,
    AnswerYes = 256
};

enum ButtonSet
{
    ButtonsOKCancel = AnswerOK + AnswerCancel,                                // 34
    ButtonsAbortRetryIgnore = AnswerAbort + AnswerRetry + AnswerIgnore,       // 72
    ButtonsYesNoCancel = AnswerYes + AnswerNo + AnswerCancel,                 // 274
    ButtonsYesNo = AnswerYes + AnswerNo,                                      // 272
    ButtonsRetryCancel = AnswerRetry + AnswerCancel,                          // 66
    ButtonsCancelTryContinue = AnswerCancel + AnswerTryAgain + AnswerContinue // 134
};

enum class MessageBoxIcon
{
    None,
    Information,
    Warning,
    Error,
    Question
};

enum class MessageBoxStyle
{
    OK,
    OKCancel,
    AbortRetryIgnore,
    YesNoCancel,
    YesNo,
    RetryCancel,
    CancelTryContinue
};

// The button the user pressed; Other when the box was closed without one.
enum class DialogResult
{
    Other,
    OK,
    Cancel,
    Abort,
    Retry,
    Ignore,
    Yes,
    No,
    TryAgain,
    Continue
};

MessageBoxIcon MessageBoxIconStyle(int messageType);
MessageBoxStyle MessageBoxButtonStyle(int buttonSet);
int MessageBoxResultCode(DialogResult result);

// Shows the box and waits for a button. Without a display, or with the environment
// variable EMBERHOLD_NO_MESSAGE_BOXES set, prints it to stderr and answers its default
// (first) button at once.
DialogResult MessageBoxShow(const char* caption, const char* text, MessageBoxIcon icon,
                            MessageBoxStyle style);

// The three steps together: answers an answer code.
int ShowMessageBox(const char* caption, const char* text, int messageType, int buttonSet);

// True when boxes are printed instead of shown.
bool AreMessageBoxesPrinted();

} // namespace PAL
