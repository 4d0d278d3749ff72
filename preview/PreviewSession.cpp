/*
 * Ties one options window's previews to a document and a private folder. The constructor picks the
 * document, makes the folder and then the scheduler; AddPage copies the folder's path, parent and
 * error into each page's setup. Window pages and scheduler pages are numbered apart: Select takes
 * a window page, looks it up through PreviewOf and passes on the scheduler's index.
 */
#include "preview/PreviewSession.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "conversion/InstallationLayout.h"
#include "conversion/StyleCatalogue.h"
#include "platform/Paths.h"

namespace {

constexpr char kFolderPrefix[] = "quorel-preview";

}  // namespace

PreviewSession::PreviewSession(const std::string& rstFile, const std::string& exeDir, EventLoopWakeups& wakeups)
    : document(ChoosePreviewDocument(rstFile, SamplePath(exeDir))), exeDir(exeDir), wakeups(wakeups) {
  // What a window killed outright left behind goes before this one adds its own.
  PrivateFolder::RemoveAbandoned(kFolderPrefix);
  folder = std::make_unique<PrivateFolder>(kFolderPrefix);
  scheduler = std::make_unique<PreviewScheduler>();
}

PreviewSession::~PreviewSession() { End(); }

bool PreviewSession::DocumentPresent(const std::string& rstFile) const {
  std::error_code ignored;
  // While the given document is itself previewed, existing is enough, so one emptied later still
  // counts. While the sample stands in, the full choice is made again: a missing, empty or
  // non-regular file gives false.
  return document.path == rstFile ? std::filesystem::exists(rstFile, ignored)
                                  : ChoosePreviewDocument(rstFile, document.path).path == rstFile;
}

bool PreviewSession::TakeSavedDocument(const std::string& rstFile) {
  if (document.path == rstFile) {
    return false;
  }
  document = {rstFile, PreviewDocumentReason::TheDocument};
  return true;
}

std::size_t PreviewSession::AddPage(const OutputFormat& format, StylePreview::CommandFor command,
                             PreviewScheduler::PageViews views) {
  StylePreview::Setup setup;
  setup.format = &format;
  setup.command = std::move(command);
  setup.folder = folder->Path();
  setup.folderParent = folder->Parent();
  setup.folderError = folder->Error();
  // Keeps `this` and a reference to `format`, so both must outlive the scheduler's page.
  setup.resolve = [this, &format](const std::string& style) { return ResolveStyle(format, style, exeDir); };
  const std::string note = setup.folder.empty()
                               ? std::string()
                               : JoinPath(setup.folder, kRunningNotePrefix + std::string(format.switchName));
  const std::size_t index = scheduler->AddPage(
      // A preview only shows: nothing a document names is fetched for it.
      std::move(setup), NewBackgroundPrograms(wakeups, note, Network::kUnreachable, WarmConverterScriptPath(exeDir)),
      std::move(views));
  previewOf.push_back(index);
  return index;
}

std::optional<std::size_t> PreviewSession::PreviewOf(std::size_t page) const {
  // A page never added counts as having no preview, so Select on it does nothing.
  if (page < previewOf.size() && previewOf[page] != kNoPreview) {
    return previewOf[page];
  }
  return std::nullopt;
}

void PreviewSession::Select(std::size_t page, const std::string& style) {
  if (const std::optional<std::size_t> preview = PreviewOf(page)) {
    scheduler->Select(*preview, style);
  }
}

void PreviewSession::End() {
  // Converters stop first, as they write into the folder removed next.
  scheduler->End();
  folder->Remove();
}
