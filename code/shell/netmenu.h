// The multiplayer menus and settings.
#pragma once

// 1 when the player confirms resigning; the caller queues the event.
int Resign_Dialog();
