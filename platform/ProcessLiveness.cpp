/*
 * Rules out id 0 and this process before asking the system.
 */
#include "platform/ProcessLiveness.h"

bool LeftBehindBy(unsigned long pid) {
  return pid != 0 && pid != OwnProcessId() && LookAtProcess(pid) == ProcessLook::Gone;
}
