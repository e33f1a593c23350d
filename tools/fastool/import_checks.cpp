// The import's reading aids and row checks (see import_checks.h).
#include "tools/fastool/import_checks.h"

#include <cstdio>

#include "database/runtime/trace.h"
#include "engine/verify.h"
#include "util/numtext.h"
#include "util/util.h"

namespace {

// MACRS classes of personal property by convention code: the class's
// recovery period in months (IRC sec. 168(c), (e)). The calculation takes
// the class from the code and the months from LifeMonths: the two must
// agree.
struct MacrsClass {
  char Convention;
  int Months;
  const char* Name;
};
const MacrsClass kMacrsClasses[] = {
    {'A', 36, "3-year property"},   {'B', 60, "5-year property"},   {'C', 84, "7-year property"},
    {'D', 120, "10-year property"}, {'E', 180, "15-year property"}, {'F', 240, "20-year property"},
};
// Recovery periods of real property (codes G to J) in months: 27.5, 31.5,
// 39 and 40 years. A life of as many months as these have years is a life
// written in years.
const int kRealPropertyMonths[] = {330, 378, 468, 480};
const MacrsClass* MacrsClassOf(const std::string& convention) {
  for (const MacrsClass& c : kMacrsClasses)
    if (convention.size() == 1 && convention[0] == c.Convention) return &c;
  return nullptr;
}

const char* const kCodeFields[] = {"MethodCode", "ConventionCode", "PropertyType", "AmtItemKind", "ItcCode",
                                   "RetireKind"};

// Methods whose amounts come from elsewhere than a life: units of
// production, amounts as entered, the AMT method.
bool NeedsNoLife(const std::string& method) {
  return method == "UP1" || method == "UP2" || method == "OTH" || method == "AMT";
}

std::string Number(double v) { return NumTextTrim(v); }

}  // namespace

namespace {
constexpr char kSeparators[3] = {',', ';', '\t'};
}  // namespace

bool SeparatorCount::Add(char c) {
  if (c == '"') Quoted_ = !Quoted_;
  if (Quoted_) return true;
  if (c == '\n' || c == '\r') return false;
  for (int k = 0; k < 3; ++k) Count_[k] += c == kSeparators[k];
  return true;
}

char SeparatorCount::Separator() const {
  int best = 0;
  for (int k = 1; k < 3; ++k)
    if (Count_[k] > Count_[best]) best = k;
  return kSeparators[best];
}

char DetectSeparator(const std::string& text) {
  TRACEPROC("FAIMPORT/DetectSeparator");
  SeparatorCount count;
  for (char c : text)
    if (!count.Add(c)) break;
  return count.Separator();
}

std::string SeparatorName(char separator) {
  return separator == ';' ? "a semicolon" : separator == '\t' ? "a tab" : "a comma";
}

bool IsCodeField(const std::string& fieldName) {
  for (const char* f : kCodeFields)
    if (fieldName == f) return true;
  return false;
}

std::string CodeInCapitals(const std::string& value) {
  std::string out = value;
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string AmountAdvice(const std::string& value) {
  TRACEPROC("FAIMPORT/AmountAdvice$");
  std::string v = value;
  std::string said;
  // A currency sign or code before or after the number ("$", "\u20ac" as
  // code page 437 holds it: "$", 155 cent, 156 pound, 157 yen, "USD", "EUR").
  const char* const signs[] = {"$", "\x9b", "\x9c", "\x9d", "USD", "EUR", "GBP"};
  for (const char* sign : signs) {
    const std::string s = sign;
    if (v.size() > s.size() && v.compare(0, s.size(), s) == 0) v = QPTRIM(v.substr(s.size())), said = "a currency sign";
    else if (v.size() > s.size() && v.compare(v.size() - s.size(), s.size(), s) == 0)
      v = QPTRIM(v.substr(0, v.size() - s.size())), said = "a currency sign";
  }
  if (v.empty()) return "";
  // Only digits, separators and a sign may be left.
  size_t commas = 0, points = 0, blanks = 0, lastComma = std::string::npos, lastPoint = std::string::npos;
  for (size_t i = 0; i < v.size(); ++i) {
    const char c = v[i];
    if (c == ',') ++commas, lastComma = i;
    else if (c == '.') ++points, lastPoint = i;
    else if (c == ' ' || c == '\'') ++blanks;
    else if (!((c >= '0' && c <= '9') || (i == 0 && (c == '-' || c == '+')))) return "";
  }
  // Which mark is the decimal one: the last of the two when both appear; a
  // lone comma followed by one or two digits (or not three) is one too.
  char decimal = 0;
  if (commas > 0 && points > 0) decimal = lastComma > lastPoint ? ',' : '.';
  else if (points == 1) decimal = '.';
  else if (commas == 1 && v.size() - lastComma - 1 != 3) decimal = ',';
  std::string plain;
  for (char c : v) {
    if (c >= '0' && c <= '9') plain += c;
    else if (c == '-' && plain.empty()) plain += c;
    else if (c == decimal) plain += '.';
  }
  const bool grouped = commas + points + blanks > (decimal ? 1u : 0u);
  if (decimal == ',') said += std::string(said.empty() ? "" : " and ") + "a decimal comma";
  if (grouped) said += std::string(said.empty() ? "" : " and ") + "thousands separators";
  if (said.empty()) return "";
  return "it has " + said + ": write the amount as a plain number, " + plain;
}

std::string TextFault(const std::string& value, const std::vector<char32_t>& unmapped) {
  for (char c : value)
    if (static_cast<unsigned char>(c) < 0x20 || c == '\x7f') {
      char code[8];
      std::snprintf(code, sizeof code, "%d", static_cast<unsigned char>(c));
      return "holds a control character (code " + std::string(code) + ")";
    }
  if (unmapped.empty()) return "";
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(unmapped.front()));
  return "\"" + value + "\" holds " + code +
         ", a character the records (code page 437) have no place for; it would be stored as \"?\"";
}

std::vector<RowFault> CheckMethodRecord(const FAMethAssetRec& m, const std::set<std::string>& given) {
  TRACEPROC("FAIMPORT/CheckMethodRecord");
  std::vector<RowFault> faults;
  const std::string method = QPTRIM(m.MethodCode), convention = QPTRIM(m.ConventionCode);
  const std::string property = QPTRIM(m.PropertyType);
  const std::string fault = MethodFault(method, convention);
  if (!fault.empty()) {
    const bool knownMethod = fault.rfind("convention", 0) == 0;
    faults.push_back({knownMethod ? "ConventionCode" : "MethodCode", fault + " (docs/codes.md lists the codes)"});
  }
  const double life = NumValue(m.LifeMonths), cost = NumValue(m.Cost);
  const MacrsClass* macrs = MacrsClassOf(convention);
  const bool macrsMethod = method == "MCR" || method == "MDB" || method == "MSL" || method == "ADS";
  const bool realProperty = convention.size() == 1 && convention[0] >= 'G' && convention[0] <= 'J';
  if (macrsMethod && macrs && CompareTolerant(life, 0) > 0) {
    const std::string cls =
        "MACRS class " + convention + " (" + macrs->Name + ", " + Number(macrs->Months) + " months)";
    if (CompareTolerant(life * 12, macrs->Months) == 0)
      faults.push_back({"LifeMonths", "a life of " + Number(life) + " months for " + cls +
                                          " looks like the life in years: write it in months, " +
                                          Number(macrs->Months)});
    else if (method == "MCR" && CompareTolerant(life, macrs->Months) != 0)
      faults.push_back({"LifeMonths", "a life of " + Number(life) + " months contradicts " + cls});
  }
  if (macrsMethod && realProperty)
    for (int months : kRealPropertyMonths)
      if (CompareTolerant(life * 12, months) == 0)
        faults.push_back({"LifeMonths", "a life of " + Number(life) + " months for real property looks like the " +
                                            "life in years: write it in months, " + Number(months)});
  if (CompareTolerant(cost, 0) < 0) faults.push_back({"Cost", "a negative cost (" + QPTRIM(m.Cost) + ")"});
  if (CompareTolerant(life, 0) <= 0 && property != "LAND" && !NeedsNoLife(method))
    faults.push_back({"LifeMonths", "a depreciable asset needs a life of at least one month (" +
                                        QPTRIM(m.LifeMonths) + " given)"});
  if (given.count("businessusepct") && CompareTolerant(NumValue(m.BusinessUsePct), 0) == 0)
    faults.push_back({"BusinessUsePct",
                      "a business use of 0 would be taken as 100 % and depreciated in full: give the use "
                      "(more than 0, up to 100), or leave the value empty for 100 %"});
  return faults;
}
