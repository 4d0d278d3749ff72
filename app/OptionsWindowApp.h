#pragma once

#include <memory>

#include <wx/app.h>

#include "app/CommandLineTable.h"
#include "app/Presenter.h"
#include "app/QuorelRun.h"
#include "platform/DesktopFeedback.h"

// The window module's application, with the toolkit's GUI: the conversions
// asked for alongside "--config", then the options window.
class OptionsWindowApp : public wxApp {
 public:
  explicit OptionsWindowApp(const ParsedCommandLine& line) : line(line) {}
  bool OnInit() override;
  int OnRun() override;

 private:
  const ParsedCommandLine& line;
  std::unique_ptr<DesktopFeedback> feedback;
  std::unique_ptr<Presenter> presenter;
  std::unique_ptr<QuorelRun> run;
};
