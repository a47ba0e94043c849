// Message boxes. Texts are the game's own, in code page 850.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace platform {

enum class MessageIcon { None, Information, Warning, Error };

// Shows a modal message box and answers the index of the chosen button
// (0 for the first). With no buttons given there is one "OK" button.
int Message_Box(const char* text, const char* caption, MessageIcon icon = MessageIcon::None,
                std::initializer_list<const char*> buttons = {});

// A message box as the headless backend saw it, in UTF-8.
struct ShownMessage {
    std::string Text;
    std::string Caption;
    MessageIcon Icon;
    std::vector<std::string> Buttons;
};

// Headless runs keep every box for tests to read and answer with Headless_Answer.
const std::vector<ShownMessage>& Headless_Messages();
void Clear_Headless_Messages();
void Set_Headless_Answer(int button);

}  // namespace platform
