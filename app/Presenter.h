#pragma once

#include <string>
#include <vector>

#include "config/SettingsProblem.h"
#include "conversion/Conversion.h"
#include "messages/Messages.h"

class DesktopFeedback;

// Tells the user, in the words of Messages: every line of a message on
// stderr as "quorel: <caption>: <text>", then, where a message calls for
// one, a box through the desktop feedback it was given.
class Presenter : public ConversionListener {
 public:
  explicit Presenter(DesktopFeedback& feedback);

  void Present(const UserMessage& message);
  // The box of a message whose stderr lines are written already.
  void ShowBox(const UserMessage& message);
  // Presents each problem; true when none of them is a failure.
  bool PresentSettingsProblems(const SettingsProblems& problems);
  // A conversion's problem: a notice on stderr only, a failure in a box too.
  void Problem(const ConversionProblem& problem) override;

  // With `notify`, a conversion's failure boxes wait until its notification
  // is sent: a box waits for its answer, the notification should not.
  void NotifyFirst(bool notify) { notifyFirst = notify; }

  // One conversion has ended: with `notify`, the desktop is told how it went
  // and what the user was told on the way; then the boxes held back show.
  void ConversionEnded(const OutputFormat& format, const std::string& rstFile, const ConversionOutcome& outcome,
                       bool notify);
  void FinishNotifications();
  // What the user was told during the current conversion.
  const std::vector<UserMessage>& Told() const { return told; }

  // The stderr lines alone, for when no box can be shown or none is called for.
  static void WriteToStderr(const UserMessage& message);
  // One line on stderr without a caption: "quorel: <text>".
  static void WriteNote(const std::string& text);

 private:
  DesktopFeedback& feedback;
  std::vector<UserMessage> told;  // during the current conversion
  std::vector<UserMessage> heldBoxes;
  bool notifyFirst = false;
};
