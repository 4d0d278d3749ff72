#include "preview/NetworkGuard.h"

// The system cuts the network itself (platform/posix): nothing to ready.
bool ReadyNetworkGuard(BackgroundLimits& /*limits*/, int& error) {
  error = 0;
  return true;
}
