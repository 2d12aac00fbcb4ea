// The software-update dialog against a local HTTP server: the release table with its versions, kinds,
// dates and comparisons (in English and French), the failures the user is told about, a redirect, a
// server that never answers (the dialog stays usable and closes at once), and the download links.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/fs_mem.h>
#include <wx/html/htmlwin.h>
#include <wx/translation.h>
#include <wx/xrc/xmlres.h>

#include "code/wx/release_list.h"
#include "code/wx/update_panel.h"
#include "gui_test_support.h"
#include "http_test_server.h"
#include "test_support.h"

using test_support::SpinUntil;

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Five releases with a comment node among them: element names and os values that differ, an empty
// name, a name with escaped entities, a date without zero padding and a link that is not http;
// ReleasesAreListedAndCompared lists the row each one yields.
const char kReleases[] = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<kestrom version="1">
  <windows version="2.1" date="2024-05-01" url="https://example.org/kestrom-2.1.zip" name="Stable" os="Windows"/>
  <gtk version="2.1.3" date="2024-03-10" url="https://example.org/kestrom-2.1.3.tar.gz" name="beta" os="gtk"/>
  <!-- a comment between releases -->
  <preview version="beta" date="2023-12-24" url="http://example.org/preview" name="" os="Linux"/>
  <collection version="1.0" date="2024-06-01" url="https://example.org/c.zip" name="Games &amp; &lt;more&gt;"/>
  <odd version="3" date="2024-3-10" url="javascript:alert(1)" name="Nightly" os="Plan9"/>
</kestrom>
)xml";

// The cells of the page's table, row by row.
Rows TableOf(const wxString &page) {
  // Rows may span lines, hence [\s\S] with a lazy match; the greedy cell pattern stops at line
  // ends, so it returns one cell per line, and two cells on one line would come back as one.
  Rows rows;
  std::string text = page.utf8_string();
  std::regex row("<tr>([\\s\\S]*?)</tr>"), cell("<td>(.*)</td>");
  for (std::sregex_iterator r(text.begin(), text.end(), row), end; r != end; ++r) {
    std::string inside = (*r)[1];
    rows.emplace_back();
    for (std::sregex_iterator c(inside.begin(), inside.end(), cell); c != end; ++c) rows.back().push_back((*c)[1]);
  }
  return rows;
}

// Uses %x, the current locale's date form, so expected dates follow the locale the dialog formats
// with; month is 1-based here, so (2024, 5, 1) becomes wxDateTime::May.
std::string DateText(int year, int month, int day) {
  return wxDateTime(static_cast<wxDateTime::wxDateTime_t>(day), static_cast<wxDateTime::Month>(month - 1), year)
      .Format("%x")
      .utf8_string();
}

class UpdateDialogTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Without a display nothing is loaded, and SetUp then skips each test.
    if (!getenv("DISPLAY")) return;
    wxFileSystem::AddHandler(new wxMemoryFSHandler);
    wxXmlResource::Get()->Load(std::string(KESTROM_SOURCE_DIR) + "/res/xrc/kestrom.xrc");
  }

  void SetUp() override {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "no display: run the suite under xvfb-run";
    // The server serves m_folder, so Serve below publishes version.xml at /version.xml.
    ASSERT_TRUE(m_server.Started());
    Serve("version.xml", kReleases);
  }

  void TearDown() override {
    // LinksAskFirst sets this canned answer for the question box; clearing it keeps it out of
    // later tests.
    unsetenv("KESTROM_UNATTENDED_ANSWER");
    test_support::Spin();
  }

  void Serve(const std::string &name, const std::string &content) {
    test_support::WriteWholeFile(m_folder.File(name), content);
  }

  // Opens the dialog (not modal) on `path` and waits for the check; returns the messages shown.
  std::string Check(CUpdateDialog *dialog, const std::string &path) {
    ::testing::internal::CaptureStderr();
    // The first call sets the build day and address and shows the dialog; later calls press the
    // recheck button, whose id is download, and ignore path, so the recheck fetches the address
    // given first.
    if (!dialog->IsShown()) {
      dialog->Panel()->SetBuildDay(m_build_day);
      dialog->Panel()->Init(m_server.Url(path));
      dialog->Show();
    } else {
      wxCommandEvent recheck(wxEVT_BUTTON, XRCID("download"));
      recheck.SetEventObject(dialog->Panel()->RecheckButton());
      dialog->Panel()->RecheckButton()->GetEventHandler()->ProcessEvent(recheck);
    }
    // After the check ends, one more Spin lets the messages it queued be written before stderr is
    // read back.
    EXPECT_TRUE(SpinUntil([&] { return !dialog->Panel()->IsChecking(); })) << path;
    test_support::Spin();
    return ::testing::internal::GetCapturedStderr();
  }

  test_support::ScratchFolder m_folder;
  // Declared after m_folder, so the folder exists before the server is built on its path.
  test_support::HttpTestServer m_server{m_folder.Path()};
  // The expected table compares release dates with this day: 2024-05-01 reads Newer, 2024-03-10
  // Same and 2023-12-24 Older.
  wxDateTime m_build_day{10, wxDateTime::Mar, 2024};
};

TEST_F(UpdateDialogTest, ReleasesAreListedAndCompared) {
  CUpdateDialog dialog(nullptr);
  ASSERT_TRUE(dialog.IsOk());
  EXPECT_EQ(dialog.GetTitle(), "Software Update");
  // An empty string means no message was shown.
  EXPECT_EQ(Check(&dialog, "/version.xml"), "");
  const std::string windows = wxPlatformInfo::GetOperatingSystemIdName(wxOS_WINDOWS_NT).utf8_string();
  // The first row holds the headings; the collection and Plan9 releases get an empty platform
  // cell, and the javascript: link is left as plain text.
  Rows expected = {
      {"<b>Platform</b>", "<b>Version</b>", "<b>Release</b>", "<b>Date</b>", "<b></b>", "<b></b>"},
      {windows, "2.1", "Stable", DateText(2024, 5, 1), "Newer",
       "<a href=\"https://example.org/kestrom-2.1.zip\">Download</a>"},
      {"Linux/GTK", "2.1.3", "Beta", DateText(2024, 3, 10), "<b>Same</b>",
       "<a href=\"https://example.org/kestrom-2.1.3.tar.gz\">Download</a>"},
      {"Linux/GTK", "", "Preview", DateText(2023, 12, 24), "<b>Older</b>",
       "<a href=\"http://example.org/preview\">Download</a>"},
      {"", "1.0", "Games &amp; &lt;more&gt;", DateText(2024, 6, 1), "", "<a href=\"https://example.org/c.zip\">Download</a>"},
      {"", "", "Nightly", DateText(2024, 3, 10), "Same", "Download"},
  };
  EXPECT_EQ(TableOf(dialog.Panel()->Page()), expected) << dialog.Panel()->Page();
  // The window shows the table.
  wxString shown = dialog.Panel()->Html()->ToText();
  EXPECT_NE(shown.Find("2.1.3"), wxNOT_FOUND) << shown;
  // ToText shows entities decoded, so the escaped name reads as typed.
  EXPECT_NE(shown.Find("Games & <more>"), wxNOT_FOUND) << shown;
  EXPECT_TRUE(dialog.Panel()->RecheckButton()->IsEnabled());
  EXPECT_EQ(dialog.Panel()->Address(), m_server.Url("/version.xml"));
  test_support::SaveScreenshot("update_dialog");
}

TEST_F(UpdateDialogTest, FrenchTable) {
  wxFileTranslationsLoader::AddCatalogLookupPathPrefix(std::string(KESTROM_BINARY_DIR) + "/src/locale");
  // wxTranslations::Set takes ownership, and Set(nullptr) at the end deletes it; the dialog lives
  // in the inner block so that it is gone before that.
  auto *translations = new wxTranslations;
  translations->SetLanguage("fr");
  ASSERT_TRUE(translations->AddCatalog("kestrom"));
  wxTranslations::Set(translations);
  {
    CUpdateDialog dialog(nullptr);
    EXPECT_EQ(dialog.GetTitle(), wxString::FromUTF8("Mise à jour du logiciel"));
    Check(&dialog, "/version.xml");
    Rows rows = TableOf(dialog.Panel()->Page());
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0][0], "<b>Plate-forme</b>");
    EXPECT_EQ(rows[2][2], "Bêta");
    EXPECT_EQ(rows[2][4], "<b>Identique</b>");
    EXPECT_EQ(rows[1][4], "Plus récente");
    EXPECT_EQ(rows[1][5], "<a href=\"https://example.org/kestrom-2.1.zip\">Téléchargement</a>");
    EXPECT_NE(dialog.Panel()->Html()->ToText().Find(wxString::FromUTF8("Bêta")), wxNOT_FOUND);
    test_support::SaveScreenshot("update_dialog_fr");
  }
  wxTranslations::Set(nullptr);
}

// Each failure is told in a message box captioned with the address; the page keeps what it showed.
TEST_F(UpdateDialogTest, FailuresKeepThePage) {
  // Malformed XML, an empty file, a root element of other case, a release without a date and
  // impossible dates each give Bad file format; a missing file, directly or after a redirect,
  // gives File not found.
  Serve("bad.xml", "<kestrom><windows date=");
  Serve("empty.xml", "");
  Serve("root.xml", "<Kestrom><gtk date=\"2024-01-01\"/></Kestrom>");
  Serve("nodate.xml", "<kestrom><gtk version=\"2.2\" date=\"2024-01-01\"/><windows version=\"2.2\"/></kestrom>");
  Serve("baddate.xml", "<kestrom><gtk version=\"2.2\" date=\"2024-02-30\"/></kestrom>");
  Serve("month.xml", "<kestrom><gtk version=\"2.2\" date=\"2024-13-01\"/></kestrom>");
  struct Case {
    const char *path;
    const char *message;
  } cases[] = {
      {"/bad.xml", "Bad file format"},     {"/empty.xml", "Bad file format"}, {"/root.xml", "Bad file format"},
      {"/nodate.xml", "Bad file format"},  {"/baddate.xml", "Bad file format"}, {"/month.xml", "Bad file format"},
      {"/missing.xml", "File not found"},  {"/redirect/missing.xml", "File not found"},
  };
  CUpdateDialog dialog(nullptr);
  Check(&dialog, "/version.xml");
  const wxString page = dialog.Panel()->Page();
  ASSERT_FALSE(page.empty());
  for (const Case &c : cases) {
    CUpdateDialog failing(nullptr);
    std::string first = Check(&failing, c.path);
    // Each message is one stderr line: the address in brackets, then the message.
    EXPECT_EQ(first, "[" + m_server.Url(c.path) + "] " + c.message + "\n") << c.path;
    EXPECT_TRUE(failing.Panel()->Page().empty()) << c.path;
    // In a dialog that showed a list, the list stays.
    dialog.Panel()->Init(m_server.Url(c.path));
    ASSERT_TRUE(SpinUntil([&] { return !dialog.Panel()->IsChecking(); }));
    EXPECT_EQ(dialog.Panel()->Page(), page) << c.path;
  }
}

TEST_F(UpdateDialogTest, RedirectAndRecheck) {
  CUpdateDialog dialog(nullptr);
  // Two redirects in a row end at the same version.xml and give the full table of six rows.
  EXPECT_EQ(Check(&dialog, "/redirect/redirect/version.xml"), "");
  EXPECT_EQ(TableOf(dialog.Panel()->Page()).size(), 6u);
  // Recheck fetches again: a newer file replaces the page.
  Serve("version.xml", "<kestrom><gtk version=\"2.2\" date=\"2024-04-01\" os=\"GTK\" name=\"Stable\"/></kestrom>");
  // The empty path is not used on a recheck; the dialog fetches /version.xml again.
  EXPECT_EQ(Check(&dialog, ""), "");
  Rows rows = TableOf(dialog.Panel()->Page());
  // Heading plus one release; 2024-04-01 is after the build day, so the row reads Newer.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1][1], "2.2");
  EXPECT_EQ(rows[1][4], "<b>Newer</b>");
}

// A server that never answers: after the time-out the user is told the file was not found.
TEST_F(UpdateDialogTest, SilentServerTimesOut) {
  CUpdateDialog dialog(nullptr);
  // A time-out of 1 makes the silent server's check end, reported as File not found.
  dialog.Panel()->SetTimeout(1);
  EXPECT_EQ(Check(&dialog, "/silent/version.xml"), "[" + m_server.Url("/silent/version.xml") + "] File not found\n");
}

// While the server keeps silent the dialog stays usable; Cancel closes it at once.
TEST_F(UpdateDialogTest, DialogClosesWhileWaiting) {
  CUpdateDialog dialog(nullptr);
  CUpdatePanel *panel = dialog.Panel();
  panel->Init(m_server.Url("/silent/version.xml"));
  ASSERT_TRUE(panel->IsChecking());
  bool checked_while_waiting = false;
  // CallAfter runs this once ShowModal's loop handles events, while the check is still waiting;
  // the Cancel click then ends ShowModal with wxID_CANCEL.
  dialog.CallAfter([&] {
    wxWindow *cancel = dialog.FindWindow(wxID_CANCEL);
    ASSERT_NE(cancel, nullptr);
    EXPECT_TRUE(cancel->IsEnabled());
    // During a check only recheck is disabled; Cancel stays usable.
    EXPECT_FALSE(panel->RecheckButton()->IsEnabled());
    dialog.SetSize(wxSize(700, 500));  // the window answers while it waits
    test_support::SaveScreenshot("update_waiting");
    // Records that the check was still running when Cancel was pressed, verified after ShowModal
    // returns.
    checked_while_waiting = panel->IsChecking();
    wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
    click.SetEventObject(cancel);
    cancel->GetEventHandler()->ProcessEvent(click);
  });
  EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
  EXPECT_TRUE(checked_while_waiting);
}

// A link asks whether to close the program first: Cancel does nothing, No opens the browser, Yes opens
// it, closes the dialog and asks the main window to end the program.
TEST_F(UpdateDialogTest, LinksAskFirst) {
  wxTheApp->SetAppDisplayName("Kestrom");
  // The frame is made the top window so that the dialog's request to end the program reaches its
  // exitnow handler, which only counts calls.
  wxFrame *main = new wxFrame(nullptr, wxID_ANY, "main");
  wxTheApp->SetTopWindow(main);
  int exit_commands = 0;
  main->Bind(wxEVT_MENU, [&](wxCommandEvent &) { ++exit_commands; }, XRCID("exitnow"));
  const std::string link = "https://example.org/kestrom-2.1.zip";
  struct Case {
    const char *answer;
    bool browser;
    bool closes;
  } cases[] = {{"cancel", false, false}, {"no", true, false}, {"yes", true, true}};
  for (const Case &c : cases) {
    CUpdateDialog dialog(main);
    Check(&dialog, "/version.xml");
    // The environment variable supplies the answer to the question box; its text and the browser
    // call appear on stderr.
    setenv("KESTROM_UNATTENDED_ANSWER", c.answer, 1);
    ::testing::internal::CaptureStderr();
    // The link click is sent as a wxHtmlLinkEvent from the html window, as a user's click would
    // be.
    wxHtmlLinkEvent click(dialog.Panel()->Html()->GetId(), wxHtmlLinkInfo(link, ""));
    click.SetEventObject(dialog.Panel()->Html());
    dialog.Panel()->Html()->GetEventHandler()->ProcessEvent(click);
    test_support::Spin();
    std::string messages = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(messages.find("Close Kestrom first?"), std::string::npos) << c.answer << messages;
    EXPECT_EQ(messages.find("[browser] " + link) != std::string::npos, c.browser) << c.answer << messages;
    EXPECT_EQ(!dialog.IsShown(), c.closes) << c.answer;
    EXPECT_EQ(exit_commands, c.closes ? 1 : 0) << c.answer;
  }
  // The top window is cleared before the frame is destroyed.
  wxTheApp->SetTopWindow(nullptr);
  main->Destroy();
}

}  // namespace
