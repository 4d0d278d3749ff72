#include "preview/KeptConverters.h"

// Nothing is kept loaded where there is no fork to start each run from.
// (The header's signature, for the platform that uses every parameter.)
std::unique_ptr<KeptConverters> NewKeptConverters(EventLoopWakeups& /*wakeups*/,
                                                  std::string /*helper*/,  // NOLINT(performance-unnecessary-value-param)
                                                  const BackgroundLimits& /*limits*/,
                                                  const std::string& /*recordPath*/) {
  return nullptr;
}
