#pragma once

#include <string>

#include "config/SettingsProblem.h"
#include "conversion/ConversionProblem.h"
#include "conversion/ConverterComplaints.h"
#include "preview/PreviewDocumentReason.h"

// What the options window needs from the program around it, given to it in
// code: the words for what went wrong and the way the user is told.
class OptionsWindowHost {
 public:
  virtual ~OptionsWindowHost() = default;
  // Tells the user what Save met; true when nothing failed.
  virtual bool TellSettingsProblems(const SettingsProblems& problems) = 0;
  // The text a page shows in place of a preview that failed.
  virtual std::string PreviewFailureText(const ConversionProblem& problem) = 0;
  // The line above the previews saying why they do not show the document
  // given; "" when they do.
  virtual std::string PreviewDocumentNotice(PreviewDocumentReason reason) = 0;
  // A complaint's severity in the list of the converter's complaints.
  virtual std::string ComplaintSeverityText(ComplaintSeverity severity) = 0;
  // Why `file` could not be opened for a complaint: `error` from starting
  // the editor, or 0 when there is no editor to start.
  virtual std::string EditorFailureText(const std::string& file, int error) = 0;
  // Why the converted page could not be opened in the browser: `error`
  // from starting it, or 0 when no browser is set for the page.
  virtual std::string BrowserFailureText(const std::string& page, int error) = 0;
};
