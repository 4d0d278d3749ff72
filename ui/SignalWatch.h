#pragma once

#include <array>
#include <functional>

// While it exists, SIGTERM, SIGINT and SIGHUP do not end the program at once:
// `received` runs from the event loop with the signal's number, so that the
// window can end its children, remove its files and leave the main loop.
// Each watch fires once; the same signal again then acts as it normally does.
class SignalWatch {
 public:
  explicit SignalWatch(std::function<void(int signal)> received);
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

 private:
  struct Watch {
    SignalWatch* owner = nullptr;
    int signal = 0;
    unsigned int source = 0;
  };
  static int Fire(void* data);

  std::function<void(int)> received;
  std::array<Watch, 3> watches;
};
