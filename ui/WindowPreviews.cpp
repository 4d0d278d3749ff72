#include "ui/WindowPreviews.h"

#include <filesystem>
#include <utility>

#include "platform/PrivateFolder.h"
#include "platform/StringBytes.h"
#include "ui/EventLoopChildren.h"
#include "ui/HtmlPreviewPane.h"
#include "ui/PdfPreviewPane.h"
#include "ui/SignalWatch.h"
#include "ui/WebPageView.h"

WindowPreviews::WindowPreviews(const std::string& rstFile, const std::string& exeDir,
                               std::function<void(int status)> quit)
    : document(ChoosePreviewDocument(rstFile, PreviewSamplePath(exeDir))),
      exeDir(exeDir),
      folder(std::make_unique<PrivateFolder>("quorel-preview")) {
  signals = std::make_unique<SignalWatch>([this, quit = std::move(quit)](int signal) {
    End();
    quit(128 + signal);
  });
}

WindowPreviews::~WindowPreviews() { End(); }

const std::string& WindowPreviews::Folder() const { return folder->Path(); }

PreviewPane* WindowPreviews::AddPane(wxWindow* page, PreviewView view, StylePreview::CommandFor command) {
  const wxString notice = ToDisplayText(document.notice);
  PreviewPane* pane = nullptr;
  StylePreview::Setup setup{std::move(command), folder->Path(), "pdf", ".pdf"};
  if (view == PreviewView::kWebPage) {
    std::error_code ignored;
    const std::string base = std::filesystem::absolute(document.path, ignored).parent_path().string();
    pane = new HtmlPreviewPane(page, notice, base, WebViewModulePath(exeDir));
    setup.prefix = "html";
    setup.extension = ".html";
  } else {
    pane = new PdfPreviewPane(page, notice);
  }
  pane->Attach(std::move(setup), NewEventLoopChildren());
  panes.push_back(pane);
  return pane;
}

void WindowPreviews::PageShown(std::size_t index) {
  if (index >= panes.size()) {
    return;
  }
  PreviewPane* const pane = panes[index];
  if (!anyShown) {
    anyShown = true;
    pane->WhenFirstDone([this] {
      for (PreviewPane* other : panes) {
        other->Activate();
      }
    });
    // The window first: its first preview starts once it is on screen.
    pane->WhenOnScreen([pane] { pane->Activate(); });
  } else {
    pane->Activate();
  }
  pane->Reveal();
}

void WindowPreviews::End() {
  for (PreviewPane* pane : panes) {
    pane->Shutdown();
  }
  folder->Remove();
}
