// Year-end roll-forward of an asset's array form: the closing year's
// depreciation goes into the prior accumulated depreciation, the life
// shrinks by the months taken, one-year entries and overrides are cleared,
// a retired share leaves the amounts, a method switch becomes permanent.
// Works on the array form only; nothing is written to the database.
#pragma once

// Rolls the array form forward one fiscal year (the closing year is the one
// just projected; its date parts are in Projection).
void CloseYear();

// Empties the retirement data of the array form.
void ClearRetirement();
