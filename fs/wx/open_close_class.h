// Base of the wrappers that own one library object: closing releases it, and so does the destructor.
#pragma once

class OpenCloseClass {
 public:
  OpenCloseClass() = default;
  OpenCloseClass(const OpenCloseClass &) = delete;
  OpenCloseClass &operator=(const OpenCloseClass &) = delete;
  virtual ~OpenCloseClass() = default;
  // True when everything the object held was released cleanly (a file's last writes included).
  virtual bool Close() = 0;
  virtual bool IsOpen() const = 0;
};
