#pragma once

#include <initializer_list>
#include <string>

// The one door every text of the catalogue goes through on its way to the
// user: `english` is the text as Quorel's English has it, and what comes
// back is what the user reads. Today that is the English unchanged; a
// translation hooks in here, so a text that bypasses Said() would stay
// English.
std::string Said(const char* english);

// `text` (from Said()) with each "%1" .. "%9" replaced by the argument of
// that number, so that a translation can move the parts a sentence names.
// "%%" is one "%"; what the arguments hold is not read again.
std::string Fill(const std::string& text, std::initializer_list<std::string> arguments);
