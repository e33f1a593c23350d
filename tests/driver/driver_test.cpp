// The driver's run state and what the asset loop shows while it runs.
#include "driver/driver.h"

#include "database/records.h"
#include "tests/driver/driver_fixture.h"

namespace {

class DriverRunTest : public DriverTest {
 protected:
  void TearDown() override {
    ResetDriverState();
    ResetFARecords();
    DriverTest::TearDown();
  }
};

// The running count of row 24 stays right for entities of any size: past
// 32,767 assets it goes on counting instead of turning negative.
TEST_F(DriverRunTest, RunningCountOfLargeEntities) {
  SCREENSET();
  FAMasterAsset.AssetNumber = "  A-100     ";
  const struct {
    int Before;
    const char* Shown;
  } cases[] = {
      {0, " Assets Processed: 1   Asset: A-100"},
      {32766, " Assets Processed: 32767   Asset: A-100"},
      {32767, " Assets Processed: 32768   Asset: A-100"},
      {99999, " Assets Processed: 100000   Asset: A-100"},
  };
  for (const auto& c : cases) {
    DRIVER.AssetsProcessed = c.Before;
    ++DRIVER.AssetsProcessed;  // the loop's count of one more master asset
    ShowAssetProgress();
    EXPECT_EQ(Row(24), c.Shown) << c.Before;
    EXPECT_GT(DRIVER.AssetsProcessed, c.Before);
  }
}

}  // namespace
