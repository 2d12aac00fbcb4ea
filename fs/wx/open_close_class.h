// Base of the wrappers that own one library object: closing releases it, and so does the destructor.
#pragma once

class OpenCloseClass {
 public:
  OpenCloseClass() = default;
  OpenCloseClass(const OpenCloseClass &) = delete;
  OpenCloseClass &operator=(const OpenCloseClass &) = delete;
  virtual ~OpenCloseClass() = default;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
};
