/*
 * Connects a BASIC interpreter context to an in-memory terminal. The constructor fills a BasicHost
 * callback table whose user pointer is this CaptureHost, so every write, line read and break poll
 * from the interpreter lands in this object's fields. Written text gathers in m_output until
 * TakeOutput drains it, queued lines are handed out one per read, and a countdown decides when
 * break reports pressed. RunLines feeds a program and then a command and returns only the
 * command's output. DiscFile pulls a file's bytes out of a DSK image through the CP/M file system.
 */
#include "basic_test_host.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "cpm/cpm_fs.h"
#include "cpm/dsk_image.h"
#include "test_support.h"

namespace basic_test {

CaptureHost::CaptureHost() {
  BasicHost host{};
  host.user = this;
  host.write_text = Write;
  host.read_line = Read;
  // The lambdas capture nothing, so they convert to plain function pointers; the object comes back
  // through the user pointer.
  host.clear_screen = [](void *user) { ++static_cast<CaptureHost *>(user)->cleared; };
  host.set_text_size = [](void *user, int columns, int rows) {
    static_cast<CaptureHost *>(user)->columns = columns;
    static_cast<CaptureHost *>(user)->rows = rows;
  };
  host.program_ended = [](void *user) { ++static_cast<CaptureHost *>(user)->ended; };
  host.break_pressed = Break;
  m_context = basic_create(&host, nullptr);
}

// The context holds a pointer to this object, which is why copying is deleted: a copy's callbacks
// would still reach the original.
CaptureHost::~CaptureHost() { basic_destroy(&m_context); }

std::string CaptureHost::TakeOutput() {
  std::string text;
  // Every '\r' is dropped, not only those before '\n', so a lone carriage return vanishes too.
  for (char c : m_output)
    if (c != '\r') text += c;
  m_output.clear();
  return text;
}

void CaptureHost::Write(void *user, const wchar_t *text) {
  // char() keeps only the low byte of each wide character.
  for (const wchar_t *c = text; *c; ++c) static_cast<CaptureHost *>(user)->m_output += char(*c);
}

int CaptureHost::Read(void *user, char *buffer, size_t size) {
  CaptureHost *host = static_cast<CaptureHost *>(user);
  // Returning 0 with nothing queued is how a read fails; snprintf cuts a line longer than size-1
  // and still ends it with a null.
  if (host->m_input.empty()) return 0;
  snprintf(buffer, size, "%s", host->m_input.front().c_str());
  host->m_input.pop_front();
  return 1;
}

int CaptureHost::Break(void *user) {
  CaptureHost *host = static_cast<CaptureHost *>(user);
  // With a countdown of 3, polls one and two bring it to 2 and 1 and report no break, poll three
  // brings it to 0 and reports one; after that it stays 0 and never fires again.
  return host->m_break_countdown > 0 && --host->m_break_countdown == 0;
}

std::string RunLines(CaptureHost *host, const std::string &program, const std::string &command) {
  std::istringstream lines(program);
  for (std::string line; std::getline(lines, line);) basic_enter_line(host->context(), line.c_str());
  // The output from entering the program lines is thrown away, so only the command's output is
  // returned.
  host->TakeOutput();
  basic_enter_line(host->context(), command.c_str());
  return host->TakeOutput();
}

std::string DiscFile(const std::string &image_path, const std::string &name) {
  const std::string image = test_support::ReadWholeFile(image_path);
  // Asking for at least one byte keeps an empty image from calling malloc with zero.
  uint8_t *buffer = static_cast<uint8_t *>(malloc(image.size() ? image.size() : 1));  // the image takes it
  memcpy(buffer, image.data(), image.size());
  DSK_IMAGE *dsk = dsk_parse(buffer, image.size());
  if (!dsk) free(buffer);
  // Each failing step leaves fs null, so the open below is skipped and the result stays empty.
  CPM_FS *fs = dsk ? cpm_mount(dsk, 0) : nullptr;
  if (dsk && !fs) dsk_close(&dsk);
  std::string content;
  if (CPM_STREAM *stream = fs ? cpm_open(fs, name.c_str(), CPM_MODE_READ | CPM_MODE_EXISTING, 0) : nullptr) {
    content.resize(size_t(cpm_size(stream)));
    // The string is first sized to the reported length, then cut back to the number of bytes
    // actually read.
    content.resize(cpm_read(stream, content.data(), content.size()));
    cpm_close(stream);
  }
  cpm_unmount(&fs);
  return content;
}

}  // namespace basic_test
