/*
 * Joins the options window's preview panes to one scheduler that runs their conversions. AddPane
 * links each window page to a preview in the scheduler, and Select and PageShown turn page numbers
 * into preview numbers through that link. States come back to the panes through callbacks, while a
 * follower reports saves and the loss of the document. Converters, follower and signal watch share
 * one set of event loop wakeups, and End shuts the parts down in a fixed order before the private
 * folder goes.
 */
#include "ui/WindowPreviews.h"

#include <filesystem>
#include <limits>
#include <utility>
#include <vector>

#include <wx/timer.h>

#include "conversion/InstallationLayout.h"
#include "conversion/StyleCatalogue.h"
#include "preview/BackgroundPrograms.h"
#include "platform/EndingSignals.h"
#include "platform/IndependentPrograms.h"
#include "platform/Paths.h"
#include "platform/PrivateFolder.h"
#include "platform/StringBytes.h"
#include "ui/DocumentFollower.h"
#include "ui/EditorCommand.h"
#include "ui/OptionsWindowHost.h"
#include "ui/PdfPreviewPane.h"
#include "preview/PreviewScheduler.h"
#include "ui/WebPagePane.h"

namespace {

// Used both to name this window's folder and to find abandoned ones, so the two uses have to stay
// the same.
constexpr char kFolderPrefix[] = "quorel-preview";
// How long the first page shown may take to report being drawn before the scheduler is told so
// anyway.
constexpr int kDrawnLimitMs = 2000;

}  // namespace

class WindowPreviews::Impl {
 public:
  Impl(const std::string& rstFile, const std::string& exeDir, OptionsWindowHost& host,
       std::function<void(int status)> quit);
  ~Impl();
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  // The reference follows the document: its text changes when the real document takes the sample's
  // place.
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

  PreviewDocument document;
  std::string exeDir;
  OptionsWindowHost& host;
  std::unique_ptr<PrivateFolder> folder;
  // Declared ahead of its users: members are destroyed in reverse order, so the wakeups outlive
  // the follower, the signal watch and the scheduler.
  std::unique_ptr<EventLoopWakeups> wakeups;
  std::unique_ptr<PreviewScheduler> scheduler;  // its converters are watched by `wakeups`
  std::unique_ptr<EndingSignals> signals;
  std::unique_ptr<DocumentFollower> follower;
  std::vector<PreviewPane*> panes;  // owned by the window hierarchy
  // Each window page's preview in the scheduler, kNoPreview where its page has none.
  std::vector<std::size_t> previewOf;
  static constexpr std::size_t kNoPreview = std::numeric_limits<std::size_t>::max();
  wxTimer drawnLimit;               // should the first page never report being drawn
  bool anyShown = false;
};

WindowPreviews::Impl::Impl(const std::string& rstFile, const std::string& exeDir, OptionsWindowHost& host,
                               std::function<void(int status)> quit)
    : document(ChoosePreviewDocument(rstFile, SamplePath(exeDir))), exeDir(exeDir), host(host) {
  // What a window killed outright left behind goes before this one adds its own.
  PrivateFolder::RemoveAbandoned(kFolderPrefix);
  folder = std::make_unique<PrivateFolder>(kFolderPrefix);
  wakeups = NewEventLoopWakeups();
  scheduler = std::make_unique<PreviewScheduler>();
  signals = WatchEndingSignals(*wakeups, [this, quit = std::move(quit)](int signal) {
    // Converters and folder are dealt with before quit can leave the main loop. A signal numbered
    // 15 gives status 143.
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
  // Once the document itself is in use, existing is enough, so a save that empties it for a moment
  // does not make it absent. While the sample stands in, the document must be a regular file with
  // content; the sample's path is passed only as the answer that means "not yet".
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

void WindowPreviews::Impl::DocumentSaved(const std::string& rstFile) {
  // True only while the sample stands in; later saves keep the path and skip the folder step.
  if (document.path != rstFile) {
    document = {rstFile, PreviewDocumentReason::TheDocument};
    std::error_code ignored;
    // A bare name such as notes.rst has no parent folder until it is made absolute.
    const std::string base = std::filesystem::absolute(rstFile, ignored).parent_path().string();
    for (PreviewPane* pane : panes) {
      SetWebPageFolder(pane, base);
    }
  }
  for (PreviewPane* pane : panes) {
    pane->SetNotice(wxString());
  }
  // Told last, so that whatever the scheduler does in answer finds the new path and folder in
  // place.
  scheduler->DocumentChanged();
}

// Changes the notice only: the scheduler is not told and the path is kept, so a later save clears
// the notice and needs no new folder.
void WindowPreviews::Impl::DocumentGone() {
  const wxString notice = ToDisplayText(host.PreviewDocumentNotice(PreviewDocumentReason::DocumentGone));
  for (PreviewPane* pane : panes) {
    pane->SetNotice(notice);
  }
}

// The user asked for it: the editor is no part of the preview, and outlives
// the window.
void WindowPreviews::Impl::OpenAt(PreviewPane* pane, const ConverterComplaint& complaint) {
  // rst2pdf's own complaints name no file: they are about the document.
  const std::string file = complaint.file.empty() ? document.path : complaint.file;
  // The user's editor comes first because it can be given the line; the default application gets
  // the file alone.
  std::vector<std::string> command = UsersEditorCommand(file, complaint.line);
  if (command.empty()) {
    command = DefaultApplicationCommand(file);
  }
  // With no command the error stays 0, which otherwise means a successful start, so the test below
  // checks the command as well.
  const int error = command.empty() ? 0 : StartIndependentProgram(command);
  if (command.empty() || error != 0) {
    pane->SetStatus(ToDisplayText(host.EditorFailureText(file, error)));
  }
}

// Runs End even when the window or a signal has already done so, so its steps must bear being
// repeated.
WindowPreviews::Impl::~Impl() { End(); }

// Must be called in the order of the window's pages, since a page's number is its position in
// previewOf.
wxWindow* WindowPreviews::Impl::AddPane(wxWindow* page, const OutputFormat& format, PreviewView view,
                                        StylePreview::CommandFor command) {
  const wxString notice = ToDisplayText(host.PreviewDocumentNotice(document.reason));
  PreviewPane::FailureText failureText = [this](const ConversionProblem& problem) {
    return host.PreviewFailureText(problem);
  };
  PreviewPane* pane = nullptr;
  if (view == PreviewView::kWebPage) {
    std::error_code ignored;
    // Made absolute and normal first: /work/docs/../a.rst gives the folder /work.
    const std::string base = std::filesystem::absolute(document.path, ignored).lexically_normal().parent_path().string();
    pane = NewWebPagePane(page, notice, std::move(failureText), {base, exeDir, folder->Path()},
                          WebViewModulePath(exeDir),
                          [this](const std::string& shown, int error) { return host.BrowserFailureText(shown, error); });
  } else {
    pane = new PdfPreviewPane(page, notice, std::move(failureText));
  }
  StylePreview::Setup setup;
  // Kept by address here and by reference in the resolve callback, so the format must outlive the
  // scheduler.
  setup.format = &format;
  setup.command = std::move(command);
  setup.folder = folder->Path();
  setup.folderParent = folder->Parent();
  setup.folderError = folder->Error();
  setup.resolve = [this, &format](const std::string& style) { return ResolveStyle(format, style, this->exeDir); };
  // Each format gets a note named after its switch; without a private folder the path stays empty.
  const std::string note = setup.folder.empty()
                               ? std::string()
                               : JoinPath(setup.folder, kRunningNotePrefix + std::string(format.switchName));
  const std::size_t index = scheduler->AddPage(
      // A preview only shows: nothing a document names is fetched for it.
      std::move(setup),
      NewBackgroundPrograms(*wakeups, note, Network::kUnreachable, WarmConverterScriptPath(exeDir)),
      {[pane](const PreviewState& state) { pane->ShowState(state); }, [pane] { pane->Reveal(); }});
  // Pane and preview refer to each other: the pane had to exist for AddPage's callbacks, and the
  // index AddPage returns is needed here.
  pane->WhenDrawn([this, index] { scheduler->PageDrawn(index); });
  pane->SetComplaintActions({[this](ComplaintSeverity severity) { return host.ComplaintSeverityText(severity); },
                             [this, pane](const ConverterComplaint& complaint) { OpenAt(pane, complaint); }});
  panes.push_back(pane);
  previewOf.push_back(index);
  return pane;
}

void WindowPreviews::Impl::Select(std::size_t page, const std::string& style) {
  // Page numbers past the table and pages without a preview are ignored.
  if (page < previewOf.size() && previewOf[page] != kNoPreview) {
    scheduler->Select(previewOf[page], style);
  }
}

void WindowPreviews::Impl::PageShown(std::size_t page) {
  if (page >= previewOf.size() || previewOf[page] == kNoPreview) {
    return;
  }
  const std::size_t preview = previewOf[page];
  // Only the first page shown starts the timer. It reports that page even if the user has since
  // moved to another, and also when the pane has already reported itself, so PageDrawn can come
  // twice for one preview.
  if (!anyShown) {
    anyShown = true;
    drawnLimit.Bind(wxEVT_TIMER, [this, preview](wxTimerEvent&) { scheduler->PageDrawn(preview); });
    drawnLimit.StartOnce(kDrawnLimitMs);
  }
  scheduler->PageShown(preview);
}

// The order matters. The timer and the follower stop first, so neither can call on a scheduler
// that has ended; the converters end before the folder they write into is removed. There is no
// follower when no document was named.
void WindowPreviews::Impl::End() {
  drawnLimit.Stop();
  if (follower) {
    follower->Stop();
  }
  scheduler->End();
  folder->Remove();
}

WindowPreviews::WindowPreviews(const std::string& rstFile, const std::string& exeDir, OptionsWindowHost& host,
                               std::function<void(int status)> quit)
    : impl(std::make_unique<Impl>(rstFile, exeDir, host, std::move(quit))) {}

// Defined here because destroying Impl needs its full definition.
WindowPreviews::~WindowPreviews() = default;

const std::string& WindowPreviews::Document() const { return impl->Document(); }

wxWindow* WindowPreviews::AddPane(wxWindow* page, const OutputFormat& format, PreviewView view,
                                  StylePreview::CommandFor command) {
  return impl->AddPane(page, format, view, std::move(command));
}

void WindowPreviews::Select(std::size_t page, const std::string& style) { impl->Select(page, style); }

void WindowPreviews::PageShown(std::size_t page) { impl->PageShown(page); }

void WindowPreviews::End() { impl->End(); }
