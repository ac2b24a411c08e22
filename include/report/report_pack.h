/* A file report as one block of bytes and back: for holding many reports in
 * little room, or for keeping them outside the process. The bytes hold
 * every field the writers show; a loop's syntax node is not kept. */
#ifndef VARNEL_REPORT_REPORT_PACK_H
#define VARNEL_REPORT_REPORT_PACK_H

#include <stddef.h>
#include <stdint.h>

#include "../model/export.h"
#include "report.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Writes file into a new malloc'd block (*bytes, *size; the caller frees
 * it). 0, or -1 for a null argument or exhausted memory (nothing is then
 * returned). */
VARNEL_API int file_report_pack(const FileReport *file, uint8_t **bytes, size_t *size);

/* The report packed in bytes; null when the bytes are not a whole packed
 * report of this version or memory runs out. */
VARNEL_API FileReport *file_report_unpack(const uint8_t *bytes, size_t size);

#ifdef __cplusplus
}
#endif

#endif
