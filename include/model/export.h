#ifndef VARNEL_MODEL_EXPORT_H
#define VARNEL_MODEL_EXPORT_H

/* VARNEL_API marks the functions of the installed interface: the only
 * names the installed library exports. A function a public header declares
 * without it (the detectors' entry points, which take a syntax tree only
 * the library builds; the display helper) is the library's own. */
#if defined(__GNUC__)
#define VARNEL_API __attribute__((visibility("default")))
#else
#define VARNEL_API
#endif

#endif
