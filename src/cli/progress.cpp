// Progress of a long run on standard error.
#include "cli/progress.h"

#include <sys/stat.h>

#include <cstdio>

namespace varnel::cli {

Progress::Progress(size_t total, bool enabled) : total_(total), enabled_(enabled), start_(Clock::now()) {
    last_ = start_;
}

void Progress::done(const char *path) {
    if (!enabled_) return;
    files_++;
    struct stat status {};
    // A file whose size stat cannot read still counts as done; only its bytes, which feed the
    // rate, are left out.
    if (path != nullptr && stat(path, &status) == 0 && status.st_size > 0)
        bytes_ += static_cast<double>(status.st_size);
    Clock::time_point now = Clock::now();
    // After a second, five times a second at most.
    if (now - start_ < std::chrono::seconds(1) || (drawn_ && now - last_ < std::chrono::milliseconds(200))) return;
    last_ = now;
    double seconds = std::chrono::duration<double>(now - start_).count();
    // Megabytes of a million bytes: 50,000,000 bytes after 2 seconds shows 25.0 MB/s.
    double rate = seconds > 0 ? bytes_ / seconds / 1e6 : 0;
    if (total_ > 0) {
        // A carriage return and an erase to the end of the line overwrite the previous draw.
        std::fprintf(stderr, "\r\033[K%zu of %zu files, %.1f MB/s", files_, total_, rate);
    } else {
        std::fprintf(stderr, "\r\033[K%zu files, %.1f MB/s", files_, rate);
    }
    std::fflush(stderr);
    drawn_ = true;
}

void Progress::finish() {
    if (!drawn_) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    drawn_ = false;
}

}  // namespace varnel::cli
