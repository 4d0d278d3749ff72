#include "platform/posix/NetworkCut.h"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace {

#if defined(__x86_64__)
constexpr unsigned kArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kArchitecture = AUDIT_ARCH_AARCH64;
#elif defined(__i386__)
constexpr unsigned kArchitecture = AUDIT_ARCH_I386;
#elif defined(__arm__)
constexpr unsigned kArchitecture = AUDIT_ARCH_ARM;
#elif defined(__riscv) && __riscv_xlen == 64
constexpr unsigned kArchitecture = AUDIT_ARCH_RISCV64;
#else
#error "no system call filter for this architecture"
#endif

constexpr unsigned kRefused = SECCOMP_RET_ERRNO | (EACCES & SECCOMP_RET_DATA);
constexpr unsigned kAbsent = SECCOMP_RET_ERRNO | (ENOSYS & SECCOMP_RET_DATA);

// A socket on the file system (the name service cache's, systemd-resolved's,
// avahi's, D-Bus') would pass on a name the program looks up from outside
// any network namespace, and so would a VM's socket to its host: socket()
// is refused for every family but the Internet's, which an empty network
// namespace leaves nothing to reach (so the program meets what an offline
// machine gives), and for those too where there is no such namespace. A
// socket pair still works. Nor socketcall(), which would hide the call, nor
// io_uring, which can open sockets of its own, nor any call of another
// architecture's numbering (the 32-bit entry of a 64-bit kernel).
constexpr sock_filter kInternetOnly[] = {
    BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArchitecture, 1, 0),
    BPF_STMT(BPF_RET | BPF_K, kRefused),
    BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
#if defined(__x86_64__)
    BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, 0x40000000U, 0, 1),  // the x32 numbering
    BPF_STMT(BPF_RET | BPF_K, kRefused),
#endif
#if defined(SYS_socketcall)
    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_socketcall, 0, 1),
    BPF_STMT(BPF_RET | BPF_K, kRefused),
#endif
    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_io_uring_setup, 0, 1),
    BPF_STMT(BPF_RET | BPF_K, kAbsent),
    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_socket, 1, 0),
    BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AF_INET, 1, 0),
    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AF_INET6, 0, 1),
    BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    BPF_STMT(BPF_RET | BPF_K, kRefused),
};

// Where there is no empty network namespace, over the one above (the
// stricter answer of two filters is the one given): no socket() at all.
constexpr sock_filter kNoSocket[] = {
    BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_socket, 0, 1),
    BPF_STMT(BPF_RET | BPF_K, kRefused),
    BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
};

template <std::size_t N>
int Refuse(const sock_filter (&filter)[N]) {
  const sock_fprog program{static_cast<unsigned short>(N), const_cast<sock_filter*>(filter)};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
    return errno;
  }
  return 0;
}

void WriteSmall(const char* path, const char* text) {
  const int fd = open(path, O_WRONLY | O_CLOEXEC);
  if (fd >= 0) {
    static_cast<void>(write(fd, text, strlen(text)));
    close(fd);
  }
}

}  // namespace

NetworkCut PrepareNetworkCut() {
  NetworkCut cut;
  // The program keeps its own ids inside: a name it looks up, a file it owns, read as before.
  static_cast<void>(std::snprintf(cut.uidMap, sizeof cut.uidMap, "%u %u 1", static_cast<unsigned>(getuid()),
                static_cast<unsigned>(getuid())));
  static_cast<void>(std::snprintf(cut.gidMap, sizeof cut.gidMap, "%u %u 1", static_cast<unsigned>(getgid()),
                static_cast<unsigned>(getgid())));
  return cut;
}

int CutNetwork(const NetworkCut& cut) {
  bool emptied = false;
  if (unshare(CLONE_NEWUSER | CLONE_NEWNET) == 0) {
    WriteSmall("/proc/self/setgroups", "deny");
    WriteSmall("/proc/self/uid_map", cut.uidMap);
    WriteSmall("/proc/self/gid_map", cut.gidMap);
    emptied = true;
  } else {
    emptied = unshare(CLONE_NEWNET) == 0;  // allowed without a user namespace (the administrator)
  }
  const int error = Refuse(kInternetOnly);
  return error != 0 || emptied ? error : Refuse(kNoSocket);
}
