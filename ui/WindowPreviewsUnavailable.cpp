#include <wx/stattext.h>

#include "ui/WindowPreviews.h"

namespace {

// Said once on each page, where the preview would be.
constexpr char kNoPreview[] = "No preview on Windows yet: the chosen style is used by the next conversion.";

}  // namespace

// The previews need a PDF renderer, a web view and event-loop wakeups that
// this platform's build does not have yet: each page says so in one line,
// and nothing converts while the window is open.
class WindowPreviews::Impl {
 public:
  explicit Impl(std::string rstFile) : document(std::move(rstFile)) {}
  const std::string document;
};

// The header's signature, for the platform whose previews use them all.
WindowPreviews::WindowPreviews(const std::string& rstFile, const std::string& /*exeDir*/,
                               OptionsWindowHost& /*host*/,
                               std::function<void(int status)> /*quit*/)  // NOLINT(performance-unnecessary-value-param)
    : impl(std::make_unique<Impl>(rstFile)) {}

WindowPreviews::~WindowPreviews() = default;

const std::string& WindowPreviews::Document() const { return impl->document; }

// The header's signature, for the platform whose previews use them all.
wxWindow* WindowPreviews::AddPane(wxWindow* page, const OutputFormat& /*format*/, PreviewView /*view*/,
                                  StylePreview::CommandFor /*command*/) {  // NOLINT(performance-unnecessary-value-param)
  return new wxStaticText(page, wxID_ANY, kNoPreview);
}

void WindowPreviews::Select(std::size_t /*page*/, const std::string& /*style*/) {}

void WindowPreviews::PageShown(std::size_t /*page*/) {}

void WindowPreviews::End() {}
