#include "preview/KeptConverters.h"

// Nothing is kept loaded where there is no fork to start each run from.
std::unique_ptr<KeptConverters> NewKeptConverters(EventLoopWakeups& /*wakeups*/, const std::string& /*helper*/,
                                                  const BackgroundLimits& /*limits*/,
                                                  const std::string& /*recordPath*/) {
  return nullptr;
}
