// Message boxes the viewer must see: fixed texts and captions, modal.
// Without a display (headless runs, tests, CI) the text goes to stderr as
// "CAPTION: text" and questions answer no. While a divert is set (a demo
// playing in the makers' mode), no box opens: messages go to the divert.
// A fatal error shows its message here and then leaves through
// endProcessFatally(), the one place the process ends other than main.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace platform {

enum class MessageIcon { Error, Warning, Information };

void showMessage(const char* caption, const std::string& text, MessageIcon icon);

// Yes/no question; true only when the user answered yes.
bool askYesNo(const char* caption, const std::string& text, MessageIcon icon);

// Headless mode never tries to open a message box window.
void setMessagesHeadless(bool headless);

// Tests observe messages through this hook; it replaces both the box and stderr.
using MessageHook = std::function<void(const std::string& caption, const std::string& text)>;
void setMessageHook(MessageHook hook);

// While set, showMessage hands every message to the divert instead of a box,
// the hook or stderr; the divert decides what to show (logMessage for the
// console). An empty divert removes it.
void setMessageDivert(MessageHook divert);

// Records every message shown from now on as "CAPTION: text" (wherever it
// goes), until stopRecordingMessages() hands them back: what one build
// said, so a rebuild can tell a new complaint from an old one. A second
// start drops what was recorded so far.
void startRecordingMessages();
std::vector<std::string> stopRecordingMessages();

// A message as a run without a display shows it: to the hook when one is
// set, otherwise to stderr as "CAPTION: text".
void logMessage(const std::string& caption, const std::string& text);

// A message held back from the viewer (one of many alike): recorded like any
// shown message, written to stderr as "CAPTION: text", never a box or the hook.
void showMessageOnStderr(const std::string& caption, const std::string& text);

// [SECTION] Fatal end

// Exit status after a fatal data or GL error (-1 as an 8-bit status).
inline constexpr int kFatalExitStatus = 255;

// Ends the process with kFatalExitStatus; the message has been shown. While
// a handler is set the handler runs instead and endProcessFatally returns, so
// the caller must cope with going on.
void endProcessFatally();

// Tests, lint and hot reload: called instead of exiting. An empty handler
// restores the exit.
void setFatalEndHandler(std::function<void()> handler);

}  // namespace platform
