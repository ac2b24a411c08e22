#ifndef VARNEL_MODEL_VERSION_H
#define VARNEL_MODEL_VERSION_H

/* The analyzer's version, taken from the build's project version. */
#include "export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The version text ("0.1.0"); static, never release it. */
VARNEL_API const char *varnel_version(void);

#ifdef __cplusplus
}
#endif

#endif
