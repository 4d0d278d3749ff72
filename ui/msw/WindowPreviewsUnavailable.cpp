#include <wx/stattext.h>

#include "platform/StringBytes.h"
#include "ui/OptionsWindowHost.h"
#include "ui/WindowPreviews.h"

// The previews need a PDF renderer, a web view and event-loop wakeups that
// this platform's build does not have yet: each page says so in one line,
// and nothing converts while the window is open.
class WindowPreviews::Impl {
 public:
  Impl(std::string rstFile, OptionsWindowHost& host) : document(std::move(rstFile)), host(host) {}
  const std::string document;
  OptionsWindowHost& host;
};

// The header's signature, for the platform whose previews use them all.
WindowPreviews::WindowPreviews(const std::string& rstFile, const std::string& /*exeDir*/,
                               OptionsWindowHost& host,
                               std::function<void(int status)> /*quit*/)  // NOLINT(performance-unnecessary-value-param)
    : impl(std::make_unique<Impl>(rstFile, host)) {}

WindowPreviews::~WindowPreviews() = default;

const std::string& WindowPreviews::Document() const { return impl->document; }

// The header's signature, for the platform whose previews use them all.
wxWindow* WindowPreviews::AddPane(wxWindow* page, const OutputFormat& /*format*/, PreviewView /*view*/,
                                  StylePreview::CommandFor /*command*/) {  // NOLINT(performance-unnecessary-value-param)
  // Said once on each page, where the preview would be.
  return new wxStaticText(page, wxID_ANY,
                          ToDisplayText(impl->host.PreviewDocumentNotice(PreviewDocumentReason::PreviewsUnavailable)));
}

void WindowPreviews::Select(std::size_t /*page*/, const std::string& /*style*/) {}

void WindowPreviews::PageShown(std::size_t /*page*/) {}

void WindowPreviews::End() {}
