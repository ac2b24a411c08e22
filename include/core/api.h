#ifndef VARNEL_CORE_API_H
#define VARNEL_CORE_API_H

/* The analysis interface: analyse a file, a directory or an in-memory text.
 * It brings the shared vocabulary (classes, severities) and the run
 * configuration with it. */

#include <stddef.h>
#include <stdint.h>

#include "../model/classes.h"
#include "../model/config.h"
#include "../model/export.h"

#ifdef __cplusplus
extern "C" {
#endif

struct AnalysisReport;
struct FileReport;

/* Analyses the C file at path, or every .c/.h file of the directory at path.
 * config may be null (defaults are used); it is only read. The report
 * belongs to the caller (analysis_report_free); null for a null path. */
VARNEL_API struct AnalysisReport *varnel_analyze(const char *path, const Config *config);

/* Analyses a NUL-terminated C text held in memory; name is the path shown
 * in the report ("<string>" when null). The report belongs to the caller. */
VARNEL_API struct AnalysisReport *varnel_analyze_source(const char *source, const char *name, const Config *config);

/* One input of a run: the file or directory at path, or, when text is not
 * null, that NUL-terminated text reported under path. Both are borrowed. */
typedef struct VarnelInput {
    const char *path;
    const char *text;
} VarnelInput;

/* Analyses the inputs in order into one report, each as varnel_analyze or
 * varnel_analyze_source would. The report belongs to the caller; null for
 * null inputs with a nonzero count, or when a file could not be kept in the
 * report. */
VARNEL_API struct AnalysisReport *varnel_analyze_inputs(const VarnelInput *inputs, size_t count, const Config *config);

/* Takes each file report of a run as soon as it and every one before it are
 * done, in report order, and becomes its owner (file_report_free). Returns
 * nonzero to go on, zero to end the run there. */
typedef int (*VarnelFileSink)(void *context, struct FileReport *file);

/* Analyses the inputs as varnel_analyze_inputs does, but hands each file
 * report to sink instead of keeping it, so that only the files being
 * analysed are in memory. The report returned belongs to the caller and
 * holds no files, only the run's timestamp, version and duration; null for
 * a null sink, null inputs with a nonzero count, or when a file report
 * could not be made. */
VARNEL_API struct AnalysisReport *varnel_analyze_inputs_each(const VarnelInput *inputs, size_t count,
                                                             const Config *config, VarnelFileSink sink, void *context);

/* One file's results from a partial run (config->partial): its place in
 * the whole run, its report, and its summaries in precise mode. */
typedef struct VarnelPart {
    size_t place;
    struct FileReport *file;
    const uint8_t *summaries;
    size_t summary_size;
} VarnelPart;

/* The report of the whole run whose files' results are parts (count of
 * them, in the order of their places; the reports are taken over, the
 * summaries only read) and whose binary files left out are skipped, as one
 * run with config over all of them gives it: in precise mode the
 * whole-program pass is made over the parts' summaries. Null, with errno
 * EINVAL when the summaries are not whole ones of this build, or ENOMEM
 * when memory runs out (the reports are freed all the same). */
VARNEL_API struct AnalysisReport *varnel_merge(VarnelPart *parts, size_t count, const char *const *skipped,
                                               size_t skipped_count, const Config *config);

/* The files of the folder at path that a run with config analyses (one
 * level deep, or the whole tree with config->recursive), in their order. A
 * null-terminated array owned by the caller (varnel_list_free); null for
 * null arguments, a folder that cannot be read, or exhausted memory. */
VARNEL_API char **varnel_list_folder(const char *path, const Config *config);

/* A path a listing could not read, and why: an errno value, or
 * VARNEL_TOO_DEEP for a folder nested deeper than a walk enters (256
 * levels below the folder given). */
typedef struct VarnelUnread {
    char *path;
    int error;
} VarnelUnread;

enum { VARNEL_TOO_DEEP = -1 };

/* As varnel_list_folder, and what could not be read on the way (the
 * folder itself, a subfolder, a path too long) noted in *unread, *unread_count
 * records sorted by path and owned by the caller (varnel_unread_free). */
VARNEL_API char **varnel_list_folder_noting(const char *path, const Config *config, VarnelUnread **unread,
                                            size_t *unread_count);

/* Releases the records and their paths; null is ignored. */
VARNEL_API void varnel_unread_free(VarnelUnread *unread, size_t count);

/* Releases a list varnel_list_folder gave; null is ignored. */
VARNEL_API void varnel_list_free(char **list);

#ifdef __cplusplus
}
#endif

#endif
