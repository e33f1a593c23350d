// The keyed-file store on real SQLite files: operations, key order, the
// automatic record number, locks between processes and files that are not
// ours.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "tests/database/dbfixture.h"

namespace {

// A small file: 20-byte records; key 0 the record number (bytes 1-4), key 1
// bytes 5-8 unique and modifiable, key 2 bytes 9-10 + 11-12 segmented with
// duplicates.
std::string SmallSpec() {
  std::string spec = BuildFileSpec(20, 2, 1, 1, 0);
  spec += BuildKeySpec(5, 4, 0, 1, 0, 0);
  spec += BuildKeySpec(9, 2, 1, 1, 0, 1);
  spec += BuildKeySpec(11, 2, 1, 1, 0, 0);
  return spec;
}

std::string Rec(const std::string& k1, const std::string& k2, const std::string& rest = "........") {
  std::string r(4, '\0');
  r += k1 + k2 + rest;
  r.resize(20, '.');
  return r;
}

class RecordManagerTest : public DbTest {
 protected:
  std::string Pos = std::string(128, ' ');
  std::string Path = "C:\\SMALL.BTV";

  int Call(int op, std::string& data, std::string& key, int keyNumber) {
    int len = static_cast<int>(data.size());
    int st = RMCall(op, Pos, data.empty() ? nullptr : data.data(), len, key, keyNumber);
    if (st == 0 && len <= static_cast<int>(data.size())) data.resize(static_cast<size_t>(len));
    return st;
  }
  int Create(const std::string& spec, int mode = -1) {
    std::string data = spec, key = Path + " ";
    std::string scratch(128, ' ');
    int len = static_cast<int>(data.size());
    return RMCall(14, scratch, data.data(), len, key, mode);
  }
  int Open(int mode = 0) {
    std::string none, key = Path + " ";
    Pos.assign(128, ' ');
    return Call(0, none, key, mode);
  }
  int Insert(const std::string& rec) {
    std::string data = rec, key;
    return Call(2, data, key, 1);
  }
  // Get and return the record's key-1 bytes (or "" on failure).
  std::string Get(int op, std::string key, int keyNumber, int* status = nullptr) {
    std::string data(64, '\0');
    int st = Call(op, data, key, keyNumber);
    if (status) *status = st;
    return st == 0 ? data.substr(4, 4) : "";
  }
  void MakeFile() {
    ASSERT_EQ(Create(SmallSpec()), 0);
    ASSERT_EQ(Open(), 0);
    for (const char* k : {"CCCC", "AAAA", "DDDD", "BBBB"}) ASSERT_EQ(Insert(Rec(k, "x1y1")), 0);
  }
};

TEST_F(RecordManagerTest, KeyedAndSequentialReadsFollowByteOrder) {
  MakeFile();
  struct Case {
    int op;
    const char* key;
    const char* found;
    int status;
  } cases[] = {
      {5, "BBBB", "BBBB", 0},  {5, "BBBA", "", 4},     {8, "BBBB", "CCCC", 0}, {9, "BBBB", "BBBB", 0},
      {9, "BBBC", "CCCC", 0},  {10, "BBBB", "AAAA", 0}, {11, "BBBB", "BBBB", 0}, {8, "DDDD", "", 9},
      {10, "AAAA", "", 9},     {12, "", "AAAA", 0},     {13, "", "DDDD", 0},
  };
  for (const Case& c : cases) {
    int st = -1;
    EXPECT_EQ(Get(c.op, c.key, 1, &st), c.found) << "op " << c.op << " key " << c.key;
    EXPECT_EQ(st, c.status) << "op " << c.op << " key " << c.key;
  }
  // Next and previous continue from the current record along the key.
  EXPECT_EQ(Get(9, "B", 1), "BBBB");
  EXPECT_EQ(Get(6, "", 1), "CCCC");
  EXPECT_EQ(Get(6, "", 1), "DDDD");
  int st = 0;
  EXPECT_EQ(Get(6, "", 1, &st), "");
  EXPECT_EQ(st, 9);
  EXPECT_EQ(Get(7, "", 1), "CCCC");
  // A different key number for get next is refused.
  EXPECT_EQ(Get(6, "", 2, &st), "");
  EXPECT_EQ(st, 7);
}

TEST_F(RecordManagerTest, AutomaticRecordNumberIsWrittenAndOrdersKeyZero) {
  MakeFile();
  std::string data(20, '\0'), key;
  ASSERT_EQ(Call(12, data, key, 0), 0);
  uint32_t first = 0;
  std::memcpy(&first, data.data(), 4);
  EXPECT_EQ(first, 1u);
  EXPECT_EQ(data.substr(4, 4), "CCCC");  // inserted first
  data.assign(20, '\0');
  ASSERT_EQ(Call(6, data, key, 0), 0);
  EXPECT_EQ(data.substr(4, 4), "AAAA");
  EXPECT_EQ(key, std::string("\x02\0\0\0", 4));
}

TEST_F(RecordManagerTest, DuplicatesOnlyWhereTheKeyAllowsThem) {
  MakeFile();
  EXPECT_EQ(Insert(Rec("AAAA", "zzzz")), 5);
  // Key 2 (segmented, duplicates): all four share "x1y1"; walking it gives
  // them in insertion order.
  std::string seen;
  std::string k = "x1y1";
  seen += Get(5, k, 2);
  for (int i = 0; i < 3; ++i) seen += Get(6, "", 2);
  EXPECT_EQ(seen, "CCCCAAAADDDDBBBB");
}

TEST_F(RecordManagerTest, UpdateChangesAModifiableKeyOnly) {
  MakeFile();
  ASSERT_EQ(Get(5, "AAAA", 1), "AAAA");
  std::string data = Rec("EEEE", "x1y1"), key;
  data[0] = 2;  // its record number
  EXPECT_EQ(Call(3, data, key, 1), 0);
  EXPECT_EQ(Get(13, "", 1), "EEEE");
  // The record number (key 0) is not modifiable.
  data[0] = 9;
  EXPECT_EQ(Call(3, data, key, 1), 10);
}

TEST_F(RecordManagerTest, CreateRefusesAnExistingFileWhenAsked) {
  ASSERT_EQ(Create(SmallSpec()), 0);
  std::string before = ReadHostFile(Host("SMALL.BTV"));
  EXPECT_EQ(Create(SmallSpec(), -1), 59);
  EXPECT_EQ(ReadHostFile(Host("SMALL.BTV")), before);
}

TEST_F(RecordManagerTest, BadCallsAnswerAStatus) {
  MakeFile();
  std::string data(20, '\0');
  std::string longKey(256, 'A');
  EXPECT_EQ(Call(5, data, longKey, 1), 21);
  std::string key = "AAAA";
  EXPECT_EQ(Call(5, data, key, 7), 6);
  EXPECT_EQ(Call(77, data, key, 1), 1);
  std::string shortPos(10, ' ');
  int len = 20;
  EXPECT_EQ(RMCall(5, shortPos, data.data(), len, key, 1), 23);
  // A data buffer too short for the record.
  std::string tiny(5, '\0');
  key = "AAAA";
  EXPECT_EQ(Call(5, tiny, key, 1), 22);
  // A closed file.
  std::string none;
  EXPECT_EQ(Call(1, none, key, 0), 0);
  EXPECT_EQ(Call(5, data, key, 1), 3);
  // Outside the mapped drives, and missing.
  Path = "Q:\\NOWHERE.BTV";
  EXPECT_EQ(Open(), 12);
  Path = "C:\\..\\ESCAPE.BTV";
  EXPECT_EQ(Open(), 12);
  Path = "C:\\MISSING.BTV";
  EXPECT_EQ(Open(), 12);
}

TEST_F(RecordManagerTest, FilesThatAreNotOursAnswer30AndStayUnchanged) {
  // A text file, an empty file, an SQLite file of someone else's, and a
  // truncated copy of one of ours.
  WriteHostFile(Host("TEXT.BTV"), "this is not a database\n");
  WriteHostFile(Host("EMPTY.BTV"), "");
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(Host("OTHER.BTV").c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "CREATE TABLE records(x); INSERT INTO records VALUES(1);", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  MakeFile();
  ResetRMState();
  std::string ours = ReadHostFile(Host("SMALL.BTV"));
  WriteHostFile(Host("TRUNC.BTV"), ours.substr(0, ours.size() / 2));
  WriteHostFile(Host("GARBLED.BTV"), ours.substr(0, 100) + std::string(ours.size() - 100, '\x5a'));

  for (const char* name : {"TEXT.BTV", "EMPTY.BTV", "OTHER.BTV", "TRUNC.BTV", "GARBLED.BTV"}) {
    std::string before = ReadHostFile(Host(name));
    Path = std::string("C:\\") + name;
    int st = Open();
    EXPECT_TRUE(st == 30 || st == 2) << name << " answered " << st;
    EXPECT_EQ(RMOpenFileCount(), 0) << name;
    EXPECT_EQ(ReadHostFile(Host(name)), before) << name;
  }
}

TEST_F(RecordManagerTest, AStoredRecordOfTheWrongLengthIsReportedAndPassedOver) {
  MakeFile();
  ResetRMState();
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(Host("SMALL.BTV").c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "UPDATE records SET data = substr(data, 1, 8) WHERE recno = 4", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  ASSERT_EQ(Open(), 0);
  int st = 0;
  EXPECT_EQ(Get(5, "AAAA", 1), "AAAA");
  Get(6, "", 1, &st);  // BBBB, shortened
  EXPECT_EQ(st, 2);
  EXPECT_EQ(Get(6, "", 1), "CCCC");
}

TEST_F(RecordManagerTest, RecordLocksAreSeenByAnotherProcess) {
  MakeFile();
  ResetRMState();
  ChildProcess child;
  ASSERT_TRUE(child.Start([&] {
    if (Open() != 0) return false;
    int st = 0;
    return Get(205, "BBBB", 1, &st) == "BBBB";  // single no-wait lock
  }));
  ASSERT_EQ(Open(), 0);
  int st = 0;
  EXPECT_EQ(Get(205, "BBBB", 1, &st), "");
  EXPECT_EQ(st, 84);
  EXPECT_EQ(Get(405, "BBBB", 1, &st), "");
  EXPECT_EQ(st, 84);
  // Reading without a lock is allowed, changing it is not.
  EXPECT_EQ(Get(5, "BBBB", 1), "BBBB");
  std::string data = Rec("BBBB", "x1y1"), key;
  data[0] = 4;
  EXPECT_EQ(Call(3, data, key, 1), 84);
  // Another record is free.
  EXPECT_EQ(Get(205, "CCCC", 1), "CCCC");
  child.Finish();
  // The lock vanished with the process.
  EXPECT_EQ(Get(205, "BBBB", 1), "BBBB");
}

TEST_F(RecordManagerTest, ExclusiveOpenLocksOutOtherOpensUntilReset) {
  MakeFile();
  ResetRMState();
  ChildProcess child;
  ASSERT_TRUE(child.Start([&] { return Open(-4) == 0; }));
  EXPECT_EQ(Open(0), 85);
  EXPECT_EQ(RMOpenFileCount(), 0);
  child.Finish();
  EXPECT_EQ(Open(0), 0);

  // Within one process, a second open of the same file is another
  // workstation's view: the exclusive open is refused while it is open, and
  // a reset releases it.
  std::string pos1 = Pos;
  EXPECT_EQ(Open(-4), 85);
  std::string none, key;
  Pos = pos1;
  EXPECT_EQ(Call(28, none, key, 0), 0);
  EXPECT_EQ(RMOpenFileCount(), 0);
  EXPECT_EQ(Open(-4), 0);
}

// A lock file that exists but may not be written: the file opens for
// reading, the locks of other opens are still seen, and what cannot be held
// (an exclusive open, a record lock) is refused as access denied (46), never
// answered as "locked" by nobody. The child works as an unprivileged user
// when the tests run as root (who may write anything).
TEST_F(RecordManagerTest, ALockFileThatCannotBeWrittenStillShowsOthersLocks) {
  MakeFile();
  ASSERT_EQ(Get(205, "BBBB", 1), "BBBB");  // held by this process
  ::chmod(Root.c_str(), 0777);
  ::chmod(Host("SMALL.BTV").c_str(), 0666);
  ::chmod(Host("SMALL.BTV.lck").c_str(), 0444);
  ChildProcess child;
  const bool ok = child.Start([&] {
    ResetRMState();
    if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return false;
    if (::open(Host("SMALL.BTV.lck").c_str(), O_RDWR) >= 0) return false;  // still writable
    if (Open(0) != 0) return false;
    int st = 0;
    std::string data = Rec("BBBB", "x1y1");
    Get(5, "BBBB", 1, &st);
    if (st != 0) return false;
    data[0] = 2;
    std::string key;
    if (Call(3, data, key, 1) != 84) return false;  // the parent's lock is seen
    Get(205, "CCCC", 1, &st);
    if (st != 46) return false;
    std::string first = Pos;
    if (Open(-4) != 46) return false;
    Pos = first;
    return Get(5, "DDDD", 1) == "DDDD";
  });
  EXPECT_TRUE(ok);
  child.Finish();
}

// The lock file goes through the drive mapping: a link in its place that
// leads out of the drive (dangling or not) refuses the open, and nothing is
// made where it points.
TEST_F(RecordManagerTest, ALockFileLinkOutOfTheDriveRefusesTheOpen) {
  MakeFile();
  ResetRMState();
  const std::string outside = Root + "-outside.lck";
  ::unlink(outside.c_str());
  ::unlink(Host("SMALL.BTV.lck").c_str());
  ASSERT_EQ(::symlink(outside.c_str(), Host("SMALL.BTV.lck").c_str()), 0);
  EXPECT_EQ(Open(0), 46);
  EXPECT_EQ(RMOpenFileCount(), 0);
  struct stat st {};
  EXPECT_NE(::lstat(outside.c_str(), &st), 0);
}

// Where no lock file can be made (a directory that may not be written), a
// shared open still reads; an exclusive open and record locks are refused.
TEST_F(RecordManagerTest, WithoutALockFileOnlySharedOpensGoOn) {
  MakeFile();
  ResetRMState();
  ::unlink(Host("SMALL.BTV.lck").c_str());
  ::chmod(Root.c_str(), 0555);
  ChildProcess child;
  const bool ok = child.Start([&] {
    if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return false;
    if (Open(-4) != 46) return false;
    if (Open(0) != 0) return false;
    int st = 0;
    Get(205, "BBBB", 1, &st);
    return st == 46 && Get(5, "CCCC", 1) == "CCCC";
  });
  ::chmod(Root.c_str(), 0755);
  EXPECT_TRUE(ok);
  child.Finish();
}

}  // namespace
