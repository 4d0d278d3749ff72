#pragma once

#include "app/Messages.h"
#include "app/Presenter.h"
#include "recording_feedback.h"
#include "ui/OptionsWindowHost.h"

// What the options window is given in tests: the program's own words, and
// boxes recorded instead of shown.
class TestHost : public OptionsWindowHost {
 public:
  bool TellSettingsProblems(const SettingsProblems& problems) override {
    return presenter.PresentSettingsProblems(problems);
  }
  std::string PreviewFailureText(const ConversionProblem& problem) override { return ::PreviewFailureText(problem); }
  std::string PreviewDocumentNotice(PreviewDocumentReason reason) override { return ::PreviewDocumentNotice(reason); }
  std::string ComplaintSeverityText(ComplaintSeverity severity) override { return ::ComplaintSeverityText(severity); }
  std::string EditorFailureText(const std::string& file, int error) override { return ::EditorFailureText(file, error); }
  std::string BrowserFailureText(const std::string& page, int error) override {
    return ::BrowserFailureText(page, error);
  }

  RecordingFeedback feedback;

 private:
  Presenter presenter{feedback};
};
