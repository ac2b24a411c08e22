// File reports held back until a run has seen every file (the whole
// program of precise mode): the first ones as they are, up to a number of
// functions; the rest packed, in a temporary file that is gone once
// closed, or in memory when no such file can be made or written.
#ifndef VARNEL_CORE_HELD_REPORTS_H
#define VARNEL_CORE_HELD_REPORTS_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "report/report.h"

namespace varnel {

class HeldReports {
  public:
    HeldReports() = default;
    HeldReports(const HeldReports &) = delete;
    HeldReports &operator=(const HeldReports &) = delete;
    ~HeldReports();

    // Keeps file (taken over: packed, then freed) as file number item;
    // false when it could not be kept (file is freed all the same).
    bool add(size_t item, FileReport *file);

    // Whether reports are packed now (every report added from here on is):
    // a report at hand already packed may then be added as it is.
    bool packing() const { return packing_; }
    // Keeps the packed bytes of a report (a malloc'd block, taken over) as
    // file number item; only while packing. False when it could not be
    // kept (the bytes are freed all the same).
    bool add_packed(size_t item, uint8_t *bytes, size_t size);

    // Hands each kept report back in the order added, as a new report the
    // callee owns: take(context, item, report) returns false to stop.
    // False when a report could not be read back.
    bool release(void *context, bool (*take)(void *, size_t, FileReport *));

  private:
    struct Packed {
        size_t item;
        uint8_t *bytes;
        size_t size;
    };
    struct Plain {
        size_t item;
        FileReport *file;
    };
    // The functions of the reports kept as they are.
    static constexpr size_t kPlainFunctions = 20000;

    bool keep_in_memory(size_t item, uint8_t *bytes, size_t size);
    bool keep_packed(size_t item, FileReport *file);

    Plain *plain_ = nullptr;
    size_t plain_count_ = 0;
    size_t plain_functions_ = 0;
    bool packing_ = false;
    std::FILE *spill_ = nullptr;
    bool spill_tried_ = false;
    // The reports written whole to the temporary file.
    size_t spilled_ = 0;
    // Once the temporary file fails, the rest is kept in memory: those
    // come after every spilled one.
    Packed *kept_ = nullptr;
    size_t kept_count_ = 0;
};

}  // namespace varnel

#endif
