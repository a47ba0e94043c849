// The modal message box: a wrapped text centred on the screen under an
// optional caption, with up to three buttons chosen by mouse or by the
// arrows and Enter; and the smaller yes/no box. Both draw on the visible
// page, run their own input loop and answer the choice.
#pragma once

#include <cstdint>

class MessageBox {
public:
    explicit MessageBox(int caption = 0) : Caption(caption) {}

    // The chosen button's position from the left: 0, 1 or 2. A button
    // without text (null or empty) is left out; the third counts only with
    // the second. Without buttons the box stays a second and answers 0.
    // Preserve puts back what the box covered.
    int Process(const char* text, const char* button1, const char* button2 = nullptr, const char* button3 = nullptr,
                bool preserve = false);
    // The same with numbered texts (0 none).
    int Process_Ids(int text, int button1, int button2 = 0, int button3 = 0, bool preserve = false);
    int Process_Button_Ids(const char* text, int button1, int button2 = 0, int button3 = 0, bool preserve = false);

    int32_t Caption;  // text number of the title; 0 none
};

// The yes/no box: 1 for yes, 0 for no (also for a click outside it, and
// when the network game ends beneath it).
int Confirm_Dialog(const char* text);
int Confirm_Dialog_Id(int number);
