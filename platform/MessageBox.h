#pragma once

#include <functional>
#include <string>

// A failure message for the user: a modal box with a single OK button and no
// owner window. Every box is also written to stderr, so that a terminal user
// or a script sees it too.
void ShowMessageBox(const std::string& text, const std::string& caption);

// Shows the box itself; the stderr line is written before it is called.
using MessageBoxPresenter = std::function<void(const std::string& text, const std::string& caption)>;

// Replaces the presenter and returns the previous one. Without one, boxes go
// to stderr only (no display, or the core running without a GUI).
MessageBoxPresenter ReplaceMessageBoxPresenter(MessageBoxPresenter presenter);

// Puts a presenter in place for one scope, for tests that answer boxes.
class ScopedMessageBoxPresenter {
 public:
  explicit ScopedMessageBoxPresenter(MessageBoxPresenter presenter)
      : previous(ReplaceMessageBoxPresenter(std::move(presenter))) {}
  ~ScopedMessageBoxPresenter() { ReplaceMessageBoxPresenter(std::move(previous)); }
  ScopedMessageBoxPresenter(const ScopedMessageBoxPresenter&) = delete;
  ScopedMessageBoxPresenter& operator=(const ScopedMessageBoxPresenter&) = delete;

 private:
  MessageBoxPresenter previous;
};
