// Temporary stand-ins for engine routines whose own area has not landed yet
// (see engine/standins.h); none remains.
#include "engine/standins.h"
