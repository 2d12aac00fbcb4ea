// Tables written through the file-system library: a table that cannot be written whole (a full disc, a
// quota) leaves the old table as it was, and closing it reports the failure.
#include <gtest/gtest.h>

#include <string>

#include "dbf/dbf.h"
#include "fs/fs.h"
#include "test_support.h"

using test_support::ReadWholeFile;
using test_support::ScratchFolder;
using test_support::WriteWholeFile;

namespace {

// 0: every record was added and the table closed; 1: the close reported the failure; 2: it could not start.
int WriteTable(const std::string &path, int records) {
  FS_LIB *lib = fs_lib_create(nullptr);
  if (!lib) return 2;
  DBF_IO io = fs_dbf_io(fs_lib_root(lib));
  void *stream = io.open(io.user, path.c_str(), DBF_IO_WRITE | DBF_IO_CREATE);
  const DBF_FIELD_DEF fields[] = {{"NAME", DBF_CHAR, 60, 0}};
  const DBF_CREATE_OPTIONS options = {.format = DBF_FORMAT_DBASE3, .fields = fields, .fieldcount = 1, .ansi = true, .io = &io};
  DBF_HANDLE table = stream ? dbf_create(stream, &options, false) : nullptr;
  if (!table) return 2;
  for (int i = 0; i < records; i++) {
    if (!dbf_addrecord(table)) break;
    dbf_putfield(table, dbf_getfieldptr(table, 0), ("record " + std::to_string(i)).c_str());
    dbf_putrecord(table, size_t(i));
  }
  const int closed = dbf_close(&table);
  fs_lib_destroy(lib);
  return closed == 0 ? 0 : 1;
}

TEST(DbfThroughFileSystems, AFailedWriteLeavesTheOldTable) {
  ScratchFolder folder;
  const std::string path = folder.File("games.dbf");
  ASSERT_EQ(WriteTable(path, 3), 0);
  const std::string old_table = ReadWholeFile(path);
  EXPECT_EQ(test_support::RunWithFileSizeLimit(16384, [&] { return WriteTable(path, 2000); }), 1);
  EXPECT_TRUE(ReadWholeFile(path) == old_table);
  EXPECT_EQ(test_support::FolderNames(folder.Path()), std::vector<std::string>{"games.dbf"});
  ASSERT_EQ(WriteTable(path, 2000), 0);
  EXPECT_EQ(ReadWholeFile(path).size(), 32u + 32u + 1u + 2000u * 61u);
}

}  // namespace
