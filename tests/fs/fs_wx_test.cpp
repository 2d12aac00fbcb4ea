// The front end's wrappers: they own their library objects and walk, read and create through them.
#include <gtest/gtest.h>

#include "fs/wx/cpm_file_system.h"
#include "fs/wx/file_system.h"
#include "fs/wx/fs_file.h"
#include "fs/wx/fs_find.h"
#include "fs_test_util.h"

using fs_test::Library;

namespace {

// The raw archive holds an explicit DISK1/ folder entry and one file inside it, so both the
// listing of that folder and the stat of the folder are exercised.
TEST(FsWrappers, WalkAndReadAnArchive) {
  Library library;
  ASSERT_TRUE(test_support::WriteWholeFile(library.Work("a.zip"),
                                           fs_test::RawZip({{"DISK1/", "", 0x14, 0x10}, {"DISK1/A.BAS", "10 PRINT"}})));
  CFileSystem_wx zip;
  ASSERT_TRUE(zip.Open(library.lib(), &fs_zip_class, wxString(library.Work("a.zip"))));
  EXPECT_TRUE(zip.IsReadOnly());
  EXPECT_EQ(wxString(library.Work("a.zip")), zip.GetFullPath());
  CFSFileFind_wx find;
  // FindFirst given a folder name lists what is inside that folder, and GetFilePath joins the
  // folder and the entry name with '/'.
  ASSERT_TRUE(find.FindFirst(zip.GetHandle(), wxT("DISK1")));
  EXPECT_EQ(wxT("DISK1/A.BAS"), find.GetFilePath());
  EXPECT_FALSE(find.GetData().IsFolder());
  EXPECT_FALSE(find.GetData().IsDots());
  EXPECT_FALSE(find.FindNext());
  CFSFindData data;
  // Stat finds the folder entry DISK1/ from the lower-case name without its trailing slash, so
  // name matching ignores case.
  ASSERT_TRUE(zip.Stat(wxT("disk1"), &data));
  EXPECT_TRUE(data.IsFolder());
  CFSFile file;
  ASSERT_TRUE(file.Open(zip, find.GetFilePath()));
  wxMemoryBuffer content;
  ASSERT_TRUE(file.ReadAll(&content));
  EXPECT_EQ("10 PRINT", std::string(static_cast<const char *>(content.GetData()), content.GetDataLen()));
  zip.Close();  // the open file keeps the archive until it closes
  // Seek and Tell still answer after zip.Close(), which shows the CFSFile holds its own reference
  // to the archive.
  EXPECT_TRUE(file.Seek(3));
  EXPECT_EQ(3, file.Tell());
}

TEST(FsWrappers, CpmFileSystemCreatesAGzipFile) {
  Library library;
  {
    // The inner scope destroys the file and the file system before gzip -t runs, so the compressed
    // stream is complete on disk when it is checked.
    CCpmFileSystem gzip;
    ASSERT_TRUE(gzip.Create(library.lib(), wxString(library.Work("disc.dsk.gz"))));
    CFSFile file;
    ASSERT_TRUE(file.Open(gzip, wxT("disc.dsk"), FS_MODE_CREATE_WRITE));
    EXPECT_EQ(5u, file.Write("image", 5));
  }
  EXPECT_EQ(0, fs_test::Run("gzip -t " + library.Work("disc.dsk.gz")));
  CFileSystem gzip;
  // Reopening through the plain wrapper with the gzip class shows that disc.dsk is the name the
  // new gzip file reports.
  ASSERT_TRUE(gzip.Open(library.lib(), &fs_gzip_class, wxString(library.Work("disc.dsk.gz"))));
  EXPECT_TRUE(gzip.Exists(wxT("disc.dsk")));
}

}  // namespace
