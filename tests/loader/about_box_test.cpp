// The about box: its pages and their titles, the texts they are made of, and the hidden page.
#include <wx/html/htmlwin.h>
#include <wx/statbmp.h>

#include "loader_harness.h"
#include "src/dlg/about_dialog.h"

using namespace harness;

TEST(AboutBox, ShowsThePictureAndFourPagesOutsideTheDebugMode) {
  const AboutInformation about = ReadAboutInformation();
  EXPECT_FALSE(about.version.empty());
  // With the last argument false the dialog has four pages; the same call with true gives a fifth,
  // "Document info".
  CAboutDialog dialog(Frame(), about, false);
  wxNotebook_About *pages = dialog.Notebook();
  ASSERT_NE(pages, nullptr);
  std::vector<wxString> titles;
  for (size_t page = 0; page < pages->GetPageCount(); ++page) titles.push_back(pages->GetPageText(page));
  EXPECT_EQ(titles, (std::vector<wxString>{"Acknowledgements", "License", "Information", "Versions"}));
  auto *picture = dynamic_cast<wxStaticBitmap *>(dialog.FindWindow("bitmap"));
  ASSERT_NE(picture, nullptr);
  EXPECT_TRUE(picture->GetBitmap().IsOk());
  // The "app" window's label must contain the version read from the about information.
  EXPECT_NE(dialog.FindWindow("app")->GetLabel().Find(about.version), wxNOT_FOUND);
  // Screenshots are taken only when the variable is set; each page is selected and the events
  // settled before capture.
  if (getenv("KESTROM_TEST_SCREENSHOTS")) {
    dialog.Show();
    for (size_t page = 0; page < pages->GetPageCount(); ++page) {
      pages->SetSelection(page);
      Settle();
      test_support::SaveScreenshot("about-" + std::to_string(page));
    }
  }

  CAboutDialog debug(Frame(), about, true);
  ASSERT_EQ(debug.Notebook()->GetPageCount(), 5u);
  EXPECT_EQ(debug.Notebook()->GetPageText(4), "Document info");
}

TEST(AboutBox, TheKeyOpensTheHiddenPicture) {
  CAboutDialog dialog(Frame(), ReadAboutInformation(), false);
  wxNotebook_About *pages = dialog.Notebook();
  // Builds a character-hook event and passes it straight to OnKey, without dispatching it through
  // a window.
  auto key = [&](int code, int modifiers = 0) {
    wxKeyEvent event(wxEVT_CHAR_HOOK);
    event.m_keyCode = code;
    event.m_uniChar = static_cast<wxChar>(code);
    event.m_controlDown = modifiers & wxMOD_CONTROL;
    event.m_shiftDown = modifiers & wxMOD_SHIFT;
    return pages->OnKey(event);
  };
  // A wrong key starts over.
  for (const char *typed : {"kes", "x"}) {
    // "kes" followed by "x" breaks the sequence before it is complete.
    for (const char *c = typed; *c; ++c) key(*c);
  }
  key('C', wxMOD_CONTROL | wxMOD_SHIFT);
  // The x typed between "kes" and "trom" means the word is never typed unbroken, so no page is
  // added.
  for (const char *c = "kesx"; *c; ++c) key(*c);
  for (const char *c = "trom"; *c; ++c) key(*c);
  EXPECT_EQ(pages->GetPageCount(), 4u);
  // A lower-case 'c' with Ctrl+Shift starts the sequence as well, and the upper-case letters count
  // the same as lower case.
  key('c', wxMOD_CONTROL | wxMOD_SHIFT);
  for (const char *c = "KESTROM"; *c; ++c) key(*c);
  ASSERT_EQ(pages->GetPageCount(), 5u);
  EXPECT_EQ(pages->GetPageText(4), "Kestrom");
  // The hidden page is added and selected, and its first child is the picture.
  EXPECT_EQ(pages->GetSelection(), 4);
  auto *picture = dynamic_cast<wxStaticBitmap *>(pages->GetPage(4)->GetChildren().GetFirst()->GetData());
  ASSERT_NE(picture, nullptr);
  EXPECT_TRUE(picture->GetBitmap().IsOk());
}

TEST(AboutBox, VersionRowTexts) {
  struct Case {
    VersionRow row;
    const char *text;
  } cases[] = {
      {{"Bramlet", 0, 1, 0, "", ""}, "Bramlet 0.1"},
      {{"Ledgerly", 1, 2, 444, "", ""}, "Ledgerly 1.2.444"},
      {{"Caprice32", 4, 2, 0, "Caprice32 v4.2.0", ""}, "Caprice32 v4.2.0"},
  };
  // A zero patch number is left out ("Bramlet 0.1"), a non-zero one is appended ("Ledgerly
  // 1.2.444"), and a non-empty fifth field replaces the built text.
  for (const Case &c : cases) EXPECT_EQ(c.row.Text(), c.text);
  const wxString page = VersionsPageHtml("Versions", ComponentVersions());
  // Every component's text must appear in the Versions page HTML.
  for (const char *component : {"Caprice32 v4.2.0", "Arnold 27/01/2002", "wxWidgets", "Ledgerly 1.2.444", "Bramlet 0.1"})
    EXPECT_NE(page.Find(component), wxNOT_FOUND) << component;
}

TEST(AboutBox, TheTranslationCreditAppearsOnlyWithACatalogue) {
  const wxString html = "<p><a href=\"translation\"></a></p>";
  // With an empty credit the HTML comes back unchanged.
  EXPECT_EQ(AcknowledgementHtml(html, wxString(), "https://example.org"), html);
  const wxString credit = TranslationCredit("French", "Anne <a@b>", "2026-12-14");
  const wxString translated = AcknowledgementHtml(html, credit, "https://example.org");
  // The credit becomes a link to the base address plus "/language", and the translator's text is
  // HTML-escaped, so < and > become &lt; and &gt;.
  EXPECT_NE(translated.Find("<a href=\"https://example.org/language\">French translation</a> by Anne &lt;a@b&gt;<br>"),
            wxNOT_FOUND)
      << translated;

  AboutInformation about;
  auto has_translation = [](const std::vector<wxString> &lines) {
    for (const wxString &line : lines)
      if (line.StartsWith("Translation")) return true;
    return false;
  };
  // Default information has no line starting with "Translation"; setting a credit adds one, and
  // the Translator line keeps the name unescaped after a tab.
  EXPECT_FALSE(has_translation(InformationLines(about)));
  about.credit = credit;
  const std::vector<wxString> lines = InformationLines(about);
  EXPECT_TRUE(has_translation(lines));
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Translator:\tAnne <a@b>"), lines.end());
}
