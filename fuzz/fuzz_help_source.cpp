// The help source reader and the records made from its topics.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "ui/helpbuild.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fwdfuzz::Drive();
  std::vector<HelpSourceTopic> topics;
  std::string message;
  if (ParseHelpSource(std::string(reinterpret_cast<const char*>(data), size), "fuzz", topics, message))
    for (const HelpSourceTopic& t : topics) (void)HelpRecords(t);
  return 0;
}
