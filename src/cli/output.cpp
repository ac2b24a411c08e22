// Writing a report file whole, or not at all.
#include "cli/output.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

namespace varnel::cli {

namespace {

// Holds SIGINT, SIGTERM and SIGHUP back for its lifetime; one that came
// meanwhile is delivered when it ends.
class SignalsHeld {
  public:
    SignalsHeld() {
        sigset_t stopping;
        sigemptyset(&stopping);
        sigaddset(&stopping, SIGINT);
        sigaddset(&stopping, SIGTERM);
        sigaddset(&stopping, SIGHUP);
        pthread_sigmask(SIG_BLOCK, &stopping, &before_);
    }
    ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
    SignalsHeld(const SignalsHeld &) = delete;
    SignalsHeld &operator=(const SignalsHeld &) = delete;

  private:
    sigset_t before_{};
};

}  // namespace

bool write_file_atomically(const char *path, const ReportText &write) {
    struct stat existing {};
    bool exists = stat(path, &existing) == 0;
    // errno tells why it failed (ENOMEM when the text could not be made).
    auto reason = [](int error) { return error != 0 ? error : ENOMEM; };
    if (exists && !S_ISREG(existing.st_mode)) {
        std::FILE *out = std::fopen(path, "w");
        if (out == nullptr) return false;
        errno = 0;
        bool failed = !write(out) || std::fflush(out) != 0 || std::ferror(out) != 0;
        int error = reason(errno);
        if (std::fclose(out) != 0 && !failed) {
            failed = true;
            error = errno;
        }
        errno = error;
        return !failed;
    }
    // A symbolic link at the path is itself replaced, never the file it
    // leads to: a link planted in a shared folder cannot redirect the
    // write. The new file keeps the mode of the file it replaces, and a
    // replaced link's target lends nothing.
    struct stat own {};
    bool link = lstat(path, &own) == 0 && S_ISLNK(own.st_mode);
    bool keep_mode = exists && !link;
    std::string target = path;
    size_t slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string prefix = folder + (slash == std::string::npos ? "/." : ".") + name + ".";
    mode_t mask = umask(0);
    umask(mask);
    mode_t mode = keep_mode ? (existing.st_mode & 07777) : (0666 & ~mask);
    // The report is written to a file without a name, so that nothing
    // stays behind when the run is stopped midway, by any signal; it gets
    // its name beside the path only once it is whole. Where the file
    // system cannot make such a file, a named temporary file is used.
    int fd = access("/proc/self/fd", X_OK) == 0 ? open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600) : -1;
    bool anonymous = fd >= 0;
    std::string temporary = prefix + "XXXXXX";
    if (!anonymous) fd = mkstemp(temporary.data());
    if (fd < 0) return false;
    fchmod(fd, mode);
    std::FILE *out = fdopen(fd, "w");
    if (out == nullptr) {
        int error = errno;
        close(fd);
        if (!anonymous) unlink(temporary.c_str());
        errno = error;
        return false;
    }
    errno = 0;
    bool failed = !write(out) || std::fflush(out) != 0 || std::ferror(out) != 0;
    int error = failed ? reason(errno) : 0;
    {
        // Between naming the file and renaming it over the path, the
        // signals that stop a run wait.
        SignalsHeld held;
        if (!failed && anonymous) {
            std::string descriptor = "/proc/self/fd/" + std::to_string(fd);
            std::random_device random;
            bool named = false;
            for (int attempt = 0; attempt < 100 && !named; attempt++) {
                char suffix[16];
                std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
                temporary = prefix + suffix;
                named = linkat(AT_FDCWD, descriptor.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0;
                if (!named && errno != EEXIST) break;
            }
            if (!named) {
                failed = true;
                error = errno;
            }
        }
        if (std::fclose(out) != 0 && !failed) {
            failed = true;
            error = errno;
            unlink(temporary.c_str());
        } else if (!failed && std::rename(temporary.c_str(), target.c_str()) != 0) {
            failed = true;
            error = errno;
            unlink(temporary.c_str());
        } else if (failed && !anonymous) {
            unlink(temporary.c_str());
        }
    }
    errno = error;
    return !failed;
}

bool stdout_failed() {
    int error = errno;
    if (std::fflush(stdout) != 0) error = errno;
    if (std::ferror(stdout) == 0) return false;
    std::fprintf(stderr, "Error: Cannot write the report: %s\n", std::strerror(error != 0 ? error : EIO));
    return true;
}

}  // namespace varnel::cli
