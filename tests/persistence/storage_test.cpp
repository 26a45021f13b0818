/*
 * Tests the data-file layer, which writes through per-process temporaries and reads files back
 * either plain or enciphered. Enciphered files come in whole 16-byte blocks, and the plain length
 * sits in the last four bytes of the final block. Reading a damaged ".dat" file first tries
 * cutting off trailing padding. If that fails, it restores the file once per process from its
 * ".bak" copy, records the restore in ConfigManager and keeps the bad bytes as ".broken";
 * otherwise it raises EDecodeFileError. The helpers fork children to supply live and dead process
 * numbers and to kill writers part-way through a write. StorageTest frees the config manager after
 * each test, so one test's restore record does not reach the next.
 */
#include "persistence/storage.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <set>
#include <thread>

#include "persistence/config_manager.h"
#include "persistence/data_cipher.h"
#include "persistence/file_errors.h"
#include "platform/files.h"
#include "tests/test_support.h"
#include "util/unicode.h"

namespace corvela {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::WriteBytes;

// A small valid settings document, enciphered as the backup in the restore tests; it only has to
// come back byte for byte.
const std::string kGoodXml = "<QXSys PropFormat=\"node\"><TQXConfigSys><LangCode>en</LangCode></TQXConfigSys></QXSys>\n";

// A child process that waits until the object goes, on every path.
class TRunningProcess {
 public:
  // The child blocks in pause until a signal arrives, so its process number stays in use for as
  // long as the object lives. The destructor kills and reaps it, even when an assertion leaves the
  // test early.
  TRunningProcess() : FPid(::fork()) {
    if (FPid == 0) {
      ::pause();
      ::_exit(0);
    }
  }
  ~TRunningProcess() {
    ::kill(FPid, SIGKILL);
    ::waitpid(FPid, nullptr, 0);
  }
  TRunningProcess(const TRunningProcess&) = delete;
  TRunningProcess& operator=(const TRunningProcess&) = delete;
  pid_t Pid() const { return FPid; }

 private:
  pid_t FPid;
};

// A process number that no process has any more.
pid_t DeadProcess() {
  // The child exits at once and is reaped, so the returned number belongs to no running process.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

// The temporary name a writer with process number `pid` gives `name`,
// cut short to the file-name limit.
std::string TempName(const std::string& name, pid_t pid, int serial) {
  // Follows the writer's naming, so the test can plant temporaries that the writer recognises as
  // its own. The name is cut so that name plus suffix stays within 255 bytes. For example, the
  // 255-byte name with suffix ".tmp12345-0" (11 bytes) keeps its first 244 bytes.
  const std::string suffix = ".tmp" + std::to_string(pid) + "-" + std::to_string(serial);
  return name.substr(0, std::min(name.size(), 255 - suffix.size())) + suffix;
}

// Collects every entry whose name contains ".tmp", whichever writer or file it belongs to.
std::set<std::string> Temporaries(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().find(".tmp") != std::string::npos) names.insert(entry.path().filename());
  return names;
}

class StorageTest : public ::testing::Test {
 protected:
  // Clears the once-per-process restore record, so restore tests do not see each other's restores.
  ~StorageTest() override { FreeConfigManager(); }
  test::TTempDir FDir;
};

TEST_F(StorageTest, EncodedWriteReadsBack) {
  const std::u16string file = FDir.File("a.dat");
  ASSERT_TRUE(WriteDataFile(file, "hello, world", true));
  // Twelve data bytes plus the four-byte length make sixteen, which is exactly one block.
  EXPECT_EQ(ReadBytes(FDir.Path() / "a.dat").size(), 16u);
  std::string bytes;
  ASSERT_TRUE(ReadDataFile(file, bytes, true));
  EXPECT_EQ(bytes, "hello, world");
}

TEST_F(StorageTest, PlainWriteStoresTheBytesAsTheyAre) {
  const std::u16string file = FDir.File("plain.txt");
  ASSERT_TRUE(WriteDataFile(file, "abc\r\n", false));
  EXPECT_EQ(ReadBytes(FDir.Path() / "plain.txt"), "abc\r\n");
}

TEST_F(StorageTest, EmptyDataIsAnEmptyFileAndReadsBackEmpty) {
  const std::u16string file = FDir.File("empty.dat");
  // Empty data is stored as an empty file, not as a block holding the length zero. Reading it with
  // deciphering on still succeeds and replaces the old contents of the output string.
  ASSERT_TRUE(WriteDataFile(file, "", true));
  EXPECT_EQ(ReadBytes(FDir.Path() / "empty.dat"), "");
  std::u16string text = u"old";
  ASSERT_TRUE(ReadTextFile(file, text, true));
  EXPECT_EQ(text, u"");
}

TEST_F(StorageTest, ShorterFileOverLongerLeavesExactlyTheNewLength) {
  const std::u16string file = FDir.File("a.dat");
  ASSERT_TRUE(WriteDataFile(file, std::string(1000, 'x'), true));
  ASSERT_TRUE(WriteDataFile(file, "short", true));
  // A single block on disk shows that none of the earlier 1000-byte file's tail survives the
  // shorter write.
  EXPECT_EQ(ReadBytes(FDir.Path() / "a.dat").size(), 16u);
  std::string bytes;
  ASSERT_TRUE(ReadDataFile(file, bytes, true));
  EXPECT_EQ(bytes, "short");
}

TEST_F(StorageTest, SupplementaryCharacterIsSixBytesOnDiskAndReadsBackAsThePair) {
  const std::u16string text = u"a\U0001F600b";  // a surrogate pair between two letters
  const std::u16string file = FDir.File("text.txt");
  ASSERT_TRUE(WriteTextFile(file, text, false));
  // Each of the pair's two 16-bit units is stored as its own three-byte sequence. Reading must
  // rejoin them into the same pair, with deciphering on or off.
  EXPECT_EQ(ReadBytes(FDir.Path() / "text.txt"), "a\xED\xA0\xBD\xED\xB8\x80" "b");
  std::u16string back;
  ASSERT_TRUE(ReadTextFile(file, back, false));
  EXPECT_EQ(back, text);
  // Enciphered the same way.
  ASSERT_TRUE(WriteTextFile(FDir.File("text.dat"), text, true));
  ASSERT_TRUE(ReadTextFile(FDir.File("text.dat"), back, true));
  EXPECT_EQ(back, text);
}

TEST_F(StorageTest, MissingFileOrFolderReadsFalseWithoutRecovery) {
  std::u16string text = u"unchanged";
  // Neither the empty name nor a missing file counts as damage: the output stays as it was and no
  // restore is recorded.
  EXPECT_FALSE(ReadTextFile(FDir.File("missing.dat"), text, true));
  EXPECT_FALSE(ReadTextFile(FDir.File(""), text, true));
  EXPECT_EQ(text, u"unchanged");
  EXPECT_FALSE(ConfigManager().IsRestored(FDir.File("missing.dat")));
}

// A FIFO with no writer would block on open, /dev/zero never ends, and huge.dat is one byte past
// platform::kMaxReadSize. Each read runs in a child through InChild and must return false for all
// three.
TEST_F(StorageTest, FifoDeviceOrOversizedFileIsRefusedWithoutBlocking) {
  ASSERT_EQ(::mkfifo((FDir.Path() / "pipe.dat").c_str(), 0600), 0);
  WriteBytes(FDir.Path() / "huge.dat", "");
  fs::resize_file(FDir.Path() / "huge.dat", platform::kMaxReadSize + 1);  // sparse: takes no room
  const struct {
    const char* name;
    std::u16string path;
  } cases[] = {
      {"FIFO without a writer", FDir.File("pipe.dat")},
      {"endless device", u"/dev/zero"},
      {"file past the 32-bit size", FDir.File("huge.dat")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(test::InChild([&] {
                std::string bytes;
                return ReadDataFile(c.path, bytes, false);
              }),
              "false");
  }
}

TEST_F(StorageTest, PrefixReadTakesTheStartBlockByBlockAndNeverRepairs) {
  const std::string text(100, 'x');
  // Stored, the text takes 112 bytes. maxBytes caps the stored bytes read, and plainBytes caps the
  // deciphered bytes returned. Whole is true only when the entire file was read and all of its
  // plain bytes returned: 1000/100 is whole, but 1000/99 is not. When maxBytes cuts the file
  // short, only complete blocks are deciphered, so 111 gives 96 bytes, 40 gives 32 and 5 gives 0.
  ASSERT_TRUE(WriteTextFile(FDir.File("a.dat"), Utf8ToWide(text), true));  // 112 stored bytes
  const struct {
    size_t maxBytes;
    size_t plainBytes;
    bool whole;
    size_t taken;
  } cases[] = {
      {112, 1000, true, 100}, {1000, 1000, true, 100}, {1000, 100, true, 100}, {1000, 99, false, 99},
      {1000, 17, false, 17},  {1000, 0, false, 0},
      // Cut short: whole blocks only, as a block cut short cannot be deciphered.
      {111, 1000, false, 96}, {40, 1000, false, 32},   {32, 1000, false, 32},  {40, 20, false, 20},
      {5, 1000, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.maxBytes) + " stored, " + std::to_string(c.plainBytes) + " plain");
    const std::optional<TDataPrefix> prefix = ReadDataFilePrefix(FDir.File("a.dat"), c.maxBytes, c.plainBytes, true);
    ASSERT_TRUE(prefix);
    EXPECT_EQ(prefix->Whole, c.whole);
    EXPECT_EQ(prefix->Bytes, text.substr(0, c.taken));
  }

  // A file read whole is checked as a whole read checks it, however little
  // of it is deciphered; one cut short cannot be.
  std::string stored = EncodeData(text);
  // Flipping the last byte damages only the final block. With maxBytes 1000 the whole file is
  // read, the damage is seen and nothing is returned. With 64 the bad block is never read, so the
  // first 16 bytes come back. In both cases the file stays unchanged, because prefix reads never
  // repair or restore.
  stored.back() ^= 0x55;
  WriteBytes(FDir.Path() / "damaged.dat", stored);
  EXPECT_FALSE(ReadDataFilePrefix(FDir.File("damaged.dat"), 1000, 16, true));
  const std::optional<TDataPrefix> cut = ReadDataFilePrefix(FDir.File("damaged.dat"), 64, 16, true);
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->Bytes, text.substr(0, 16));
  EXPECT_EQ(ReadBytes(FDir.Path() / "damaged.dat"), stored);

  // A whole file that is not enciphered, of any length, is refused as it is.
  WriteBytes(FDir.Path() / "plain.dat", text + std::string(5, '\0'));
  EXPECT_FALSE(ReadDataFilePrefix(FDir.File("plain.dat"), 1000, 1000, true));
  EXPECT_EQ(ReadBytes(FDir.Path() / "plain.dat"), text + std::string(5, '\0'));
  const std::optional<TDataPrefix> plain = ReadDataFilePrefix(FDir.File("plain.dat"), 1000, 1000, false);
  ASSERT_TRUE(plain);
  EXPECT_TRUE(plain->Whole);
  EXPECT_EQ(plain->Bytes, text + std::string(5, '\0'));
  const std::optional<TDataPrefix> plainStart = ReadDataFilePrefix(FDir.File("plain.dat"), 1000, 10, false);
  ASSERT_TRUE(plainStart);
  EXPECT_FALSE(plainStart->Whole);
  EXPECT_EQ(plainStart->Bytes, text.substr(0, 10));

  ASSERT_EQ(::mkfifo((FDir.Path() / "pipe.dat").c_str(), 0600), 0);
  // The same blocking sources, plus a missing file, must all yield nullopt without hanging.
  for (const std::u16string& path : {FDir.File("pipe.dat"), std::u16string(u"/dev/zero"), FDir.File("missing.dat")}) {
    EXPECT_EQ(test::InChild([&] { return ReadDataFilePrefix(path, 4096, 512, true).has_value(); }), "false");
  }
}

// Writers killed mid-write leave their temporaries; the next write of the
// same file removes them, but never a running writer's or another file's.
// A name at the file-name limit can be written and is cleaned up the same way.
TEST_F(StorageTest, NextWriteRemovesTheTemporariesOfKilledWriters) {
  // Supplies a live process number, whose fresh temporary the cleanup must keep.
  const TRunningProcess running;
  ASSERT_GT(running.Pid(), 0);
  // At 32 MiB, each write lasts long enough for the loop to catch its temporary on disk.
  const std::string content(32 << 20, 'x');
  // The second name is 255 bytes long, so its temporaries must be cut short and still be
  // recognised.
  for (const std::string& name : {std::string("UserConfig.dat"), std::string(251, 'n') + ".dat"}) {
    SCOPED_TRACE(name.size());
    // Empties the folder left by the previous name, so only this round's files are counted.
    for (const auto& entry : fs::directory_iterator(FDir.Path())) fs::remove(entry.path());
    const std::u16string file = FDir.File(name);
    ASSERT_TRUE(WriteDataFile(file, "old", false));
    // The writer writes again and again; it is killed as soon as one of its
    // temporaries shows, which is then left behind unless that very write
    // ended meanwhile.
    for (int round = 0; round < 20 && Temporaries(FDir.Path()).empty(); ++round) {
      const pid_t writer = ::fork();
      ASSERT_GE(writer, 0);
      if (writer == 0) {
        for (;;) WriteDataFile(file, content, false);
      }
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (Temporaries(FDir.Path()).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      ::kill(writer, SIGKILL);
      ::waitpid(writer, nullptr, 0);
    }
    ASSERT_FALSE(Temporaries(FDir.Path()).empty()) << "no writer was killed mid-write";
    // Four temporaries are planted. The one from a dead process must go. The live process's
    // current one (serial 1) must stay. The live process's 48-hour-old one (serial 2) must go
    // because of its age. The dead process's temporary of another file must stay, since it belongs
    // to another file. The killed writer's leftover must go as well, so exactly live and others
    // remain.
    const std::string live = TempName(name, running.Pid(), 1);
    const std::string stale = TempName(name, running.Pid(), 2);
    const std::string others = TempName("Other.dat", DeadProcess(), 0);
    for (const std::string& temp : {TempName(name, DeadProcess(), 0), live, stale, others})
      WriteBytes(FDir.Path() / temp, "partial");
    fs::last_write_time(FDir.Path() / stale, fs::file_time_type::clock::now() - std::chrono::hours(48));

    ASSERT_TRUE(WriteDataFile(file, "new", false));
    EXPECT_EQ(ReadBytes(FDir.Path() / name), "new");
    EXPECT_EQ(Temporaries(FDir.Path()), (std::set<std::string>{live, others}));
  }
}

TEST_F(StorageTest, WriteIntoMissingFolderFailsAndCreatesNothing) {
  EXPECT_FALSE(WriteDataFile(FDir.File("no/such/folder.dat"), "x", true));
  EXPECT_FALSE(std::filesystem::exists(FDir.Path() / "no"));
}

// The write fails halfway (the file-size limit stands in for a full disk).
TEST_F(StorageTest, FailedWriteLeavesTheOldFileAndNoStrayFiles) {
  const std::u16string file = FDir.File("a.dat");
  ASSERT_TRUE(WriteDataFile(file, "old", true));
  const std::string before = ReadBytes(FDir.Path() / "a.dat");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // Files are capped at 64 KiB and SIGXFSZ is ignored, so writing 1 MiB gets an error return
    // instead of killing the child. Exit code 0 means WriteDataFile reported false.
    const rlimit limit{64 * 1024, 64 * 1024};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::_exit(WriteDataFile(file, std::string(1 << 20, 'n'), true) ? 1 : 0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the write did not report its failure";
  EXPECT_EQ(ReadBytes(FDir.Path() / "a.dat"), before);
  // Only a.dat remains, so the failed write's temporary was removed.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(FDir.Path()), {}), 1);
}

TEST_F(StorageTest, ZeroPaddedFileIsRepairedOnRead) {
  const std::u16string file = FDir.File("CFUpdate.dat");
  // In every case the tail after a valid enciphered file is cut off on read. The tail may be
  // zeros, zeros followed by any four bytes, or four bytes alone. The remaining bytes decipher,
  // and the file on disk is shortened back to exactly the stored form.
  const std::string stored = EncodeData("<xml>state</xml>");
  ASSERT_NE(stored.back(), '\0');  // the repair would take it too
  const struct {
    const char* name;
    std::string tail;
  } cases[] = {
      // Zero bytes left behind by a crash after the file was extended.
      {"zero bytes", std::string(4096, '\0')},
      // The last four bytes go whatever they hold, then the zeros before them.
      {"zero bytes and four others", std::string(12, '\0') + "\x07\x01\x02\x03"},
      {"four bytes alone", "abcd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(FDir.Path() / "CFUpdate.dat", stored + c.tail);
    std::string bytes;
    ASSERT_TRUE(ReadDataFile(file, bytes, true));
    EXPECT_EQ(bytes, "<xml>state</xml>");
    EXPECT_EQ(ReadBytes(FDir.Path() / "CFUpdate.dat"), stored);
  }
}

TEST_F(StorageTest, FillOfAWholeFurtherBlockReadsAsItsLengthSaysAndIsNotRepaired) {
  // Blocks are enciphered on their own: "value" with its fill, then a block
  // of more fill that ends in the length 5.
  const std::string stored = EncodeData("value" + std::string(11, '\0')).substr(0, 16) +
                             EncodeData(std::string(12, '\0') + std::string("\x05\0\0\0", 4)).substr(0, 16);
  WriteBytes(FDir.Path() / "x.dat", stored);
  std::string bytes;
  ASSERT_TRUE(ReadDataFile(FDir.File("x.dat"), bytes, true));
  EXPECT_EQ(bytes, "value");
  EXPECT_EQ(ReadBytes(FDir.Path() / "x.dat"), stored);
}

TEST_F(StorageTest, RepairKeepsTheFileWhenTheShortenedBytesDoNotDecipher) {
  // Repair gives up whenever the shortened bytes do not decipher. Plain text, zeros only (which
  // cut down to nothing), three bytes (fewer than the four it removes) and 24 bytes (not whole
  // blocks) are each left untouched.
  const struct {
    const char* name;
    std::string content;
  } cases[] = {
      {"plain text", "this is not enciphered at all, not even close"},
      {"zeros only", std::string(64, '\0')},
      {"three bytes", "abc"},
      {"block and a half", EncodeData("0123456789abcdefXYZ").substr(0, 24)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(FDir.Path() / "x.dat", c.content);
    EXPECT_FALSE(RepairDataFile(FDir.File("x.dat")));
    EXPECT_EQ(ReadBytes(FDir.Path() / "x.dat"), c.content);
  }
}

// Only a name ending in exactly ".dat" is repaired. Other capitalisations, other extensions and no
// extension return false and leave the bytes alone, while the same bytes under x.dat are repaired.
TEST_F(StorageTest, RepairOnlyTouchesLowerCaseDatExtension) {
  const std::string padded = EncodeData("value") + std::string(32, '\0');
  for (const char* name : {"x.DAT", "x.Dat", "x.bin", "x"}) {
    SCOPED_TRACE(name);
    WriteBytes(FDir.Path() / name, padded);
    EXPECT_FALSE(RepairDataFile(FDir.File(name)));
    EXPECT_EQ(ReadBytes(FDir.Path() / name), padded);
  }
  WriteBytes(FDir.Path() / "x.dat", padded);
  EXPECT_TRUE(RepairDataFile(FDir.File("x.dat")));
}

TEST_F(StorageTest, DamagedFileWithoutBackupStaysAsItWasAndRaises) {
  const std::filesystem::path path = FDir.Path() / "UserConfig.dat";
  // One valid block followed by eight stray bytes. With no ".bak" beside it, reading raises
  // EDecodeFileError, whose message carries the path. The file keeps its bytes and no backup is
  // created.
  const std::string damaged = EncodeData("<QXUser/>").substr(0, 16) + "garbage!";
  WriteBytes(path, damaged);
  std::string bytes;
  try {
    ReadDataFile(FDir.File("UserConfig.dat"), bytes, true);
    FAIL() << "no error raised";
  } catch (const EDecodeFileError& error) {
    EXPECT_EQ(error.Message(),
              u"Config file broken:\r\n\r\n" + FDir.File("UserConfig.dat") + u"\r\n\r\nyou need to reinstall");
  }
  EXPECT_EQ(ReadBytes(path), damaged);
  EXPECT_FALSE(std::filesystem::exists(FDir.Path() / "UserConfig.dat.bak"));
}

TEST_F(StorageTest, DamagedFileIsRestoredFromItsBackupAndKeptBesideIt) {
  const std::filesystem::path path = FDir.Path() / "SysConfig.dat";
  // With a valid backup, its contents are returned and written over the damaged file, the damaged
  // bytes are kept as ".broken", and IsRestored reports the restore.
  WriteBytes(FDir.Path() / "SysConfig.dat.bak", EncodeData(kGoodXml));
  WriteBytes(path, "broken beyond repair");
  std::string bytes;
  ASSERT_TRUE(ReadDataFile(FDir.File("SysConfig.dat"), bytes, true));
  EXPECT_EQ(bytes, kGoodXml);
  EXPECT_EQ(ReadBytes(path), EncodeData(kGoodXml));
  EXPECT_EQ(ReadBytes(FDir.Path() / "SysConfig.dat.broken"), "broken beyond repair");
  EXPECT_TRUE(ConfigManager().IsRestored(FDir.File("SysConfig.dat")));
}

TEST_F(StorageTest, RestoreHappensAtMostOncePerFileAndProcess) {
  const std::u16string file = FDir.File("SysConfig.dat");
  WriteBytes(FDir.Path() / "SysConfig.dat.bak", EncodeData(kGoodXml));
  WriteBytes(FDir.Path() / "SysConfig.dat", "broken");
  std::string bytes;
  ASSERT_TRUE(ReadDataFile(file, bytes, true));
  // Broken again in the same run: the backup is not used a second time.
  WriteBytes(FDir.Path() / "SysConfig.dat", "broken again");
  EXPECT_THROW(ReadDataFile(file, bytes, true), EDecodeFileError);
  EXPECT_EQ(ReadBytes(FDir.Path() / "SysConfig.dat"), "broken again");
}

TEST_F(StorageTest, BrokenBackupEndsInTheErrorAndTheFileKeepsItsBytes) {
  for (const std::string& backup : {std::string(), std::string("backup broken too")}) {
    SCOPED_TRACE(backup);
    // Starts each round with a fresh record, so the second backup is tried as well. An empty
    // backup and one that does not decipher both end in the error, and neither file changes.
    FreeConfigManager();
    WriteBytes(FDir.Path() / "SysConfig.dat.bak", backup);
    WriteBytes(FDir.Path() / "SysConfig.dat", "a damaged settings file of 35 bytes");
    std::string bytes;
    EXPECT_THROW(ReadDataFile(FDir.File("SysConfig.dat"), bytes, true), EDecodeFileError);
    EXPECT_EQ(ReadBytes(FDir.Path() / "SysConfig.dat"), "a damaged settings file of 35 bytes");
    EXPECT_EQ(ReadBytes(FDir.Path() / "SysConfig.dat.bak"), backup);
  }
}

// A reader running beside a writer sees one complete version or the other,
// never a mix or a cut-off file.
TEST_F(StorageTest, ConcurrentReaderNeverSeesAPartialFile) {
  const std::u16string file = FDir.File("big.dat");
  // The two versions are 1 MiB and 512 KiB. The reader loops until the writer thread has finished
  // sixty writes. Each read must match one version exactly, and no restore may be recorded, so no
  // torn file ever set off recovery.
  const std::string versions[2] = {std::string(1 << 20, 'a'), std::string(1 << 19, 'b')};
  ASSERT_TRUE(WriteDataFile(file, versions[0], true));
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; i < 60; ++i) WriteDataFile(file, versions[i % 2], true);
    done = true;
  });
  int reads = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done && std::chrono::steady_clock::now() < deadline) {
    std::string bytes;
    ASSERT_TRUE(ReadDataFile(file, bytes, true));
    ASSERT_TRUE(bytes == versions[0] || bytes == versions[1]) << "read " << bytes.size() << " bytes";
    ++reads;
  }
  writer.join();
  EXPECT_GT(reads, 0);
  EXPECT_FALSE(ConfigManager().IsRestored(file));
}

// A writer killed at any moment leaves the old or the new content.
TEST_F(StorageTest, WriterKilledMidWriteLeavesOldOrNewContent) {
  const std::u16string file = FDir.File("UserConfig.dat");
  const std::string versions[2] = {std::string(4 << 20, 'o'), std::string(3 << 20, 'n')};
  ASSERT_TRUE(WriteDataFile(file, versions[0], true));
  for (int round = 0; round < 8; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int i = 0;; ++i) WriteDataFile(file, versions[i % 2], true);
    }
    // Each kill comes at a different delay (20, 37, 54 … 139 ms), so it lands at varied points in
    // the child's write cycle.
    std::this_thread::sleep_for(std::chrono::milliseconds(20 + 17 * round));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    std::string bytes;
    ASSERT_TRUE(ReadDataFile(file, bytes, true));
    ASSERT_TRUE(bytes == versions[0] || bytes == versions[1]) << "round " << round;
  }
  EXPECT_FALSE(ConfigManager().IsRestored(file));
}

}  // namespace
}  // namespace corvela
