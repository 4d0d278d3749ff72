#pragma once

#include <sys/types.h>

// What a child needs to leave the network behind, made before the fork: the
// child may then make async-signal-safe calls only.
struct NetworkCut {
  char uidMap[32] = {};
  char gidMap[32] = {};
};
NetworkCut PrepareNetworkCut();

// In the child, before exec: a network namespace of its own (in a user
// namespace of its own, unless it may have one without); where the system
// allows none, a filter that refuses every socket but a local one. Returns
// 0, or the errno value of the last way tried.
int CutNetwork(const NetworkCut& cut);
