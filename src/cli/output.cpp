// Writing a report file whole, or not at all.
#include "cli/output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace varnel::cli {

namespace {

// The file a write to path ends in: path itself, or the end of the chain of
// symbolic links it starts (which need not exist yet).
std::string link_target(const char *path) {
    std::string current = path;
    for (int hops = 0; hops < 40; hops++) {
        struct stat status {};
        if (lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return current;
        std::vector<char> buffer(static_cast<size_t>(status.st_size > 0 ? status.st_size : 255) + 1);
        ssize_t length = readlink(current.c_str(), buffer.data(), buffer.size());
        if (length < 0 || static_cast<size_t>(length) >= buffer.size()) return current;
        std::string next(buffer.data(), static_cast<size_t>(length));
        size_t slash = current.rfind('/');
        if (next.empty() || next[0] == '/' || slash == std::string::npos) {
            current = next;
        } else {
            current = current.substr(0, slash + 1) + next;
        }
    }
    return current;
}

}  // namespace

bool write_file_atomically(const char *path, const ReportText &write) {
    std::string target = link_target(path);
    struct stat existing {};
    bool exists = stat(target.c_str(), &existing) == 0;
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
    size_t slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string temporary = folder + (slash == std::string::npos ? "/." : ".") + name + ".XXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0) return false;
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, exists ? (existing.st_mode & 07777) : (0666 & ~mask));
    std::FILE *out = fdopen(fd, "w");
    if (out == nullptr) {
        int error = errno;
        close(fd);
        unlink(temporary.c_str());
        errno = error;
        return false;
    }
    errno = 0;
    bool failed = !write(out) || std::fflush(out) != 0 || std::ferror(out) != 0;
    int error = failed ? reason(errno) : 0;
    if (std::fclose(out) != 0 && !failed) {
        failed = true;
        error = errno;
    }
    if (!failed && std::rename(temporary.c_str(), target.c_str()) != 0) {
        failed = true;
        error = errno;
    }
    if (failed) unlink(temporary.c_str());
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
