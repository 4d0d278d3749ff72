#include "config/FileConfigStore.h"

#include <utility>
#include <vector>

#include <wx/filename.h>

#include "config/SettingsFileLimits.h"
#include "config/SettingsReader.h"
#include "config/SettingsWriter.h"
#include "platform/AtomicFile.h"
#include "platform/FileLock.h"
#include "platform/FolderState.h"
#include "platform/PlainFile.h"
#include "platform/StringBytes.h"

namespace {

enum class FileUse { Missing, Read, Unusable };

SettingsProblem ProblemAt(const std::string& path, SettingsProblem::Kind kind) {
  SettingsProblem problem;
  problem.kind = kind;
  problem.path = path;
  return problem;
}

// Reads the settings file at `path` into `into` (left unchanged unless it is
// read), telling `problems` what it met.
FileUse ReadSettingsFile(const std::string& path, FileVariables& into, SettingsProblems& problems) {
  using Kind = SettingsProblem::Kind;
  std::string bytes;
  const PlainFileRead read = ReadPlainFile(path, kMaxSettingsFileSize, bytes);
  switch (read.state) {
    case PlainFileRead::State::Missing:
      // A FIFO or a device put in its place is kept, as an unusable file
      // is, rather than replaced unseen at the next save. (A folder makes
      // the save fail, and says so.)
      if (IsSomethingElseThanAFile(path) && !FolderExists(path)) {
        SettingsProblem problem = ProblemAt(path, Kind::Unreadable);
        problem.detail = "not a plain file";
        problems.push_back(problem);
        return FileUse::Unusable;
      }
      return FileUse::Missing;
    case PlainFileRead::State::Unreadable: {
      SettingsProblem problem = ProblemAt(path, Kind::Unreadable);
      problem.error = read.error;
      problems.push_back(problem);
      return FileUse::Unusable;
    }
    case PlainFileRead::State::TooLarge: {
      SettingsProblem problem = ProblemAt(path, Kind::TooLarge);
      problem.size = read.size;
      problems.push_back(problem);
      return FileUse::Unusable;
    }
    case PlainFileRead::State::Read:
      break;
  }
  if (!WithinSettingsFileLimits(bytes)) {
    problems.push_back(ProblemAt(path, Kind::OverLimits));
    return FileUse::Unusable;
  }
  const SettingsReadReport report = ReadSettingsXml(bytes, into);
  if (report.outcome != SettingsReadReport::Outcome::Read) {
    SettingsProblem problem = ProblemAt(
        path, report.outcome == SettingsReadReport::Outcome::Malformed ? Kind::Malformed : Kind::NotSettings);
    problem.detail = report.detail;
    problem.line = report.line;
    problems.push_back(problem);
    return FileUse::Unusable;
  }
  if (report.entriesWithoutPath > 0) {
    SettingsProblem problem = ProblemAt(path, Kind::EntryWithoutPath);
    problem.count = report.entriesWithoutPath;
    problems.push_back(problem);
  }
  if (report.varsWithoutName > 0) {
    SettingsProblem problem = ProblemAt(path, Kind::VarWithoutName);
    problem.count = report.varsWithoutName;
    problems.push_back(problem);
  }
  return FileUse::Read;
}

SettingsProblem::Kind LockProblemKind(ExclusiveFileLock::State state) {
  using Kind = SettingsProblem::Kind;
  switch (state) {
    case ExclusiveFileLock::State::Busy:
      return Kind::LockBusy;
    case ExclusiveFileLock::State::Stopped:
      return Kind::LockWaitStopped;
    case ExclusiveFileLock::State::Held:
    case ExclusiveFileLock::State::Unusable:
      break;
  }
  return Kind::LockUnusable;
}

// A path as the file it names: absolute (from the current folder), without
// "." and ".." or doubled separators, and lower-case where the file system
// ignores case (Windows).
std::string SameFileKey(const std::string& path) {
  wxFileName name(ToWx(path));
  name.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE | wxPATH_NORM_CASE);
  return ToBytes(name.GetFullPath());
}

}  // namespace

FileConfigStore::FileConfigStore(std::string configPath) : configPath(std::move(configPath)) {
  loadProblems = Load();
}

std::string FileConfigStore::GetVar(const std::string& file, const std::string& name) const {
  const auto entry = fileVars.find(file);
  if (entry != fileVars.end()) {
    const auto var = entry->second.find(name);
    if (var != entry->second.end()) {
      return var->second;
    }
  }
  // The same document under another spelling: "./a.rst" for an absolute
  // path, or on Windows "c:/docs/A.RST" for "C:\Docs\a.rst". The first such
  // entry, in the file's order of paths, answers.
  if (file.empty()) {
    return {};
  }
  const std::string key = SameFileKey(file);
  for (const auto& [path, variables] : fileVars) {
    const auto var = variables.find(name);
    if (var != variables.end() && path != file && !path.empty() && SameFileKey(path) == key) {
      return var->second;
    }
  }
  return {};
}

std::optional<SettingsProblem> FileConfigStore::SetVar(const std::string& file, const std::string& name,
                                                       const std::string& value) {
  if (file.empty()) {
    return ProblemAt(configPath, SettingsProblem::Kind::EmptyDocumentPath);
  }
  fileVars[file][name] = value;
  changes[file][name] = value;
  return std::nullopt;
}

SettingsProblems FileConfigStore::Load() {
  SettingsProblems problems;
  ReadSettingsFile(configPath, fileVars, problems);
  return problems;
}

SettingsProblems FileConfigStore::Save(const LockWait& wait) {
  using Kind = SettingsProblem::Kind;
  const ExclusiveFileLock lock(configPath, wait);
  if (!lock.Held()) {
    // Unlocked, another run's save could be lost between this read and write.
    SettingsProblem problem = ProblemAt(configPath, LockProblemKind(lock.Outcome()));
    problem.lockPath = lock.LockPath();
    problem.error = lock.Error();
    return {problem};
  }

  // What the file holds now; its problems were told when it was loaded.
  FileVariables current;
  SettingsProblems ignored;
  const FileUse use = ReadSettingsFile(configPath, current, ignored);
  if (use == FileUse::Unusable) {
    // Nothing on disk can be used: what this run loaded is all there is.
    current = fileVars;
  }
  for (const auto& [file, vars] : changes) {
    for (const auto& [name, value] : vars) {
      current[file][name] = value;
    }
  }
  fileVars = std::move(current);

  SettingsProblems problems;
  std::vector<UnstorableEntry> unstorable;
  const std::string bytes = SettingsFileBytes(fileVars, unstorable);
  for (const UnstorableEntry& entry : unstorable) {
    SettingsProblem problem = ProblemAt(configPath, Kind::Unstorable);
    problem.document = entry.document;
    problem.detail = entry.reason == UnstorableEntry::Reason::TooLong ? kUnstorableTooLong : kUnstorableNotXmlText;
    problems.push_back(problem);
  }

  // An unusable file is kept before anything replaces it, so nothing the
  // user had is silently destroyed.
  std::string keptPath;
  if (use == FileUse::Unusable) {
    const FileResult kept = KeepCopy(configPath, configPath + ".bad", keptPath);
    if (!kept.Ok()) {
      SettingsProblem problem = ProblemAt(configPath, Kind::KeepFailed);
      problem.error = kept.error;
      problem.keptPath = keptPath;
      problems.push_back(problem);
      return problems;
    }
  }

  const FileResult written = WriteFileAtomically(configPath, bytes);
  if (!written.Ok()) {
    SettingsProblem problem = ProblemAt(configPath, Kind::WriteFailed);
    problem.error = written.error;
    problem.keptPath = keptPath;
    problems.push_back(problem);
    return problems;
  }
  changes.clear();
  if (!keptPath.empty()) {
    SettingsProblem problem = ProblemAt(configPath, Kind::KeptUnusable);
    problem.keptPath = keptPath;
    problems.push_back(problem);
  }
  return problems;
}
