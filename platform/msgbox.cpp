/*
 * Converts a box's texts from code page 850 to UTF-8 and hands it to SDL when that is the
 * configured video backend. With another backend, or when SDL answers a negative number, the box
 * goes to stderr and into a list, and a preset answer is returned. One mutex guards the preset and
 * the adding to and clearing of the list.
 */
#include "platform/msgbox.h"

#include <cstdio>
#include <mutex>

#include "platform/codepage.h"
#include "platform/config.h"
#include "platform/sdl/sdl_core.h"

namespace platform {

namespace {

std::mutex MessagesLock;
std::vector<ShownMessage> Messages;
int HeadlessAnswer = 0;

}  // namespace

int Message_Box(const char* text, const char* caption, MessageIcon icon, std::initializer_list<const char*> buttons)
{
    ShownMessage shown;
    shown.Text = Cp850_To_Utf8(text ? text : "");
    shown.Caption = Cp850_To_Utf8(caption ? caption : "");
    shown.Icon = icon;
    if (buttons.size() == 0) {
        shown.Buttons.push_back("OK");
    } else {
        for (const char* label : buttons) shown.Buttons.push_back(Cp850_To_Utf8(label ? label : ""));
    }

    if (Get_Config().Video == VideoBackend::Sdl) {
        int choice = sdl::Show_Message_Box(shown);
        if (choice >= 0) return choice;
        // No display to show it on: fall through so the text is not lost.
    }

    std::fprintf(stderr, "%s%s%s\n", shown.Caption.c_str(), shown.Caption.empty() ? "" : ": ", shown.Text.c_str());
    std::lock_guard<std::mutex> guard(MessagesLock);
    int answer = HeadlessAnswer;
    // A preset that names no button of this box becomes the first one: with two buttons, 2 or -1
    // answers 0.
    if (answer < 0 || answer >= int(shown.Buttons.size())) answer = 0;
    Messages.push_back(std::move(shown));
    return answer;
}

const std::vector<ShownMessage>& Headless_Messages() { return Messages; }

void Clear_Headless_Messages()
{
    std::lock_guard<std::mutex> guard(MessagesLock);
    Messages.clear();
}

void Set_Headless_Answer(int button)
{
    std::lock_guard<std::mutex> guard(MessagesLock);
    HeadlessAnswer = button;
}

}  // namespace platform
