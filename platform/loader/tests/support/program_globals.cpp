// The platform tests link the platform layers alone; the program-wide values that the
// loader reads (ExeFolder) are defined by common/, which the tests set directly.
#include "common/Globals.cpp"
