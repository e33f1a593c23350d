// Shared pieces of the installation tool's subcommands: dates and numbers
// as users write them, code-page-437 text, and the creation of a new entity
// file.
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "database/entity.h"
#include "database/entitybuild.h"
#include "database/records.h"
#include "database/runtime/trace.h"
#include "platform/dos/dos.h"
#include "platform/recordmanager/recordmanager.h"
#include "platform/recordmanager/rmfiles.h"
#include "platform/screen/screen.h"
#include "database/btrieve.h"
#include "tools/fastool/fastool.h"

std::string StoreDetail() {
  const std::string m = RMStoreMessage();
  return m.empty() ? "" : " (" + m + ")";
}

std::string HostAbsolute(const std::string& path) {
  TRACEPROC("FASTOOL/HostAbsolute$");
  const bool dosDrive = path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
  if (dosDrive) return path;
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(path, ec);
  if (ec) return path;
  return p.lexically_normal().string();
}

namespace {
bool AllDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}
int DaysIn(int month, int year) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
  return days[month - 1];
}
}  // namespace

bool ParseToolDate(const std::string& text, int32_t& mmddyyyy) {
  TRACEPROC("FASTOOL/ParseToolDate%");
  std::string y, m, d;
  if (text.size() == 10 && text[4] == '-' && text[7] == '-') {
    y = text.substr(0, 4), m = text.substr(5, 2), d = text.substr(8, 2);
  } else {
    const size_t a = text.find('/');
    const size_t b = a == std::string::npos ? a : text.find('/', a + 1);
    if (b == std::string::npos) return false;
    m = text.substr(0, a), d = text.substr(a + 1, b - a - 1), y = text.substr(b + 1);
    if (m.size() > 2 || d.size() > 2 || y.size() != 4) return false;
  }
  if (!AllDigits(y) || !AllDigits(m) || !AllDigits(d)) return false;
  const int year = std::stoi(y), month = std::stoi(m), day = std::stoi(d);
  if (year < 1900 || year > 2099 || month < 1 || month > 12 || day < 1 || day > DaysIn(month, year)) return false;
  mmddyyyy = month * 1000000 + day * 10000 + year;
  return true;
}

bool ParsePlainNumber(const std::string& text, double& value, int& decimals) {
  TRACEPROC("FASTOOL/ParsePlainNumber%");
  size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  size_t digits = 0;
  decimals = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      ++digits;
      if (point) ++decimals;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  if (digits == 0 || digits > 15) return false;
  value = std::strtod(text.c_str(), nullptr);
  return true;
}

namespace {
// The characters of UTF-8 text; false when it is not UTF-8.
bool DecodeUtf8(const std::string& text, std::vector<char32_t>& chars) {
  chars.clear();
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0 || i + static_cast<size_t>(extra) >= text.size()) return false;
    char32_t u = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k <= extra; ++k) {
      const unsigned char cc = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
      if ((cc >> 6) != 2) return false;
      u = (u << 6) | (cc & 0x3F);
    }
    chars.push_back(u);
    i += static_cast<size_t>(extra) + 1;
  }
  return true;
}
}  // namespace

bool IsUtf8(const std::string& text) {
  std::vector<char32_t> chars;
  return DecodeUtf8(text, chars);
}

std::string ToCodePage437As(const std::string& text, bool utf8, std::vector<char32_t>* unmapped) {
  TRACEPROC("FASTOOL/ToCodePage437As$");
  std::vector<char32_t> chars;
  if (!utf8 || !DecodeUtf8(text, chars)) {
    chars.clear();
    for (char c : text) chars.push_back(static_cast<unsigned char>(c));
  }
  std::string out;
  for (char32_t u : chars) {
    if (u < 0x80) {
      out += static_cast<char>(u);
      continue;
    }
    const int cp = ScreenUnicodeToCp437(u);
    if (cp < 0 && unmapped) unmapped->push_back(u);
    out += cp < 0 ? '?' : static_cast<char>(cp);
  }
  return out;
}

std::string ToCodePage437(const std::string& text) { return ToCodePage437As(text, IsUtf8(text), nullptr); }

std::string FromCodePage437(const std::string& text) {
  TRACEPROC("FASTOOL/FromCodePage437$");
  std::string out;
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c < 0x7F) {
      out += ch;
      continue;
    }
    if (c == 0) {
      out += ' ';
      continue;
    }
    const char32_t u = ScreenCp437ToUnicode(c);
    if (u < 0x80) out += static_cast<char>(u);
    else if (u < 0x800) out += static_cast<char>(0xC0 | (u >> 6)), out += static_cast<char>(0x80 | (u & 0x3F));
    else
      out += static_cast<char>(0xE0 | (u >> 12)), out += static_cast<char>(0x80 | ((u >> 6) & 0x3F)),
          out += static_cast<char>(0x80 | (u & 0x3F));
  }
  return out;
}

void ToolReason(const std::string& command, const std::string& reason) {
  std::fprintf(stderr, "fastool %s: %s\n", command.c_str(), reason.c_str());
}

std::string BookDescriptionOf(const std::string& bookCode) {
  if (bookCode == "FD") return "FEDERAL TAX";
  if (bookCode == "BK") return "FINANCIAL STATEMENTS";
  if (bookCode == "AM") return "ALTERNATIVE MINIMUM TAX";
  if (bookCode == "ST") return "STATE TAX";
  return bookCode + " BOOK";
}

namespace {
std::string Fit(const std::string& s, size_t n) {
  std::string out = s.substr(0, n);
  out.resize(n, ' ');
  return out;
}
std::string RightAmount(const char* text, size_t width) {
  std::string s = text;
  return s.size() < width ? std::string(width - s.size(), ' ') + s : s;
}
}  // namespace

int CreateNewEntity(const std::string& hostPath, const NewEntity& entity, std::string& message) {
  TRACEPROC("FASTOOL/CreateNewEntity%");
  if (entity.Name.size() > 50) {
    message = "the entity name is longer than 50 characters";
    return 1;
  }
  if (entity.TaxId.size() > 12) {
    message = "the tax identification is longer than 12 characters";
    return 1;
  }
  if (entity.Kind.size() > 2) {
    message = "the entity kind is longer than 2 characters";
    return 1;
  }
  if (entity.Books.empty() || entity.Books.size() > 20) {
    message = "an entity needs one to twenty books";
    return 1;
  }
  for (size_t i = 0; i < entity.Books.size(); ++i) {
    const std::string& b = entity.Books[i];
    if (b.size() != 2 || b[0] == ' ' || b[1] == ' ') {
      message = "the book code \"" + b + "\" is not two characters";
      return 1;
    }
    for (size_t j = 0; j < i; ++j)
      if (entity.Books[j] == b) {
        message = "the book code " + b + " is given twice";
        return 1;
      }
  }
  // The entity is built under a name of its own beside the target and takes
  // the target's name only when it is whole and closed, by a rename that
  // never replaces a file: a failure or a killed process leaves no entity
  // file or a whole one under that name, never one without its header or a
  // book, and an entity that appears under the name meanwhile is kept.
  const int exists = RMFileExists(hostPath);
  if (exists == RMS_OK) {
    message = hostPath + " exists already (an entity file is never overwritten)";
    return 1;
  }
  if (exists != RMS_FILE_NOT_FOUND) {
    message = "cannot create " + hostPath + " (" + RecordStatusText(19000 + exists) + ")" + StoreDetail();
    return 1;
  }
  const std::string temp = DosUniqueName(hostPath);
  ResetFARecords();
  ResetEntityState();
  int status = CreateEntityFile(temp, 1);
  if (status != 0) {
    message = "cannot create " + hostPath + " (" + RecordStatusText(status) + ")" + StoreDetail();
    return 1;
  }
  status = OpenCloseFAFile(0, FAFile, temp, -1);
  FAHeaderRec header;
  header.EntityName = Fit(ToCodePage437(entity.Name), 50);
  header.TaxId = Fit(entity.TaxId, 12);
  header.EntityKind = Fit(entity.Kind, 2);
  header.WholeUnitsFlag = entity.WholeUnits ? "Y" : "N";
  header.CurrentYearEnd = entity.YearEnd;
  header.LastClosedYearEnd = entity.YearEnd - 1;  // one year earlier
  for (AmountField* s : {&header.MinBookThreshold, &header.Amount120, &header.Amount127})
    *s = RightAmount("0", 13);
  header.Amount134 = RightAmount("0", 13);
  header.Amount141 = RightAmount("0", 13);
  header.Percent180 = RightAmount("0", 5);
  if (status == 0) status = PutEntityHeader(FAFile.Slot, header);
  for (const std::string& b : entity.Books) {
    if (status != 0) break;
    FABookRec book;
    book.BookDescription = Fit(BookDescriptionOf(b), 25);
    status = PutEntityBook(FAFile.Slot, book, b);
  }
  const int closeStatus = OpenCloseFAFile(1, FAFile, temp, 0);
  if (status == 0) status = closeStatus;
  ResetFARecords();
  ResetEntityState();
  if (status != 0) {
    message = "cannot write " + hostPath + " (" + RecordStatusText(status) + ")" + StoreDetail();
    RMDeleteFile(temp);
    return 1;
  }
  status = RMRenameFile(temp, hostPath);
  if (status == 0) return 0;
  const std::string detail = StoreDetail();
  RMDeleteFile(temp);
  if (status == RMS_FILE_EXISTS) {
    message = hostPath + " exists already (an entity file is never overwritten)";
  } else {
    message = "cannot name " + hostPath + " (" + RecordStatusText(19000 + status) + ")" + detail;
  }
  return 1;
}
