// Test-only: loads a settings file, records one value and saves, as the
// options window's Save does, so that tests can interrupt saves from outside.
// Usage: quorel_save_probe CONFIG DOCUMENT NAME VALUE
#include <cstdio>

#include "config/FileConfigStore.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fputs("usage: quorel_save_probe CONFIG DOCUMENT NAME VALUE\n", stderr);
    return 2;
  }
  FileConfigStore store(argv[1]);
  if (store.SetVar(argv[2], argv[3], argv[4])) {
    return 1;
  }
  return store.Save().empty() ? 0 : 1;
}
