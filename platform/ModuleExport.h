#pragma once

// Marks the one function a loadable module exports (the getter of its
// table); everything else stays inside it.
#define QUOREL_EXPORT __attribute__((visibility("default")))
