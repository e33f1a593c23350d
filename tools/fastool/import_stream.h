// The import's file and its rows in bounded memory: the CSV file read
// through a small buffer (a UTF-16 file converted once into a private
// temporary file), and the index of the checked rows kept in a private
// temporary SQLite database instead of in memory. An import then holds a
// few megabytes plus what one asset needs, however many rows the file has.
#pragma once
#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

// A file read forward through a bounded buffer, with a jump to any earlier
// or later position. Owned by one import; not shared between threads.
class CsvSource {
 public:
  CsvSource() = default;
  CsvSource(const CsvSource&) = delete;
  CsvSource& operator=(const CsvSource&) = delete;
  ~CsvSource();

  // Opens csvHostPath. A UTF-8 byte-order mark is passed over (Start() is
  // after it); a UTF-16 file (with its byte-order mark) is converted once
  // into UTF-8 in a temporary file of tempDir, unlinked as soon as it is
  // made, so that no exit leaves it behind. 0, or 1 with message set.
  int Open(const std::string& csvHostPath, const std::string& tempDir, std::string& message);

  // Where the text begins: after a UTF-8 byte-order mark, 0 otherwise.
  uint64_t Start() const { return Start_; }
  uint64_t Pos() const { return BufAt_ + Idx_; }
  bool AtEnd() { return Idx_ >= Len_ && !Fill(); }
  // The next byte; only after AtEnd() said false.
  char Get() { return Buf_[Idx_++]; }
  bool NextIs(char c) { return !AtEnd() && Buf_[Idx_] == c; }
  // Passes over a byte-order mark at the current position.
  void SkipByteOrderMark();
  void Seek(uint64_t pos);
  // True once a read of the file failed (the text then seems to end there).
  bool Failed() const { return Failed_; }

 private:
  bool Fill();
  int Fd_ = -1;
  uint64_t Start_ = 0, BufAt_ = 0;
  size_t Idx_ = 0, Len_ = 0;
  bool Failed_ = false, Jumped_ = false;
  std::vector<char> Buf_;
};

// True when the text of source from its start to its end is UTF-8 (the
// rule IsUtf8 applies to a whole text). Leaves source at its end.
bool StreamIsUtf8(CsvSource& source);

// The field separator of the header line (DetectSeparator's rule), read
// from the start of source.
char StreamSeparator(CsvSource& source);

// Where a checked row starts in the file, as the index gives the rows back.
struct IndexedRow {
  uint64_t Offset = 0;  // where the reading of the row starts (blank lines before it included)
  int StartLine = 0;    // the file's line at that offset
  std::string Asset;
};

// The checked rows of an import: for each asset and book the line and the
// place of its row, and for each asset its master column values as given
// and the line of its first row. Kept in a private temporary SQLite
// database (an empty file name: SQLite holds it in a bounded page cache and
// spills to a temporary file it unlinks at once), so that memory does not
// grow with the rows; nothing of it outlives the import. Owned by one
// import.
class RowIndex {
 public:
  RowIndex() = default;
  RowIndex(const RowIndex&) = delete;
  RowIndex& operator=(const RowIndex&) = delete;
  ~RowIndex();

  // 0, or 1 with message set.
  int Open(std::string& message);

  // Adds the row on line (the line the row starts on), read from offset
  // on, where the file is at startLine (blank lines before the row make it
  // smaller than line). 0 when added; 1 when the asset's book is in
  // already (otherLine set to the line of that row); -1 on a failure
  // (message set).
  int AddRow(const std::string& asset, const std::string& book, int line, uint64_t offset, int startLine,
             int& otherLine, std::string& message);
  // The master values of asset: 1 when it has any row yet (line and values
  // set), 0 when not, -1 on a failure (message set).
  int FindMaster(const std::string& asset, int& line, std::vector<std::string>& values, std::string& message);
  // Sets the master values of asset (a new asset with the line of its
  // first row). 0, or -1 on a failure (message set).
  int PutMaster(const std::string& asset, int line, const std::vector<std::string>& values, std::string& message);
  long long Assets(std::string& message);

  // The rows in asset order: by asset number (compared byte by byte, the
  // shorter first when one begins the other), each asset's rows in the
  // order of the file. Begin, then Next until it returns 0 (1 with row
  // set; -1 on a failure with message set).
  int Begin(std::string& message);
  int Next(IndexedRow& row, std::string& message);

 private:
  int Fail(std::string& message);
  sqlite3* Db_ = nullptr;
  sqlite3_stmt *AddRow_ = nullptr, *FindRow_ = nullptr, *FindMaster_ = nullptr, *PutMaster_ = nullptr,
               *Ordered_ = nullptr;
};
