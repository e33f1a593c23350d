// The load and unload maps checked by the records' byte positions: every
// record field is given a value of its own, and each context slot must come
// from (or go to) exactly the field at its listed byte position, with no
// other field written. A slot read from or written to a neighbouring field
// shows here as a wrong value or as an unexpected change.
#include <map>
#include <stdexcept>
#include <type_traits>
#include <string>
#include <utility>
#include <vector>

#include "database/records.h"
#include "engine/load.h"
#include "engine_fixture.h"
#include "util/numtext.h"
#include "util/util.h"

using enginetest::EngineTest;
using enginetest::SetParts;

namespace {

enum Rec { Hdr, Meth, F280, Ret, Itc, Laser, Up, Adr };
constexpr Rec kRecords[] = {Hdr, Meth, F280, Ret, Itc, Laser, Up, Adr};
const char* const kRecordNames[] = {"FAHeader",     "FAMethAsset", "FA280FAsset", "FARetAsset",
                                    "FAITCAsset",   "FALaserAsset", "FAUPAsset",  "FAADRAsset"};

template <class F>
void WithRecord(Rec r, F f) {
  switch (r) {
    case Hdr: f(FAHeader); break;
    case Meth: f(FAMethAsset); break;
    case F280: f(FA280FAsset); break;
    case Ret: f(FARetAsset); break;
    case Itc: f(FAITCAsset); break;
    case Laser: f(FALaserAsset); break;
    case Up: f(FAUPAsset); break;
    case Adr: f(FAADRAsset); break;
  }
}

// Calls f(field, record) for every data field (no key, no filler) of r.
template <class F>
void ForEachField(Rec r, F f) {
  WithRecord(r, [&](auto& rec) {
    using R = std::remove_reference_t<decltype(rec)>;
    const FALayout<R>& layout = FALayoutOf<R>();
    for (int i = 0; i < layout.Count; ++i) {
      const FAField<R>& field = layout.Fields[i];
      if (field.Arr == FAArr::KEY || field.Enc == FAEnc::FIL) continue;
      f(field, rec);
    }
  });
}

// The field's content as text (an integer field as its number).
template <class R>
std::string ContentOf(const FAField<R>& field, const R& rec) {
  if (field.Enc == FAEnc::I32) return NumTextTrim(rec.*field.Int32);
  if (field.Enc == FAEnc::I16) return NumTextTrim(rec.*field.Int16);
  return FAFieldText(rec, field);
}

// Every field's content, by record and byte position.
using Snapshot = std::map<std::pair<Rec, int>, std::string>;
Snapshot Take() {
  Snapshot s;
  for (Rec r : kRecords)
    ForEachField(r, [&](const auto& field, const auto& rec) { s[{r, field.Pos}] = ContentOf(field, rec); });
  return s;
}

// Puts a number into any numeric field (right-justified text, or the integer).
template <class R>
void PutNumber(const FAField<R>& field, R& rec, double v) {
  if (field.Enc == FAEnc::I32) {
    rec.*field.Int32 = static_cast<int32_t>(v);
  } else if (field.Enc == FAEnc::I16) {
    rec.*field.Int16 = static_cast<int16_t>(v);
  } else {
    const std::string text = NumTextTrim(v);
    AmountField& target = rec.*field.Amount;
    target = std::string(target.size() - text.size(), ' ') + text;
  }
}

std::string& TextAt(Rec r, int pos) {
  std::string* found = nullptr;
  ForEachField(r, [&](const auto& field, auto& rec) {
    if (field.Pos == pos && field.Text) found = &(rec.*field.Text);
  });
  if (!found) throw std::logic_error("no text field at this position");
  return *found;
}

AmountField& AmountAt(Rec r, int pos) {
  AmountField* found = nullptr;
  ForEachField(r, [&](const auto& field, auto& rec) {
    if (field.Pos == pos && field.Amount) found = &(rec.*field.Amount);
  });
  if (!found) throw std::logic_error("no amount field at this position");
  return *found;
}

class LoadMapTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ResetFARecords();
  }
};

// Every numeric field holds (record index + 1) x 1000 + its byte position,
// every text field characters of its own; then FALOAD.
TEST_F(LoadMapTest, EverySlotComesFromItsListedField) {
  char next = '#';
  for (Rec r : kRecords) {
    ForEachField(r, [&](const auto& field, auto& rec) {
      if (field.Enc == FAEnc::TXT) {
        std::string& text = rec.*field.Text;
        text = std::string(text.size(), next++);
      } else {
        PutNumber(field, rec, (r + 1) * 1000.0 + field.Pos);
      }
    });
  }
  // The texts that steer the load.
  TextAt(Meth, 22) = "200";   // a switch code of its own, no mid-quarter rule
  TextAt(Meth, 25) = "C";
  TextAt(Meth, 26) = "LIST";
  TextAt(Meth, 32) = "Y";     // extend life: 1
  TextAt(Hdr, 77) = "N";      // amounts to 2 places
  TextAt(Itc, 22) = " q";     // trimmed on both sides
  TextAt(F280, 22) = " s ";
  TextAt(Adr, 22) = "7";      // salvage option, a one-character number
  TaxYearBeginDate = 11;
  TaxYearEndDate = 12;
  PeriodBeginDate = 13;
  PeriodEndDate = 14;
  PeriodMonths = 15;
  DefaultTaxYearMonths = 16;  // not used: the record holds the months
  FALOAD();

  struct Loaded {
    int slot;
    Rec rec;
    int pos;
  };
  const Loaded fields[] = {
      {1, Meth, 140},  {12, Ret, 168},  {13, Meth, 150}, {14, Meth, 171}, {15, Meth, 261},
      {16, Meth, 205}, {18, Ret, 203},  {19, Ret, 143},  {20, Meth, 144}, {22, Meth, 147},
      {24, Meth, 304}, {26, Meth, 294}, {27, Meth, 296}, {28, Ret, 150},  {31, Adr, 425},
      {32, F280, 125}, {34, Adr, 429},  {37, Ret, 154},  {38, Adr, 390},  {39, Adr, 397},
      {40, Ret, 161},  {41, Adr, 278},  {42, Adr, 285},  {43, Ret, 231},  {45, Adr, 320},
      {47, Adr, 334},  {49, Adr, 217},  {50, Adr, 224},  {51, Adr, 231},  {55, Ret, 217},
      {56, Adr, 259},  {57, Adr, 266},  {61, Itc, 200},  {67, Itc, 210},  {69, Itc, 226},
      {71, Itc, 206},  {74, Itc, 158},  {76, Itc, 137},  {77, Itc, 135},  {79, Meth, 288},
      {80, Meth, 282}, {81, Meth, 291}, {82, Meth, 185}, {83, Meth, 193}, {84, Ret, 252},
      {85, Ret, 245},  {87, Adr, 348},  {89, Adr, 362},  {93, F280, 128}, {94, Meth, 197},
      {96, Up, 130},   {98, Up, 144},   {99, Adr, 168},  {100, Adr, 175}, {101, Meth, 307},
      {103, Adr, 166}, {104, Adr, 273}, {106, Itc, 131}, {108, Meth, 322}, {120, Meth, 302},
      {127, Meth, 275}, {128, Itc, 261}, {133, Laser, 176}, {136, Ret, 284}, {138, Ret, 312},
      {140, Ret, 298}, {143, Laser, 197}, {147, F280, 173}, {161, Adr, 433}, {167, Meth, 324},
      {190, Meth, 344}, {191, Meth, 347}, {192, Meth, 351}, {193, Meth, 354}, {194, Meth, 361},
  };
  std::map<int, double> expected = {{4, 11}, {5, 12}, {7, 13}, {10, 14}, {107, 15}, {102, 7}, {126, 1}};
  for (const Loaded& f : fields) expected[f.slot] = (f.rec + 1) * 1000.0 + f.pos;
  for (int slot = 1; slot <= AssetValueBound; ++slot) {
    const auto it = expected.find(slot);
    EXPECT_EQ(AssetValue[slot], it == expected.end() ? 0 : it->second) << "AssetValue slot " << slot;
  }

  struct Text {
    int slot;
    Rec rec;
    int pos;
  };
  std::vector<Text> texts = {{1, Hdr, 87},  {3, Meth, 22}, {4, Meth, 25}, {6, Meth, 26},
                             {8, Meth, 34}, {9, Meth, 31}, {10, Ret, 34}, {13, Meth, 37},
                             {27, Laser, 25}, {36, Meth, 88}, {37, Meth, 92},
                             {39, Meth, 342}, {40, Meth, 343}};
  for (int i = 0; i < 6; ++i) texts.push_back({14 + i, Ret, 35 + i});
  for (int i = 0; i < 7; ++i) texts.push_back({20 + i, Itc, 24 + i});
  for (int i = 0; i < 8; ++i) texts.push_back({28 + i, Adr, 23 + i});
  std::map<int, std::string> expectedText = {{2, ""}, {5, "N"}, {7, "q"}, {11, "s"}, {12, "N"}};
  for (const Text& t : texts) expectedText[t.slot] = TextAt(t.rec, t.pos);
  for (int slot = 1; slot <= AssetTextBound; ++slot) {
    const auto it = expectedText.find(slot);
    EXPECT_EQ(AssetText[slot], it == expectedText.end() ? "" : it->second) << "AssetText slot " << slot;
  }
}

// Every AssetValue slot s holds s + 0.25; each unload kind, in the order the
// projection calls them, must write exactly its listed fields.
TEST_F(LoadMapTest, EachUnloadKindWritesExactlyItsListedFields) {
  for (Rec r : kRecords) {
    ForEachField(r, [&](const auto& field, auto& rec) {
      if (field.Enc == FAEnc::TXT)
        rec.*field.Text = std::string((rec.*field.Text).size(), '~');
      else
        PutNumber(field, rec, 7);
    });
  }
  AmountAt(Meth, 150) = "      1000.00";  // cost
  AmountAt(Ret, 161) = "       400.00";   // retired cost: a partial retirement
  AmountAt(Adr, 278) = "            0";
  AmountAt(Adr, 285) = "            0";
  RoundPlaces = 2;
  for (int slot = 1; slot <= AssetValueBound; ++slot) AssetValue[slot] = slot + 0.25;
  AssetText[AT::MethodCode] = "MCR";
  AssetText[AT::ConventionCode] = "C";
  AssetText[AT::PropertyType] = "LIST";
  AssetText[AT::MidQuarterFlag] = "Y";
  AssetText[AT::ListedAltMethod] = "AD";
  AssetText[AT::EnterpriseZoneFlag] = "R";
  SetParts(TaxYearBeginParts, 1011993);
  SetParts(TaxYearEndParts, 12311993);
  SetParts(RetireParts, 6301993);

  using Expected = std::map<std::pair<Rec, int>, std::string>;
  auto amounts = [](Rec r, std::initializer_list<std::pair<int, double>> list, Expected& e) {
    for (auto [pos, value] : list) e[{r, pos}] = NumTextTrim(value);
  };
  struct Kind {
    int16_t kind;
    Expected fields;
  };
  std::vector<Kind> kinds(6);
  // Kind 1: SETOUT makes the month counts whole; the largest month count of
  // the year; the indicators of the listed-property and tax-form records.
  kinds[0].kind = 1;
  amounts(Meth, {{212, 17.25}, {240, 115.25}, {201, 95.25}, {193, 83.25}, {147, 22}, {314, 105.3},
                 {298, 27}, {294, 26}, {322, 108}, {157, 2.25}, {164, 21.25}, {178, 6.25},
                 {189, 97.25}, {219, 117.25}, {226, 144.25}, {247, 129.25}, {268, 9.25},
                 {300, 130}, {302, 120}, {304, 24}, {307, 101.25}, {138, 0}, {328, 2}, {334, 2},
                 {354, 193.25}, {361, 194.25}, {351, 192.3}},
          kinds[0].fields);
  amounts(Laser, {{204, 1}}, kinds[0].fields);
  kinds[0].fields[{Meth, 31}] = " ";
  kinds[0].fields[{Meth, 33}] = "Y";
  kinds[0].fields[{Meth, 34}] = " ";
  kinds[0].fields[{Meth, 92}] = " ";
  // Kind 5, with the month counts made whole by kind 1.
  kinds[1].kind = 5;
  amounts(F280, {{138, 25.25}, {131, 149.25}, {145, 134.25}, {128, 93}, {187, 145.25},
                 {152, 148.25}, {173, 147.25}, {180, 160.25}, {125, 32}},
          kinds[1].fields);
  amounts(Ret, {{333, 29.25}, {326, 132.25}, {340, 135.25}}, kinds[1].fields);
  kinds[1].fields[{F280, 22}] = " AD";
  // Kind 3.
  kinds[2].kind = 3;
  amounts(Itc, {{186, 73.25}, {144, 123.25}, {165, 65.25}, {172, 33.25}, {275, 35.25}, {282, 36.25},
                {247, 63.25}, {268, 62.25}, {240, 30.25}, {296, 121.25}, {289, 92.25}, {151, 75.25},
                {212, 70.25}, {200, 64}, {133, 7825}, {208, 68}, {204, 72}, {219, 66.25},
                {261, 128.25}},
          kinds[2].fields);
  // Kind 2: a partial retirement inside the tax year.
  kinds[3].kind = 2;
  amounts(Ret, {{141, 1}, {224, 44.25}, {210, 58.25}, {305, 139.25}, {291, 141.25}, {319, 142.25},
                {354, 146.25}, {347, 137.25}, {175, 12.25}, {182, 3.25}, {189, 23.25}, {263, 8.25},
                {196, 11.25}, {259, 109.25}, {238, 86.25}},
          kinds[3].fields);
  // Kind 6.
  kinds[4].kind = 6;
  amounts(Laser, {{183, 131.25}}, kinds[4].fields);
  // Kind 4.
  kinds[5].kind = 4;
  amounts(Adr, {{138, 110.25}, {152, 111.25}, {196, 52.25}, {203, 53.25}, {210, 54.25},
                {131, 112.25}, {245, 59.25}, {252, 60.25}, {166, 103}, {273, 104}, {433, 161},
                {168, 99.25}, {306, 113.25}, {327, 46.25}, {341, 48.25}, {175, 100.25},
                {404, 114.25}, {418, 116.25}, {355, 88.25}, {369, 90.25}},
          kinds[5].fields);
  kinds[5].fields[{Adr, 22}] = "1";  // the first character of "102.25"

  for (const Kind& k : kinds) {
    SCOPED_TRACE(testing::Message() << "kind " << k.kind);
    const Snapshot before = Take();
    FAUNLOAD(k.kind);
    const Snapshot after = Take();
    for (const auto& [key, content] : after) {
      const auto want = k.fields.find(key);
      const std::string where = std::string(kRecordNames[key.first]) + " byte " + std::to_string(key.second);
      if (want == k.fields.end())
        EXPECT_EQ(content, before.at(key)) << where << " was written";
      else
        EXPECT_TRUE(content == want->second || QPTRIM(content) == want->second)
            << where << ": '" << content << "' for '" << want->second << "'";
    }
    for (const auto& [key, content] : k.fields)
      EXPECT_TRUE(after.count(key)) << kRecordNames[key.first] << " byte " << key.second << " is no field";
  }
}

// A record never written (NULs) or overwritten with letters: every amount
// loads as 0, an empty use percentage as 100, and nothing fails.
TEST_F(LoadMapTest, FieldsThatHoldNoNumberLoadAsZero) {
  for (const char* filler : {"\0", "x", "-", "."}) {
    SCOPED_TRACE(filler[0] == 0 ? std::string("NUL") : std::string(filler));
    for (Rec r : kRecords) {
      ForEachField(r, [&](const auto& field, auto& rec) {
        if (field.Text) rec.*field.Text = std::string((rec.*field.Text).size(), filler[0]);
        if (field.Amount) rec.*field.Amount = std::string((rec.*field.Amount).size(), filler[0]);
      });
    }
    FALOAD();
    for (int slot = 1; slot <= AssetValueBound; ++slot) {
      const bool usePct = slot == AV::InvestmentUsePct || slot == AV::BusinessUsePct ||
                          slot == AV::QualifiedUsePct;
      const double want = usePct ? 100 : slot == AV::ExtendLifeFlag ? 2 : 0;
      EXPECT_EQ(AssetValue[slot], want) << "slot " << slot;
    }
    EXPECT_EQ(AssetText[AT::MidQuarterFlag], "N");
    EXPECT_EQ(FAMethAsset.BusinessUsePct, "100.0");
  }
}

}  // namespace
