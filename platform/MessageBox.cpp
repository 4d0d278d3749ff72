/*
 * Writes each message to stderr, then hands it to one process-wide presenter, which is empty until
 * ReplaceMessageBoxPresenter sets one.
 */
#include "platform/MessageBox.h"

#include <cstdio>
#include <utility>

namespace {

// A function-local static is built on first use, so static initialisers in other files can call
// this too.
MessageBoxPresenter& CurrentPresenter() {
  static MessageBoxPresenter presenter;
  return presenter;
}

}  // namespace

void ShowMessageBox(const std::string& text, const std::string& caption) {
  const std::string line = "quorel: " + caption + ": " + text + "\n";
  // Nowhere to report a failed write to stderr.
  static_cast<void>(std::fwrite(line.data(), 1, line.size(), stderr));
  static_cast<void>(std::fflush(stderr));
  if (const MessageBoxPresenter& presenter = CurrentPresenter()) {
    presenter(text, caption);
  }
}

MessageBoxPresenter ReplaceMessageBoxPresenter(MessageBoxPresenter presenter) {
  return std::exchange(CurrentPresenter(), std::move(presenter));
}
