#pragma once

// Marks the one function a loadable module exports (the getter of its
// table); everything else stays inside it.
#ifdef _WIN32
#define QUOREL_EXPORT __declspec(dllexport)
#else
#define QUOREL_EXPORT __attribute__((visibility("default")))
#endif
