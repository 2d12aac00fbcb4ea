/*
 * Downloads record pages from the TACGR site into an XML list and merges that list into a dBase
 * catalogue. DownloadTacgr walks the record numbers, fetching each page through Fetch. It takes
 * the title with TacgrPageTitle and the short name from the page's download link, falling back to
 * a name made from the title. MergeTacgr reads that list back and writes each record number into
 * the LINK field of a copy of the table, which replaces the original only when everything
 * succeeded. Both write to a ".part" file first, so an interrupted run leaves the earlier output
 * in place.
 */
#include "tools/tacgr.h"

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/xml/xml.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <atomic>
#include <unordered_map>

#include "dbf/wx/dbase.h"
#include "platform/http_download.h"
#include "tools/tool_sink.h"

namespace {

// Record pages are read up to this many bytes.
constexpr size_t kPageBytes = 10240;

// Fetches one address; a cancel ends the transfer at once.
host::HttpResult Fetch(const std::string &url, long timeout, ToolSink &sink) {
  // The download runs asynchronously; the loop below polls every 50 ms so a cancel from the sink
  // can stop it mid-transfer.
  host::HttpRequest request;
  request.url = url;
  request.connect_timeout_seconds = timeout;
  request.idle_timeout_seconds = timeout;
  // 4 << 20 is 4194304 bytes, the most the transfer may receive, while only the first kPageBytes
  // are kept.
  request.max_bytes = 4u << 20;
  host::HttpResult result;
  host::HttpDownload download;
  std::atomic<bool> finished{false};
  download.Start(request, [&](host::HttpResult answer) {
    result = std::move(answer);
    finished = true;
  });
  while (!finished) {
    if (sink.Cancelled()) download.Cancel();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // Waiting after the callback makes sure the transfer has fully ended before its result is
  // returned.
  download.Wait();
  if (result.body.size() > kPageBytes) result.body.resize(kPageBytes);
  return result;
}

// "http://host:port" and the rest of an address.
bool SplitLocation(const wxString &location, std::string *server, std::string *path) {
  const std::string text = location.utf8_string();
  const size_t scheme = text.find("://");
  if (scheme == std::string::npos) return false;
  const size_t slash = text.find('/', scheme + 3);
  *server = text.substr(0, slash);
  *path = slash == std::string::npos ? "/" : text.substr(slash);
  // Every "%25" in the path becomes "%", so an encoded "%25d" is turned into the "%d" that
  // RecordPath replaces.
  for (size_t at; (at = path->find("%25")) != std::string::npos;) path->replace(at, 3, "%");
  return scheme > 0 && server->size() > scheme + 3;
}

// The path with the record number in place of "%d" (every other character is kept as it is).
std::string RecordPath(const std::string &path, int record) {
  std::string out = path;
  // Only the first "%d" is replaced, so a path without it fetches the same page for every record.
  const size_t at = out.find("%d");
  if (at != std::string::npos) out.replace(at, 2, std::to_string(record));
  return out;
}

size_t FindNoCase(const std::string &text, const std::string &what, size_t from = 0) {
  // Comparison is byte by byte with ASCII lowering, so multi-byte UTF-8 characters only match
  // exactly.
  auto lower = [](unsigned char c) { return static_cast<char>(tolower(c)); };
  for (size_t i = from; i + what.size() <= text.size(); i++) {
    size_t j = 0;
    while (j < what.size() && lower(text[i + j]) == lower(what[j])) j++;
    if (j == what.size()) return i;
  }
  return std::string::npos;
}

// The short name from the page's download link: its download page names an ftp address whose file name,
// without folders and extension, is the short name. "" when any step fails.
std::string ShortNameFromDownload(const std::string &server, const std::string &page, long timeout, ToolSink &sink) {
  const std::string link = "\"nvgdl.php?recid=";
  const size_t at = page.find(link);
  if (at == std::string::npos) return std::string();
  long record = 0;
  size_t i = at + link.size();
  // The digit loop stops before record reaches 100000000, so at most nine digits are read and the
  // value fits a long.
  for (; i < page.size() && isdigit(static_cast<unsigned char>(page[i])) && record < 100000000; i++)
    record = record * 10 + (page[i] - '0');
  // No digit after "recid=" means there is no usable link.
  if (i == at + link.size()) return std::string();
  const host::HttpResult answer = Fetch(server + "/downloads/nvgdl.php?recid=" + std::to_string(record), timeout, sink);
  if (answer.status != host::HttpResult::OK) return std::string();
  const size_t url = answer.body.find("url=ftp://");
  if (url == std::string::npos) return std::string();
  const size_t start = url + 4, end = answer.body.find('"', start);
  if (end == std::string::npos) return std::string();
  std::string address = answer.body.substr(start, end - start);
  const size_t host_end = address.find('/', 6);
  if (host_end == std::string::npos) return std::string();
  std::string path = address.substr(host_end);
  path = path.substr(0, path.find_first_of("?#"));
  std::string name = path.substr(path.rfind('/') + 1);
  name = name.substr(0, name.rfind('.'));
  for (char c : name)
    if (!isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return std::string();
  return name;
}

}  // namespace

wxString DefaultTacgrLocation() { return "http://www.tacgr.org/downloads/filedetail.php?recid=%d"; }

wxString TacgrPageTitle(const std::string &page) {
  const size_t open = FindNoCase(page, "<TITLE>");
  if (open == std::string::npos) return wxString();
  // 7 is the length of "<TITLE>", so start is the first character of the title text.
  const size_t start = open + 7, close = FindNoCase(page, "</TITLE>", start);
  if (close == std::string::npos) return wxString();
  std::string title = page.substr(start, close - start);
  // 13 is the length of the removed prefix "T.A.C.G.R. - "; every occurrence is removed.
  for (size_t at; (at = title.find("T.A.C.G.R. - ")) != std::string::npos;) title.erase(at, 13);
  wxString text = wxString::FromUTF8(title);
  // Bytes that are not valid UTF-8 make FromUTF8 return empty, so the title is read as Latin-1
  // instead.
  if (text.empty() && !title.empty()) text = wxString(title.c_str(), wxConvISO8859_1);
  for (wxString::iterator c = text.begin(); c != text.end(); ++c)
    if (*c < 0x20) *c = ' ';
  // After control characters become spaces, both ends are trimmed and at most 1024 characters are
  // kept.
  return text.Trim(true).Trim(false).Left(1024);
}

wxString TacgrShortNameFromTitle(const wxString &title) {
  wxString name = title;
  // Only spaces are removed: "Bomb Jack II" becomes "BombJackII", then "BombJack", then
  // "bombjack".
  name.Replace(" ", "");
  return name.Left(8).Lower();
}

bool DownloadTacgr(const TacgrDownloadOptions &options, ToolSink &sink) {
  sink.Log(wxString::Format("Download %s -> %s\n", options.location, options.output));
  std::string server, path;
  if (!SplitLocation(options.location, &server, &path)) {
    sink.Error(wxString::Format("Failed to open file %s", options.location));
    return false;
  }
  wxXmlDocument document;
  wxXmlNode *root = new wxXmlNode(wxXML_ELEMENT_NODE, "games");
  document.SetRoot(root);
  // With last below first the loop does not run, total is 0 and an empty list is written.
  const long total = options.last >= options.first ? options.last - options.first + 1 : 0;
  for (int record = options.first; record <= options.last; record++) {
    if (sink.Cancelled()) return false;
    const host::HttpResult page = Fetch(server + RecordPath(path, record), options.timeout_seconds, sink);
    if (page.status == host::HttpResult::CANCELLED) return false;
    // No connection at all ends the download; a missing or broken page only fails its record.
    if (record == options.first && (page.status == host::HttpResult::NETWORK_ERROR)) {
      sink.Error(wxString::Format("Failed to connect to %s: %s", wxString::FromUTF8(server),
                                  wxString::FromUTF8(page.error)));
      return false;
    }
    const wxString title = page.status == host::HttpResult::OK ? TacgrPageTitle(page.body) : wxString();
    if (!title.empty()) {
      std::string short_name = ShortNameFromDownload(server, page.body, options.timeout_seconds, sink);
      // The short name from the download link wins; the name made from the title is used only when
      // the link gives none.
      const wxString name = short_name.empty() ? TacgrShortNameFromTitle(title) : wxString::FromUTF8(short_name);
      wxXmlNode *game = new wxXmlNode(wxXML_ELEMENT_NODE, "game");
      game->AddAttribute("recid", wxString::Format("%d", record));
      game->AddAttribute("title", title);
      game->AddAttribute("shortname", name);
      root->AddChild(game);
    }
    sink.Log(wxString::Format("%s=%2d: %s -> %s\n", "recid", record, title, title.empty() ? "Failed" : "OK"));
    sink.Progress(record - options.first + 1, total);
  }
  // The list is saved to a ".part" file and renamed over the output, and wxLogNull keeps wx from
  // showing its own messages on failure.
  const wxString partial = options.output + ".part";
  wxLogNull quiet;
  const bool saved = document.Save(partial) && wxRenameFile(partial, options.output, true);
  if (!saved) {
    wxRemoveFile(partial);
    sink.Error(wxString::Format("Failed to write %s", options.output));
    return false;
  }
  sink.Log("Download done\n");
  return true;
}

bool MergeTacgr(const wxString &list, const wxString &table_path, ToolSink &sink) {
  sink.Log(wxString::Format("Merge %s -> %s\n", list, table_path));
  wxXmlDocument document;
  {
    // Scoped so wx's own messages are silenced only while loading; a file that fails to load or
    // lacks a "games" root is rejected.
    wxLogNull quiet;
    if (!document.Load(list, "UTF-8") || !document.GetRoot() || document.GetRoot()->GetName() != "games") {
      sink.Error(wxString::Format("%s is no TACGR list", list));
      return false;
    }
  }
  const wxString partial = table_path + ".part";
  // All changes go to a copy, so a failed merge leaves the original table untouched.
  if (!wxCopyFile(table_path, partial, true)) {
    sink.Error(wxString::Format("Failed to open file %s", table_path));
    return false;
  }
  wxDBase table;
  bool ok = table.Open(partial, false);
  // Both fields must exist; otherwise the copy is closed and removed before reporting.
  const DBF_FIELD *shortname = ok ? table.GetField("SHORTNAME") : nullptr;
  const DBF_FIELD *link = ok ? table.GetField("LINK") : nullptr;
  if (!shortname || !link) {
    if (table.IsOpen()) table.Close();
    wxRemoveFile(partial);
    sink.Error(wxString::Format("%s has no fields SHORTNAME and LINK", table_path));
    return false;
  }
  // The first record of each short name: the walk from the first record finds that one.
  std::unordered_map<std::wstring, unsigned int> rows;
  const unsigned int count = table.GetRowCount();
  for (unsigned int row = 0; row < count; row++) {
    wxString value;
    // emplace keeps the first row for a repeated name, and Trim drops the trailing spaces that pad
    // dBase fields; names are later matched exactly, case included.
    if (table.ReadValue(row, shortname, &value, 1024)) rows.emplace(value.Trim().ToStdWstring(), row);
  }
  int merged = 0;
  for (wxXmlNode *game = document.GetRoot()->GetChildren(); game && ok; game = game->GetNext()) {
    if (sink.Cancelled()) ok = false;
    if (game->GetType() != wxXML_ELEMENT_NODE || game->GetName() != "game") continue;
    const wxString name = game->GetAttribute("shortname"), title = game->GetAttribute("title");
    const auto found = rows.find(name.ToStdWstring());
    long record = 0;
    // Games whose short name is empty or absent from the table, or whose recid is not a number,
    // are skipped without error.
    if (found == rows.end() || name.empty() || !game->GetAttribute("recid").ToLong(&record)) continue;
    // The record number is stored as decimal text and the row is written at once; the first
    // failure ends the walk.
    ok = table.WriteValue(found->second, link, wxString::Format("%ld", record)) && table.PutRecord(found->second);
    if (ok) sink.Log(wxString::Format("%d: %s -> %s\n", ++merged, title, name));
  }
  // Close runs even after a failure so the copy is released before it is removed.
  ok = table.Close() && ok;
  ok = ok && wxRenameFile(partial, table_path, true);
  if (!ok) {
    wxRemoveFile(partial);
    sink.Error(wxString::Format("Failed to write %s", table_path));
    return false;
  }
  sink.Log("Merge done\n");
  return true;
}
