#pragma once

#include <memory>

#include "ui/StylePreview.h"

// Converter children watched by the toolkit's event loop (GLib): no threads,
// no blocking wait except for a child that was just killed. Each child gets
// its own process group, so that stopping it also ends whatever it started.
std::unique_ptr<PreviewChildren> NewEventLoopChildren();
