#include "app/Presenter.h"

#include <cstdio>

#include "platform/DesktopBox.h"
#include "platform/DesktopNotification.h"

void WriteToStderr(const UserMessage& message) {
  const std::string prefix = "quorel: " + message.caption + ": ";
  std::string lines;
  std::string::size_type start = 0;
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

void EndConverterLine() {
  static_cast<void>(std::fputc('\n', stderr));
}

void Present(const UserMessage& message) {
  WriteToStderr(message);
  ShowDesktopBox(message.boxDetail.empty() ? message.text : message.text + "\n\n" + message.boxDetail,
                 message.caption);
}

void NotifyDesktop(const OutputFormat& format, const std::string& rstFile, const ConversionOutcome& outcome) {
  SendDesktopNotification(ConversionNotification(format, rstFile, outcome.succeeded, outcome.told));
}

bool PresentSettingsProblems(const SettingsProblems& problems) {
  bool allDone = true;
  for (const SettingsProblem& problem : problems) {
    Present(MessageFor(problem));
    allDone = allDone && !IsFailure(problem);
  }
  return allDone;
}
