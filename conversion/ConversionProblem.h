#pragma once

#include <string>

#include "conversion/OutputFormats.h"
#include "platform/Process.h"

// What went wrong in converting a document, as facts: app/ words them, for a
// conversion and for the options window's previews alike.
struct ConversionProblem {
  enum class Kind {
    StyleNotAFileName,  // the recorded style has a folder part; the converter was not run
    NotAFile,           // the document, or the output already there (`output`, when set), is a folder,
                        // a FIFO or a device; the converter was not run
    OutputIsDocument,   // the output's name leads to the document itself (`output`); the converter was not run
    StyleMissing,       // the recorded style file is not there; the converter runs all the same
    StyleNotCopied,     // the style's path holds a comma and no copy without one could be made in `folder`
                        // (`error`); the converter runs all the same, and will split it
    StartFailed,        // the converter could not be started (`end.startError`)
    ConverterFailed,    // it ran and failed (`end`)
    NoOutput,           // it reported success but wrote nothing
    NoPrivateFolder,    // a preview had nowhere to convert into (`folder`, `error`)
    FolderRemoved,      // a preview's private folder went while the window was open (`folder`)
    NoSpace,            // the converter failed (`end`) with no room left in `folder`
    FileTooLarge,       // a preview's converter was ended, or failed (`end`), for a file grown past
                        // kBackgroundFileSizeLimit
  };
  Kind kind = Kind::ConverterFailed;
  const OutputFormat* format = nullptr;
  std::string rstFile;
  std::string output;       // OutputIsDocument, NotAFile: the output's path
  std::string style;        // as recorded or chosen
  std::string styleFolder;  // StyleMissing, StyleNotCopied
  std::string command;      // StartFailed: the command as a person reads it
  ProgramEnd end;
  std::string converterTail;        // the converter's last lines on stderr, "" when not read
  bool converterLineOpen = false;   // its stderr ended without a line break
  std::string folder;               // NoPrivateFolder, FolderRemoved, NoSpace, StyleNotCopied
  int error = 0;                    // NoPrivateFolder, StyleNotCopied: the errno (StyleNotCopied: 0 when
                                    // `folder` holds a comma itself)
};
