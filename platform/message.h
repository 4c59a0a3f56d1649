// Message boxes the viewer must see: fixed texts and captions, modal.
// Without a display (headless runs, tests, CI) the text goes to stderr as
// "CAPTION: text" and questions answer no.
#pragma once
#include <functional>
#include <string>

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

}  // namespace platform
