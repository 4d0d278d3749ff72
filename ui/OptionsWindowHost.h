#pragma once

#include <functional>

#include "config/SettingsProblem.h"

// What the options window leaves to the program around it, given to it in
// code: the window names nothing of the program. The words the window shows
// are the catalogue's (messages/); how the user is told of what Save met is
// the program's to decide.
struct OptionsWindowHost {
  // Tells the user what Save met; true when nothing failed.
  std::function<bool(const SettingsProblems& problems)> tellSettingsProblems;
};
