// Quorvane: starts the application and runs until asked to quit.
#include <csignal>
#include <cstdio>

int main() {
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  int signal_number = 0;
  sigwait(&stop_signals, &signal_number);
  return 0;
}
