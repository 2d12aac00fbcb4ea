// The floppy controller through its ports: command, execution and result phases, status registers, the byte
// timeout, and the sectors of real and hand-built disc images.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "emu/caprice32/fdc.h"
#include "fdc_test_images.h"
#include "test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;
using fdc_test::kTrackC;
using fdc_test::PatternByte;
using fdc_test::TestSector;

constexpr uint8_t kReadData = 0x46, kReadDataSkip = 0x66, kReadDeleted = 0x4C, kWriteData = 0x45,
                  kWriteDeleted = 0x49, kReadTrack = 0x42, kReadId = 0x4A, kFormat = 0x4D, kSeek = 0x0F,
                  kRecalibrate = 0x07, kSenseInterrupt = 0x08, kSenseDrive = 0x04, kSpecify = 0x03,
                  kScanEqual = 0x51;

Bytes Transfer(uint8_t code, uint8_t drive_head, uint8_t c, uint8_t h, uint8_t r, uint8_t n, uint8_t eot,
               uint8_t dtl = 0xFF) {
  return {code, drive_head, c, h, r, n, eot, 0x2A, dtl};
}

class FdcTest : public ::testing::Test {
 protected:
  void SetUp() override { fdc_init(m_fdc.get()); }
  void TearDown() override { fdc_shutdown(m_fdc.get()); }

  Fdc *fdc() { return m_fdc.get(); }
  DiscDrive &drive(int unit) { return m_fdc->drives[unit]; }

  void Insert(int unit, const Bytes &image) {
    ASSERT_EQ(disc_load_buffer(&drive(unit), image.data(), image.size(), nullptr), DISC_OK);
  }
  void InsertBlank(int unit) { ASSERT_EQ(disc_new(&drive(unit), disc_builtin_format(0), 5990), DISC_OK); }
  // Motor on, and the ready changes that causes acknowledged.
  void MotorOn() {
    fdc_write_motor(fdc(), 1);
    Command({kSenseInterrupt});
    Command({kSenseInterrupt});
  }

  void Send(const Bytes &bytes) {
    for (uint8_t byte : bytes) fdc_write_data(fdc(), byte);
  }
  // Reads the execution phase the way the firmware does: wait for request-for-master, take a byte.
  Bytes ReadExecution() {
    Bytes data;
    for (int guard = 0; guard < 1 << 20; ++guard) {
      const uint8_t status = fdc_read_status(fdc());
      if (!(status & 0x80)) continue;
      if ((status & 0x60) != 0x60) break;
      data.push_back(fdc_read_data(fdc()));
    }
    return data;
  }
  void WriteExecution(const Bytes &data) {
    for (uint8_t byte : data) {
      uint8_t status = fdc_read_status(fdc());
      if (!(status & 0x80)) status = fdc_read_status(fdc());
      ASSERT_EQ(status & 0xE0, 0xA0) << "controller not waiting for data";
      fdc_write_data(fdc(), byte);
    }
  }
  Bytes Result() {
    Bytes result;
    while (fdc_read_status(fdc()) == 0xD0 && result.size() < 8) result.push_back(fdc_read_data(fdc()));
    return result;
  }
  // A whole command: bytes sent, execution data read into `read` (or written from `write`), result returned.
  Bytes Command(const Bytes &bytes, Bytes *read = nullptr, const Bytes &write = {}) {
    Send(bytes);
    if (!write.empty()) {
      WriteExecution(write);
    } else {
      Bytes data = ReadExecution();
      if (read) *read = data;
    }
    return Result();
  }

  std::unique_ptr<Fdc> m_fdc = std::make_unique<Fdc>();
};

TEST_F(FdcTest, InvalidCommandBytesGiveOneResultByte) {
  // MT and FM variants of real commands are not in the table; neither are unknown codes.
  for (uint8_t code : {uint8_t(0xC6), uint8_t(0x06), uint8_t(0x00), uint8_t(0x1F), uint8_t(0xE6)}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(Command({code}), Bytes{0x80});
    EXPECT_EQ(fdc_read_status(fdc()), 0x80);
  }
}

TEST_F(FdcTest, SenseInterruptReportsReadyChangesSeekEndsAndThenNothing) {
  EXPECT_EQ(Command({kSenseInterrupt}), (Bytes{0xC8, 0}));
  EXPECT_EQ(Command({kSenseInterrupt}), (Bytes{0xC9, 0}));
  EXPECT_EQ(Command({kSenseInterrupt}), Bytes{0x80});

  Insert(0, fdc_test::StandardImage(40, 1, 9, 2));
  fdc_write_motor(fdc(), 1);
  EXPECT_EQ(Command({kSenseInterrupt}), (Bytes{0xC0, 0}));
  EXPECT_EQ(Command({kSenseInterrupt}), (Bytes{0xC9, 0}));

  // A seek end comes first and also clears that drive's ready change.
  fdc_write_motor(fdc(), 1);
  EXPECT_EQ(Command({kSeek, 0, 12}), Bytes{});
  EXPECT_EQ(Command({kSenseInterrupt}), (Bytes{0x20, 12}));
  EXPECT_EQ(Command({kSenseInterrupt}), (Bytes{0xC9, 0}));
  EXPECT_EQ(Command({kSenseInterrupt}), Bytes{0x80});
  // A seek on a drive that is not ready ends abnormally and does not move the head.
  EXPECT_EQ(Command({kSeek, 1, 5}), Bytes{});
  EXPECT_EQ(Command({kSenseInterrupt}), (Bytes{0x69, 0}));
  // Seeks stop at the last cylinder; recalibrate returns to 0.
  EXPECT_EQ(Command({kSeek, 0, 200}), Bytes{});
  EXPECT_EQ(Command({kSenseInterrupt}), (Bytes{0x20, 101}));
  EXPECT_EQ(Command({kRecalibrate, 0}), Bytes{});
  EXPECT_EQ(Command({kSenseInterrupt}), (Bytes{0x20, 0}));
  EXPECT_EQ(Command({kSpecify, 0xA1, 0x03}), Bytes{});

  // Reset keeps the discs but reports the ready changes again.
  fdc_reset(fdc());
  EXPECT_EQ(Command({kSenseInterrupt}), (Bytes{0xC0, 0}));
}

TEST_F(FdcTest, SenseDriveStatus) {
  Insert(0, fdc_test::StandardImage(40, 1, 9, 2));
  struct Case {
    bool motor, protect;
    uint8_t drive_head, st3;
  } cases[] = {
      {false, false, 0x00, 0x10},   // image, motor off, track 0
      {true, false, 0x04, 0x34},    // motor on, head bit echoed
      {true, true, 0x00, 0x78},     // write protected
      {false, true, 0x00, 0x58},
      {true, false, 0x01, 0x59},    // drive B empty
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(int(test.st3));
    fdc_write_motor(fdc(), test.motor);
    drive(0).write_protected = test.protect;
    EXPECT_EQ(Command({kSenseDrive, test.drive_head}), Bytes{test.st3});
  }
}

TEST_F(FdcTest, MainStatusFollowsThePhases) {
  Insert(0, fdc_test::StandardImage(40, 1, 9, 2));
  MotorOn();
  EXPECT_EQ(fdc_read_status(fdc()), 0x80);
  Send({kReadData});
  EXPECT_EQ(fdc_read_status(fdc()), 0x90);
  Send({0, 0, 0, 1, 2, 1, 0x2A, 0xFF});
  EXPECT_EQ(fdc_read_status(fdc()), 0x50);   // sector found, first byte not there yet
  EXPECT_EQ(fdc_read_status(fdc()), 0xF0);
  EXPECT_EQ(fdc_read_data(fdc()), PatternByte(0, 0, 0));
  EXPECT_EQ(fdc_read_status(fdc()), 0xF0);
  EXPECT_EQ(ReadExecution().size(), 511u);
  EXPECT_EQ(fdc_read_status(fdc()), 0xD0);
  EXPECT_EQ(Result(), (Bytes{0x40, 0x80, 0x00, 0, 0, 1, 2}));
  EXPECT_EQ(fdc_read_status(fdc()), 0x80);
  EXPECT_EQ(fdc_read_data(fdc()), 0xFF);

  Send(Transfer(kWriteData, 0, 0, 0, 1, 2, 1));
  EXPECT_EQ(fdc_read_status(fdc()), 0x10);
  EXPECT_EQ(fdc_read_status(fdc()), 0xB0);
  EXPECT_EQ(fdc_read_data(fdc()), 0xFF);    // nothing to read while the controller takes data
}

TEST_F(FdcTest, ReadDataWithoutMotorOrDiscEndsAtOnce) {
  Insert(1, fdc_test::StandardImage(40, 1, 9, 2));
  EXPECT_EQ(Command(Transfer(kReadData, 0x01, 0, 0, 1, 2, 1)), (Bytes{0x49, 0, 0, 0, 0, 1, 2}));
  fdc_write_motor(fdc(), 1);
  EXPECT_EQ(Command(Transfer(kReadData, 0x04, 0, 0, 1, 2, 1)), (Bytes{0x4C, 0, 0, 0, 0, 1, 2}));
}

// The directory sectors of the shared discs, read through the controller, are the image's bytes.
class SharedDiscTest : public FdcTest, public ::testing::WithParamInterface<const char *> {};

TEST_P(SharedDiscTest, ReadIdAndDirectorySectorsMatchTheImage) {
  const std::string path = test_support::SharedFile(std::string("testdata/media/dsk/") + GetParam());
  const std::string file = test_support::ReadWholeFile(path);
  ASSERT_EQ(disc_load_file(&drive(0), path.c_str(), nullptr), DISC_OK);
  EXPECT_EQ(drive(0).tracks, 42);
  MotorOn();

  // The head meets the sectors in the image's order: C1 C6 C2 ...
  EXPECT_EQ(Command({kReadId, 0}), (Bytes{0, 0, 0, 0, 0, 0xC1, 2}));
  EXPECT_EQ(Command({kReadId, 0}), (Bytes{0, 0, 0, 0, 0, 0xC6, 2}));

  // The directory: sectors C1-C4 of track 0, which lie at physical positions 0, 2, 4, 6.
  Bytes data;
  EXPECT_EQ(Command(Transfer(kReadDataSkip, 0, 0, 0, 0xC1, 2, 0xC4), &data), (Bytes{0x40, 0x80, 0, 0, 0, 0xC4, 2}));
  std::string expected;
  for (int position : {0, 2, 4, 6}) expected += file.substr(0x200 + position * 512, 512);
  EXPECT_EQ(std::string(data.begin(), data.end()), expected);

  // Another track after a seek.
  EXPECT_EQ(Command({kSeek, 0, 9}), Bytes{});
  EXPECT_EQ(Command({kSenseInterrupt}), (Bytes{0x20, 9}));
  Bytes id = Command({kReadId, 0});
  ASSERT_EQ(id.size(), 7u);
  EXPECT_EQ(id[3], 9);
  EXPECT_EQ(Command(Transfer(kReadData, 0, 9, 0, 0xC5, 2, 0xC5), &data), (Bytes{0x40, 0x80, 0, 9, 0, 0xC5, 2}));
  EXPECT_EQ(std::string(data.begin(), data.end()), file.substr(0x100 + 9 * 0x1300 + 0x100 + 8 * 512, 512));

  // READ TRACK reads in physical order and flags the IDs that differ from the counted R.
  EXPECT_EQ(Command(Transfer(kReadTrack, 0, 9, 0, 0, 2, 9), &data), (Bytes{0x40, 0x84, 0, 9, 0, 9, 2}));
  EXPECT_EQ(std::string(data.begin(), data.end()), file.substr(0x100 + 9 * 0x1300 + 0x100, 9 * 512));
}

INSTANTIATE_TEST_SUITE_P(Discs, SharedDiscTest, ::testing::Values("romdump.dsk", "cpcrogue.dsk"));

// Sectors with stored status, marks, cylinders and sizes that the read commands treat differently.
class MarkedTrackTest : public FdcTest {
 protected:
  void SetUp() override {
    FdcTest::SetUp();
    const std::vector<TestSector> sectors = {
        {kTrackC, 0, 1, 2},
        {kTrackC, 0, 2, 2, 0x20, 0x20},     // data error in the data field
        {kTrackC, 0, 3, 2, 0x00, 0x40},     // deleted data
        {kTrackC, 0, 4, 2},
        {7, 0, 5, 2},                       // another cylinder's ID
        {kTrackC, 0, 6, 0, 0, 0, 128},      // N = 0
        {kTrackC, 0, 7, 2, 0, 0, 256},      // only 256 bytes stored: the read wraps
    };
    // 2944 bytes of sectors in a block of 3072; track 1 unformatted.
    Insert(0, fdc_test::ExtendedImage(3, 1, sectors, {13, 0, 13}));
    MotorOn();
  }
  Bytes Expected(size_t offset, size_t length) {
    Bytes bytes;
    for (size_t index = 0; index < length; ++index) bytes.push_back(PatternByte(0, 0, (offset + index) % 3072));
    return bytes;
  }
};

TEST_F(MarkedTrackTest, ReadResultsFollowTheStoredStatus) {
  struct Case {
    const char *what;
    Bytes command;
    Bytes result;
    size_t offset, length;   // data delivered: bytes of the track's data area
  } cases[] = {
      {"two sectors to EOT", Transfer(kReadData, 0, 0, 0, 1, 2, 2), {0x40, 0x20, 0x20, 0, 0, 2, 2}, 0, 1024},
      {"data error", Transfer(kReadData, 0, 0, 0, 2, 2, 4), {0x40, 0x20, 0x20, 0, 0, 2, 2}, 512, 512},
      {"control mark without skip", Transfer(kReadData, 0, 0, 0, 3, 2, 4), {0x00, 0x00, 0x40, 0, 0, 3, 2}, 1024,
       512},
      {"control mark skipped", Transfer(kReadDataSkip, 0, 0, 0, 3, 2, 4), {0x40, 0x80, 0x00, 0, 0, 4, 2}, 1536,
       512},
      {"only a skipped sector", Transfer(kReadDataSkip, 0, 0, 0, 3, 2, 3), {0x00, 0x00, 0x40, 0, 0, 3, 2}, 0, 0},
      {"deleted read of deleted data", Transfer(kReadDeleted, 0, 0, 0, 3, 2, 3), {0x40, 0x80, 0, 0, 0, 3, 2}, 1024,
       512},
      {"deleted read of plain data", Transfer(kReadDeleted, 0, 0, 0, 4, 2, 5), {0x00, 0x00, 0x40, 0, 0, 4, 2}, 1536,
       512},
      {"missing sector", Transfer(kReadData, 0, 0, 0, 9, 2, 9), {0x40, 0x04, 0x10, 0, 0, 9, 2}, 0, 0},
      {"other cylinder's ID", Transfer(kReadData, 0, 7, 0, 5, 2, 5), {0x40, 0x80, 0x00, 7, 0, 5, 2}, 2048, 512},
      {"N 0 reads DTL bytes", Transfer(kReadData, 0, 0, 0, 6, 0, 6, 0x10), {0x40, 0x80, 0, 0, 0, 6, 0}, 2560, 16},
      {"N 0 reads at most 128", Transfer(kReadData, 0, 0, 0, 6, 0, 6, 0xFF), {0x40, 0x80, 0, 0, 0, 6, 0}, 2560, 128},
      {"DTL 0 reads nothing", Transfer(kReadData, 0, 0, 0, 6, 0, 6, 0), {0x40, 0x80, 0, 0, 0, 6, 0}, 0, 0},
      {"wraps to the block start", Transfer(kReadData, 0, 0, 0, 7, 2, 7), {0x40, 0x80, 0, 0, 0, 7, 2}, 2688, 512},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.what);
    Bytes data;
    EXPECT_EQ(Command(test.command, &data), test.result);
    EXPECT_EQ(data, Expected(test.offset, test.length));
  }
}

TEST_F(MarkedTrackTest, UnformattedTracksAndBadCylinders) {
  EXPECT_EQ(Command({kSeek, 0, 1}), Bytes{});
  EXPECT_EQ(Command({kSenseInterrupt}), (Bytes{0x20, 1}));
  EXPECT_EQ(Command({kReadId, 0}), (Bytes{0x40, 0x01, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Command(Transfer(kReadData, 0, 1, 0, 1, 2, 1)), (Bytes{0x40, 0x01, 0, 1, 0, 1, 2}));
  EXPECT_EQ(Command(Transfer(kReadTrack, 0, 1, 0, 1, 2, 1)), (Bytes{0x40, 0x01, 0, 1, 0, 1, 2}));

  // A bad cylinder (0xFF) met on the way outweighs a wrong one.
  Insert(1, fdc_test::ExtendedImage(1, 1, {{0xFF, 0, 1, 2}, {5, 0, 2, 2}}));
  EXPECT_EQ(Command(Transfer(kReadData, 1, 0, 0, 3, 2, 3)), (Bytes{0x41, 0x04, 0x02, 0, 0, 3, 2}));
  EXPECT_EQ(Command(Transfer(kReadData, 1, 0xFF, 0, 3, 2, 3)), (Bytes{0x41, 0x04, 0x10, 0xFF, 0, 3, 2}));
  EXPECT_EQ(Command(Transfer(kReadData, 1, 5, 0, 2, 2, 2)), (Bytes{0x41, 0x80, 0x00, 5, 0, 2, 2}));
}

TEST_F(MarkedTrackTest, SlowReadsOverrunButTheSectorStillEnds) {
  Send(Transfer(kReadData, 0, 0, 0, 1, 2, 2));
  // Nothing arrives for the first sector: the timeout moves all its bytes.
  for (int step = 0; step < 1000 && fdc_executing(fdc()); ++step) fdc_tick(fdc(), 600);
  EXPECT_EQ(Result(), (Bytes{0x40, 0x10, 0x00, 0, 0, 1, 2}));

  // A pause mid-sector: the bytes read before it are the sector's first bytes.
  Send(Transfer(kReadData, 0, 0, 0, 4, 2, 4));
  Bytes data;
  for (int index = 0; index < 10; ++index) data.push_back(fdc_read_data(fdc()));
  EXPECT_EQ(data, Expected(1536, 10));
  fdc_tick(fdc(), 500);
  EXPECT_TRUE(fdc_executing(fdc()));
  fdc_tick(fdc(), 20);
  EXPECT_EQ(ReadExecution().size(), 512u - 11u);
  EXPECT_EQ(Result(), (Bytes{0x40, 0x10, 0x00, 0, 0, 4, 2}));
}

TEST_F(FdcTest, FormatWriteAndReadBackOnABlankDisc) {
  InsertBlank(0);
  MotorOn();
  EXPECT_EQ(Command({kSeek, 0, 3}), Bytes{});
  EXPECT_EQ(Command({kSenseInterrupt}), (Bytes{0x20, 3}));

  // Reformat track 3 with other IDs and filler.
  Bytes ids;
  for (uint8_t r : {0x41, 0x46, 0x42, 0x47, 0x43, 0x48, 0x44, 0x49, 0x45}) ids.insert(ids.end(), {3, 0, r, 2});
  EXPECT_EQ(Command({kFormat, 0, 2, 9, 0x52, 0xAA}, nullptr, ids), (Bytes{0x00, 0x00, 0x00, 3, 0, 0x45, 2}));
  EXPECT_TRUE(drive(0).altered);
  EXPECT_EQ(Command({kReadId, 0}), (Bytes{0, 0, 0, 3, 0, 0x41, 2}));

  // Write two sectors and read them back, with a fresh read of the filler beside them.
  Bytes written(1024);
  for (size_t index = 0; index < written.size(); ++index) written[index] = uint8_t(index * 13 + 5);
  EXPECT_EQ(Command(Transfer(kWriteData, 0, 3, 0, 0x42, 2, 0x43), nullptr, written),
            (Bytes{0x40, 0x80, 0x00, 3, 0, 0x43, 2}));
  Bytes data;
  EXPECT_EQ(Command(Transfer(kReadData, 0, 3, 0, 0x42, 2, 0x43), &data), (Bytes{0x40, 0x80, 0, 3, 0, 0x43, 2}));
  EXPECT_EQ(data, written);
  EXPECT_EQ(Command(Transfer(kReadData, 0, 3, 0, 0x44, 2, 0x44), &data), (Bytes{0x40, 0x80, 0, 3, 0, 0x44, 2}));
  EXPECT_EQ(data, Bytes(512, 0xAA));

  // A deleted-data write marks the sector; a plain read then stops after it with the control mark.
  EXPECT_EQ(Command(Transfer(kWriteDeleted, 0, 3, 0, 0x44, 2, 0x44), nullptr, Bytes(512, 0x11)),
            (Bytes{0x40, 0x80, 0x00, 3, 0, 0x44, 2}));
  EXPECT_EQ(Command(Transfer(kReadData, 0, 3, 0, 0x44, 2, 0x45), &data), (Bytes{0x00, 0x00, 0x40, 3, 0, 0x44, 2}));
  EXPECT_EQ(data, Bytes(512, 0x11));

  // Scan takes its sector's bytes without comparing or storing them.
  EXPECT_EQ(Command(Transfer(kScanEqual, 0, 3, 0, 0x42, 2, 0x42), nullptr, Bytes(512, 0)),
            (Bytes{0x00, 0x00, 0x08, 3, 0, 0x42, 2}));
  Command(Transfer(kReadData, 0, 3, 0, 0x42, 2, 0x42), &data);
  EXPECT_EQ(data, Bytes(written.begin(), written.begin() + 512));

  // The written disc survives a round trip through the writer and loader.
  Bytes image;
  ASSERT_TRUE(disc_save_buffer(&drive(0), &image));
  Insert(1, image);
  EXPECT_EQ(Command(Transfer(kReadData, 1, 0, 0, 0xC1, 2, 0xC1), &data), (Bytes{0x41, 0x80, 0, 0, 0, 0xC1, 2}));
  EXPECT_EQ(data, Bytes(512, 0xE5));
  EXPECT_EQ(Command({kSeek, 1, 3}), Bytes{});
  EXPECT_EQ(Command({kSenseInterrupt}), (Bytes{0x21, 3}));
  EXPECT_EQ(Command(Transfer(kReadData, 1, 3, 0, 0x42, 2, 0x43), &data), (Bytes{0x41, 0x80, 0, 3, 0, 0x43, 2}));
  EXPECT_EQ(data, written);
}

TEST_F(FdcTest, FormatBeyondTheTrackSizeLeavesTheTrackUnformatted) {
  InsertBlank(0);
  MotorOn();
  // 10 × (0x52 + 512 + 62) = 6560 bytes do not fit in 5990.
  Bytes ids;
  for (uint8_t r = 1; r <= 10; ++r) ids.insert(ids.end(), {0, 0, r, 2});
  EXPECT_EQ(Command({kFormat, 0, 2, 10, 0x52, 0xE5}, nullptr, ids), (Bytes{0, 0, 0, 0, 0, 10, 2}));
  EXPECT_EQ(Command({kReadId, 0}), (Bytes{0x40, 0x01, 0, 0, 0, 0, 0}));
  // More IDs than a track can hold, or none at all, leave it unformatted as well.
  ids.clear();
  for (int r = 1; r <= 31; ++r) ids.insert(ids.end(), {0, 0, uint8_t(r), 0});
  EXPECT_EQ(Command({kFormat, 0, 0, 31, 0, 0xE5}, nullptr, ids), (Bytes{0, 0, 0, 0, 0, 31, 0}));
  EXPECT_EQ(Command({kReadId, 0}), (Bytes{0x40, 0x01, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Command({kFormat, 0, 2, 0, 0x52, 0xE5}), (Bytes{0, 0, 0, 0, 0, 0, 2}));
}

TEST_F(FdcTest, WriteProtectedDrivesRefuseWrites) {
  InsertBlank(0);
  MotorOn();
  drive(0).write_protected = true;
  EXPECT_EQ(Command(Transfer(kWriteData, 0, 0, 0, 0xC1, 2, 0xC1)), (Bytes{0x40, 0x02, 0, 0, 0, 0xC1, 2}));
  EXPECT_EQ(Command({kFormat, 0, 2, 9, 0x52, 0xE5}), (Bytes{0x40, 0x02, 0, 2, 9, 0x52, 0xE5}));
  EXPECT_FALSE(drive(0).altered);
}

TEST_F(FdcTest, SlowWritesFillWithFF) {
  InsertBlank(0);
  MotorOn();
  Send(Transfer(kWriteData, 0, 0, 0, 0xC1, 2, 0xC1));
  fdc_write_data(fdc(), 0x12);
  for (int step = 0; step < 1000 && fdc_executing(fdc()); ++step) fdc_tick(fdc(), 1000);
  EXPECT_EQ(Result(), (Bytes{0x40, 0x80, 0, 0, 0, 0xC1, 2}));
  Bytes data;
  Command(Transfer(kReadData, 0, 0, 0, 0xC1, 2, 0xC1), &data);
  Bytes expected(512, 0xFF);
  expected[0] = 0x12;
  EXPECT_EQ(data, expected);
}

TEST_F(FdcTest, DoubleSidedDiscsSelectTheHeadAndCanBeFlipped) {
  Insert(0, fdc_test::ExtendedImage(2, 2, {{kTrackC, 0, 1, 2}}));
  MotorOn();
  Bytes data;
  EXPECT_EQ(Command(Transfer(kReadData, 0x04, 0, 0, 1, 2, 1), &data), (Bytes{0x44, 0x80, 0, 0, 0, 1, 2}));
  EXPECT_EQ(data[0], PatternByte(0, 1, 0));
  EXPECT_EQ(drive(0).current_side, 1);
  drive(0).flipped = true;
  Command(Transfer(kReadData, 0x04, 0, 0, 1, 2, 1), &data);
  EXPECT_EQ(data[0], PatternByte(0, 0, 0));
}

TEST_F(FdcTest, DiscChangedDuringATransferEndsTheCommand) {
  Insert(0, fdc_test::StandardImage(40, 1, 9, 2));
  MotorOn();
  for (bool read : {true, false}) {
    SCOPED_TRACE(read);
    Send(Transfer(read ? kReadData : kWriteData, 0, 0, 0, 1, 2, 1));
    fdc_read_status(fdc());
    for (int index = 0; index < 10; ++index) read ? void(fdc_read_data(fdc())) : fdc_write_data(fdc(), 0x55);
    Insert(0, fdc_test::StandardImage(40, 1, 9, 2));
    read ? void(fdc_read_data(fdc())) : fdc_write_data(fdc(), 0x55);
    EXPECT_EQ(Result(), (Bytes{0x48, 0, 0, 0, 0, 1, 2}));
  }
  Bytes data;
  EXPECT_EQ(Command(Transfer(kReadData, 0, 0, 0, 1, 2, 1), &data), (Bytes{0x40, 0x80, 0, 0, 0, 1, 2}));
  EXPECT_EQ(data[0], PatternByte(0, 0, 0));
}

TEST_F(FdcTest, DamagedImagesLoadOrFailWithoutStrayAccess) {
  const std::string file =
      test_support::ReadWholeFile(test_support::SharedFile("testdata/media/dsk/romdump.dsk"));
  std::mt19937 random(1234);
  fdc_write_motor(fdc(), 1);
  for (int round = 0; round < 200; ++round) {
    Bytes image(file.begin(), file.end());
    // Damage the disc block and the first two tracks' information blocks, sometimes the length.
    for (int hit = 0; hit < 8; ++hit) {
      const size_t offset = random() % 3 == 0 ? random() % 256 : 256 + (random() % 2) * 0x1300 + random() % 256;
      image[offset] = uint8_t(random());
    }
    if (round % 4 == 0) image.resize(random() % image.size());
    if (disc_load_buffer(&drive(0), image.data(), image.size(), nullptr) != DISC_OK) {
      EXPECT_FALSE(drive(0).inserted);
      continue;
    }
    // Whatever loaded reads within its tracks.
    for (uint8_t track : {0, 1}) {
      Command({kSeek, 0, track});
      Command({kSenseInterrupt});
      const Bytes id = Command({kReadId, 0});
      if (id.size() == 7 && !(id[0] & 0x40)) {
        Command(Transfer(kReadData, 0, id[3], id[4], id[5], id[6], id[5]));
        Command(Transfer(kWriteData, 0, id[3], id[4], id[5], id[6], id[5]), nullptr, Bytes(128, 0x55));
        // The rest of a long sector goes by timeout.
        for (int step = 0; step < 70000 && fdc_executing(fdc()); ++step) fdc_tick(fdc(), 512);
        Result();
      }
      Command(Transfer(kReadTrack, 0, track, 0, 1, 2, 3));
    }
  }
}

}  // namespace
