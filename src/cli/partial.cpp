// Partial results as lines: a header that names the run and the shard,
// one line for each file (its place, its packed report and its summaries
// in base64) and each binary file left out, and an end line that counts
// them, so that a part cut short is known.
#include "cli/partial.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>

#include "input/source_loader.h"
#include "model/version.h"
#include "report/report_pack.h"
#include "util/growth.h"

namespace varnel::cli {

namespace {

// The line every part must start with; read_parts refuses a part whose first line differs and
// quotes it in the error.
constexpr std::string_view kFirstLine = "varnel partial 1";
// Character i of this table stands for the 6-bit value i; unbase64 finds a character's value by
// its position here.
constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Encodes three bytes at a time as four characters, with '=' for each byte missing from the last
// group. Example: 4 bytes give (4 + 2) / 3 * 4 = 8 characters, the second four being two digits
// and "==".
std::string base64(const uint8_t *bytes, size_t size) {
    std::string out;
    out.reserve((size + 2) / 3 * 4);
    for (size_t i = 0; i < size; i += 3) {
        // The group's bytes are packed big-endian into 24 bits; bytes past the end are never read
        // and count as zero.
        uint32_t chunk = static_cast<uint32_t>(bytes[i]) << 16;
        if (i + 1 < size) chunk |= static_cast<uint32_t>(bytes[i + 1]) << 8;
        if (i + 2 < size) chunk |= bytes[i + 2];
        out += kDigits[(chunk >> 18) & 63];
        out += kDigits[(chunk >> 12) & 63];
        // A third digit exists only when a second byte does, so one byte yields two digits and
        // "==".
        out += i + 1 < size ? kDigits[(chunk >> 6) & 63] : '=';
        out += i + 2 < size ? kDigits[chunk & 63] : '=';
    }
    return out;
}

// Appends the decoded bytes to out without clearing it; false on a length not a multiple of 4, an
// unknown character or misplaced padding. '=' is marked -2 and an unknown character -1, so the two
// can be told apart.
bool unbase64(std::string_view text, std::vector<uint8_t> &out) {
    if (text.size() % 4 != 0) return false;
    auto value = [](char c) -> int {
        const char *at = std::strchr(kDigits, c);
        // strchr would find the table's terminating NUL for '\0', so NUL is refused separately.
        return c != '\0' && at != nullptr ? static_cast<int>(at - kDigits) : -1;
    };
    for (size_t i = 0; i < text.size(); i += 4) {
        int v[4];
        for (int k = 0; k < 4; k++) v[k] = text[i + k] == '=' ? -2 : value(text[i + k]);
        bool last = i + 4 == text.size();
        // The first two digits must be real, neither of the last two unknown, groups before the
        // last hold no '=', and "AB=C" is refused because padding cannot be followed by a digit.
        if (v[0] < 0 || v[1] < 0 || v[2] == -1 || v[3] == -1 || (!last && (v[2] < 0 || v[3] < 0)) ||
            (v[2] == -2 && v[3] != -2)) {
            return false;
        }
        // Padding counts as zero in the 24 bits and only decides how many bytes are kept: "AB=="
        // gives one byte, "ABC=" two.
        uint32_t chunk = static_cast<uint32_t>(v[0]) << 18 | static_cast<uint32_t>(v[1]) << 12 |
                         static_cast<uint32_t>(v[2] < 0 ? 0 : v[2]) << 6 | static_cast<uint32_t>(v[3] < 0 ? 0 : v[3]);
        out.push_back(static_cast<uint8_t>(chunk >> 16));
        if (v[2] >= 0) out.push_back(static_cast<uint8_t>(chunk >> 8));
        if (v[3] >= 0) out.push_back(static_cast<uint8_t>(chunk));
    }
    return true;
}

// A path as one word: the bytes outside printable ASCII, spaces and '%'
// as %XX.
std::string escaped(std::string_view path) {
    // A space becomes %20 and '%' itself %25, so the word holds no space and words_of can split
    // its line on spaces.
    std::string out;
    for (unsigned char c : path) {
        if (c > 0x20 && c < 0x7f && c != '%') {
            out += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

// Undoes escaped, e.g. "a%20b" gives "a b"; fails on a '%' not followed by two hex digits. An
// empty result, or one holding a NUL byte, is refused, since the path is later used as a C string.
bool unescaped(std::string_view word, std::string &out) {
    out.clear();
    for (size_t i = 0; i < word.size(); i++) {
        if (word[i] != '%') {
            out += word[i];
            continue;
        }
        // i + 2 >= size means fewer than two characters follow the '%': "x%4" fails.
        if (i + 2 >= word.size() || !std::isxdigit(static_cast<unsigned char>(word[i + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(word[i + 2]))) {
            return false;
        }
        out += static_cast<char>(std::strtol(std::string(word.substr(i + 1, 2)).c_str(), nullptr, 16));
        i += 2;
    }
    return !out.empty() && out.find('\0') == std::string::npos;
}

// The header lines that name the run: the same in every part.
std::string run_lines(const PartialRun &run) {
    // The settings are written as name=value in the fixed order that read_settings checks word by
    // word; flags print as 0 or 1.
    char settings[256];
    std::snprintf(settings, sizeof settings,
                  "settings precise=%d threshold=%d critical=%d metrics=%d ccn=%d cognitive=%d nloc=%d params=%d "
                  "recursive=%d\n",
                  run.precise, run.threshold, run.critical_threshold, run.metrics, run.max_ccn, run.max_cognitive,
                  run.max_nloc, run.max_params, run.recursive);
    // read_parts compares this text byte for byte between parts, so any difference in version,
    // settings, shard count or inputs marks two parts as from different runs.
    std::string text = "version " + std::string(varnel_version()) + "\n" + settings + "shards " +
                       std::to_string(run.shard_count) + "\n";
    // Each input is written as "folder" or "file" and its escaped path, in the run's order.
    for (const auto &[path, folder] : run.inputs)
        text += std::string("input ") + (folder ? "folder " : "file ") + escaped(path) + "\n";
    return text;
}

// The words of a line.
std::vector<std::string_view> words_of(std::string_view line) {
    // Splits on single spaces: a trailing space adds no word, two spaces in a row give an empty
    // word, and an empty line gives no words, which read_parts uses to find empty header lines.
    std::vector<std::string_view> words;
    size_t at = 0;
    while (at < line.size()) {
        size_t end = line.find(' ', at);
        if (end == std::string_view::npos) end = line.size();
        words.push_back(line.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

// Decimal digits only, no sign; at most 19 digits, so the value always fits in 64 bits.
bool number_of(std::string_view word, uint64_t &value) {
    if (word.empty() || word.size() > 19) return false;
    value = 0;
    for (char c : word) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return true;
}

// The settings line read back.
bool read_settings(std::string_view line, PartialRun &run) {
    // Requires exactly the nine names in the order run_lines writes them; each value must be a
    // decimal at most 1000000, so the cast to int is exact.
    std::vector<std::string_view> words = words_of(line);
    constexpr std::string_view kNames[] = {"precise",   "threshold", "critical", "metrics",  "ccn",
                                           "cognitive", "nloc",      "params",   "recursive"};
    if (words.size() != 1 + std::size(kNames) || words[0] != "settings") return false;
    int values[std::size(kNames)];
    for (size_t i = 0; i < std::size(kNames); i++) {
        std::string_view word = words[i + 1];
        uint64_t value = 0;
        // The word must start with the name and '=', e.g. "ccn=15" for kNames[4]; the rest must be
        // a number.
        if (word.substr(0, kNames[i].size() + 1) != std::string(kNames[i]) + "=" ||
            !number_of(word.substr(kNames[i].size() + 1), value) || value > 1000000) {
            return false;
        }
        values[i] = static_cast<int>(value);
    }
    // Any non-zero value makes a flag true.
    run.precise = values[0] != 0;
    run.threshold = values[1];
    run.critical_threshold = values[2];
    run.metrics = values[3] != 0;
    run.max_ccn = values[4];
    run.max_cognitive = values[5];
    run.max_nloc = values[6];
    run.max_params = values[7];
    run.recursive = values[8] != 0;
    return true;
}

}  // namespace

// When packing fails nothing is added and whole_ is cleared, so the end line's counts still match
// the lines written. The packed buffer is freed once encoded; empty summaries are written as "-".
void PartialWriter::add_file(size_t place, const FileReport &file, const uint8_t *summaries, size_t summary_size) {
    uint8_t *packed = nullptr;
    size_t size = 0;
    if (file_report_pack(&file, &packed, &size) != 0) {
        whole_ = false;
        return;
    }
    lines_.push_back("file " + std::to_string(place) + " " + base64(packed, size) + " " +
                     (summary_size > 0 ? base64(summaries, summary_size) : "-") + "\n");
    std::free(packed);
    files_++;
}

void PartialWriter::add_skipped(size_t place, const char *path) {
    // Skipped files take their place from the same numbering as reports, so the merge can put both
    // back in one order.
    lines_.push_back("skipped " + std::to_string(place) + " " + escaped(path) + "\n");
    skipped_++;
}

// The header's order, run lines, then "shard", then "unreadable", is the order read_parts expects;
// the lines follow as added, then the end line with the counts read_parts checks. False at the
// first failed write.
bool PartialWriter::write(std::FILE *out) const {
    std::string head = std::string(kFirstLine) + "\n" + run_lines(run_) + "shard " + std::to_string(shard_) + "\n" +
                       "unreadable " + (run_.unreadable ? "1" : "0") + "\n";
    if (std::fputs(head.c_str(), out) < 0) return false;
    for (const std::string &line : lines_) {
        if (std::fputs(line.c_str(), out) < 0) return false;
    }
    return std::fprintf(out, "end %zu %zu\n", files_, skipped_) > 0;
}

MergedParts::~MergedParts() {
    // Frees the reports taken over from read_parts; the summaries point into vectors MergedParts
    // owns.
    for (VarnelPart &part : files) file_report_free(part.file);
}

// Reports stay in the local list until every part has passed; any refusal frees those read so far
// through release, so merged gets either all the files or none.
bool read_parts(const std::vector<const char *> &paths, MergedParts &merged, std::string &error) {
    struct Placed {
        size_t place;
        FileReport *file;
        std::vector<uint8_t> summaries;
    };
    std::vector<Placed> files;
    std::vector<std::pair<size_t, std::string>> skipped;
    std::set<size_t> places;
    std::set<int> shards;
    std::string identity;
    auto release = [&] {
        for (Placed &p : files) file_report_free(p.file);
    };
    for (const char *path : paths) {
        int reason = 0;
        Owned<Source, source_free> part(source_load_checked(path, &reason));
        std::string name = std::string("'") + path + "'";
        if (!part) {
            error = "Cannot read " + name + ": " + std::strerror(reason != 0 ? reason : EIO);
            release();
            return false;
        }
        std::string_view text(part->text, part->length);
        std::vector<std::string_view> lines;
        // A final newline adds no empty line; a second one leaves an empty last line, which the
        // check after the end line allows.
        for (size_t at = 0; at < text.size();) {
            size_t end = text.find('\n', at);
            if (end == std::string_view::npos) end = text.size();
            lines.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        auto refuse = [&](const std::string &why) {
            error = name + " is not a whole part of a run of this version: " + why;
            release();
            return false;
        };
        if (lines.empty() || lines[0] != kFirstLine) return refuse("it does not start with \"varnel partial 1\"");
        // The header up to the shard line names the run.
        size_t at = 1;
        std::string header;
        PartialRun run;
        // The header runs up to the line starting "shard "; only version, settings, shards and
        // input lines are checked, but every line joins the header that identifies the run.
        while (at < lines.size() && lines[at].substr(0, 6) != "shard ") {
            std::string_view line = lines[at];
            std::vector<std::string_view> words = words_of(line);
            if (words.empty()) return refuse("its header holds an empty line");
            // A part of another version is refused outright, before headers are compared.
            if (words.size() == 2 && words[0] == "version" && words[1] != varnel_version()) {
                return refuse("it was written by version " + std::string(words[1]));
            }
            if (words[0] == "settings" && !read_settings(line, run)) return refuse("its settings cannot be read");
            uint64_t count = 0;
            if (words[0] == "shards" &&
                (words.size() != 2 || !number_of(words[1], count) || count < 1 || count > 1000)) {
                return refuse("its number of shards cannot be read");
            }
            if (words[0] == "shards") run.shard_count = static_cast<int>(count);
            if (words[0] == "input") {
                std::string input;
                if (words.size() != 3 || (words[1] != "folder" && words[1] != "file") || !unescaped(words[2], input)) {
                    return refuse("an input cannot be read");
                }
                run.inputs.emplace_back(input, words[1] == "folder");
            }
            header += std::string(line) + "\n";
            at++;
        }
        // The version line must come first, as run_lines writes it.
        if (header.find("version ") != 0) return refuse("it names no version");
        // The first part's header becomes the identity and its settings the merged run's; every
        // later part must have the same header byte for byte.
        if (identity.empty()) {
            identity = header;
            merged.run = run;
        } else if (header != identity) {
            error = name + " is a part of another run than '" + paths[0] +
                    "' (another mode, settings, inputs or number of shards)";
            release();
            return false;
        }
        uint64_t shard = 0;
        std::vector<std::string_view> shard_words =
            at < lines.size() ? words_of(lines[at]) : std::vector<std::string_view>{};
        // Shards run from 1 to the count, so with "shards 4" a "shard 5" line is refused; the set
        // below catches a shard given twice.
        if (shard_words.size() != 2 || !number_of(shard_words[1], shard) || shard < 1 ||
            shard > static_cast<uint64_t>(merged.run.shard_count)) {
            return refuse("its shard cannot be read");
        }
        if (!shards.insert(static_cast<int>(shard)).second) {
            error = name + " is shard " + std::to_string(shard) + " again";
            release();
            return false;
        }
        at++;
        if (at >= lines.size() || (lines[at] != "unreadable 0" && lines[at] != "unreadable 1")) {
            return refuse("it does not say whether its inputs were read");
        }
        // The merged run is unreadable when any part says so.
        merged.run.unreadable = merged.run.unreadable || lines[at] == "unreadable 1";
        at++;
        size_t file_lines = 0;
        size_t skipped_lines = 0;
        bool ended = false;
        for (; at < lines.size() && !ended; at++) {
            std::vector<std::string_view> words = words_of(lines[at]);
            uint64_t place = 0;
            // The end line must count exactly the file and skipped lines read, so a part cut short
            // between lines still fails.
            if (words.size() == 3 && words[0] == "end") {
                uint64_t files_said = 0, skipped_said = 0;
                if (!number_of(words[1], files_said) || !number_of(words[2], skipped_said) ||
                    files_said != file_lines || skipped_said != skipped_lines) {
                    return refuse("its end line does not count its lines");
                }
                ended = true;
                continue;
            }
            // Places are shared by file and skipped lines across all parts, so each place may
            // appear once in the whole merge.
            if (words.size() < 3 || !number_of(words[1], place) || !places.insert(place).second) {
                return refuse("line " + std::to_string(at + 1) + " cannot be read, or its place is taken");
            }
            if (words[0] == "skipped" && words.size() == 3) {
                std::string skipped_path;
                if (!unescaped(words[2], skipped_path))
                    return refuse("line " + std::to_string(at + 1) + " cannot be read");
                skipped.emplace_back(place, skipped_path);
                skipped_lines++;
                continue;
            }
            std::vector<uint8_t> packed, summaries;
            if (words[0] != "file" || words.size() != 4 || !unbase64(words[2], packed) ||
                (words[3] != "-" && !unbase64(words[3], summaries))) {
                return refuse("line " + std::to_string(at + 1) + " cannot be read");
            }
            FileReport *file = file_report_unpack(packed.data(), packed.size());
            if (file == nullptr) return refuse("the report of line " + std::to_string(at + 1) + " is damaged");
            files.push_back(Placed{place, file, std::move(summaries)});
            file_lines++;
        }
        if (!ended) return refuse("it was cut short");
        // After the end line the only text allowed is one empty line.
        if (at < lines.size() && !(at + 1 == lines.size() && lines[at].empty())) return refuse("text after its end");
    }
    // Every shard from 1 to the count must be present; with 4 shards and parts 1 and 3 the error
    // reads "The parts are 2 of 4 shards: shards 2, 4 are missing".
    if (static_cast<int>(shards.size()) != merged.run.shard_count) {
        std::string missing;
        int missing_count = 0;
        for (int k = 1; k <= merged.run.shard_count; k++) {
            if (shards.count(k) != 0) continue;
            missing += (missing.empty() ? "" : ", ") + std::to_string(k);
            missing_count++;
        }
        error = "The parts are " + std::to_string(shards.size()) + " of " + std::to_string(merged.run.shard_count) +
                " shards: " + (missing_count == 1 ? "shard " + missing + " is" : "shards " + missing + " are") +
                " missing";
        release();
        return false;
    }
    // Reports and skipped paths are put back in place order, the order of the whole run.
    std::sort(files.begin(), files.end(), [](const Placed &a, const Placed &b) { return a.place < b.place; });
    std::sort(skipped.begin(), skipped.end());
    merged.summaries.reserve(files.size());
    for (Placed &p : files) {
        merged.summaries.push_back(std::move(p.summaries));
        merged.files.push_back(VarnelPart{p.place, p.file, nullptr, 0});
    }
    // Pointers into merged.summaries are taken in a second pass, once it holds every vector.
    for (size_t i = 0; i < merged.files.size(); i++) {
        merged.files[i].summaries = merged.summaries[i].data();
        merged.files[i].summary_size = merged.summaries[i].size();
    }
    // Skipped paths keep their place order; the places themselves are dropped.
    for (auto &[place, path] : skipped) merged.skipped.push_back(path);
    return true;
}

}  // namespace varnel::cli
