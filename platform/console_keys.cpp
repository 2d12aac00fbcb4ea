/*
 * Checks the terminal on standard input for a pressed Escape key without blocking. The terminal is
 * briefly switched out of line mode with echo off. Every waiting byte is read and scanned for 27,
 * and then the saved settings are put back.
 */
#include "platform/console_keys.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>

namespace host {

bool ConsoleEscapePressed() {
  static const bool terminal = isatty(STDIN_FILENO) == 1;
  if (!terminal) return false;
  using Clock = std::chrono::steady_clock;
  // Starts at the clock's epoch, so the first call always looks.
  static Clock::time_point last;
  const Clock::time_point now = Clock::now();
  if (now - last < std::chrono::milliseconds(20)) return false;
  last = now;
  // Keys reach us only outside line mode: switch it off for the look and back on after.
  termios saved{};
  if (tcgetattr(STDIN_FILENO, &saved) != 0) return false;
  termios raw = saved;
  raw.c_lflag &= tcflag_t(~(ICANON | ECHO));
  // With VMIN and VTIME at 0, read returns at once with whatever is waiting.
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  bool escape = false;
  pollfd input{STDIN_FILENO, POLLIN, 0};
  unsigned char keys[64];
  while (poll(&input, 1, 0) > 0 && (input.revents & POLLIN)) {
    const ssize_t count = read(STDIN_FILENO, keys, sizeof keys);
    if (count <= 0) break;
    for (ssize_t i = 0; i < count; ++i) escape |= keys[i] == 27;
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return escape;
}

}  // namespace host
