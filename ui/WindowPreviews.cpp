#include "ui/WindowPreviews.h"

#include <filesystem>
#include <utility>

#include "conversion/InstallationLayout.h"
#include "conversion/StyleCatalogue.h"
#include "platform/EndingSignals.h"
#include "platform/PrivateFolder.h"
#include "platform/StringBytes.h"
#include "ui/DocumentFollower.h"
#include "ui/HtmlPreviewPane.h"
#include "ui/OptionsWindowHost.h"
#include "ui/PdfPreviewPane.h"

namespace {

constexpr char kFolderPrefix[] = "quorel-preview";
constexpr int kDrawnLimitMs = 2000;

}  // namespace

WindowPreviews::WindowPreviews(const std::string& rstFile, const std::string& exeDir, OptionsWindowHost& host,
                               std::function<void(int status)> quit)
    : document(ChoosePreviewDocument(rstFile, SamplePath(exeDir))), exeDir(exeDir), host(host) {
  // What a window killed outright left behind goes before this one adds its own.
  PrivateFolder::RemoveAbandoned(kFolderPrefix);
  folder = std::make_unique<PrivateFolder>(kFolderPrefix);
  wakeups = NewEventLoopWakeups();
  scheduler = std::make_unique<PreviewScheduler>();
  signals = WatchEndingSignals(*wakeups, [this, quit = std::move(quit)](int signal) {
    End();
    quit(128 + signal);
  });
  Follow(rstFile);
}

void WindowPreviews::Follow(const std::string& rstFile) {
  if (rstFile.empty()) {
    return;  // the sample stands in for good
  }
  DocumentFollower::Calls calls;
  calls.present = [this, rstFile] {
    std::error_code ignored;
    // The sample gives way only to a document it would not stand in for.
    return document.path == rstFile ? std::filesystem::exists(rstFile, ignored)
                                    : ChoosePreviewDocument(rstFile, document.path).path == rstFile;
  };
  calls.saved = [this, rstFile] { DocumentSaved(rstFile); };
  calls.gone = [this] { DocumentGone(); };
  follower = std::make_unique<DocumentFollower>(rstFile, *wakeups, std::move(calls));
}

void WindowPreviews::DocumentSaved(const std::string& rstFile) {
  if (document.path != rstFile) {
    document = {rstFile, PreviewDocumentReason::TheDocument};
    std::error_code ignored;
    const std::string base = std::filesystem::absolute(rstFile, ignored).parent_path().string();
    for (PreviewPane* pane : panes) {
      if (auto* html = dynamic_cast<HtmlPreviewPane*>(pane)) {
        html->SetDocumentFolder(base);
      }
    }
  }
  for (PreviewPane* pane : panes) {
    pane->SetNotice(wxString());
  }
  scheduler->DocumentChanged();
}

void WindowPreviews::DocumentGone() {
  const wxString notice = ToDisplayText(host.PreviewDocumentNotice(PreviewDocumentReason::DocumentGone));
  for (PreviewPane* pane : panes) {
    pane->SetNotice(notice);
  }
}

WindowPreviews::~WindowPreviews() { End(); }

PreviewPane* WindowPreviews::AddPane(wxWindow* page, const OutputFormat& format, PreviewView view,
                                     StylePreview::CommandFor command) {
  const wxString notice = ToDisplayText(host.PreviewDocumentNotice(document.reason));
  PreviewPane::FailureText failureText = [this](const ConversionProblem& problem) {
    return host.PreviewFailureText(problem);
  };
  PreviewPane* pane = nullptr;
  if (view == PreviewView::kWebPage) {
    std::error_code ignored;
    const std::string base = std::filesystem::absolute(document.path, ignored).lexically_normal().parent_path().string();
    pane = new HtmlPreviewPane(page, notice, std::move(failureText), base, WebViewModulePath(exeDir), exeDir,
                               folder->Path());
  } else {
    pane = new PdfPreviewPane(page, notice, std::move(failureText));
  }
  StylePreview::Setup setup;
  setup.format = &format;
  setup.command = std::move(command);
  setup.folder = folder->Path();
  setup.folderParent = folder->Parent();
  setup.folderError = folder->Error();
  setup.styleFound = [this, &format](const std::string& style) {
    return !FindStyleFile(format.styleFolder, format.styleExtension, style, this->exeDir).empty();
  };
  setup.styleFolder = StyleFolder(exeDir, format.styleFolder);
  const std::string note =
      setup.folder.empty() ? std::string() : setup.folder + "/" + kRunningNotePrefix + format.switchName;
  const std::size_t index = scheduler->AddPage(
      std::move(setup), NewBackgroundPrograms(*wakeups, note),
      {[pane](const PreviewState& state) { pane->ShowState(state); }, [pane] { pane->Reveal(); }});
  pane->WhenDrawn([this, index] { scheduler->PageDrawn(index); });
  panes.push_back(pane);
  return pane;
}

void WindowPreviews::Select(std::size_t page, const std::string& style) { scheduler->Select(page, style); }

void WindowPreviews::PageShown(std::size_t page) {
  if (!anyShown && page < panes.size()) {
    anyShown = true;
    drawnLimit.Bind(wxEVT_TIMER, [this, page](wxTimerEvent&) { scheduler->PageDrawn(page); });
    drawnLimit.StartOnce(kDrawnLimitMs);
  }
  scheduler->PageShown(page);
}

void WindowPreviews::End() {
  drawnLimit.Stop();
  if (follower) {
    follower->Stop();
  }
  scheduler->End();
  folder->Remove();
}
