#include "platform/ProgramArguments.h"

#include "platform/StringBytes.h"

// Linux gives the arguments as bytes, as main() has them.
std::vector<std::wstring> ProgramArguments(int argc, char** argv) {
  std::vector<std::wstring> decoded;
  decoded.reserve(static_cast<std::size_t>(argc));
  for (int i = 0; i < argc; ++i) {
    decoded.push_back(ToWx(argv[i]).ToStdWstring());
  }
  return decoded;
}
