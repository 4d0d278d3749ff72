#pragma once

#include <string>
#include <vector>

// The NUL-terminated argument array a spawn call takes, holding its own
// copies of the arguments, byte for byte.
class ArgumentVector {
 public:
  explicit ArgumentVector(const std::vector<std::string>& arguments) {
    storage.reserve(arguments.size());
    pointers.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments) {
      storage.emplace_back(argument.begin(), argument.end());
      storage.back().push_back('\0');
      pointers.push_back(storage.back().data());
    }
    pointers.push_back(nullptr);
  }

  char* const* Get() { return pointers.data(); }

 private:
  std::vector<std::vector<char>> storage;
  std::vector<char*> pointers;
};
