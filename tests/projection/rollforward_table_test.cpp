// The carry table of the roll-forward names every load-only field of the
// per-book records, and nothing else; docs/roll-forward.md gives every
// field of those records its rule.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "database/entity.h"
#include "database/records.h"
#include "projection/rollforward.h"

namespace {

std::string Doc() {
  std::ifstream in(std::string(FWD_SOURCE_DIR) + "/docs/roll-forward.md");
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

template <class R>
void CheckKind(const char* kind, std::set<std::string>& named, const std::string& doc) {
  const FALayout<R>& layout = FALayoutOf<R>();
  for (int i = 0; i < layout.Count; ++i) {
    const FAField<R>& f = layout.Fields[i];
    if (f.Arr == FAArr::KEY || f.Enc == FAEnc::FIL) continue;
    const std::string row = "| " + std::string(f.Name) + " | " + std::to_string(f.Pos) + " |";
    EXPECT_NE(doc.find(row), std::string::npos) << kind << "." << f.Name << " has no row in docs/roll-forward.md";
    if (f.Arr != FAArr::LOAD) continue;
    bool found = false;
    for (int r = 0; r < CarryRuleCount; ++r)
      if (std::strcmp(CarryRules[r].Kind, kind) == 0 && std::strcmp(CarryRules[r].Field, f.Name) == 0) found = true;
    EXPECT_TRUE(found) << kind << "." << f.Name << " is load-only and has no carry rule";
    named.insert(std::string(kind) + "." + f.Name);
  }
}

TEST(CarryTable, NamesEveryLoadOnlyFieldAndTheDocsEveryField) {
  const std::string doc = Doc();
  ASSERT_FALSE(doc.empty());
  std::set<std::string> loadOnly;
  CheckKind<FAMethAssetRec>("asset", loadOnly, doc);
  CheckKind<FA280FAssetRec>("280f", loadOnly, doc);
  CheckKind<FARetAssetRec>("ret", loadOnly, doc);
  CheckKind<FAITCAssetRec>("itc", loadOnly, doc);
  CheckKind<FALaserAssetRec>("laser", loadOnly, doc);
  CheckKind<FAUPAssetRec>("uop", loadOnly, doc);
  CheckKind<FAADRAssetRec>("adr", loadOnly, doc);
  for (int r = 0; r < CarryRuleCount; ++r) {
    const CarryRule& rule = CarryRules[r];
    if (std::strcmp(rule.Kind, "Master") == 0) continue;
    EXPECT_TRUE(loadOnly.count(std::string(rule.Kind) + "." + rule.Field))
        << rule.Kind << "." << rule.Field << " is not a load-only field of its record";
    EXPECT_NE(doc.find("| " + std::string(rule.Field) + " |"), std::string::npos);
  }
}

// The carried flags (one-year overrides, the ADR salvage option) take the
// array form's text cut or padded with blanks to the field's width, whether
// or not the record already holds it: drawn from a few texts, so that the
// record often holds what is carried.
TEST(CarryTable, CarriedFlagsTakeTheArrayTextAtTheFieldsWidth) {
  const std::string texts[] = {"", " ", "X", "Y", "XY", "X ", "  ", std::string(1, '\0')};
  struct Flag {
    std::string* rec;
    std::string* arr;
  };
  const Flag flags[] = {{&FARetAsset.RetSalvageFlag, &FARetArr.RetSalvageFlag},
                        {&FARetAsset.Flag36, &FARetArr.Flag36},
                        {&FARetAsset.GainOverrideFlag, &FARetArr.GainOverrideFlag},
                        {&FARetAsset.RecaptureOverrideFlag, &FARetArr.RecaptureOverrideFlag},
                        {&FAADRAsset.SalvageOption, &FAADRArr.SalvageOption}};
  std::mt19937 rng(5);
  for (int i = 0; i < 2000; ++i) {
    for (const Flag& f : flags) {
      const std::string before = texts[rng() % 4];  // as the record holds it: one character
      *f.rec = before.empty() ? " " : before.substr(0, 1);
      *f.arr = texts[rng() % (sizeof texts / sizeof texts[0])];
    }
    CarryLoadOnlyFields();
    for (const Flag& f : flags) {
      std::string expected = f.arr->substr(0, 1);
      expected.resize(1, ' ');
      ASSERT_EQ(*f.rec, expected) << "carried \"" << *f.arr << "\" at " << i;
    }
  }
}

}  // namespace
