/*
 * Page title, preselected style and preview kind for PDF, then HTML.
 */
#include "ui/WindowPages.h"

const std::array<WindowPage, kFormatCount> kWindowPages = {{
    {"PDF Conversion Options", "native.json", PreviewView::kPdfPage},
    {"HTML Conversion Options", "html4css1.css", PreviewView::kWebPage},
}};
