// Reports written a file at a time: the temporary sections, the escape
// filter, and the dispatch to each format's streamed writer.
#include "report/report_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <new>

#include "report/streamed.h"

// Owns the format's streamed writer and its temporary sections. totals accumulates across every
// added file, and failed stays set once any step fails.
struct ReportStream {
    varnel::Sections sections;
    ReportTotals totals{};
    varnel::StreamedWriter *writer = nullptr;
    bool failed = false;

    ~ReportStream() { delete writer; }
};

namespace varnel {

Sections::~Sections() {
    // tmpfile files are removed when they are closed, so nothing is left behind.
    for (size_t i = 0; i < count_; i++) std::fclose(files_[i]);
}

bool Sections::open(size_t count) {
    // Opens files until count_ reaches count. Files already open are kept, so a second call with
    // the same count opens none, and files opened before a failure are closed by the destructor.
    if (count > kMost) return false;
    while (count_ < count) {
        std::FILE *file = std::tmpfile();
        if (file == nullptr) return false;
        // With standard output or error closed the file would take its
        // place, and the report meant for it would go into the file.
        if (fileno(file) <= STDERR_FILENO) {
            // Duplicates to the lowest free descriptor above standard error, marked close-on-exec.
            // Closing the original then frees the low descriptor again.
            int moved = fcntl(fileno(file), F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
            std::fclose(file);
            file = moved >= 0 ? fdopen(moved, "w+") : nullptr;
            if (file == nullptr) {
                if (moved >= 0) close(moved);
                return false;
            }
        }
        files_[count_++] = file;
    }
    return true;
}

bool Sections::flush() const {
    // A failed flush shows up as the stream's error flag, which written then checks.
    for (size_t i = 0; i < count_; i++) std::fflush(files_[i]);
    return written();
}

bool Sections::written() const {
    for (size_t i = 0; i < count_; i++) {
        if (std::ferror(files_[i]) != 0) return false;
    }
    return true;
}

bool Sections::copy(size_t index, std::FILE *out, EscapeStrip *strip) const {
    if (index >= count_) return false;
    std::FILE *from = files_[index];
    // Pending writes must reach the file before it is rewound and read from its start.
    if (std::fflush(from) != 0 || std::fseek(from, 0, SEEK_SET) != 0) return false;
    char buffer[8 * 1024];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, from)) > 0) write_text(buffer, got, out, strip);
    bool read = std::ferror(from) == 0;
    // Later parts are appended after what was written.
    return std::fseek(from, 0, SEEK_END) == 0 && read;
}

void write_text(const char *bytes, size_t size, std::FILE *out, EscapeStrip *strip) {
    if (strip != nullptr) {
        strip->write(bytes, size, out);
    } else {
        std::fwrite(bytes, 1, size, out);
    }
}

// Drops terminal escape sequences. state_ carries over between calls, so a sequence split across
// two chunks is still dropped. Example: "a\033[31mb" writes "a" at the escape, skips "[31m"
// through its final byte 'm', then writes "b". An escape not followed by '[' drops that next byte
// as well.
void EscapeStrip::write(const char *bytes, size_t size, std::FILE *out) {
    size_t start = 0;
    for (size_t i = 0; i < size; i++) {
        char byte = bytes[i];
        switch (state_) {
            case State::text:
                if (byte != '\033') continue;
                std::fwrite(bytes + start, 1, i - start, out);
                state_ = State::escape;
                break;
            case State::escape: state_ = byte == '[' ? State::sequence : State::text; break;
            case State::sequence:
                if (byte >= '@' && byte <= '~') state_ = State::text;
                break;
        }
        // Each byte handled by the switch is not written, so start moves past it.
        start = i + 1;
    }
    // The pending plain bytes are written only when the chunk ends outside an escape.
    if (state_ == State::text && start < size) std::fwrite(bytes + start, 1, size - start, out);
}

}  // namespace varnel

extern "C" {

ReportStream *report_stream_create(const ReportFormat *format, const FormatOptions *options) {
    if (format == nullptr) return nullptr;
    FormatOptions given{};
    if (options != nullptr) given = *options;
    // The deleter frees the stream on every early return.
    std::unique_ptr<ReportStream, decltype(&report_stream_free)> stream(new (std::nothrow) ReportStream,
                                                                        report_stream_free);
    if (!stream) return nullptr;
    stream->writer = varnel::new_stream(format, given);
    // Opens one temporary file for each section the writer asks for.
    if (stream->writer == nullptr || !stream->sections.open(stream->writer->section_count())) return nullptr;
    return stream.release();
}

int report_stream_add_file(ReportStream *stream, const FileReport *file) {
    if (stream == nullptr || file == nullptr) return -1;
    // The totals count the file even when the writer then fails.
    report_totals_add_file(&stream->totals, file);
    if (!stream->writer->add_file(*file, stream->sections) || !stream->sections.written()) stream->failed = true;
    return stream->failed ? -1 : 0;
}

int report_stream_check(ReportStream *stream) {
    if (stream == nullptr) return -1;
    if (!stream->sections.flush()) stream->failed = true;
    return stream->failed ? -1 : 0;
}

const ReportTotals *report_stream_totals(const ReportStream *stream) {
    return stream != nullptr ? &stream->totals : nullptr;
}

int report_stream_finish(ReportStream *stream, const AnalysisReport *run, FILE *out) {
    // A stream that failed earlier is never finished.
    if (stream == nullptr || run == nullptr || out == nullptr || stream->failed) return -1;
    return stream->writer->finish(*run, stream->totals, stream->sections, out) ? 0 : -1;
}

void report_stream_free(ReportStream *stream) { delete stream; }

}  // extern "C"
