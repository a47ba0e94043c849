// The special options dialog: ten check boxes over bits of SpecialFlags.
// OK (or Escape) sends the new word as an event, so every player changes
// it on the same frame; Cancel sends nothing.
#pragma once

void Special_Options_Dialog();
