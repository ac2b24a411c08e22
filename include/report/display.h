#ifndef VARNEL_REPORT_DISPLAY_H
#define VARNEL_REPORT_DISPLAY_H

/* Texts from the input shown on a terminal: every control character (the
 * bytes below 0x20 and 0x7f, the C1 controls U+0080 to U+009F and the raw
 * bytes 0x80 to 0x9f outside a character) is written escaped, so that a
 * file name cannot move the cursor, clear the screen or forge lines. */

#include <stdio.h>
#include "../model/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Writes text to out with \n, \r and \t for those bytes and \xHH for each
 * byte of the other controls; a null text is written as "(null)", a null
 * out is refused (nothing is written). */
void display_write(FILE *out, const char *text);

#ifdef __cplusplus
}
#endif

#endif
