// Writes each argument the C runtime split from the command line, argv[0]
// excluded, as one line of UTF-16 code units in hexadecimal: nothing is
// lost to a console code page on the way back to the test.
#include <cstdio>

int wmain(int argc, wchar_t** argv) {
  for (int i = 1; i < argc; ++i) {
    std::printf("[");
    for (const wchar_t* c = argv[i]; *c != L'\0'; ++c) {
      std::printf("%04x", static_cast<unsigned>(*c));
    }
    std::printf("]\n");
  }
  return 0;
}
