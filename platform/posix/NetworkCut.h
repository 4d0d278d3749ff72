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
// namespace of its own, unless it may have one without), and a filter that
// refuses every new socket but an Internet one, which that namespace leaves
// nothing to reach, so that nothing on the machine looks a name up for it
// either; where the system allows no namespace, a filter that refuses every
// new socket. Returns 0, or the errno value of why the filter could not be
// set.
int CutNetwork(const NetworkCut& cut);
