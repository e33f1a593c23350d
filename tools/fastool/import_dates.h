// What the import says about an asset's dates and retired amounts before
// it is calculated: dates that the years never reach or that come before
// the asset, retired costs that are more than the cost or below 0, and
// records of one kind without the record or method they belong with. The
// asset is imported as given; each text is one warning.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "database/entitybuild.h"

// currentEnd: the entity's current fiscal year end (MMDDYYYY).
std::vector<std::string> AssetDateWarnings(const BuildAssetBook& r, int32_t currentEnd);
