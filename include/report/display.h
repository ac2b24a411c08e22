#ifndef VARNEL_REPORT_DISPLAY_H
#define VARNEL_REPORT_DISPLAY_H

/* Texts from the input shown on a terminal: every control byte (below 0x20,
 * and 0x7f) is written escaped, so that a file name cannot move the cursor,
 * clear the screen or forge lines. */

#include <stdio.h>
#include "../model/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Writes text to out with \n, \r and \t for those bytes and \xHH for the
 * other control bytes; a null text is written as "(null)". */
void display_write(FILE *out, const char *text);

#ifdef __cplusplus
}
#endif

#endif
