#include "src/explorer/explorer_run.h"

#include <wx/filename.h>

#include "src/explorer_recent_file_list.h"
#include "src/game_resource.h"
#include "src/kestrom_module.h"
#include "src/loader/game_run.h"
#include "src/loader/launch.h"
#include "src/string_table.h"

namespace {

// The game's snapshot as a native file: a loose file of the snapshot folder as it is, one inside the snapshots'
// zip copied into the scratch folder. Empty when there is none.
wxString SnapshotFile(const wxGameResource &resources, const SelectHint &hint) {
  wxString entry;
  bool in_zip = false;
  // Looked up as the explorer offers it: by title and short name.
  if (!resources.Find(RESOURCE_SNAPSHOTS, hint.title, hint.shortname, &entry, &in_zip))
    return wxString();
  if (!in_zip) return resources.SlotFolder(RESOURCE_SNAPSHOTS) + "/" + entry;
  KestromModule *module = GetKestromModule();
  FS_HANDLE *zip = resources.GetArchive(RESOURCE_SNAPSHOTS).GetHandle();
  const wxString target = module->ScratchFolder() + "/" + wxFileName(entry.AfterLast('\\').AfterLast('/')).GetFullName();
  if (!zip || fs_copy_file(fs_lib_root(module->FileSystems()), target.wc_str(), zip, entry.wc_str(), nullptr, nullptr,
                           nullptr) != 0)
    return wxString();
  return target;
}

}  // namespace

bool ExplorerRun::StartGame(wxFrame *frame, CxKestromArchive *collection, const wxGameResource *resources,
                            const SelectHint &hint, int kind, bool disc_only, int driver) {
  if (hint.IsEmpty() || !collection) return false;
  GameRunRequest request;
  request.frame = frame;
  request.collection = collection;
  request.record = static_cast<unsigned>(hint.record);
  request.emulator = driver;
  request.mode = disc_only ? GAME_RUN_DISC : GAME_RUN_PICKED;
  if (kind == GAME_START_SNAPSHOT) {
    request.mode = GAME_RUN_SNAPSHOT;
    request.snapshot = resources ? SnapshotFile(*resources, hint) : wxString();
    if (request.snapshot.empty()) {
      ShowRunError(frame, wxString::Format(GetString(STR_FAILED_OPEN_FILE), hint.title));
      return false;
    }
  }
  return RunCollectionGame(request);
}
