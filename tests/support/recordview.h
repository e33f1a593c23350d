// A record buffer as the tests compare it: every field as text, amounts by
// their text and the bits of the number they carry, so that two buffers
// compare equal only when every reader would see the same.
#pragma once
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "database/records.h"
#include "util/numtext.h"

namespace testsupport {

// withKind false leaves out the record class and sub-type (the key's kind,
// which an emptied detail buffer keeps).
template <class R>
std::vector<std::string> RecordFieldView(const R& rec, bool withKind = true) {
  std::vector<std::string> out;
  const FALayout<R>& layout = FALayoutOf<R>();
  for (int i = 0; i < layout.Count; ++i) {
    const FAField<R>& f = layout.Fields[i];
    const std::string name = f.Name;
    if (!withKind && (name == "RecordClass" || name == "SubType")) continue;
    std::string v = name + "=";
    switch (f.Enc) {
      case FAEnc::TXT: v += "[" + rec.*f.Text + "]"; break;
      case FAEnc::PKD:
        v += "[" + (rec.*f.Amount).Text() + "] " + std::to_string(std::bit_cast<uint64_t>(NumValue(rec.*f.Amount)));
        break;
      case FAEnc::I32: v += std::to_string(rec.*f.Int32); break;
      case FAEnc::I16: v += std::to_string(rec.*f.Int16); break;
      case FAEnc::FIL: break;
    }
    out.push_back(v);
  }
  return out;
}

}  // namespace testsupport
