#pragma once

#include "config/SettingsProblem.h"

// What the options window leaves to the program around it, given to it in
// code. The words the window shows are the catalogue's (messages/); how the
// user is told of what Save met is the program's to decide.
class OptionsWindowHost {
 public:
  virtual ~OptionsWindowHost() = default;
  // Tells the user what Save met; true when nothing failed.
  virtual bool TellSettingsProblems(const SettingsProblems& problems) = 0;
};
