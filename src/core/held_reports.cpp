// Held file reports: packed bytes, one record after another in a
// temporary file (the item, the size, the bytes), or in memory.
#include "core/held_reports.h"

#include <cstdlib>

#include "report/report_pack.h"
#include "util/bytes.h"
#include "util/growth.h"

namespace varnel {

HeldReports::~HeldReports() {
    for (size_t i = 0; i < plain_count_; i++) file_report_free(plain_[i].file);
    std::free(plain_);
    if (spill_ != nullptr) std::fclose(spill_);
    for (size_t i = 0; i < kept_count_; i++) std::free(kept_[i].bytes);
    std::free(kept_);
}

bool HeldReports::keep_in_memory(size_t item, uint8_t *bytes, size_t size) {
    if (append_one(kept_, kept_count_, Packed{item, bytes, size})) return true;
    std::free(bytes);
    return false;
}

bool HeldReports::add(size_t item, FileReport *file) {
    // A run of a few files keeps them as they are; a larger one packs all
    // that come after.
    if (!packing_ && plain_functions_ + file->function_count <= kPlainFunctions) {
        if (append_one(plain_, plain_count_, Plain{item, file})) {
            plain_functions_ += file->function_count;
            return true;
        }
    }
    packing_ = true;
    return keep_packed(item, file);
}

bool HeldReports::keep_packed(size_t item, FileReport *file) {
    uint8_t *bytes = nullptr;
    size_t size = 0;
    int packed = file_report_pack(file, &bytes, &size);
    file_report_free(file);
    if (packed != 0) return false;
    return add_packed(item, bytes, size);
}

bool HeldReports::add_packed(size_t item, uint8_t *bytes, size_t size) {
    packing_ = true;
    if (!spill_tried_) {
        spill_tried_ = true;
        // Made by the C library in its folder for such files, with a name
        // of its own, and removed when closed.
        spill_ = std::tmpfile();
    }
    if (spill_ != nullptr && kept_count_ == 0) {
        bool written = std::fwrite(&item, sizeof item, 1, spill_) == 1 &&
                       std::fwrite(&size, sizeof size, 1, spill_) == 1 && std::fwrite(bytes, 1, size, spill_) == size;
        if (written) {
            std::free(bytes);
            spilled_++;
            return true;
        }
        // A full disk: this one and the rest stay in memory.
    }
    return keep_in_memory(item, bytes, size);
}

bool HeldReports::release(void *context, bool (*take)(void *, size_t, FileReport *)) {
    for (size_t i = 0; i < plain_count_; i++) {
        FileReport *file = plain_[i].file;
        plain_[i].file = nullptr;
        if (!take(context, plain_[i].item, file)) return true;
    }
    if (spilled_ > 0) {
        if (std::fflush(spill_) != 0 || std::fseek(spill_, 0, SEEK_SET) != 0) return false;
        ByteBuffer buffer;
        for (size_t i = 0; i < spilled_; i++) {
            size_t item = 0;
            size_t size = 0;
            if (std::fread(&item, sizeof item, 1, spill_) != 1 || std::fread(&size, sizeof size, 1, spill_) != 1 ||
                !buffer.room(size)) {
                return false;
            }
            FileReport *file =
                std::fread(buffer.data(), 1, size, spill_) == size ? file_report_unpack(buffer.data(), size) : nullptr;
            if (file == nullptr) return false;
            if (!take(context, item, file)) return true;
        }
    }
    for (size_t i = 0; i < kept_count_; i++) {
        FileReport *file = file_report_unpack(kept_[i].bytes, kept_[i].size);
        std::free(kept_[i].bytes);
        kept_[i].bytes = nullptr;
        if (file == nullptr) return false;
        if (!take(context, kept_[i].item, file)) return true;
    }
    return true;
}

}  // namespace varnel
