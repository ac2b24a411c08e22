// Progress of a long run on standard error, when it is a terminal: files
// done of the total and the rate, redrawn on one line; never in a pipe and
// never in the report.
#ifndef VARNEL_CLI_PROGRESS_H
#define VARNEL_CLI_PROGRESS_H

#include <chrono>
#include <cstddef>

namespace varnel::cli {

class Progress {
  public:
    // Shown only when enabled and the run lasts longer than about a second.
    Progress(size_t total, bool enabled);
    Progress(const Progress &) = delete;
    Progress &operator=(const Progress &) = delete;
    ~Progress() { finish(); }
    // A file done: its path, for its size.
    void done(const char *path);
    // Clears the line, if one was drawn.
    void finish();

  private:
    using Clock = std::chrono::steady_clock;
    size_t total_;
    bool enabled_;
    size_t files_ = 0;
    double bytes_ = 0;
    Clock::time_point start_;
    Clock::time_point last_;
    bool drawn_ = false;
};

}  // namespace varnel::cli

#endif
