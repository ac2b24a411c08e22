// A file report as bytes and back. One description of each record serves
// both directions: a visitor walks the record's fields in order, and the
// writer reads each field while the reader fills it in. Numbers are
// variable-length (seven bits a byte), texts a length (0 for none, else
// length + 1) and their bytes, doubles their eight bytes as stored.
#include "report/report_pack.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "analyzers/loop_detector.h"
#include "analyzers/recursion_detector.h"
#include "util/bytes.h"
#include "util/growth.h"

namespace {

// The first four bytes of every packed report. file_report_unpack refuses any input that does not
// start with them, and the reader's walk begins after them.
constexpr uint8_t kMagic[4] = {'V', 'R', 'P', 1};

// Collects the packed bytes in a growing buffer. Once an append fails, failed_ stays set and every
// later write is skipped, so a visit can run to its end and the caller checks failed() once.
class Writer {
  public:
    // Lets the shared visit code pick the writing or the reading branch with if constexpr.
    static constexpr bool kReading = false;

    bool failed() const { return failed_; }
    void fail() { failed_ = true; }
    // Hands the buffer and its length to the caller; file_report_pack passes them on to its own
    // caller.
    uint8_t *release(size_t *size) { return bytes_.release(size); }

    void raw(const void *data, size_t length) {
        if (!failed_ && !bytes_.append(data, length)) failed_ = true;
    }
    void unsigned_number(uint64_t value) {
        if (!failed_ && !bytes_.append_number(value)) failed_ = true;
    }
    // Signed values as zigzag numbers: small magnitudes stay short.
    template <typename T>
    void number(T &value) {
        if constexpr (std::is_same_v<T, bool>) {
            unsigned_number(value ? 1 : 0);
        } else if constexpr (std::is_enum_v<T> || std::is_signed_v<T>) {
            auto v = static_cast<int64_t>(value);
            // Enums go through the signed branch too. Worked example: -3 gives (-6 as unsigned)
            // XOR all ones = 5, and 3 gives 6 XOR 0 = 6.
            unsigned_number((static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63));
        } else {
            unsigned_number(value);
        }
    }
    void real(double &value) { raw(&value, sizeof value); }
    void text(char *&value) {
        // A null text is 0, and a text of n bytes is n + 1 followed by its bytes. So "ab" is 3,
        // 'a', 'b', and an empty text (1) stays distinct from none. No terminating zero is
        // written.
        if (value == nullptr) {
            unsigned_number(0);
            return;
        }
        size_t length = std::strlen(value);
        unsigned_number(length + 1);
        raw(value, length);
    }
    // A count of entries; the entries follow.
    template <typename T>
    bool count(T *&, size_t &count) {
        // The array itself is ignored: only the count goes out, and items then visits each of the
        // caller's entries.
        unsigned_number(count);
        return !failed_;
    }
    // Whether an optional record is there; it follows when it is.
    template <typename T>
    bool present(T *&record) {
        // Writes 1 or 0. The return tells the caller to visit the record only when there is one.
        unsigned_number(record != nullptr ? 1 : 0);
        return record != nullptr;
    }

  private:
    varnel::ByteBuffer bytes_;
    bool failed_ = false;
};

// Walks the packed bytes from at_ to end_. Failure is sticky as in Writer: after one, numbers read
// as 0 and texts as null, so a visit runs to its end and the caller checks failed() and at_end()
// afterwards.
class Reader {
  public:
    static constexpr bool kReading = true;
    // The range is borrowed. The reader neither copies nor frees it, so the caller's bytes must
    // outlive the read.
    Reader(const uint8_t *bytes, size_t size) : at_(bytes), end_(bytes + size) {}

    bool failed() const { return failed_; }
    bool at_end() const { return at_ == end_; }
    void fail() { failed_ = true; }

    bool raw(void *data, size_t length) {
        // Compares length with the bytes left rather than adding length to at_, so a huge length
        // cannot carry the pointer past end_.
        if (failed_ || static_cast<size_t>(end_ - at_) < length) {
            failed_ = true;
            return false;
        }
        std::memcpy(data, at_, length);
        at_ += length;
        return true;
    }
    uint64_t unsigned_number() {
        uint64_t value = 0;
        if (failed_ || !varnel::get_number(at_, end_, &value)) failed_ = true;
        // After any failure this yields 0, which counts and presence flags read as none.
        return failed_ ? 0 : value;
    }
    template <typename T>
    void number(T &value) {
        uint64_t raw_value = unsigned_number();
        if constexpr (std::is_same_v<T, bool>) {
            value = raw_value != 0;
        } else if constexpr (std::is_enum_v<T> || std::is_signed_v<T>) {
            // Undoes the zigzag. ~(raw & 1) + 1 is 0 for an even raw value and all ones for an odd
            // one, so raw 5 gives 2 XOR all ones = -3, and raw 6 gives 3.
            auto v = static_cast<int64_t>((raw_value >> 1) ^ (~(raw_value & 1) + 1));
            value = static_cast<T>(v);
        } else {
            value = static_cast<T>(raw_value);
        }
    }
    void real(double &value) { raw(&value, sizeof value); }
    void text(char *&value) {
        // Cleared first, so on any failure the field is null rather than left as it was.
        value = nullptr;
        uint64_t length = unsigned_number();
        if (length == 0 || failed_) return;
        // Removes the +1 the writer added, so a stored 3 becomes a two-byte text.
        length--;
        if (static_cast<uint64_t>(end_ - at_) < length) {
            failed_ = true;
            return;
        }
        value = varnel::copy_bytes(reinterpret_cast<const char *>(at_), length);
        if (value == nullptr) failed_ = true;
        at_ += length;
    }
    // A zero-filled array of the count read; false when there is none to
    // fill (no entries, or a failure).
    template <typename T>
    bool count(T *&items, size_t &count) {
        // Cleared first, so a failed read leaves an empty, null array.
        items = nullptr;
        count = 0;
        uint64_t n = unsigned_number();
        // Each entry takes at least one byte.
        if (failed_ || n > static_cast<uint64_t>(end_ - at_)) {
            failed_ = true;
            return false;
        }
        // No entries: returns true with a null array, so items visits nothing.
        if (n == 0) return true;
        // calloc zeroes every entry, so the pointer fields of entries not yet read, or never read
        // after a failure, are null.
        items = static_cast<T *>(std::calloc(n, sizeof(T)));
        if (items == nullptr) {
            failed_ = true;
            return false;
        }
        count = n;
        return true;
    }
    // Marks the bytes as none this program wrote.
    void refuse() { failed_ = true; }
    template <typename T>
    bool present(T *&record) {
        // Cleared first. The record is allocated zeroed, and only when the flag is nonzero, so its
        // own optional parts start out absent.
        record = nullptr;
        if (unsigned_number() == 0 || failed_) return false;
        record = varnel::new_zeroed<T>();
        if (record == nullptr) failed_ = true;
        return record != nullptr;
    }

  private:
    const uint8_t *at_;
    const uint8_t *end_;
    bool failed_ = false;
};

// An array with its count, each item visited by one.
template <typename IO, typename T, typename One>
void items(IO &io, T *&array, size_t &count, One one) {
    // For a reader, count allocates the array and returns false when there is nothing to visit or
    // it failed. For a writer, it writes the count and returns false only after a failure.
    if (!io.count(array, count)) return;
    // After a failure partway through, the remaining entries are still visited, but each read or
    // write does nothing and a reader's entries stay zeroed.
    for (size_t i = 0; i < count; i++) one(array[i]);
}

// An array of ints (lines) with its count.
template <typename IO>
void lines(IO &io, int *&array, size_t &count) {
    items(io, array, count, [&](int &line) { io.number(line); });
}

template <typename IO>
void texts(IO &io, char **&array, size_t &count) {
    items(io, array, count, [&](char *&text) { io.text(text); });
}

template <typename IO>
void visit(IO &io, LoopVariable &v) {
    // This field order is the packed layout for both directions. Inserting, removing or reordering
    // a field here changes what is written and what is expected when reading.
    io.text(v.name);
    io.number(v.line);
    io.number(v.has_constant_bound);
    io.number(v.constant_bound);
    io.number(v.has_variable_bound);
    io.text(v.bound_name);
    io.number(v.is_halving);
    io.number(v.is_doubling);
}

template <typename IO>
void visit(IO &io, LoopDetail &d) {
    io.number(d.kind);
    io.number(d.start_line);
    io.number(d.end_line);
    io.number(d.nesting_level);
    items(io, d.variables, d.variable_count, [&](LoopVariable &v) { visit(io, v); });
    // The capacity is set to the count, so a read record's array is exactly full.
    d.variable_capacity = d.variable_count;
    io.number(d.has_expensive_calls);
    texts(io, d.expensive_calls, d.expensive_call_count);
    d.expensive_call_capacity = d.expensive_call_count;
}

// Where each loop stands in a function's list of loops, by address.
class LoopIndex {
  public:
    LoopIndex() = default;
    // The index owns entries_, and copying is deleted so that it is freed once.
    LoopIndex(const LoopIndex &) = delete;
    LoopIndex &operator=(const LoopIndex &) = delete;
    ~LoopIndex() { std::free(entries_); }

    bool build(LoopDetail *const *loops, size_t count) {
        // Pairs each loop's address with its position and sorts by address, so of() finds a
        // child's position by binary search instead of scanning the list once per child.
        entries_ = static_cast<Entry *>(std::malloc(count * sizeof(Entry)));
        if (entries_ == nullptr) return false;
        for (size_t i = 0; i < count; i++) entries_[i] = Entry{loops[i], i};
        count_ = count;
        // std::less gives a total order over unrelated pointers, which the built-in < does not
        // promise.
        std::sort(entries_, entries_ + count_,
                  [](const Entry &x, const Entry &y) { return std::less<const LoopDetail *>()(x.loop, y.loop); });
        return true;
    }
    // The index of loop; the count when it is not in the list.
    size_t of(const LoopDetail *loop) const {
        // Finds the first entry whose address is not below loop. It is a match only when the
        // address is equal.
        const Entry *at = std::lower_bound(entries_, entries_ + count_, loop, [](const Entry &e, const LoopDetail *l) {
            return std::less<const LoopDetail *>()(e.loop, l);
        });
        // Example: for a list of 4 loops an address not in it gives 4, and the reader refuses that
        // index because a child must be below the count.
        return at != entries_ + count_ && at->loop == loop ? at->index : count_;
    }

  private:
    struct Entry {
        const LoopDetail *loop;
        size_t index;
    };
    Entry *entries_ = nullptr;
    size_t count_ = 0;
};

// The loops in their order (before each loop its parent, the roots with
// no parent); each loop's children as the indices of the list.
template <typename IO>
void visit(IO &io, LoopAnalysis &a) {
    io.text(a.function_name);
    io.number(a.max_depth);
    io.number(a.total_loops);
    // For a reader this allocates the array of loop pointers, all null.
    if (!io.count(a.loops, a.loop_count)) return;
    a.loop_capacity = a.loop_count;
    // Only the writer builds the index; the reader refers to loops by position directly.
    [[maybe_unused]] LoopIndex index;
    if constexpr (!IO::kReading) {
        if (!index.build(a.loops, a.loop_count)) io.fail();
    } else {
        for (size_t i = 0; i < a.loop_count; i++) {
            // Every loop is allocated before any is read, because a child index may name any later
            // loop.
            a.loops[i] = varnel::new_zeroed<LoopDetail>();
            if (a.loops[i] == nullptr) {
                io.fail();
                return;
            }
        }
    }
    // Stops at the first failure, so loop pointers left null by a failed allocation are never
    // dereferenced.
    for (size_t i = 0; i < a.loop_count && !io.failed(); i++) {
        LoopDetail &d = *a.loops[i];
        visit(io, d);
        // A freshly read loop starts with child_count 0, because it was allocated zeroed; the
        // count grows only as children are linked below.
        size_t children = d.child_count;
        if constexpr (IO::kReading) {
            children = io.unsigned_number();
            // A loop cannot have more children than there are loops.
            if (children > a.loop_count) io.fail();
            if (children == 0 || io.failed()) continue;
            d.children = static_cast<LoopDetail **>(std::calloc(children, sizeof(LoopDetail *)));
            if (d.children == nullptr) {
                io.fail();
                continue;
            }
            d.child_capacity = children;
            for (size_t k = 0; k < children; k++) {
                uint64_t at = io.unsigned_number();
                // A child comes after its parent and has one parent only.
                if (io.failed() || at <= i || at >= a.loop_count || a.loops[at]->parent != nullptr) {
                    io.fail();
                    break;
                }
                // Setting parent here is what lets the check above refuse a loop named twice.
                // Together with at > i, the links form a tree without cycles. Example: with loops
                // 0, 1 and 2, children [1, 2] under loop 0 are accepted, but child [0] under loop
                // 1 is refused.
                a.loops[at]->parent = &d;
                d.children[d.child_count++] = a.loops[at];
            }
        } else {
            io.unsigned_number(children);
            // Writes the child count, then each child's position in a.loops taken from the index.
            for (size_t k = 0; k < children; k++) io.unsigned_number(index.of(d.children[k]));
        }
    }
}

template <typename IO>
void visit(IO &io, RecursionInfo &r) {
    io.text(r.function_name);
    io.number(r.start_line);
    io.number(r.end_line);
    io.number(r.is_recursive);
    // Each line array is written as its count followed by the lines.
    lines(io, r.recursion_lines, r.recursion_line_count);
    io.number(r.has_base_case);
    lines(io, r.base_case_lines, r.base_case_count);
    io.number(r.recursive_call_count);
    io.number(r.is_tail_recursive);
    lines(io, r.tail_call_lines, r.tail_call_count);
    io.number(r.is_memoizable);
    io.text(r.memoization_hint);
    io.number(r.has_overlapping_subproblems);
    io.number(r.halves_input);
    io.text(r.depth_pattern);
}

template <typename IO>
void visit(IO &io, ComplexityResult &r) {
    io.text(r.function_name);
    io.number(r.start_line);
    io.number(r.end_line);
    io.number(r.complexity);
    io.real(r.confidence);
    items(io, r.explanations, r.explanation_count, [&](ComplexityExplanation &e) {
        io.text(e.source);
        io.number(e.complexity);
        io.number(e.line);
        io.text(e.description);
        io.text(e.suggestion);
        io.text(e.callee);
    });
    // A presence flag precedes each optional analysis, and the analysis follows only when the flag
    // is 1.
    if (io.present(r.loop_analysis)) visit(io, *r.loop_analysis);
    if (io.present(r.recursion_info)) visit(io, *r.recursion_info);
    lines(io, r.bottleneck_lines, r.bottleneck_line_count);
    io.text(r.bottleneck);
    texts(io, r.warnings, r.warning_count);
    io.text(r.bound);
    io.text(r.recurrence);
}

template <typename IO>
void visit(IO &io, PatternAnalysis &p) {
    io.text(p.function_name);
    io.number(p.critical_count);
    io.number(p.warning_count);
    items(io, p.patterns, p.pattern_count, [&](PatternMatch &m) {
        io.text(m.name);
        io.number(m.pattern);
        io.number(m.severity);
        io.number(m.start_line);
        io.number(m.end_line);
        io.text(m.message);
        io.text(m.suggestion);
        io.text(m.improvement);
    });
    p.pattern_capacity = p.pattern_count;
}

template <typename IO>
void visit(IO &io, DsAnalysis &d) {
    io.text(d.function_name);
    items(io, d.issues, d.issue_count, [&](DsIssue &s) {
        io.text(s.text1);
        io.text(s.text2);
        io.text(s.text3);
        io.number(s.number);
        io.text(s.text4);
        io.text(s.text5);
        io.text(s.text6);
    });
    d.issue_capacity = d.issue_count;
}

template <typename IO>
void visit(IO &io, DeadCodeAnalysis &d) {
    io.number(d.unreachable_count);
    io.number(d.unused_variable_count);
    items(io, d.findings, d.finding_count, [&](DeadCodeFinding &f) {
        io.text(f.kind);
        io.number(f.start_line);
        io.number(f.end_line);
        io.text(f.variable);
        io.text(f.message);
        io.text(f.suggestion);
    });
    d.finding_capacity = d.finding_count;
}

template <typename IO>
void visit(IO &io, FunctionReport &f) {
    io.text(f.name);
    io.number(f.start_line);
    io.number(f.end_line);
    io.number(f.line_count);
    io.number(f.severity);
    if (io.present(f.complexity_result)) visit(io, *f.complexity_result);
    if (io.present(f.patterns)) visit(io, *f.patterns);
    if (io.present(f.data_structures)) visit(io, *f.data_structures);
    if (io.present(f.dead_code)) visit(io, *f.dead_code);
    items(io, f.fields, f.field_count, [&](auto &field) {
        io.text(field.key);
        io.text(field.label);
        io.text(field.text);
    });
    // One flag per entry of suppressed, each stored as 0 or 1.
    items(io, f.suppressed, f.suppressed_count, [&](bool &covered) { io.number(covered); });
}

template <typename IO>
void visit(IO &io, FileReport &file) {
    io.text(file.path);
    io.number(file.line_count);
    io.number(file.fatal);
    io.text(file.failure);
    texts(io, file.errors, file.error_count);
    items(io, file.unused_ignores, file.unused_ignore_count, [&](int &line) { io.number(line); });
    io.number(file.hidden_functions);
    // For a reader this yields an array of null function pointers, which present fills one at a
    // time.
    if (!io.count(file.functions, file.function_count)) return;
    file.function_capacity = file.function_count;
    for (size_t i = 0; i < file.function_count && !io.failed(); i++) {
        // Each function is preceded by its presence flag.
        if (io.present(file.functions[i])) {
            visit(io, *file.functions[i]);
        } else if constexpr (IO::kReading) {
            // Every function of a file is there.
            io.refuse();
        }
    }
}

}  // namespace

extern "C" {

int file_report_pack(const FileReport *file, uint8_t **bytes, size_t *size) {
    // Returns -1 for a null argument or any failed append. On 0, *bytes holds the magic followed
    // by the fields, and *size holds their length.
    if (file == nullptr || bytes == nullptr || size == nullptr) return -1;
    Writer writer;
    writer.raw(kMagic, sizeof kMagic);
    // The writer only reads the fields it is given.
    visit(writer, *const_cast<FileReport *>(file));
    if (writer.failed()) return -1;
    *bytes = writer.release(size);
    return 0;
}

FileReport *file_report_unpack(const uint8_t *bytes, size_t size) {
    // Input shorter than the magic, or with any other first four bytes, is refused before anything
    // is allocated.
    if (bytes == nullptr || size < sizeof kMagic || std::memcmp(bytes, kMagic, sizeof kMagic) != 0) return nullptr;
    // Allocated zeroed, so fields not reached before a failure are still null when
    // file_report_free releases the partial report.
    auto *file = varnel::new_zeroed<FileReport>();
    if (file == nullptr) return nullptr;
    Reader reader(bytes + sizeof kMagic, size - sizeof kMagic);
    visit(reader, *file);
    // Bytes left over after the report count as failure, just as a short or bad field does.
    if (reader.failed() || !reader.at_end()) {
        file_report_free(file);
        return nullptr;
    }
    return file;
}

}  // extern "C"
