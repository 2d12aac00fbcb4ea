/*
 * Holds the program's Resource object and implements it. Init writes the embedded user-interface
 * archive to a folder, keeps it open and loads it into wxXmlResource; LoadPng later reads pictures
 * from that same file through wxFileSystem. ReadArchiveEntry stands apart: it reads one entry of
 * an archive opened through the FS library into memory, setting the library's default password
 * only for that read.
 */
#include "src/resource.h"

#include <cstdio>

#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/xrc/xmlres.h>

#include "fs/wx/fs_file.h"
#include "platform/host_paths.h"
#include "res/resources.h"

static Resource *g_resource = nullptr;

Resource *GetResource() { return g_resource; }
void SetResource(Resource *resource) { g_resource = resource; }

bool Resource::Init() {
  ResourceBytes archive = FindResource("XRS", "KESTROM");
  // Without the embedded archive, Init fails at once.
  if (!archive) return false;
  return Init(wxString::FromUTF8(host::SystemTempFolder()), archive.data, archive.size);
}

// Writes the bytes beside the target and renames them into place, so a failed write leaves no
// truncated archive for a later run to trust.
static bool WriteWholeFile(const wxString &path, const unsigned char *data, size_t size) {
  wxString temporary = path + ".part";
  wxFile out;
  if (!out.Create(temporary, true)) return false;
  bool ok = out.Write(data, size) == size;
  // Close runs even after a failed write, and both must succeed.
  ok = out.Close() && ok;
  if (!ok || !wxRenameFile(temporary, path, true)) {
    wxRemoveFile(temporary);
    return false;
  }
  return true;
}

bool Resource::Init(const wxString &folder, const unsigned char *data, size_t size) {
  // Toolkit log messages are silenced for the whole of Init.
  wxLogNull quiet;
  if (!host::MakeFolders(std::string(folder.utf8_str()))) return false;
  m_path = wxFileName(folder, "kestrom.xrs").GetFullPath();
  if (!wxFileName::FileExists(m_path) || wxFileName::GetSize(m_path) != wxULongLong(size)) {
    // A file of another length is removed before the new one is written.
    wxRemoveFile(m_path);
    if (!WriteWholeFile(m_path, data, size)) return false;
  }
  if (!m_file.Open(m_path)) return false;
  bool loaded = wxXmlResource::Get()->Load(m_path);
  wxASSERT_MSG(loaded, "Resource::Init");
  return loaded;
}

bool Resource::LoadPng(wxBitmap *picture, const wxString &name) const {
  // An unopened file means Init did not succeed, so nothing is read.
  if (!m_file.IsOpened()) return false;
  wxString location = wxString::Format("%s#zip:/%s.png", wxFileSystem::FileNameToURL(m_path), name);
  wxFileSystem files;
  std::unique_ptr<wxFSFile> file(files.OpenFile(location));
  wxImage image;
  if (file && file->GetStream()) {
    wxLogNull quiet;
    image.LoadFile(*file->GetStream(), wxBITMAP_TYPE_PNG);
  }
  if (!image.IsOk()) {
    wxLogError(_("Failed to load %s"), location);
    return false;
  }
  *picture = wxBitmap(image);
  return true;
}

std::unique_ptr<wxInputStream> ReadArchiveEntry(FS_LIB *lib, FS_HANDLE *archive, const wxString &name,
                                                const wchar_t *password) {
  if (!lib || !archive) return nullptr;
  const wchar_t *previous = fs_lib_default_password(lib);
  // The previous password is copied before the new one is set; an empty one is restored as null.
  const std::wstring restore = previous ? previous : L"";
  fs_lib_set_default_password(lib, password);
  CFSFile file;
  wxMemoryBuffer bytes;
  bool ok = file.Open(archive, name, FS_MODE_READ_EXISTING) && file.ReadAll(&bytes);
  if (!ok) wxLogDebug("%s: %s", name, file.GetLastErrorText());
  // Close runs even after a failed open or read, and any failure gives null.
  ok = file.Close() && ok;
  fs_lib_set_default_password(lib, restore.empty() ? nullptr : restore.c_str());
  if (!ok) return nullptr;
  wxMemoryOutputStream copy;
  copy.Write(bytes.GetData(), bytes.GetDataLen());
  return std::make_unique<wxMemoryInputStream>(copy);  // copies the bytes
}
