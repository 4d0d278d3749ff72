/*
 * Turns messages into prefixed stderr lines and desktop boxes. During a conversion, Problem writes
 * to stderr at once and remembers the message, while a failure's box shows immediately or is held.
 * ConversionEnded then notifies, forgets the remembered messages and shows the held boxes; without
 * that call they would carry over into the next conversion.
 */
#include "app/Presenter.h"

#include <cstdio>

#include "platform/DesktopFeedback.h"

Presenter::Presenter(DesktopFeedback& feedback) : feedback(feedback) {}

void Presenter::WriteToStderr(const UserMessage& message) {
  const std::string prefix = "quorel: " + message.caption + ": ";
  std::string lines;
  std::string::size_type start = 0;
  // Text "a\nb" gives two prefixed lines; empty text still gives one, and a trailing newline adds
  // a line with the prefix alone.
  for (;;) {
    const std::string::size_type end = message.text.find('\n', start);
    lines += prefix;
    lines.append(message.text, start, end == std::string::npos ? std::string::npos : end - start);
    lines += '\n';
    if (end == std::string::npos) {
      break;
    }
    start = end + 1;
  }
  // Nowhere to report a failed write to stderr.
  static_cast<void>(std::fwrite(lines.data(), 1, lines.size(), stderr));
  static_cast<void>(std::fflush(stderr));
}

void Presenter::WriteNote(const std::string& text) {
  const std::string line = "quorel: " + text + "\n";
  static_cast<void>(std::fwrite(line.data(), 1, line.size(), stderr));
  static_cast<void>(std::fflush(stderr));
}

void Presenter::Present(const UserMessage& message) {
  WriteToStderr(message);
  ShowBox(message);
}

void Presenter::ShowBox(const UserMessage& message) {
  feedback.ShowBox(message.boxDetail.empty() ? message.text : message.text + "\n\n" + message.boxDetail,
                   message.caption);
}

bool Presenter::PresentSettingsProblems(const SettingsProblems& problems) {
  bool allDone = true;
  for (const SettingsProblem& problem : problems) {
    Present(MessageFor(problem));
    // Presenting comes before this test, so one failure does not keep later problems from being
    // told.
    allDone = allDone && !IsFailure(problem);
  }
  return allDone;
}

void Presenter::Problem(const ConversionProblem& problem) {
  // Quorel's own lines start on a line of their own.
  if (problem.converterLineOpen) {
    static_cast<void>(std::fputc('\n', stderr));
  }
  const UserMessage message = MessageFor(problem);
  // Notices are kept as well as failures, so both reach ConversionNotification.
  told.push_back(message);
  if (problem.kind == ConversionProblem::Kind::StyleMissing || problem.kind == ConversionProblem::Kind::StyleNotCopied) {
    WriteToStderr(message);  // a notice: the conversion goes on
  } else if (notifyFirst) {
    WriteToStderr(message);
    heldBoxes.push_back(message);
  } else {
    Present(message);
  }
}

void Presenter::ConversionEnded(const OutputFormat& format, const std::string& rstFile,
                                const ConversionOutcome& outcome, bool notify) {
  if (notify && outcome.attempted) {
    feedback.Notify(ConversionNotification(format, rstFile, outcome.succeeded, told));
  }
  // Cleared only after the notification, which is worded from this list.
  told.clear();
  // The held messages are taken over first, so heldBoxes is already empty while a box waits for
  // its answer.
  const std::vector<UserMessage> boxes = std::move(heldBoxes);
  heldBoxes.clear();
  for (const UserMessage& message : boxes) {
    ShowBox(message);
  }
}

void Presenter::FinishNotifications() { feedback.FinishNotifications(); }
