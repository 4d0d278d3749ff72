// Times loading and saving the settings file for large stores.
//
//   settings_bench generate COUNT FILE   writes a settings file of COUNT documents
//   settings_bench load FILE             times the store's construction (load)
//   settings_bench save FILE             loads, then times Save over the same file
//
// Each measurement runs in a process of its own so that the peak resident
// memory it prints belongs to that operation (for save, the load before it
// is included; peak_before_kb tells how much of it that was).

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <wx/init.h>

#include "config/FileConfigStore.h"
#include "conversion/InstallationLayout.h"

namespace {

long PeakResidentKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Processor time (user and system) this process has used so far. On a busy
// machine it tells what the operation costs better than the wall clock does.
double CpuMilliseconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto ms = [](const timeval& time) {
    return static_cast<double>(time.tv_sec) * 1e3 + static_cast<double>(time.tv_usec) / 1e3;
  };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Wall and processor milliseconds of one operation.
class Stopwatch {
 public:
  double WallMs() const {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart).count();
  }
  double CpuMs() const { return CpuMilliseconds() - cpuStart; }

 private:
  std::chrono::steady_clock::time_point wallStart = std::chrono::steady_clock::now();
  double cpuStart = CpuMilliseconds();
};

std::string ZeroPadded(long number, std::size_t width) {
  std::string digits = std::to_string(number);
  return std::string(digits.size() < width ? width - digits.size() : 0, '0') + digits;
}

// Paths of the length real ones have, spread over many folders.
std::string DocumentPath(long index) {
  return "/home/reader/projects/project-" + ZeroPadded(index % 997, 5) + "/chapters/chapter-" +
         ZeroPadded(index, 7) + "-notes.rst";
}

int Generate(long count, const std::string& file) {
  static_cast<void>(std::remove(file.c_str()));
  FileConfigStore store(file);
  const char* const pdfStyles[] = {"default.json", "compact.json", "book-serif.json"};
  const char* const htmlStyles[] = {"html4css1.css", "dark.css", "print-serif.css"};
  for (long i = 0; i < count; ++i) {
    static_cast<void>(store.SetVar(DocumentPath(i), "pdf.style", pdfStyles[i % 3]));
    static_cast<void>(store.SetVar(DocumentPath(i), "html.style", htmlStyles[i % 3]));
  }
  return store.Save().empty() ? 0 : 1;
}

int Load(const std::string& file) {
  const Stopwatch watch;
  const FileConfigStore store(file);
  const double wall = watch.WallMs();
  const double cpu = watch.CpuMs();
  std::printf("load documents=%zu ms=%.1f cpu_ms=%.1f peak_kb=%ld\n", store.Variables().size(), wall, cpu,
              PeakResidentKb());
  return 0;
}

int Save(const std::string& file) {
  FileConfigStore store(file);
  const long before = PeakResidentKb();
  const Stopwatch watch;
  const bool saved = store.Save().empty();
  const double wall = watch.WallMs();
  const double cpu = watch.CpuMs();
  std::printf("save documents=%zu ms=%.1f cpu_ms=%.1f peak_kb=%ld peak_before_kb=%ld\n", store.Variables().size(),
              wall, cpu, PeakResidentKb(), before);
  return saved ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const wxInitializer toolkit;
  if (!toolkit.IsOk()) {
    static_cast<void>(std::fprintf(stderr, "settings_bench: the toolkit could not start\n"));
    return 1;
  }
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "generate" && argc == 4) {
    return Generate(std::strtol(argv[2], nullptr, 10), argv[3]);
  }
  if (command == "load" && argc == 3) {
    return Load(argv[2]);
  }
  if (command == "save" && argc == 3) {
    return Save(argv[2]);
  }
  static_cast<void>(std::fprintf(stderr, "usage: settings_bench generate COUNT FILE | load FILE | save FILE\n"));
  return 2;
}
