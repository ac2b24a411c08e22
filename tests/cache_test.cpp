// The result cache: a warm run gives the cold run's report, a changed file
// is analysed anew, a damaged or foreign entry is noted and made anew, two
// runs may share the folder, and the folder keeps to its size.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"

using testing_support::read_file;
using testing_support::run_varnel;
using testing_support::RunResult;
using testing_support::steady;
using testing_support::TempDir;
using testing_support::write_file;

namespace {

const std::string kSources[][2] = {
    {"linear.c", "int f(int n) { int s = 0; for (int i = 0; i < n; i++) s++; return s; }\n"},
    {"cubic.c",
     "/* a comment only the source holds */\n"
     "int g(int n) { int s = 0; for (int i = 0; i < n; i++) for (int j = 0; j < n; j++)\n"
     "  for (int k = 0; k < n; k++) s++; return s; }\n"},
    {"calls.c",
     "int f(int n);\nint h(int *a, int n) { int s = 0; for (int i = 0; i < n; i++) s += f(a[i]); return s; }\n"},
};

std::set<std::string> entries_of(const std::string &folder) {
    std::set<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

struct Tree {
    TempDir dir;
    std::string src = dir.file("src");
    std::string cache = dir.file("cache");
    Tree() {
        std::filesystem::create_directory(src);
        for (const auto &[name, text] : kSources) write_file(src + "/" + name, text);
    }
    RunResult run(const std::vector<std::string> &more = {}) const {
        std::vector<std::string> args = {"analyze", src, "-f", "json", "--cache", cache};
        args.insert(args.end(), more.begin(), more.end());
        return run_varnel(args);
    }
    std::string uncached(const std::vector<std::string> &more = {}) const {
        std::vector<std::string> args = {"analyze", src, "-f", "json"};
        args.insert(args.end(), more.begin(), more.end());
        return steady(run_varnel(args).out);
    }
};

TEST(ResultCache, WarmRunsGiveTheColdReport) {
    for (const std::vector<std::string> &mode : {std::vector<std::string>{}, {"--precise"}, {"--metrics", "-j", "2"}}) {
        Tree tree;
        RunResult cold = tree.run(mode);
        EXPECT_EQ(cold.status, 1) << cold.err;  // the cubic function is critical
        EXPECT_EQ(steady(cold.out), tree.uncached(mode));
        std::set<std::string> entries = entries_of(tree.cache);
        EXPECT_EQ(entries.size(), 3u);
        RunResult warm = tree.run(mode);
        EXPECT_EQ(warm.status, cold.status);
        EXPECT_EQ(warm.err, cold.err);
        EXPECT_EQ(steady(warm.out), steady(cold.out));
        EXPECT_EQ(entries_of(tree.cache), entries);
        // Only results: no entry holds the source's text.
        for (const std::string &name : entries) {
            EXPECT_EQ(read_file(tree.cache + "/" + name).find("a comment only the source holds"), std::string::npos);
        }
        // Another setting is another key.
        RunResult other = tree.run([&] {
            auto more = mode;
            more.insert(more.end(), {"--critical-threshold", "O(2^n)"});
            return more;
        }());
        EXPECT_EQ(other.status, 0);
        EXPECT_EQ(entries_of(tree.cache).size(), 6u);
        // A changed file is analysed anew; the others come from the cache.
        write_file(tree.src + "/linear.c", std::string(kSources[0][1]) + "int z(void) { return 0; }\n");
        RunResult changed = tree.run(mode);
        EXPECT_EQ(steady(changed.out), tree.uncached(mode));
        EXPECT_NE(changed.out.find("\"z\""), std::string::npos);
        EXPECT_EQ(entries_of(tree.cache).size(), 7u);
    }
}

// A precise run past the reports it keeps as they are holds the rest
// packed: a warm run hands the kept bytes over as they are, and its
// report is the cold one.
TEST(ResultCache, WarmPreciseRunsPastTheHeldReports) {
    Tree tree;
    for (int f = 0; f < 3; f++) {
        std::string text;
        for (int i = 0; i < 8000; i++) {
            std::string name = "p" + std::to_string(f) + "_" + std::to_string(i);
            text += "int " + name + "(int n) { return n > 0 ? " + name + "(n - 1) + 1 : 0; }\n";
        }
        write_file(tree.src + "/many" + std::to_string(f) + ".c", text);
    }
    RunResult cold = tree.run({"--precise"});
    RunResult warm = tree.run({"--precise"});
    EXPECT_EQ(warm.status, cold.status);
    EXPECT_EQ(warm.err, cold.err);
    EXPECT_EQ(steady(warm.out), steady(cold.out));
    EXPECT_EQ(steady(warm.out), tree.uncached({"--precise"}));
    EXPECT_NE(warm.out.find("\"total_functions\": 24003,"), std::string::npos);
}

TEST(ResultCache, DamagedAndForeignEntriesAreMadeAnew) {
    Tree tree;
    std::string cold = steady(tree.run().out);
    std::vector<std::string> entries;
    for (const std::string &name : entries_of(tree.cache)) entries.push_back(tree.cache + "/" + name);
    ASSERT_EQ(entries.size(), 3u);
    // One cut short, one with a byte changed, one holding another's entry.
    std::string whole = read_file(entries[0]);
    write_file(entries[0], whole.substr(0, whole.size() / 2));
    std::string flipped = read_file(entries[1]);
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x20);
    write_file(entries[1], flipped);
    write_file(entries[2], whole);
    RunResult damaged = tree.run();
    EXPECT_EQ(steady(damaged.out), cold);
    for (const std::string &entry : entries) {
        EXPECT_NE(damaged.err.find("Note: The cache entry '" + entry + "' is damaged; its file is analysed anew\n"),
                  std::string::npos)
            << damaged.err;
    }
    // Made anew: the next run takes them without a note.
    RunResult again = tree.run();
    EXPECT_EQ(again.err.find("Note: The cache entry"), std::string::npos) << again.err;
    EXPECT_EQ(steady(again.out), cold);
}

TEST(ResultCache, RunsShareTheFolderAndItKeepsToItsSize) {
    Tree tree;
    for (int i = 0; i < 40; i++) {
        write_file(tree.src + "/more" + std::to_string(i) + ".c",
                   "int m" + std::to_string(i) + "(int n) { return n > 0 ? m" + std::to_string(i) + "(n - 1) : 0; }\n");
    }
    std::string expected = tree.uncached();
    // Two runs at once: both whole, and no temporary file is left.
    RunResult first, second;
    std::thread a([&] { first = tree.run(); });
    std::thread b([&] { second = tree.run(); });
    a.join();
    b.join();
    EXPECT_EQ(steady(first.out), expected);
    EXPECT_EQ(steady(second.out), expected);
    std::set<std::string> entries = entries_of(tree.cache);
    EXPECT_EQ(entries.size(), 43u);
    for (const std::string &name : entries) EXPECT_EQ(name.rfind(".", 0), std::string::npos) << name;
    // At most 4 KiB: the oldest entries go, what stays is still sound.
    RunResult bounded = tree.run({"--cache-max-size", "4K"});
    EXPECT_EQ(steady(bounded.out), expected);
    uintmax_t total = 0;
    for (const std::string &name : entries_of(tree.cache)) total += std::filesystem::file_size(tree.cache + "/" + name);
    EXPECT_LE(total, 4096u);
    EXPECT_GT(total, 0u);
    RunResult after = tree.run({"--cache-max-size", "4K"});
    EXPECT_EQ(after.err.find("Note:"), std::string::npos) << after.err;
    EXPECT_EQ(steady(after.out), expected);
    // A size that is no size is a usage error.
    RunResult wrong = tree.run({"--cache-max-size", "12X"});
    EXPECT_EQ(wrong.status, 2);
    EXPECT_EQ(wrong.err.rfind("Error: Invalid value '12X' for '--cache-max-size': expected a number of bytes", 0), 0u)
        << wrong.err;
}

}  // namespace
