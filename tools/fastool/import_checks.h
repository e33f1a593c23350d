// The import's reading aids and row checks, apart from the import itself:
// the separator of a file, the capitals of code columns, advice for amounts
// written the way a spreadsheet shows them, and the checks that keep a row
// out which would make a silently wrong report.
#pragma once
#include <set>
#include <string>
#include <vector>

#include "database/records.h"

// The field separator of an import file from its header line: a comma, a
// semicolon or a tab, whichever the line holds most of outside quotes (a
// comma when it holds none).
char DetectSeparator(const std::string& text);
// The same rule a character at a time, for a file read as a stream: Add
// each character from the start of the text until it returns false (the
// end of the header line), then Separator.
class SeparatorCount {
 public:
  bool Add(char c);
  char Separator() const;

 private:
  int Count_[3] = {0, 0, 0};
  bool Quoted_ = false;
};
// A separator as a message names it ("a semicolon").
std::string SeparatorName(char separator);

// True for the record fields whose values are codes, taken in capitals
// ("mcr" is "MCR"): method, convention, property type, AMT item kind,
// credit code, retirement kind.
bool IsCodeField(const std::string& fieldName);
std::string CodeInCapitals(const std::string& value);

// What to write instead of an amount that is not a plain decimal number
// but looks like one a spreadsheet shows ("1,000.50", "$1000", "1234,50");
// "" when it does not look like an amount at all.
std::string AmountAdvice(const std::string& value);

// A text value that would not be stored as given: control characters, or
// characters without a place in code page 437 (listed in unmapped, as the
// conversion found them). "" when it is sound.
std::string TextFault(const std::string& value, const std::vector<char32_t>& unmapped);

// One fault of a row: the column it is in and what is wrong.
struct RowFault {
  std::string Column;
  std::string Problem;
};

// The faults of an asset's method record that make the calculation compute
// something else than the user meant, or nothing: a method or convention
// it does not take, a life that contradicts the MACRS class (or is given
// in years), a negative cost, no life for a depreciable asset, a business
// use of 0 (which the calculation takes as 100 %). given holds the method
// fields the row gives, in lower case.
std::vector<RowFault> CheckMethodRecord(const FAMethAssetRec& meth, const std::set<std::string>& given);
