#pragma once

#include <array>

#include "conversion/OutputFormats.h"

// How a page of the options window shows the converted document.
enum class PreviewView { kPdfPage, kWebPage };

// The options window's own facts about an output format: its page.
struct WindowPage {
  const char* pageTitle;
  // Preselected for a document with no style recorded. It differs from the
  // conversion's default on purpose; when it is not listed the page shows
  // no selection, and Save records "", which keeps meaning the conversion's
  // default.
  const char* preselected;
  PreviewView preview;
};

// One page per output format, in the order of kOutputFormats.
extern const std::array<WindowPage, kFormatCount> kWindowPages;
