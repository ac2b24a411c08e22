#ifndef VARNEL_MODEL_EXPORT_H
#define VARNEL_MODEL_EXPORT_H

/* VARNEL_API marks the functions of the installed interface: the only
 * names the installed library exports. */
#if defined(__GNUC__)
#define VARNEL_API __attribute__((visibility("default")))
#else
#define VARNEL_API
#endif

#endif
