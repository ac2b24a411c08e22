// The measures other tools report, added to a file's functions: fields
// with config's metrics, findings where one passes config's limits.
// Internal to the core.
#ifndef VARNEL_CORE_FILE_METRICS_H
#define VARNEL_CORE_FILE_METRICS_H

#include <cstddef>

#include "model/config.h"
#include "report/report.h"

namespace varnel {

// From the file's text (length bytes); false when memory ran out.
bool add_metrics(const char *text, size_t length, const Config *config, FileReport *file);

}  // namespace varnel

#endif
