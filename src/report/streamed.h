// The formats written a file at a time (report/report_stream.h): each
// writes a file's parts into its sections, temporary files, while the run
// goes on, and the whole report once the run is over.
#ifndef VARNEL_REPORT_STREAMED_H
#define VARNEL_REPORT_STREAMED_H

#include <cstdio>

#include "report/formats.h"
#include "report/report.h"

namespace varnel {

// The temporary files a streamed format writes its parts into, in the
// order they are copied out; the files are unnamed and go with the record.
class Sections {
  public:
    static constexpr size_t kMost = 2;

    Sections() = default;
    Sections(const Sections &) = delete;
    Sections &operator=(const Sections &) = delete;
    ~Sections();

    // Makes count temporary files; false when one cannot be made.
    bool open(size_t count);
    std::FILE *at(size_t index) const { return files_[index]; }
    // Whether every write into the sections went through.
    bool written() const;
    // Writes out the buffers, then says whether every write went through.
    bool flush() const;
    // Copies section index to out from its start, through strip when given.
    bool copy(size_t index, std::FILE *out, class EscapeStrip *strip = nullptr) const;

  private:
    std::FILE *files_[kMost] = {};
    size_t count_ = 0;
};

// Drops the terminal's escape sequences from text written in pieces: an
// escape byte, the byte after it, and when that is '[' everything up to
// and with the sequence's final byte ('@' to '~').
class EscapeStrip {
  public:
    void write(const char *bytes, size_t size, std::FILE *out);

  private:
    enum class State { text, escape, sequence } state_ = State::text;
};

// Writes size bytes to out, through strip when given.
void write_text(const char *bytes, size_t size, std::FILE *out, EscapeStrip *strip);

// A format written a file at a time.
class StreamedWriter {
  public:
    virtual ~StreamedWriter() = default;
    // How many sections the format's parts go into.
    virtual size_t section_count() const = 0;
    // Writes the parts of file into sections; false when memory ran out.
    virtual bool add_file(const FileReport &file, const Sections &sections) = 0;
    // Writes the whole report to out: the summary of run (timestamp,
    // version, duration) with totals, and the sections in their places.
    virtual bool finish(const AnalysisReport &run, const ReportTotals &totals, const Sections &sections,
                        std::FILE *out) = 0;
};

// The streamed writer of format (as the format table names it) with
// options: a new writer that the caller deletes; null for a format written
// whole only, or when memory ran out.
StreamedWriter *new_stream(const ReportFormat *format, const FormatOptions &options);

// The streamed writers of the formats that have one; each returns a new
// writer (null when memory ran out) that the caller deletes.
StreamedWriter *new_terminal_stream(const FormatOptions &options);
StreamedWriter *new_json_stream(const FormatOptions &options);
StreamedWriter *new_gcc_stream(const FormatOptions &options);
StreamedWriter *new_sarif_stream(const FormatOptions &options);
StreamedWriter *new_codeclimate_stream(const FormatOptions &options);

}  // namespace varnel

#endif
