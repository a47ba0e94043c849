// The runner's screen: a headless 640 x 400 game screen over the world, fed
// by a script of mouse moves, presses and keys by logic frame, with chosen
// frames captured as PNG. After each logic frame the screen takes its input
// and paints, as the game's frame does, and the runner prints what changed:
// the view, the cursor cell and shape, the selection and the events posted.
// The clock is the manual one, moved four ticks a frame.
//
// The script (KORVANE_INPUT) holds one event a line, '#' starting a comment:
//   FRAME move X Y              the mouse moves to screen pixel X, Y
//   FRAME press X Y [BUTTON]    a button goes down there (left by default)
//   FRAME release X Y [BUTTON]  and up again
//   FRAME click X Y [BUTTON]    down and up
//   FRAME key KEY               a key pressed and released (the platform's names)
//   FRAME capture               the screen after this frame becomes a PNG
// Events of a frame reach the screen before that frame's input step. The
// captures go to the directory KORVANE_CAPTURE names, as frame-FFFFFF.png;
// without capture lines every frame is captured.
#pragma once

#include <string>

// Before the scenario is read: the window, the screen mode and its pages,
// the mouse, the screen object's one-time set-up and the script. False with
// a reason when the script is bad or the screen cannot be had.
bool Screen_Open(std::string& error);
// After the read: the theater's palette, the view kept on the map, the arrow.
void Screen_Ready();
// After logic frame FRAME (counting from 1): the frame's script events, the
// input step, the paint, the printout and the capture.
bool Screen_Frame(long frame, std::string& error);
// The screen as a movie played before the game left it, in the movie's
// palette, as movie.png beside the frames' captures.
bool Screen_Capture_Movie(std::string& error);
