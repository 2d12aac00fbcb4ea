// The second engine's disc slots: which images are taken, how they are held and turned over, the written-back
// extended image and its save, and zip archives unpacked into the engine's folder.
#include <gtest/gtest.h>
#include <minizip/zip.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <initializer_list>
#include <memory>

#include "emu/arnold/arnold_discs.h"
#include "emu/arnold/wav_sample.h"
#include "emu/caprice32/fdc.h"
#include "emu/caprice32/tape.h"
#include "test_support.h"

using test_support::ReadWholeFile;
using test_support::ScratchFolder;
using test_support::WriteWholeFile;

namespace {

struct Drive {
  // The DiscDrive is zeroed before use and the slot points at it. The unique_ptr keeps that
  // address fixed while the slot uses it.
  Drive() { memset(static_cast<void *>(drive.get()), 0, sizeof *drive); slot.drive = drive.get(); }
  // Ejects whatever image was inserted, so each Drive frees its own.
  ~Drive() { disc_eject(drive.get()); }
  std::unique_ptr<DiscDrive> drive = std::make_unique<DiscDrive>();
  ArnoldDiscSlot slot;
};

// A standard image: `tracks` × `sides` blocks of 9 sectors of 512 bytes, each sector filled with its track.
std::vector<uint8_t> StandardImage(int tracks, int sides) {
  // A block is a 256-byte Track-Info header plus 9 × 512 bytes of data, 4864 bytes in all, or
  // 0x1300.
  const size_t track_size = 256 + 9 * 512;
  // 256 bytes of Disk-Info come first, then one block for each track and side.
  std::vector<uint8_t> image(256 + size_t(tracks * sides) * track_size, 0);
  memcpy(image.data(), "MV - CPCEMU Disk-File\r\nDisk-Info\r\n", 34);
  image[48] = uint8_t(tracks);
  image[49] = uint8_t(sides);
  // The track size is stored little-endian at 50 and 51, so 0x1300 gives 00 and 13.
  image[50] = uint8_t(track_size);
  image[51] = uint8_t(track_size >> 8);
  for (int block = 0; block < tracks * sides; ++block) {
    uint8_t *track = image.data() + 256 + size_t(block) * track_size;
    memcpy(track, "Track-Info\r\n", 12);
    // Block b holds track b / sides and side b % sides. With two sides, block 15 is track 7, side
    // 1.
    track[16] = uint8_t(block / sides);
    track[17] = uint8_t(block % sides);
    // Size code 2 and 9 sectors, matching each sector entry below, whose ids run C1 to C9.
    track[20] = 2;
    track[21] = 9;
    for (int s = 0; s < 9; ++s) {
      uint8_t *entry = track + 24 + 8 * s;
      entry[0] = uint8_t(block / sides);
      entry[1] = uint8_t(block % sides);
      entry[2] = uint8_t(0xC1 + s);
      entry[3] = 2;
      // Every sector's data is filled with its block number.
      memset(track + 256 + 512 * s, block, 512);
    }
  }
  return image;
}

// The same tracks as an extended image (the same blocks, with a size table).
std::vector<uint8_t> ExtendedImage(int tracks, int sides) {
  std::vector<uint8_t> image = StandardImage(tracks, sides);
  memcpy(image.data(), "EXTENDED CPC DSK File\r\nDisk-Info\r\n", 34);
  for (int block = 0; block < tracks * sides; ++block) {
    // The extended size table starts at byte 52 and gives each block's size in units of 256. So
    // 0x13 means 0x1300.
    image[52 + block] = 0x13;
    uint8_t *track = image.data() + 256 + size_t(block) * 0x1300;
    for (int s = 0; s < 9; ++s) track[24 + 8 * s + 7] = 2;  // 512 bytes
  }
  // The fixed track size is cleared, leaving only the table to give sizes.
  image[50] = image[51] = 0;
  return image;
}

bool Insert(Drive *drive, const std::vector<uint8_t> &image, std::string *reason = nullptr) {
  std::string ignored;
  // The image is inserted under an empty name. Any refusal text goes to reason, or to a throwaway
  // string.
  return arnold_disc_insert_buffer(&drive->slot, image.data(), image.size(), "", reason ? reason : &ignored);
}

void WriteZip(const std::string &path, const std::vector<std::pair<std::string, std::string>> &entries) {
  zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
  // An ASSERT in a void helper returns from the helper only, but the calling test still fails.
  ASSERT_NE(zip, nullptr);
  for (const auto &[name, content] : entries) {
    // Each entry is deflated at level 6.
    ASSERT_EQ(zipOpenNewFileInZip(zip, name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6), ZIP_OK);
    ASSERT_EQ(zipWriteInFileInZip(zip, content.data(), unsigned(content.size())), ZIP_OK);
    zipCloseFileInZip(zip);
  }
  zipClose(zip, nullptr);
}

}  // namespace

TEST(ArnoldDiscs, AcceptanceTests) {
  struct Case {
    const char *what;
    std::vector<uint8_t> image;
    bool accepted;
  };
  // Standard images with 2 and 84 tracks are accepted and one with 1 track is refused. An extended
  // image with 1 track is accepted. 85 tracks are refused in both layouts.
  std::vector<Case> cases = {
      {"standard, 2 tracks", StandardImage(2, 1), true},
      {"standard, 84 tracks, two sides", StandardImage(84, 2), true},
      {"standard, 85 tracks", StandardImage(85, 1), false},
      {"standard, 1 track", StandardImage(1, 1), false},
      {"extended, 1 track", ExtendedImage(1, 1), true},
      {"extended, 85 tracks", ExtendedImage(85, 1), false},
      {"not a disc", std::vector<uint8_t>(512, 'x'), false},
      {"too short", std::vector<uint8_t>(100, 0), false},
  };
  Case three_sides{"three sides", StandardImage(2, 1), false};
  // Byte 49 is the side count, and 3 sides are refused.
  three_sides.image[49] = 3;
  cases.push_back(three_sides);
  Case short_file{"standard file shorter than its tracks", StandardImage(40, 1), false};
  // One byte short of the 40 blocks the header promises.
  short_file.image.resize(short_file.image.size() - 1);
  cases.push_back(short_file);
  Case no_track_info{"a block without Track-Info", StandardImage(40, 1), false};
  // 256 + 5 × 0x1300 is the first byte of block 5's Track-Info tag.
  no_track_info.image[256 + 5 * 0x1300] = 'X';
  cases.push_back(no_track_info);
  Case big_sectors{"sectors larger than the block", StandardImage(40, 1), false};
  // Size code 3 means 1024-byte sectors, 9216 bytes in all, more than the block's 4608 bytes of
  // data.
  big_sectors.image[256 + 20] = 3;  // 9 × 1024 bytes promised
  cases.push_back(big_sectors);
  Case promise{"size table promising more than the file", ExtendedImage(40, 1), false};
  // The last track's entry claims 0x1400 bytes, 256 more than the file holds.
  promise.image[52 + 39] = 0x14;
  cases.push_back(promise);
  Case unformatted{"extended with an unformatted track", ExtendedImage(3, 1), true};
  // A size entry of 0 marks a track with no data, which is still accepted.
  unformatted.image[52 + 2] = 0;
  cases.push_back(unformatted);
  for (const Case &c : cases) {
    Drive drive;
    std::string reason;
    // A refused image must leave the slot empty and give a reason.
    EXPECT_EQ(Insert(&drive, c.image, &reason), c.accepted) << c.what << ": " << reason;
    EXPECT_EQ(arnold_disc_inserted(&drive.slot), c.accepted) << c.what;
    if (!c.accepted) {
      EXPECT_FALSE(reason.empty()) << c.what;
    }
  }
}

TEST(ArnoldDiscs, TracksSidesAndTurningOver) {
  Drive drive;
  ASSERT_TRUE(Insert(&drive, StandardImage(40, 2)));
  // tracks counts the tracks. sides holds the number of sides less one, so 1 here and 0 for the
  // single-sided image below.
  EXPECT_EQ(drive.drive->tracks, 40);
  EXPECT_EQ(drive.drive->sides, 1);
  // Blocks alternate side 0 and side 1 of each track.
  EXPECT_EQ(drive.drive->track[7][1].sector[0].data[0], 15);
  // Track 7 side 1 is block 15 and track 7 side 0 is block 14, each filled with its own number.
  // The ninth sector's id is C1 + 8 = C9.
  EXPECT_EQ(drive.drive->track[7][0].sector[8].data[511], 14);
  EXPECT_EQ(drive.drive->track[7][0].sector[8].id[2], 0xC9);
  // Each turn toggles flipped, so a second turn sets it back.
  arnold_disc_turn_over(&drive.slot);
  EXPECT_TRUE(drive.drive->flipped);
  arnold_disc_turn_over(&drive.slot);
  EXPECT_FALSE(drive.drive->flipped);
  // A single-sided image holds track t on side 0; the controller then never selects side 1.
  Drive single;
  ASSERT_TRUE(Insert(&single, StandardImage(40, 1)));
  // Side 1 of every track is left with no sectors.
  EXPECT_EQ(single.drive->sides, 0);
  EXPECT_EQ(single.drive->track[39][0].sectors, 9);
  EXPECT_EQ(single.drive->track[39][1].sectors, 0);
}

TEST(ArnoldDiscs, WrittenImageKeepsEverySector) {
  Drive drive;
  // A real image from the shared test data, inserted from its bytes.
  const std::string original = ReadWholeFile(test_support::SharedFile("testdata/media/dsk/cpcrogue.dsk"));
  ASSERT_FALSE(original.empty());
  ASSERT_TRUE(Insert(&drive, std::vector<uint8_t>(original.begin(), original.end())));
  std::vector<uint8_t> written;
  ASSERT_TRUE(arnold_disc_build_image(drive.drive.get(), &written));
  // The rebuilt image uses the extended layout, with Arnold written after Disk-Info in its header.
  EXPECT_EQ(memcmp(written.data(), "EXTENDED CPC DSK File\r\nDisk-Info\r\nArnold", 40), 0);
  Drive again;
  // Inserted again, it must give the same sector ids, sizes and data on side 0 of every track.
  ASSERT_TRUE(Insert(&again, written));
  ASSERT_EQ(again.drive->tracks, drive.drive->tracks);
  for (int t = 0; t < drive.drive->tracks; ++t) {
    const DiscTrack &a = drive.drive->track[t][0], &b = again.drive->track[t][0];
    ASSERT_EQ(a.sectors, b.sectors) << t;
    for (int s = 0; s < a.sectors; ++s) {
      EXPECT_EQ(memcmp(a.sector[s].id, b.sector[s].id, 4), 0) << t << "/" << s;
      ASSERT_EQ(a.sector[s].size, b.sector[s].size);
      EXPECT_EQ(memcmp(a.sector[s].data, b.sector[s].data, a.sector[s].size), 0) << t << "/" << s;
    }
  }
}

// Commands to the floppy controller as the machine's disc ROM gives them, with a status read before each byte.
void Command(Fdc *fdc, std::initializer_list<uint8_t> bytes) {
  for (uint8_t byte : bytes) {
    fdc_read_status(fdc);
    fdc_write_data(fdc, byte);
  }
}

void ReadResult(Fdc *fdc, int count) {
  // Reads and discards count result bytes.
  for (int i = 0; i < count; ++i) fdc_read_data(fdc);
}

TEST(ArnoldDiscs, BlankDiscFormattedAndSaved) {
  ScratchFolder folder;
  // The controller is made with new. This deleter shuts it down and then deletes it.
  const auto shutdown = [](Fdc *controller) {
    fdc_shutdown(controller);
    delete controller;
  };
  std::unique_ptr<Fdc, decltype(shutdown)> fdc(new Fdc, shutdown);
  fdc_init(fdc.get());
  ArnoldDiscSlot slot;
  // The slot uses the controller's drive 0, so commands sent to the controller write the slot's
  // disc.
  slot.drive = &fdc->drives[0];
  // A blank disc that will be saved as blank.dsk in the scratch folder. Nothing is written yet.
  arnold_disc_insert_blank(&slot, folder.File("blank.dsk"));
  ASSERT_TRUE(arnold_disc_inserted(&slot));
  EXPECT_FALSE(arnold_disc_modified(&slot));
  // The controller formats 40 tracks of 9 sectors of 512 bytes on head 0.
  fdc_write_motor(fdc.get(), 1);
  // Motor on first. For each track, three commands are sent. The first two are followed by two
  // result bytes. The third takes 2, 9, 52 and E5, then four id bytes for each sector (track t,
  // head 0, id C1 + s, size 2), and is followed by seven result bytes.
  for (uint8_t t = 0; t < 40; ++t) {
    Command(fdc.get(), {0x0F, 0x00, t});
    Command(fdc.get(), {0x08});
    ReadResult(fdc.get(), 2);
    Command(fdc.get(), {0x4D, 0x00, 2, 9, 0x52, 0xE5});
    for (uint8_t s = 0; s < 9; ++s) Command(fdc.get(), {t, 0, uint8_t(0xC1 + s), 2});
    ReadResult(fdc.get(), 7);
  }
  ASSERT_EQ(fdc->drives[0].track[39][0].sectors, 9);
  // Formatting through the controller marks the disc modified.
  EXPECT_TRUE(arnold_disc_modified(&slot));
  std::string error;
  ASSERT_TRUE(arnold_disc_save(&slot, &error)) << error;
  // Saving clears the modified mark.
  EXPECT_FALSE(arnold_disc_modified(&slot));
  const std::string saved = ReadWholeFile(folder.File("blank.dsk"));
  // 40 blocks of 0x1300 after the 256-byte header, as the size table below lists.
  ASSERT_EQ(saved.size(), 256u + 40 * 0x1300);
  EXPECT_EQ(saved[48], 40);
  // The file stores the side count itself, 1, unlike the drive's sides field.
  EXPECT_EQ(saved[49], 1);
  for (int t = 0; t < 40; ++t) EXPECT_EQ(uint8_t(saved[52 + t]), 0x13) << t;
  // After 40 entries the size table holds 0.
  EXPECT_EQ(uint8_t(saved[52 + 40]), 0);
  const char *block = saved.data() + 256 + 39 * 0x1300;
  EXPECT_EQ(std::string(block, 12), "Track-Info\r\n");
  EXPECT_EQ(block[16], 39);
  EXPECT_EQ(block[20], 2);
  EXPECT_EQ(block[21], 9);
  EXPECT_EQ(uint8_t(block[22]), 0x4A);
  EXPECT_EQ(uint8_t(block[23]), 0xE5);
  // The first sector entry of track 39 holds track 0x27 (39), head 0, id C1, size 2, two zero
  // bytes, then 512 as 00 02 little-endian.
  EXPECT_EQ(std::string(block + 24, 8), std::string("\x27\x00\xC1\x02\x00\x00\x00\x02", 8));
  // Only blank.dsk is in the folder, so the save left no other file behind.
  EXPECT_EQ(test_support::FolderNames(folder.Path()), std::vector<std::string>{"blank.dsk"});
}

TEST(ArnoldDiscs, GapsKeepTrackNumbersAndOddSizesRoundUp) {
  Drive drive;
  arnold_disc_insert_blank(&drive.slot, "");
  // A blank disc with no name is saved as newdisk.dsk.
  EXPECT_EQ(arnold_disc_save_name(&drive.slot), "newdisk.dsk");
  // Never formatted, it lists one absent track, so that the saved image opens again.
  std::vector<uint8_t> unformatted;
  // A never-formatted disc builds as a lone 256-byte header listing one track with size 0.
  ASSERT_TRUE(arnold_disc_build_image(drive.drive.get(), &unformatted));
  ASSERT_EQ(unformatted.size(), 256u);
  EXPECT_EQ(unformatted[48], 1);
  EXPECT_EQ(unformatted[52], 0);
  Drive blank;
  // The header alone is accepted.
  EXPECT_TRUE(Insert(&blank, unformatted));
  // Two sector ids of four bytes each: track 0, head 0, sector 1, size 0, and track 5, head 1,
  // sector 1, size 0. Size 0 is 128 bytes.
  const uint8_t ids[] = {0, 0, 1, 0, 5, 1, 1, 0};
  ASSERT_TRUE(disc_format_track(&drive.drive->track[0][0], ids, 1, 0, 0x52, 0xE5, kDiscDefaultMaxTrackSize));
  // Only track 0 side 0 and track 5 side 1 are formatted. The tracks in between stay unformatted.
  ASSERT_TRUE(disc_format_track(&drive.drive->track[5][1], ids + 4, 1, 0, 0x52, 0xE5, kDiscDefaultMaxTrackSize));
  std::vector<uint8_t> image;
  ASSERT_TRUE(arnold_disc_build_image(drive.drive.get(), &image));
  // 6 tracks, 0 to 5, and 2 sides, because side 1 was used.
  EXPECT_EQ(image[48], 6);
  EXPECT_EQ(image[49], 2);
  EXPECT_EQ(image[52], 2);        // 128 bytes of data and the block's header: two units, nothing cut
  EXPECT_EQ(image[52 + 1], 0);
  EXPECT_EQ(image[52 + 11], 2);   // track 5, side 1
  // Only the two formatted blocks are stored, 512 bytes each, and the gaps take no space.
  ASSERT_EQ(image.size(), 256u + 2 * 512);
  // The second block carries track 5 and side 1 in its own header, which is how the numbers
  // survive the gaps.
  EXPECT_EQ(image[256 + 512 + 16], 5);
  EXPECT_EQ(image[256 + 512 + 17], 1);
  Drive again;
  ASSERT_TRUE(Insert(&again, image));
  // Read back, the sector lands on track 5, side 1 again.
  EXPECT_EQ(again.drive->track[5][1].sector[0].id[0], 5);
}

TEST(ArnoldDiscs, FailedSaveLeavesTheFileAndTheChanges) {
  ScratchFolder folder;
  const std::string path = folder.File("disc.dsk");
  const std::vector<uint8_t> image = StandardImage(40, 1);
  // Written before the folder is made read-only below.
  ASSERT_TRUE(WriteWholeFile(path, std::string(image.begin(), image.end())));
  Drive drive;
  std::string error;
  // Inserted from a path, so the save has a file to write back to.
  ASSERT_TRUE(arnold_disc_insert(&drive.slot, path, &error)) << error;
  drive.drive->track[0][0].sector[0].data[0] = 0x77;
  // The data is changed directly, and flagging altered makes the slot report it as modified.
  drive.drive->altered = true;
  // The read-only folder makes the save fail. The permissions are restored straight after, so the
  // second save and the cleanup can run.
  chmod(folder.Path().c_str(), 0555);
  const bool saved = arnold_disc_save(&drive.slot, &error);
  chmod(folder.Path().c_str(), 0755);
  // Root ignores the folder's permissions, so the failure is only checked for other users.
  if (getuid() != 0) {
    EXPECT_FALSE(saved);
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(arnold_disc_modified(&drive.slot));
    // The old file is intact and no other file was left in the folder.
    EXPECT_EQ(ReadWholeFile(path), std::string(image.begin(), image.end()));
    EXPECT_EQ(test_support::FolderNames(folder.Path()), std::vector<std::string>{"disc.dsk"});
  }
  ASSERT_TRUE(arnold_disc_save(&drive.slot, &error)) << error;
  // 256 + 256 skips the disc header and the block's Track-Info, landing on the first data byte of
  // track 0's first sector.
  EXPECT_EQ(uint8_t(ReadWholeFile(path)[256 + 256]), 0x77);
}

// A standard image's track may hold more data than an extended image's size table can describe (sectors of
// mixed sizes in a 65,535-byte block): such a disc is refused at saving, whole, rather than written cut.
TEST(ArnoldDiscs, TrackTooLargeForTheExtendedLayoutIsNotSavedCut) {
  ScratchFolder folder;
  const std::string path = folder.File("large.dsk");
  const size_t track_size = 65535;
  // Two blocks of 65535 bytes, the largest size the two header bytes set to FF FF below can state.
  std::vector<uint8_t> image(256 + 2 * track_size, 0);
  memcpy(image.data(), "MV - CPCEMU Disk-File\r\nDisk-Info\r\n", 34);
  image[48] = 2;
  image[49] = 1;
  image[50] = image[51] = 0xFF;
  for (int block = 0; block < 2; ++block) {
    uint8_t *track = image.data() + 256 + size_t(block) * track_size;
    memcpy(track, "Track-Info\r\n", 12);
    // Block 1 keeps no sectors.
    track[16] = uint8_t(block);
  }
  // Track 0: 15 sectors of 4096 bytes, 3 of 1024 and 5 of 128, 65,152 bytes in all.
  uint8_t *track = image.data() + 256;
  // Size codes 5, 3 and 0 mean 4096, 1024 and 128 bytes: 61440 + 3072 + 640 = 65152. With the
  // 256-byte header that is 65408 bytes, which needs 256 units of 256, one more than a size-table
  // byte holds.
  const int sizes[] = {5, 3, 0}, counts[] = {15, 3, 5};
  int sector = 0;
  for (int kind = 0; kind < 3; ++kind)
    for (int i = 0; i < counts[kind]; ++i, ++sector) {
      uint8_t *entry = track + 24 + 8 * sector;
      entry[2] = uint8_t(0xC1 + sector);
      entry[3] = uint8_t(sizes[kind]);
    }
  // 23 sectors in all on track 0.
  track[21] = uint8_t(sector);
  ASSERT_TRUE(WriteWholeFile(path, std::string(image.begin(), image.end())));
  Drive drive;
  std::string error;
  ASSERT_TRUE(arnold_disc_insert(&drive.slot, path, &error)) << error;
  // Marked altered, so the save has something to write.
  drive.drive->altered = true;
  EXPECT_FALSE(arnold_disc_save(&drive.slot, &error));
  EXPECT_NE(error.find("more data than an extended disc image can store"), std::string::npos) << error;
  EXPECT_TRUE(arnold_disc_modified(&drive.slot));
  // The refused save leaves the file as it was.
  EXPECT_EQ(ReadWholeFile(path), std::string(image.begin(), image.end()));
}

TEST(ArnoldDiscs, ZipArchivesUnpackInsideTheirFolder) {
  ScratchFolder scratch;
  // The engine's folder, made inside the scratch folder.
  const std::string folder = scratch.File("Arnold");
  mkdir(folder.c_str(), 0777);
  // A leftover file that unpacking is expected to remove.
  ASSERT_TRUE(WriteWholeFile(folder + "/old.dsk", "left from before"));
  const std::vector<uint8_t> image = StandardImage(40, 1);
  const std::string disc(image.begin(), image.end());
  WriteZip(scratch.File("game.zip"), {{"readme.txt", "hello"}, {"discs/game.dsk", disc}});
  std::vector<std::string> files;
  std::string error;
  // files lists the entries in archive order, with their folder paths.
  ASSERT_TRUE(arnold_zip_unpack(scratch.File("game.zip"), folder, &files, &error)) << error;
  EXPECT_EQ(files, (std::vector<std::string>{"readme.txt", "discs/game.dsk"}));
  EXPECT_EQ(ReadWholeFile(folder + "/discs/game.dsk"), disc);
  // old.dsk is gone and the nested disc sits under discs.
  EXPECT_EQ(test_support::FolderNames(folder), (std::vector<std::string>{"discs", "readme.txt"}));

  // Names that would leave the folder refuse the whole archive before anything is written.
  for (const char *name : {"../escape.dsk", "/tmp/absolute.dsk", "a/../../b.dsk", "..\\win.dsk", "c:evil.dsk"}) {
    // Each bad archive has a good entry first, so the checks show that even that entry is not
    // written.
    WriteZip(scratch.File("bad.zip"), {{"fine.dsk", disc}, {name, disc}});
    EXPECT_FALSE(arnold_zip_unpack(scratch.File("bad.zip"), folder, &files, &error)) << name;
    // The error says the name lies outside the folder.
    EXPECT_NE(error.find("outside"), std::string::npos) << error;
    EXPECT_EQ(test_support::FolderNames(folder), (std::vector<std::string>{"discs", "readme.txt"})) << name;
    // Nothing appeared beside the folder either, and the scratch folder still holds only its three
    // entries.
    EXPECT_EQ(test_support::FolderNames(scratch.Path()), (std::vector<std::string>{"Arnold", "bad.zip", "game.zip"}));
    // Removed, so the next name starts a fresh archive.
    remove(scratch.File("bad.zip").c_str());
  }
  // A file that is no archive; an archive without a disc unpacks and the caller finds no image.
  ASSERT_TRUE(WriteWholeFile(scratch.File("plain.zip"), "not a zip"));
  // A file that is no zip is refused.
  EXPECT_FALSE(arnold_zip_unpack(scratch.File("plain.zip"), folder, &files, &error));
  WriteZip(scratch.File("text.zip"), {{"notes.txt", "no disc here"}});
  ASSERT_TRUE(arnold_zip_unpack(scratch.File("text.zip"), folder, &files, &error));
  // An archive without a disc still unpacks. Only the insert of its text file fails.
  EXPECT_EQ(files, std::vector<std::string>{"notes.txt"});
  Drive drive;
  EXPECT_FALSE(arnold_disc_insert(&drive.slot, folder + "/notes.txt", &error));

  // Emptying removes what is inside, never the folder; a missing folder removes nothing.
  arnold_empty_folder(folder);
  // The folder still exists, but nothing is left inside it.
  EXPECT_TRUE(test_support::FolderNames(folder).empty());
  arnold_empty_folder(scratch.File("missing"));
  // The four entries are Arnold, game.zip, plain.zip and text.zip, so the missing folder was not
  // created.
  EXPECT_EQ(test_support::FolderNames(scratch.Path()).size(), 4u);
}

// A WAV sample becomes VOC sound data at a rate the VOC rate byte gives; other files are refused.
TEST(ArnoldWavSamples, PcmBecomesVocSoundData) {
  auto wav = [](int channels, int bits, uint32_t rate, const std::vector<uint8_t> &data) {
    // A 44-byte header. The RIFF size is left 0. Then comes a 16-byte fmt chunk with format 1, the
    // channel count and a three-byte rate, with byte rate and block align left 0, then the bits,
    // then a data chunk whose two-byte length is the size of the data.
    std::vector<uint8_t> file = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0,
                                 uint8_t(channels), 0, uint8_t(rate), uint8_t(rate >> 8), uint8_t(rate >> 16), 0,
                                 0, 0, 0, 0, 0, 0, uint8_t(bits), 0, 'd', 'a', 't', 'a', uint8_t(data.size()),
                                 uint8_t(data.size() >> 8), 0, 0};
    file.insert(file.end(), data.begin(), data.end());
    return file;
  };
  std::vector<uint8_t> voc;
  std::string error;
  // 16-bit stereo at 50 kHz (divisor 20, exact): both channels averaged into unsigned 8-bit samples.
  ASSERT_TRUE(wav_to_voc(wav(2, 16, 50000, {0x00, 0x40, 0x00, 0x40, 0x00, 0xC0, 0x00, 0xC0}).data(),
                         52, &voc, &error)) << error;
  // 52 is 44 header bytes plus 8 data bytes. The eight bytes of 16-bit stereo are two sample
  // pairs. Add 26 header bytes, 6 block bytes and a closing 0.
  ASSERT_EQ(voc.size(), 26u + 6 + 2 + 1);
  EXPECT_EQ(std::string(voc.begin(), voc.begin() + 19), "Creative Voice File");
  EXPECT_EQ(voc[26], 1);
  // The rate byte is 256 less the divisor, with 1,000,000 / 50,000 = 20.
  EXPECT_EQ(voc[30], 256 - 20);
  // Both channels of the first pair hold 0x4000, and its high byte 0x40 is +64 signed, so adding
  // 128 gives 0xC0. The second pair, 0xC000, is −64 and gives 0x40.
  EXPECT_EQ(voc[32], 0x40 + 128);
  EXPECT_EQ(voc[33], 128 - 0x40);
  // The sound data ends with a zero byte.
  EXPECT_EQ(voc.back(), 0);
  // 8-bit mono at 44100 Hz is taken at 43478 Hz (divisor 23): 100 samples give 99.
  ASSERT_TRUE(wav_to_voc(wav(1, 8, 44100, std::vector<uint8_t>(100, 200)).data(), 144, &voc, &error)) << error;
  // 1,000,000 / 44,100 is 22.7, taken as 23.
  EXPECT_EQ(voc[30], 256 - 23);
  EXPECT_EQ(voc.size(), 26u + 6 + 99 + 1);
  Tape tape{};
  // The result loads as a VOC tape, returning 0.
  EXPECT_EQ(tape_insert_voc_buffer(&tape, voc.data(), voc.size()), 0);
  tape_eject(&tape);
  // Refused: three channels, 12-bit samples, a 100 Hz rate, and 60 bytes that are no WAV file.
  for (const std::vector<uint8_t> &bad : {wav(3, 8, 44100, {1}), wav(1, 12, 44100, {1}), wav(1, 8, 100, {1}),
                                           std::vector<uint8_t>(60, 'x')})
    EXPECT_FALSE(wav_to_voc(bad.data(), bad.size(), &voc, &error));
}
