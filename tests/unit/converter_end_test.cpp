// How a converter's end is read, for a conversion and a preview alike.
#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "conversion/ConversionPlan.h"
#include "conversion/ConverterEnd.h"
#include "test_files.h"

namespace {

using Kind = ConversionProblem::Kind;
using Output = ConverterEndFacts::Output;

// The facts not set here keep their defaults, so a case changes just what it is about. By default
// the output counts as not looked at, which is different from missing: exit 0 then reads as
// converted.
ConverterEndFacts Exited(int code, Output output = Output::kNotLooked) {
  ConverterEndFacts facts;
  facts.end.code = code;
  facts.output = output;
  return facts;
}

// The signal's number goes into the same field as an exit status, and the flag tells the two
// apart. Exited(137) in the table is therefore a plain failure and no signal.
ConverterEndFacts Signalled(int signal) {
  ConverterEndFacts facts = Exited(signal);
  facts.end.signalled = true;
  return facts;
}

// The two results are independent: a conversion can succeed and still carry a problem, as when it
// ran without its style. An empty problem means there is nothing to tell.
struct EndCase {
  const char* name;
  ConverterEndFacts facts;
  bool converted;
  std::optional<Kind> problem;
};

// The facts are passed by value, so the change works on a copy. A plain function pointer is enough
// because the lambdas in the table capture nothing.
ConverterEndFacts With(ConverterEndFacts facts, void (*change)(ConverterEndFacts&)) {
  change(facts);
  return facts;
}

TEST(ConverterEnd, EachFactReadsAsOneOutcome) {
  // Several cases set two facts at once to fix which one wins. A start error beats the exit code 0
  // and a style that was not copied, and a removed folder beats a missing output. A full file
  // system explains a failed run, but with exit 0 and no output the answer stays NoOutput. After a
  // real success a reported error number is ignored.
  const std::vector<EndCase> cases = {
      {"exit 0, output not looked at (a conversion)", Exited(0), true, std::nullopt},
      {"exit 0, output written", Exited(0, Output::kWritten), true, std::nullopt},
      {"exit 0, no output", Exited(0, Output::kMissing), false, Kind::NoOutput},
      {"exit 0, empty output", Exited(0, Output::kEmpty), false, Kind::NoOutput},
      {"exit 1", Exited(1), false, Kind::ConverterFailed},
      {"exit 1 with output", Exited(1, Output::kWritten), false, Kind::ConverterFailed},
      {"exit status 137 is no signal", Exited(137), false, Kind::ConverterFailed},
      {"killed", Signalled(9), false, Kind::ConverterFailed},
      {"not started", With(Exited(0), [](ConverterEndFacts& f) { f.end.startError = ENOENT; }), false,
       Kind::StartFailed},
      {"not started, its style not copied either",
       With(Exited(0), [](ConverterEndFacts& f) { f.end.startError = EACCES; f.styleNotCopied = true; }), false,
       Kind::StartFailed},
      {"converted without its style", With(Exited(0, Output::kWritten), [](ConverterEndFacts& f) {
         f.styleNotCopied = true; }), true, Kind::StyleNotCopied},
      {"failed, its style not copied: the failure counts",
       With(Exited(1), [](ConverterEndFacts& f) { f.styleNotCopied = true; }), false, Kind::ConverterFailed},
      {"its folder gone", With(Exited(1), [](ConverterEndFacts& f) { f.folderGone = true; }), false,
       Kind::FolderRemoved},
      {"its folder gone, though it exited 0",
       With(Exited(0, Output::kMissing), [](ConverterEndFacts& f) { f.folderGone = true; }), false,
       Kind::FolderRemoved},
      {"its folder's file system full", With(Exited(1), [](ConverterEndFacts& f) { f.folderFull = true; }), false,
       Kind::NoSpace},
      {"it reported ENOSPC", With(Exited(1), [](ConverterEndFacts& f) { f.reportedError = ENOSPC; }), false,
       Kind::NoSpace},
      {"full, but it exited 0 with nothing",
       With(Exited(0, Output::kMissing), [](ConverterEndFacts& f) { f.folderFull = true; }), false, Kind::NoOutput},
      {"past the file size limit",
       With(Signalled(25), [](ConverterEndFacts& f) { f.end.pastFileSizeLimit = true; }), false, Kind::FileTooLarge},
      {"it reported EFBIG", With(Exited(1), [](ConverterEndFacts& f) { f.reportedError = EFBIG; }), false,
       Kind::FileTooLarge},
      {"an error number reported on the way, then success",
       With(Exited(0, Output::kWritten), [](ConverterEndFacts& f) { f.reportedError = ENOSPC; }), true,
       std::nullopt},
      {"another error number", With(Exited(1), [](ConverterEndFacts& f) { f.reportedError = ENOENT; }), false,
       Kind::ConverterFailed},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ConverterEndReading reading = ReadConverterEnd(c.facts);
    EXPECT_EQ(reading.converted, c.converted);
    // Comparing the optional values also checks that no problem is given where none is expected.
    EXPECT_EQ(reading.problem, c.problem);
  }
}

TEST(ConverterEnd, TheLastErrorNumberReportedIsRead) {
  // Where two complete numbers stand in the text, the later one counts, so 2 followed by 27 gives
  // EFBIG. A bracket without digits, without its closing sign or with a number too large for an
  // int gives 0. An unreadable bracket after a good one does not replace it: "[Errno 28] then
  // [Errno x]" gives 28.
  const std::vector<std::pair<std::string, int>> cases = {
      {"", 0},
      {"Traceback (most recent call last):\nOSError: [Errno 28] No space left on device\n", ENOSPC},
      // The words are the converter's, in its language: only the number counts.
      {"OSError: [Errno 28] Plus d'espace disponible sur le p\xc3\xa9riph\xc3\xa9rique\n", ENOSPC},
      {"IOError: [Errno 2] No such file\nduring which:\nOSError: [Errno 27] File too large: 'x.pdf'", EFBIG},
      {"[Errno 27]", EFBIG},
      {"[Errno ]", 0},
      {"[Errno 28", 0},
      {"[Errno 12345678901234]", 0},
      {"[Errno 28] then [Errno x]", 28},
      {"No space left on device", 0},
  };
  for (const auto& [messages, number] : cases) {
    EXPECT_EQ(ReportedSystemError(messages), number) << messages;
  }
}

// The file none.pdf is not created, which makes the missing case. An existing file of no bytes has
// to be told apart from it.
TEST(ConverterEnd, AnOutputIsMissingEmptyOrWritten) {
  const ScratchFolder scratch;
  WriteWhole(scratch.Path() + "/empty.pdf", "");
  WriteWhole(scratch.Path() + "/full.pdf", "%PDF");
  EXPECT_EQ(OutputAfterRun(scratch.Path() + "/none.pdf"), Output::kMissing);
  EXPECT_EQ(OutputAfterRun(scratch.Path() + "/empty.pdf"), Output::kEmpty);
  EXPECT_EQ(OutputAfterRun(scratch.Path() + "/full.pdf"), Output::kWritten);
}

// A style the converters would split is planned as a copy in the caller's
// folder, or as it is when none can be made there.
TEST(ConversionPlan, AStyleWithACommaIsGivenAsACopy) {
  const ScratchFolder scratch;
  // This folder serves twice: as the home of a style whose path has to be copied, and in the last
  // case as a place for copies that is itself unusable because of its comma.
  const std::string styles = scratch.Path() + "/Smith, Jones";
  WriteWhole(scratch.Path() + "/plain.json", "{}");
  ASSERT_TRUE(std::filesystem::create_directory(styles));
  WriteWhole(styles + "/a,b.json", "{}");
  const std::string copies = scratch.Path() + "/copies";
  ASSERT_TRUE(std::filesystem::create_directory(copies));
  // The lambda's deduced return type is a value, so the command is moved out before the temporary
  // CommandLine is destroyed at the end of the statement.
  const ConverterCommandFor command = [](const ResolvedStyle& style, const std::string& output) {
    return std::move(CommandLine("conv").Quoted(style.path).Quoted(output));
  };
  // The file and the path start out equal. The cases then check whether the plan replaced the path
  // with that of a copy.
  auto style = [](const std::string& path) {
    ResolvedStyle resolved;
    resolved.recorded = resolved.name = "s";
    resolved.file = resolved.path = path;
    return resolved;
  };
  struct Case {
    const char* name;
    std::string style;
    StyleCopyPlace place;
    std::string given;  // the style's path as the converter is given it
    bool notCopied;
    std::string copyFolder;
    int copyError;  // -1: any error number
  };
  // With the prefix "pdf-1-" the style "a,b.json" becomes "pdf-1-a_b.json" in the folder for
  // copies. When there is no such folder, the folder and the error number given with the place
  // come back in the plan, here /tmp and ENOSPC. A folder with a comma in its path is refused with
  // error 0, since no system call failed.
  const std::vector<Case> cases = {
      {"no comma: no copy", scratch.Path() + "/plain.json", {copies, "", 0, "pdf-1-"}, scratch.Path() + "/plain.json",
       false, "", 0},
      {"copied", styles + "/a,b.json", {copies, "", 0, "pdf-1-"}, copies + "/pdf-1-a_b.json", false, copies, 0},
      {"no folder to copy into", styles + "/a,b.json", {"", "/tmp", ENOSPC, ""}, styles + "/a,b.json", true, "/tmp",
       ENOSPC},
      {"the style's file unreadable", styles + "/gone,.json", {copies, "", 0, ""}, styles + "/gone,.json", true,
       copies, -1},
      {"the folder's path holds a comma", styles + "/a,b.json", {styles, "", 0, ""}, styles + "/a,b.json", true,
       styles, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ConversionPlan plan = PlanConversion(style(c.style), "/out/x.pdf", c.place, command);
    // In each case the plan's style and the second argument of its command have to name the same
    // path, or the converter would be given something other than what the plan reports.
    EXPECT_EQ(plan.style.path, c.given);
    EXPECT_EQ(plan.output, "/out/x.pdf");
    EXPECT_EQ(plan.command.Arguments(), (std::vector<std::string>{"conv", c.given, "/out/x.pdf"}));
    EXPECT_EQ(plan.styleNotCopied, c.notCopied);
    EXPECT_EQ(plan.copyFolder, c.copyFolder);
    // The style "gone,.json" does not exist, so the copy has to fail with some error. The test
    // asks for a number other than 0 without fixing which.
    if (c.copyError < 0) {
      EXPECT_NE(plan.copyError, 0);
    } else {
      EXPECT_EQ(plan.copyError, c.copyError);
    }
  }
}

}  // namespace
