#pragma once

#include "app/Presenter.h"
#include "recording_feedback.h"
#include "ui/OptionsWindowHost.h"

// What the options window is given in tests: the program's own way of
// telling what Save met, with boxes recorded instead of shown.
class TestHost {
 public:
  OptionsWindowHost ForWindow() {
    OptionsWindowHost host;
    host.tellSettingsProblems = [this](const SettingsProblems& problems) {
      return presenter.PresentSettingsProblems(problems);
    };
    return host;
  }

  RecordingFeedback feedback;

 private:
  Presenter presenter{feedback};
};
