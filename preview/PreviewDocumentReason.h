#pragma once

// Which document the previews show, and why when it is not the one given.
enum class PreviewDocumentReason {
  TheDocument,  // the document itself
  NoDocumentGiven,
  DocumentNotFound,
  NotARegularFile,
  EmptyDocument,
  DocumentGone,  // it was followed, then removed: the last preview stays
};
