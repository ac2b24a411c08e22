// Shards and their merge: the parts of N shards merge into the report of
// one run over the whole tree, for every N and in both modes; parts that
// are not those of one whole run are refused with the reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

using testing_support::read_file;
using testing_support::run_varnel;
using testing_support::RunResult;
using testing_support::steady;
using testing_support::TempDir;
using testing_support::write_file;

namespace {

// A tree whose files call each other across folders (what precise mode's
// whole-program pass joins), with a binary file and a file not analysed
// whole among them.
struct Tree {
    TempDir dir;
    // The tree is one folder below the temporary folder, so the part files written beside it in
    // that folder are never picked up by a recursive run over the root.
    std::string root = dir.file("tree");
    Tree() {
        std::filesystem::create_directories(root + "/lib/deep");
        std::filesystem::create_directories(root + "/app");
        write_file(
            root + "/lib/scan.c",
            "int scan(int *a, int n, int x) { for (int i = 0; i < n; i++) if (a[i] == x) return i; return -1; }\n");
        write_file(root + "/lib/deep/sort.c",
                   "void sort(int *a, int n) { for (int i = 0; i < n; i++) for (int j = i + 1; j < n; j++)\n"
                   "  if (a[j] < a[i]) { int t = a[i]; a[i] = a[j]; a[j] = t; } }\n");
        write_file(root + "/app/main.c",
                   "int scan(int *a, int n, int x);\nvoid sort(int *a, int n);\n"
                   "int count(int *a, int n) { int c = 0; for (int i = 0; i < n; i++) c += scan(a, n, a[i]) >= 0; "
                   "return c; }\n"
                   "void order(int *a, int n) { sort(a, n); }\n");
        // Nesting 3000 braces deep gives the tree a file that is not analysed whole.
        write_file(root + "/app/deep.c", "void deep(void) " + std::string(3000, '{') + std::string(3000, '}') + "\n");
        // The length argument keeps the embedded NUL bytes; built from the literal alone, the
        // string would stop at the first NUL and the file would be empty.
        write_file(root + "/app/blob.c", std::string("\0\1\2binary", 9));
        // Twelve more small files bring the tree to seventeen, so that every shard count tried has
        // files to split.
        for (int i = 0; i < 12; i++) {
            write_file(root + "/lib/f" + std::to_string(i) + ".c", "int f" + std::to_string(i) +
                                                                       "(int n) { return n <= 0 ? 0 : f" +
                                                                       std::to_string(i) + "(n - 1) + 1; }\n");
        }
    }
};

// Runs shards 1 to N of the tree in partial format, each with the same mode flags, into part-1 to
// part-N, then merges the parts in shard order into the requested format.
RunResult merged(const Tree &tree, int shards, const std::vector<std::string> &mode, const std::string &format) {
    std::vector<std::string> parts;
    for (int k = 1; k <= shards; k++) {
        std::string part = tree.dir.file("part-" + std::to_string(k));
        std::vector<std::string> args = {
            "analyze", tree.root, "-r", "--shard", std::to_string(k) + "/" + std::to_string(shards),
            "-f",      "partial", "-o", part};
        args.insert(args.end(), mode.begin(), mode.end());
        RunResult shard = run_varnel(args);
        // This is EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions
        // returning void; a failed shard is still recorded, and the merge still runs.
        EXPECT_EQ(shard.status, 0) << shard.err;
        parts.push_back(part);
    }
    std::vector<std::string> args = {"merge", "-f", format};
    args.insert(args.end(), parts.begin(), parts.end());
    return run_varnel(args);
}

TEST(Shards, MergeIntoTheReportOfOneRun) {
    Tree tree;
    for (const std::vector<std::string> &mode : {std::vector<std::string>{}, {"--precise"}}) {
        for (const char *format : {"json", "sarif", "terminal"}) {
            std::vector<std::string> args = {"analyze", tree.root, "-r", "-f", format};
            args.insert(args.end(), mode.begin(), mode.end());
            // The whole run is the reference for each mode and format; one shard tests a partial
            // write and merge on its own, and two and five test the joins across parts.
            RunResult whole = run_varnel(args);
            for (int shards : {1, 2, 5}) {
                RunResult joined = merged(tree, shards, mode, format);
                // This labels a failure with its case, for example "sarif precise, 5 shards".
                std::string what =
                    std::string(format) + (mode.empty() ? "" : " precise") + ", " + std::to_string(shards) + " shards";
                EXPECT_EQ(joined.status, whole.status) << what;
                EXPECT_EQ(joined.err, whole.err) << what;
                // Both outputs go through steady before comparison, so the same normalisation
                // applies to each side.
                EXPECT_EQ(steady(joined.out), steady(whole.out)) << what;
            }
        }
    }
}

TEST(Shards, PartsOfNoWholeRunAreRefused) {
    Tree tree;
    // Writes one partial part of the given K/N shard, with any extra flags, to a named file in the
    // temporary folder.
    auto part = [&](const std::string &name, const std::string &shard, const std::vector<std::string> &more) {
        std::string path = tree.dir.file(name);
        std::vector<std::string> args = {"analyze", tree.root, "-r", "--shard", shard, "-f", "partial", "-o", path};
        args.insert(args.end(), more.begin(), more.end());
        EXPECT_EQ(run_varnel(args).status, 0);
        return path;
    };
    std::string one = part("one", "1/2", {});
    std::string two = part("two", "2/2", {});
    // This is the counterpart shard to one, but in precise mode, so the pair differ only in mode.
    std::string precise = part("precise", "2/2", {"--precise"});
    std::string cut = tree.dir.file("cut");
    std::string text = read_file(two);
    // Dropping the text from the last "end " onward leaves a part that was cut short.
    write_file(cut, text.substr(0, text.rfind("end ")));
    // Found by fuzzing: an empty line where the header names the run.
    std::string gap = tree.dir.file("gap");
    // The original header lines before "settings" are replaced by three lines, the last of them
    // empty.
    write_file(gap, "varnel partial 1\nversion 0.1.0\n\n" + text.substr(text.find("settings")));
    std::string other_version = tree.dir.file("version");
    // The same replacement with no empty line, naming another version; the expected error quotes
    // that version.
    write_file(other_version, "varnel partial 1\nversion 0.0.1\n" + text.substr(text.find("settings")));
    struct Case {
        std::vector<std::string> parts;
        std::string err;
    };
    // Each case must fail with status 1, exactly this message on stderr and nothing on stdout. The
    // cases cover a missing shard, a repeated shard, a mixed mode, a cut part, another version, a
    // header gap and a plain source file.
    const std::vector<Case> cases = {
        {{one}, "Error: The parts are 1 of 2 shards: shard 2 is missing\n"},
        {{one, one}, "Error: '" + one + "' is shard 1 again\n"},
        {{one, precise},
         "Error: '" + precise + "' is a part of another run than '" + one +
             "' (another mode, settings, inputs or number of shards)\n"},
        {{one, cut}, "Error: '" + cut + "' is not a whole part of a run of this version: it was cut short\n"},
        {{one, other_version},
         "Error: '" + other_version +
             "' is not a whole part of a run of this version: it was written by version 0.0.1\n"},
        {{one, gap},
         "Error: '" + gap + "' is not a whole part of a run of this version: its header holds an empty line\n"},
        {{one, tree.root + "/lib/scan.c"},
         "Error: '" + tree.root +
             "/lib/scan.c' is not a whole part of a run of this version: it does not start with "
             "\"varnel partial 1\"\n"},
    };
    for (const Case &c : cases) {
        std::vector<std::string> args = {"merge"};
        args.insert(args.end(), c.parts.begin(), c.parts.end());
        RunResult r = run_varnel(args);
        EXPECT_EQ(r.status, 1) << c.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
    // Summaries that are not whole ones (found by fuzzing: they were read
    // past their end).
    std::string precise_one = part("precise-one", "1/2", {"--precise"});
    std::string damaged = tree.dir.file("damaged");
    std::string lines = read_file(precise);
    // This finds the first line that starts with "file ".
    size_t file_line = lines.find("\nfile ");
    ASSERT_NE(file_line, std::string::npos);
    // This is the last space on that line, so the line's final field begins just after it.
    size_t summaries = lines.rfind(' ', lines.find('\n', file_line + 1));
    write_file(damaged,
               lines.substr(0, summaries) + " AQEBAQEBAQEBAQEB" + lines.substr(lines.find('\n', file_line + 1)));
    // Both parts are precise shards of the same split, so the run checks pass and the damaged
    // summaries are what get refused.
    RunResult refused = run_varnel({"merge", precise_one, damaged});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "Error: Cannot merge the parts: the summaries of a file are damaged\n");
    // A shard index above the count is refused while the arguments are parsed, with status 2,
    // before any analysis.
    RunResult bad = run_varnel({"analyze", tree.root, "--shard", "3/2", "-f", "partial"});
    EXPECT_EQ(bad.status, 2);
    // rfind with position 0 only matches at the start, so this checks that the error begins with
    // this prefix.
    EXPECT_EQ(bad.err.rfind("Error: Invalid value '3/2' for '--shard': expected K/N", 0), 0u) << bad.err;
}

}  // namespace
