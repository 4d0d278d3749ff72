#pragma once

#include <memory>

#include <wx/app.h>

#include "app/CommandLineTable.h"
#include "app/Presenter.h"
#include "app/QuorelRun.h"
#include "app/WatchFeedback.h"

// The executable's application, without the toolkit's GUI: converts the
// document given on the command line, or reports why the line cannot be
// done. The options window is the window module's (main() hands window mode
// to it before this starts).
class QuorelApp : public wxApp {
 public:
  explicit QuorelApp(const ParsedCommandLine& line) : line(line) {}
  bool OnInit() override;
  int OnRun() override;

 private:
  const ParsedCommandLine& line;
  std::unique_ptr<WatchFeedback> feedback;
  std::unique_ptr<Presenter> presenter;
  std::unique_ptr<QuorelRun> run;
};
