// Book-level values (EntityValue, EntityText) and the statutory dates.
#pragma once

// Clears the book-level values and computes the statutory dates as Julian
// day numbers. Run once at start-up, after DEPRDIMS and before the header
// values are loaded into EntityValue.
void CLEARENT();
