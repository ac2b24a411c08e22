// The version text, set by the build from the project version.
#include "model/version.h"

#ifndef VARNEL_VERSION
#error "the build defines VARNEL_VERSION"
#endif

extern "C" const char *varnel_version(void) { return VARNEL_VERSION; }
