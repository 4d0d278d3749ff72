#include "ui/WindowPreviews.h"

#include <cerrno>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include <wx/timer.h>

#include "conversion/ComplaintFile.h"
#include "conversion/InstallationLayout.h"
#include "messages/Messages.h"
#include "platform/EndingSignals.h"
#include "platform/IndependentPrograms.h"
#include "platform/StringBytes.h"
#include "preview/PreviewSession.h"
#include "ui/DocumentFollower.h"
#include "ui/EditorCommand.h"
#include "ui/PdfPreviewPane.h"
#include "ui/WebPagePane.h"

namespace {

constexpr int kDrawnLimitMs = 2000;

}  // namespace

class WindowPreviews::Impl {
 public:
  Impl(const std::string& rstFile, const std::string& exeDir, std::function<void(int status)> quit);
  ~Impl();
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  const std::string& Document() const { return document.path; }
  wxWindow* AddPane(wxWindow* page, const OutputFormat& format, PreviewView view, StylePreview::CommandFor command);
  void Select(std::size_t page, const std::string& style);
  void PageShown(std::size_t page);
  void End();

 private:
  void Follow(const std::string& rstFile);
  void DocumentSaved(const std::string& rstFile);
  void DocumentGone();
  void OpenAt(PreviewPane* pane, const ConverterComplaint& complaint);

  std::unique_ptr<EventLoopWakeups> wakeups;  // for the converters, the signals and the follower
  PreviewSession session;
  const PreviewDocument& document;  // the session's, as it changes
  std::string exeDir;
  std::unique_ptr<EndingSignals> signals;
  std::unique_ptr<DocumentFollower> follower;
  std::vector<PreviewPane*> panes;  // owned by the window hierarchy
  wxTimer drawnLimit;               // should the first page never report being drawn
  bool anyShown = false;
};

WindowPreviews::Impl::Impl(const std::string& rstFile, const std::string& exeDir,
                               std::function<void(int status)> quit)
    : wakeups(NewEventLoopWakeups()),
      session(rstFile, exeDir, *wakeups),
      document(session.Document()),
      exeDir(exeDir) {

  signals = WatchEndingSignals(*wakeups, [this, quit = std::move(quit)](int signal) {
    End();
    quit(128 + signal);
  });
  Follow(rstFile);
}

void WindowPreviews::Impl::Follow(const std::string& rstFile) {
  if (rstFile.empty()) {
    return;  // the sample stands in for good
  }
  DocumentFollower::Calls calls;
  calls.present = [this, rstFile] { return session.DocumentPresent(rstFile); };
  calls.saved = [this, rstFile] { DocumentSaved(rstFile); };
  calls.gone = [this] { DocumentGone(); };
  follower = std::make_unique<DocumentFollower>(rstFile, *wakeups, std::move(calls));
}

void WindowPreviews::Impl::DocumentSaved(const std::string& rstFile) {
  if (session.TakeSavedDocument(rstFile)) {
    std::error_code ignored;
    const std::string base = std::filesystem::absolute(rstFile, ignored).parent_path().string();
    for (PreviewPane* pane : panes) {
      SetWebPageFolder(pane, base);
    }
  }
  for (PreviewPane* pane : panes) {
    pane->SetNotice(wxString());
  }
  session.Scheduler().DocumentChanged();
}

void WindowPreviews::Impl::DocumentGone() {
  const wxString notice = ToDisplayText(PreviewDocumentNotice(PreviewDocumentReason::DocumentGone));
  for (PreviewPane* pane : panes) {
    pane->SetNotice(notice);
  }
}

// The user asked for it: the editor is no part of the preview, and outlives
// the window.
void WindowPreviews::Impl::OpenAt(PreviewPane* pane, const ConverterComplaint& complaint) {
  // rst2pdf's own complaints name no file: they are about the document.
  const std::string file = ComplaintFileToOpen(complaint.file, document.path);
  if (file.empty()) {
    pane->SetStatus(ToDisplayText(EditorFailureText(complaint.file, EPERM)));
    return;
  }
  std::vector<std::string> command = UsersEditorCommand(file, complaint.line);
  if (command.empty()) {
    // What opens the document opens what it includes, whatever that seems to be.
    command = DefaultApplicationCommandAs(file, document.path);
  }
  const int error = command.empty() ? 0 : StartIndependentProgram(command);
  if (command.empty() || error != 0) {
    pane->SetStatus(ToDisplayText(EditorFailureText(file, error)));
  }
}

WindowPreviews::Impl::~Impl() { End(); }

wxWindow* WindowPreviews::Impl::AddPane(wxWindow* page, const OutputFormat& format, PreviewView view,
                                        StylePreview::CommandFor command) {
  const wxString notice = ToDisplayText(PreviewDocumentNotice(document.reason));
  PreviewPane::FailureText failureText = [](const ConversionProblem& problem) { return PreviewFailureText(problem); };
  PreviewPane* pane = nullptr;
  if (view == PreviewView::kWebPage) {
    std::error_code ignored;
    const std::string base = std::filesystem::absolute(document.path, ignored).lexically_normal().parent_path().string();
    pane = NewWebPagePane(page, notice, std::move(failureText), {base, exeDir, session.Folder().Path()},
                          WebViewModulePath(exeDir),
                          [](const std::string& shown, int error) { return BrowserFailureText(shown, error); });
  } else {
    pane = new PdfPreviewPane(page, notice, std::move(failureText));
  }
  const std::size_t index =
      session.AddPage(format, std::move(command),
                      {[pane](const PreviewState& state) { pane->ShowState(state); }, [pane] { pane->Reveal(); }});
  pane->WhenDrawn([this, index] { session.Scheduler().PageDrawn(index); });
  pane->SetComplaintActions({[](ComplaintSeverity severity) { return ComplaintSeverityText(severity); },
                             [this, pane](const ConverterComplaint& complaint) { OpenAt(pane, complaint); }});
  panes.push_back(pane);
  return pane;
}

void WindowPreviews::Impl::Select(std::size_t page, const std::string& style) { session.Select(page, style); }

void WindowPreviews::Impl::PageShown(std::size_t page) {
  const std::optional<std::size_t> preview = session.PreviewOf(page);
  if (!preview) {
    return;
  }
  if (!anyShown) {
    anyShown = true;
    drawnLimit.Bind(wxEVT_TIMER, [this, shown = *preview](wxTimerEvent&) { session.Scheduler().PageDrawn(shown); });
    drawnLimit.StartOnce(kDrawnLimitMs);
  }
  session.Scheduler().PageShown(*preview);
}

void WindowPreviews::Impl::End() {
  drawnLimit.Stop();
  if (follower) {
    follower->Stop();
  }
  session.End();
}

WindowPreviews::WindowPreviews(const std::string& rstFile, const std::string& exeDir,
                               std::function<void(int status)> quit)
    : impl(std::make_unique<Impl>(rstFile, exeDir, std::move(quit))) {}

WindowPreviews::~WindowPreviews() = default;

const std::string& WindowPreviews::Document() const { return impl->Document(); }

wxWindow* WindowPreviews::AddPane(wxWindow* page, const OutputFormat& format, PreviewView view,
                                  StylePreview::CommandFor command) {
  return impl->AddPane(page, format, view, std::move(command));
}

void WindowPreviews::Select(std::size_t page, const std::string& style) { impl->Select(page, style); }

void WindowPreviews::PageShown(std::size_t page) { impl->PageShown(page); }

void WindowPreviews::End() { impl->End(); }
