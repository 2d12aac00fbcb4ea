// The output of a tool run, complete or absent: the run writes into a hidden folder beside the output, which
// takes the output's name (or is packed into the output zip archive) only when the run succeeded; otherwise
// it is removed.
#pragma once

#include <cstdint>
#include <string>

#include <wx/string.h>

#include "fs/fs.h"

class ToolOutput {
 public:
  // output: a folder, a "*.zip" archive (always an archive with zip), or a "*.dbf" naming the folder that
  // holds it. input (may be empty): a folder the output must not lie in.
  ToolOutput(FS_LIB *lib, const wxString &output, const wxString &input, bool zip = false);
  ~ToolOutput();
  ToolOutput(const ToolOutput &) = delete;
  ToolOutput &operator=(const ToolOutput &) = delete;

  // Opens the hidden folder as a native file system. Null with the reason in *why.
  FS_HANDLE *Begin(wxString *why);
  // Closes the file system; on success moves the folder into place or packs it into the archive, in name
  // order, with folder entries dated `time`. True when the output is complete.
  bool Commit(bool success, int64_t time);
  bool IsZip() const { return m_zip; }

 private:
  bool Pack(int64_t time);

  FS_LIB *m_lib;
  std::string m_target;   // native path of the final folder or archive
  std::string m_staging;  // native path of the hidden folder
  std::string m_input;
  bool m_zip = false;
  FS_HANDLE *m_fs = nullptr;
};

// Copies the tree below src_folder of src into dst_folder of dst in name order (the same input gives the same
// archive). Entries whose names would leave the destination make it fail. 1 on success.
bool CopyTreeSorted(FS_HANDLE *dst, const wxString &dst_folder, FS_HANDLE *src, const wxString &src_folder,
                    int64_t folder_time, int *files);
