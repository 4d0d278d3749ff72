// Fixtures of the in-process preview tests: stand-in converters started as
// real children, a pane alone in a frame, and the whole window with a slow
// preview running.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/combobox.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "config/FileConfigStore.h"
#include "conversion/ConversionCommands.h"
#include "messages/Messages.h"
#include "preview/BackgroundPrograms.h"
#include "platform/StringBytes.h"
#include "ui/HtmlPreviewPane.h"
#include "ui/PdfPreviewPane.h"
#include "preview/PreviewScheduler.h"
#include "ui/QuorelFrame.h"
#include "test_host.h"
#include "settings_said.h"
#include "test_files.h"
#include "gui_tests.h"
#include "pdf_files.h"

namespace preview_fixtures {

namespace fs = std::filesystem;

constexpr int kSaveId = 1;
constexpr int kCancelId = 2;

// One page, 200 by 300 points, filled blue: small enough to write by hand.
inline std::string OnePagePdf() {
  const std::string content = "0 0 1 rg 0 0 200 300 re f\n";
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] /Contents 4 0 R >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
  };
  return PdfOfObjects(objects);
}

inline void WriteScript(const std::string& path, const std::string& body) {
  WriteWhole(path, "#!/bin/sh\n" + body);
  chmod(path.c_str(), 0755);
}

// Stand-in converters in a folder put first on PATH, and TMPDIR pointing at
// a folder of the test's own, so that what previews leave there shows.
struct StandIns {
  ScratchFolder scratch{"quorel-preview-gui"};
  std::string bin = scratch.Path() + "/bin";
  std::string tmp = scratch.Path() + "/tmp";

  StandIns() {
    fs::create_directories(bin);
    fs::create_directories(tmp);
    WriteWhole(bin + "/page.pdf", OnePagePdf());
    // fake-conv STYLE OUTPUT: by the style's name slow (sleeps, its pid
    // noted), failing (words on stderr, status 3), growing its output past
    // the previews' file size limit (grow-py: as a Python program does) or
    // fine (writes a page).
    WriteScript(bin + "/fake-conv",
                "here=$(dirname \"$0\")\n"
                "case \"$1\" in\n"
                "  slow*) echo $$ > \"$here/slow.pid\"; exec sleep 30 ;;\n"
                "  fail*) echo \"boom: $1 is broken\" >&2; exit 3 ;;\n"
                "  grow-py*) exec python3 -c 'import sys; open(sys.argv[1], \"wb\").truncate(1100 << 20)' \"$2\" ;;\n"
                "  grow*) exec truncate -s 1100M \"$2\" ;;\n"
                "esac\n"
                "case \"$2\" in\n"
                "  *.pdf) cp \"$here/page.pdf\" \"$2\" ;;\n"
                "  *) printf '<html><body><p>%s</p></body></html>\\n' \"$1\" > \"$2\" ;;\n"
                "esac\n");
    // The real converters' names: note the arguments, then act by the style
    // file's name (warn*: a complaint about the document's line 2, as docutils
    // words it, quoting the title after a blank line).
    WriteScript(bin + "/rst2pdf",
                "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/rst2pdf.args\"\n"
                "case \"$(basename \"$4\")\" in warn*) printf '%s:2: (WARNING/2) Title underline too short.\\n\\n' \"$5\" >&2;"
                " head -n 2 \"$5\" >&2 ;; esac\n"
                "exec \"$(dirname \"$0\")/fake-conv\" \"$(basename \"$4\")\" \"$2\"\n");
    WriteScript(bin + "/rst2html",
                "for last; do :; done\n"
                "exec \"$(dirname \"$0\")/fake-conv\" \"$(basename \"$7\")\" \"$last\"\n");
    setenv("PATH", (bin + ":" + getenv("PATH")).c_str(), 1);
    setenv("TMPDIR", tmp.c_str(), 1);
  }

  std::string SlowPidFile() const { return bin + "/slow.pid"; }
};

inline StandIns* standIns = nullptr;

// Runs the event loop until `done` holds; false after ten seconds.
inline bool PumpUntil(const std::function<bool()>& done, int milliseconds = 10000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    wxTheApp->Yield(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The previews' private folders under TMPDIR (the tests' own scratch folders live there too).
inline std::set<std::string> PreviewFolders() {
  std::set<std::string> found;
  for (const std::string& name : Entries(standIns->tmp)) {
    if (name.rfind("quorel-preview-", 0) == 0) {
      found.insert(name);
    }
  }
  return found;
}

inline bool ProcessGone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

inline pid_t SlowPid() {
  const std::string text = ReadWhole(standIns->SlowPidFile());
  return text.empty() ? 0 : static_cast<pid_t>(std::stol(text));
}

struct FrameDestroyer {
  void operator()(wxFrame* frame) const { frame->Destroy(); }
};

using Phase = PreviewState::Phase;

// A pane alone in a frame, converting with fake-conv into a folder of its
// own, its page of the scheduler driven by the test.
class PaneTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::remove(standIns->SlowPidFile());
    frame.reset(new wxFrame(nullptr, wxID_ANY, "pane", wxDefaultPosition, wxSize(400, 500)));
  }
  void TearDown() override { scheduler.reset(); }

  // `format` is the output format the pane previews (0 PDF, 1 HTML).
  template <typename Pane, typename... Extra>
  Pane* MakePane(const std::string& program, std::size_t format, Extra... extra) {
    scheduler = std::make_unique<PreviewScheduler>();
    auto* pane = new Pane(frame.get(), wxString(), [](const ConversionProblem& problem) {
      return PreviewFailureText(problem);
    }, extra...);
    StylePreview::Setup setup;
    setup.format = &kOutputFormats[format];
    setup.command = [program](const ResolvedStyle& style, const std::string& output) {
      return std::move(CommandLine(program).Quoted(style.name).Quoted(output));
    };
    setup.folder = folder.Path();
    scheduler->AddPage(std::move(setup), NewBackgroundPrograms(*wakeups, ""),
                       {[pane](const PreviewState& state) { pane->ShowState(state); }, nullptr});
    frame->Show();
    return pane;
  }

  // The page is shown and drawn: it converts its selection from now on.
  void Activate() {
    scheduler->PageShown(0);
    scheduler->PageDrawn(0);
  }
  void Select(const std::string& style) { scheduler->Select(0, style); }
  int Conversions() const { return scheduler->Preview(0).Conversions(); }

  static bool Settled(const PreviewPane* pane) { return pane->State().phase != Phase::kConverting; }

  ScratchFolder folder{"quorel-pane"};
  std::unique_ptr<wxFrame, FrameDestroyer> frame;
  std::unique_ptr<EventLoopWakeups> wakeups = NewEventLoopWakeups();
  std::unique_ptr<PreviewScheduler> scheduler;
};

inline wxTextCtrl* FailureText(wxWindow* pane) {
  for (wxWindow* child : pane->GetChildren()) {
    if (auto* text = dynamic_cast<wxTextCtrl*>(child)) {
      return text;
    }
  }
  return nullptr;
}

// The whole window: a document whose recorded PDF style is slow, so that a
// preview is running whenever the window is left.
class WindowTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::remove(standIns->SlowPidFile());
    for (const char* style : {"pdf/slow.json", "pdf/fine.json", "pdf/warn.json", "html/html4css1.css", "html/dark.css"}) {
      fs::create_directories(fs::path(install.Path() + "/styles/" + style).parent_path());
      WriteWhole(install.Path() + "/styles/" + style, "\n");
    }
    WriteWhole(document, "Title\n=====\n");
    fs::create_symlink(QUOREL_WEBVIEW_MODULE, install.Path() + "/quorel-webview.so");
    FileConfigStore recorded(ConfigPath());
    Set(recorded, document, "pdf.style", "slow.json");
    ASSERT_TRUE(recorded.Save().empty());
    store = std::make_unique<FileConfigStore>(ConfigPath());
    frame.reset(new QuorelFrame(store.get(), document, install.Path(), host.ForWindow()));
    frame->Show();
    ASSERT_TRUE(PumpUntil([] { return SlowPid() != 0; })) << "the PDF page's preview starts by itself";
    slow = SlowPid();
    ASSERT_EQ(PreviewFolders().size(), 1u) << "one private folder";
  }

  void TearDown() override {
    if (frame) {
      frame->Destroy();
      frame.release();
    }
    wxTheApp->Yield(true);
  }

  std::string ConfigPath() const { return install.Path() + "/config.xml"; }

  // Runs a loop of our own until the window ends it; its exit status, or -1 after ten seconds.
  int RunLoop(const std::function<void()>& action) {
    wxGUIEventLoop loop;
    wxTimer guard;
    guard.Bind(wxEVT_TIMER, [&loop](wxTimerEvent&) { loop.ScheduleExit(-1); });
    guard.StartOnce(10000);
    wxTheApp->CallAfter(action);
    return loop.Run();
  }

  void Click(int id) {
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(frame->FindWindow(id));
    frame->FindWindow(id)->GetEventHandler()->ProcessEvent(click);
  }

  void Press(int key) {
    wxKeyEvent press(wxEVT_CHAR_HOOK);
    press.m_keyCode = key;
    press.SetEventObject(frame.get());
    frame->GetEventHandler()->ProcessEvent(press);
  }

  // Gone: the converter child and the private folder with all in it.
  void ExpectNothingLeft() {
    EXPECT_TRUE(ProcessGone(slow));
    EXPECT_EQ(PreviewFolders(), std::set<std::string>{});
    EXPECT_EQ(Entries(fs::path(document).parent_path().string()), std::set<std::string>{"doc.rst"});
  }

  ScratchFolder install{"quorel-install"};
  ScratchFolder documents{"quorel-documents"};
  std::string document = documents.Path() + "/doc.rst";
  std::unique_ptr<FileConfigStore> store;
  TestHost host;
  std::unique_ptr<QuorelFrame, FrameDestroyer> frame;
  pid_t slow = 0;
};

}  // namespace preview_fixtures

// Runs the tests with the stand-ins in place.
inline int RunPreviewTests(int argc, char** argv) {
  const preview_fixtures::StandIns made;
  preview_fixtures::standIns = const_cast<preview_fixtures::StandIns*>(&made);
  return RunGuiTests(argc, argv);
}
