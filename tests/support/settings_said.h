#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/FileConfigStore.h"
#include "messages/Messages.h"

// Records a value that the store must take.
inline void Set(FileConfigStore& store, const std::string& file, const std::string& name, const std::string& value) {
  const auto refused = store.SetVar(file, name, value);
  EXPECT_FALSE(refused.has_value()) << "refused: " << file;
}

// What the user would be told about `problems`, one "caption: text" each.
inline std::vector<std::string> Said(const SettingsProblems& problems) {
  std::vector<std::string> lines;
  for (const SettingsProblem& problem : problems) {
    const UserMessage message = MessageFor(problem);
    lines.push_back(message.caption + ": " + message.text);
  }
  return lines;
}

// The kinds of `problems`, in order.
inline std::vector<SettingsProblem::Kind> Kinds(const SettingsProblems& problems) {
  std::vector<SettingsProblem::Kind> kinds;
  for (const SettingsProblem& problem : problems) {
    kinds.push_back(problem.kind);
  }
  return kinds;
}
