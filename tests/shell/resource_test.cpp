/*
 * Tests the program's embedded resources. Resource unpacks the XRS archive into a folder. The
 * tests also look up ROM images by file-like names, check the art provider's identifiers and the
 * password-protected ZIP, and scan the main frames' menu texts. Entries are also read from an
 * archive mounted through the fs library. ResourceTest installs one shared Resource for the suite
 * before its tests; the plain TEST cases build their own.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include <wx/app.h>
#include <wx/fs_arc.h>
#include <wx/menu.h>
#include <wx/filesys.h>
#include <wx/xrc/xmlres.h>

#include "code/wx/docview_ex.h"
#include "fs/fs_test_util.h"
#include "res/resources.h"
#include "resource_password.h"
#include "src/art.h"
#include "src/resource.h"
#include "test_support.h"

using test_support::ScratchFolder;

namespace {

// Copies the bytes a ResourceBytes points at into a string, so they can be compared with file
// contents.
std::string Bytes(const ResourceBytes &bytes) {
  return std::string(reinterpret_cast<const char *>(bytes.data), bytes.size);
}

// Compares RGB data only, width*height*3 bytes, ignoring alpha. A bad bitmap or a size mismatch
// counts as different.
bool SamePixels(const wxBitmap &a, const wxBitmap &b) {
  if (!a.IsOk() || !b.IsOk() || a.GetSize() != b.GetSize()) return false;
  wxImage first = a.ConvertToImage(), second = b.ConvertToImage();
  return memcmp(first.GetData(), second.GetData(), static_cast<size_t>(first.GetWidth() * first.GetHeight() * 3)) == 0;
}

class ResourceTest : public ::testing::Test {
 protected:
  // Runs once for the suite. The static flag adds the archive handler only once. folder and
  // resource are static, so the Resource given to SetResource stays alive for every test.
  static void SetUpTestSuite() {
    static bool handlers = false;
    if (!handlers) wxFileSystem::AddHandler(new wxArchiveFSHandler);
    handlers = true;
    ResourceBytes archive = FindResource("XRS", "KESTROM");
    ASSERT_TRUE(archive);
    static ScratchFolder folder;
    static Resource resource;
    ASSERT_TRUE(resource.Init(wxString::FromUTF8(folder.Path()), archive.data, archive.size));
    SetResource(&resource);
  }
};

}  // namespace

TEST_F(ResourceTest, FileLikeNamesFindRomImages) {
  ResourceBytes bytes;
  std::string error;
  // Builds without embedded ROMs must report "missing" and then skip. Otherwise each image must
  // equal the matching file in the shared test data.
  if (!HaveEmbeddedRoms()) {
    EXPECT_FALSE(FindFileResource("<amsdos.rom>", &bytes, &error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
    GTEST_SKIP() << "built without ROM images";
  }
  ASSERT_TRUE(FindFileResource("<amsdos.rom>", &bytes, &error)) << error;
  EXPECT_EQ(bytes.size, 16384u);
  EXPECT_EQ(Bytes(bytes), test_support::ReadWholeFile(test_support::SharedFile("roms/amsdos.rom")));
  // A name without angle brackets and in mixed case must find the same image.
  ASSERT_TRUE(FindFileResource("AMSDOS.Rom", &bytes));

  // FindSetRom looks a ROM up by machine set and file name, ignoring the set name's case.
  // whole.rom of cpc664 is expected at 32768 bytes.
  ASSERT_TRUE(FindSetRom("cpc6128", "os.rom", &bytes, &error)) << error;
  EXPECT_EQ(Bytes(bytes), test_support::ReadWholeFile(test_support::SharedFile("roms/os6128.rom")));
  ASSERT_TRUE(FindSetRom("CPC464", "basic.rom", &bytes, &error)) << error;
  EXPECT_EQ(Bytes(bytes), test_support::ReadWholeFile(test_support::SharedFile("roms/basic1-0.rom")));
  ASSERT_TRUE(FindSetRom("cpc664", "whole.rom", &bytes, &error));
  EXPECT_EQ(bytes.size, 32768u);

  // A ROM that is not embedded fails with an error naming its rom/ path, and a name without an
  // extension fails.
  EXPECT_FALSE(FindFileResource("<protext.rom>", &bytes, &error));
  EXPECT_NE(error.find("rom/protext"), std::string::npos) << error;
  EXPECT_FALSE(FindFileResource("noextension", &bytes, &error));
}

TEST_F(ResourceTest, StaleArchiveOfAnotherLengthIsReplaced) {
  // A resource system of its own: the suite's already holds the same objects.
  wxXmlResource *suite_resources = wxXmlResource::Set(new wxXmlResource);
  // Set returned the suite's instance, which is put back at the end.
  wxXmlResource::Get()->InitAllHandlers();
  ResourceBytes archive = FindResource("XRS", "KESTROM");
  ScratchFolder folder;
  std::string path = folder.File("kestrom.xrs");

  // A five-byte file cannot have the archive's length, so Init overwrites it with the embedded
  // bytes.
  test_support::WriteWholeFile(path, "stale");
  Resource replaced;
  ASSERT_TRUE(replaced.Init(wxString::FromUTF8(folder.Path()), archive.data, archive.size));
  EXPECT_EQ(test_support::ReadWholeFile(path), Bytes(archive));
  replaced.Close();

  // Same length, other bytes: taken as the archive of an earlier run and left alone.
  std::string same_length = Bytes(archive);
  // XOR with 0x55 changes the last byte while keeping the length.
  same_length[same_length.size() - 1] ^= 0x55;
  test_support::WriteWholeFile(path, same_length);
  // The first archive is unloaded from the resource system before a second Resource takes the same
  // path.
  wxXmlResource::Get()->Unload(replaced.ArchivePath());
  Resource kept;
  // Init's result is not checked; only the untouched file matters here.
  kept.Init(wxString::FromUTF8(folder.Path()), archive.data, archive.size);
  EXPECT_EQ(test_support::ReadWholeFile(path), same_length);
  // Restores the suite's resource system and deletes the one made for this test, which Set
  // returns.
  delete wxXmlResource::Set(suite_resources);
}

TEST_F(ResourceTest, ArtProviderAnswersTheProgramsIdentifiers) {
  MyArtProvider provider;
  // Pushed here and popped at the end, so later tests see the provider stack as it was.
  wxArtProvider::Push(new MyArtProvider);
  wxBitmap star = wxArtProvider::GetBitmap("favorite", wxART_OTHER, wxSize(16, 16));
  ASSERT_TRUE(star.IsOk());
  // "favorite" and the program's own identifier must give the same picture; so must wxART_SETUP
  // and wxART_PREFERENCES.
  EXPECT_TRUE(SamePixels(wxArtProvider::GetBitmap("ART_KESTROM_FAV", wxART_OTHER, wxSize(16, 16)), star));
  EXPECT_TRUE(SamePixels(wxArtProvider::GetBitmap("wxART_SETUP", wxART_OTHER, wxSize(16, 16)),
                         wxArtProvider::GetBitmap("wxART_PREFERENCES", wxART_OTHER, wxSize(16, 16))));
  EXPECT_TRUE(wxArtProvider::GetBitmap("forwardx2", wxART_OTHER, wxSize(16, 16)).IsOk());
  EXPECT_EQ(StandardCommandArt(wxID_UP), "wxART_GO_UP");
  EXPECT_EQ(StandardCommandArt(wxID_ABOUT), "wxART_APP");

  // Asking for 16x16 must give 16x16, and asking for 24x24 must give 32x32. Indexes 9 and 8 must
  // share the pictures of 0 and 1, the arnold/caprice pairing of DriverIndex's list.
  for (int index = 0; index < 10; ++index) {
    EXPECT_EQ(EmulatorPicture(index, wxSize(16, 16)).GetSize(), wxSize(16, 16)) << index;
    EXPECT_EQ(EmulatorPicture(index, wxSize(24, 24)).GetSize(), wxSize(32, 32)) << index;
  }
  EXPECT_TRUE(SamePixels(EmulatorPicture(9, wxSize(32, 32)), EmulatorPicture(0, wxSize(32, 32))));
  EXPECT_TRUE(SamePixels(EmulatorPicture(8, wxSize(16, 16)), EmulatorPicture(1, wxSize(16, 16))));
  EXPECT_TRUE(EmulatorPicture(kExplorerPictureIndex, wxSize(16, 16)).IsOk());

  ArtMap map;
  cpcart_map_init(&map);
  EXPECT_TRUE(map[wxID_OPEN].IsOk());
  wxArtProvider::Pop();
}

TEST(ResourceArchive, OpensWithTheConfiguredPasswordOnly) {
  // The ZIP is written out and checked with unzip. The configured password must pass the test and
  // a wrong one must fail; stdin from /dev/null stops a prompt. A listing without any password
  // must still show license.html.
  ResourceBytes archive = FindResource("ZIP", "RESOURCE");
  ASSERT_TRUE(archive);
  ScratchFolder folder;
  std::string path = folder.File("resource.zip");
  test_support::WriteWholeFile(path, Bytes(archive));
  std::string quiet = " >/dev/null 2>&1";
  EXPECT_EQ(std::system(("unzip -t -P " KESTROM_RESOURCE_PASSWORD " " + path + quiet).c_str()), 0);
  EXPECT_NE(std::system(("unzip -t -P wrongpass " + path + quiet + " </dev/null").c_str()), 0);
  EXPECT_EQ(std::system(("unzip -l " + path + " | grep -q license.html").c_str()), 0);
}

// Menu texts that name the program through "%s" show its name, in every main frame.
TEST_F(ResourceTest, MainFramesNameTheProgramInTheirMenus) {
  // The expected label below contains this display name.
  wxTheApp->SetAppDisplayName("Kestrom");
  wxDocManagerEx manager;
  for (const char *name : {"loader", "explorer"}) {
    wxDocManagerFrame *frame = new wxDocManagerFrame;
    ASSERT_TRUE(frame->CreateFromResource(&manager, nullptr, name)) << name;
    wxMenuBar *bar = frame->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    std::vector<wxMenu *> menus;
    for (size_t index = 0; index < bar->GetMenuCount(); ++index) menus.push_back(bar->GetMenu(index));
    // menus grows while it is walked, so submenus get visited too. Indexing is used because
    // push_back may reallocate and break iterators.
    for (size_t next = 0; next < menus.size(); ++next) {
      for (wxMenuItem *item : menus[next]->GetMenuItems()) {
        EXPECT_FALSE(item->GetItemLabel().Contains("%s")) << name << ": " << item->GetItemLabel();
        EXPECT_FALSE(item->GetHelp().Contains("%s")) << name << ": " << item->GetHelp();
        if (item->GetSubMenu()) menus.push_back(item->GetSubMenu());
      }
    }
    wxMenuItem *website = bar->FindItem(XRCID("help_website"));
    ASSERT_NE(website, nullptr);
    EXPECT_EQ(website->GetItemLabel(), "&Go to the Kestrom Web Site") << name;
    frame->Destroy();
  }
  // Lets the frames passed to Destroy be deleted at idle time, before the local manager goes out
  // of scope.
  wxTheApp->ProcessIdle();
}

// A read that fails half-way (a damaged entry) still closes the entry, so the next read works, and the
// library's password is restored.
TEST(ResourceArchive, AFailedReadLeavesTheArchiveReadable) {
  std::string bytes = fs_test::RawZip({{"crc.bin", "0123456789"}, {"good.txt", "fine"}});
  // 30 is the fixed size of a ZIP local header and 7 the length of "crc.bin", so the offset lands
  // on the first data byte when there is no extra field.
  bytes[30 + 7] ^= 0x01;  // the first data byte of crc.bin
  FS_LIB *lib = fs_lib_create(nullptr);
  ASSERT_NE(lib, nullptr);
  FS_FILE *file = fs_memory_file(lib, nullptr, L"resource.zip", bytes.data(), bytes.size());
  FS_HANDLE *archive = fs_mount(&fs_zip_class, file, nullptr);
  ASSERT_NE(archive, nullptr);
  // A second round shows the failed read left nothing open: both reads must behave as in the first
  // round.
  for (int round = 0; round < 2; round++) {
    EXPECT_EQ(ReadArchiveEntry(lib, archive, "crc.bin", L"secret"), nullptr);
    std::unique_ptr<wxInputStream> good = ReadArchiveEntry(lib, archive, "good.txt", L"secret");
    ASSERT_NE(good, nullptr) << round;
    char text[8] = {};
    good->Read(text, sizeof text);
    EXPECT_EQ(std::string(text, good->LastRead()), "fine");
    // After each round, no default password may be left set on the library.
    EXPECT_EQ(fs_lib_default_password(lib), nullptr);
  }
  fs_release(archive);
  fs_file_close(file);
  fs_lib_destroy(lib);
}
