/*
 * Settles the standard descriptors and two signals inherited at start, and keeps what it found for
 * the two getters, which give their initial values until then.
 */
#include "platform/ProcessStart.h"
#include "platform/posix/PipeSignal.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace {

bool pipeSignalWasDefault = true;
bool errorUnseen = false;

}  // namespace

bool PipeSignalWasDefault() { return pipeSignalWasDefault; }

bool StandardErrorUnseen() { return errorUnseen; }

void PrepareInheritedProcessState() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) < 0) {
      errorUnseen = errorUnseen || fd == 2;
      // open() takes the lowest free number, which is this one.
      const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
      if (opened >= 0 && opened != fd) {
        close(opened);
      }
    }
  }
  // An ignored SIGCHLD is inherited through exec and would make the system discard children's exit
  // statuses before waitpid could get them.
  static_cast<void>(signal(SIGCHLD, SIG_DFL));
  pipeSignalWasDefault = signal(SIGPIPE, SIG_IGN) != SIG_IGN;
}
