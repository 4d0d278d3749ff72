#pragma once

// Marks a function a loadable module exports; everything else stays inside it.
#define QUOREL_EXPORT __attribute__((visibility("default")))
