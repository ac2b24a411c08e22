// Loading sources and scanning directories.
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/api.h"
#include "input/source_loader.h"
#include "report/report.h"
#include "test_support.h"
#include "util/growth.h"

using testing_support::TempDir;
using testing_support::write_file;

namespace {

struct LineCase {
    const char *text;
    int line_count;
    std::vector<const char *> lines;  // expected source_get_line of 1.., null for none
};

const LineCase kLineCases[] = {
    {"", 1, {nullptr}},      {"abc\n", 2, {"abc", nullptr}},
    {"a\nb", 2, {"a", "b"}}, {"a\r\n\r\n\nz", 4, {"a", "", "", "z"}},
    {"x\ry", 1, {"x\ry"}},
};

TEST(SourceLoader, CountsLinesAndFetchesThem) {
    for (const LineCase &c : kLineCases) {
        varnel::Owned<Source, source_free> source(source_from_string(c.text, nullptr));
        ASSERT_NE(source.get(), nullptr);
        EXPECT_STREQ(source->path, "<string>");
        EXPECT_EQ(source->line_count, c.line_count) << c.text;
        for (size_t i = 0; i < c.lines.size(); i++) {
            char *line = source_get_line(source.get(), static_cast<int>(i) + 1);
            if (c.lines[i] == nullptr) {
                EXPECT_EQ(line, nullptr) << c.text << " line " << i + 1;
            } else {
                ASSERT_NE(line, nullptr) << c.text << " line " << i + 1;
                EXPECT_STREQ(line, c.lines[i]);
            }
            std::free(line);
        }
        EXPECT_EQ(source_get_line(source.get(), 0), nullptr);
        EXPECT_EQ(source_get_line(source.get(), -1), nullptr);
        EXPECT_EQ(source_get_line(source.get(), c.line_count + 1), nullptr);
    }
    EXPECT_EQ(source_from_string(nullptr, "x"), nullptr);
    source_free(nullptr);
}

TEST(SourceLoader, LoadsRegularFilesByteForByte) {
    TempDir dir;
    std::string binary = std::string("a\0b\r\n", 5);
    write_file(dir.file("x.c"), binary);
    write_file(dir.file("empty.c"), "");
    varnel::Owned<Source, source_free> source(source_load(dir.file("x.c").c_str()));
    ASSERT_NE(source.get(), nullptr);
    EXPECT_EQ(source->length, 5u);
    EXPECT_EQ(std::string(source->text, 5), binary);
    EXPECT_EQ(source->text[5], '\0');
    EXPECT_EQ(source->line_count, 2);
    varnel::Owned<Source, source_free> empty(source_load(dir.file("empty.c").c_str()));
    ASSERT_NE(empty.get(), nullptr);
    EXPECT_EQ(empty->length, 0u);
    EXPECT_STREQ(empty->text, "");
    EXPECT_EQ(empty->line_count, 1);
    // Directories, FIFOs, missing paths and null give nothing, at once.
    ASSERT_EQ(mkfifo(dir.file("pipe.c").c_str(), 0600), 0);
    EXPECT_EQ(source_load(dir.path().c_str()), nullptr);
    EXPECT_EQ(source_load(dir.file("pipe.c").c_str()), nullptr);
    EXPECT_EQ(source_load(dir.file("missing.c").c_str()), nullptr);
    EXPECT_EQ(source_load(nullptr), nullptr);
}

std::vector<std::string> scan(const std::string &path, std::vector<const char *> suffixes) {
    Source **sources = source_scan_directory(path.c_str(), suffixes.data(), suffixes.size());
    std::vector<std::string> paths;
    if (sources == nullptr) return {"<null>"};
    for (Source **p = sources; *p != nullptr; p++) paths.emplace_back((*p)->path);
    source_scan_free(sources);
    return paths;
}

TEST(DirectoryScan, AcceptsRegularFilesWithTheSuffixes) {
    TempDir dir;
    for (const char *name : {"a.c", "b.h", "c.txt", "README", ".c", "main.C", "a.tar.c"}) {
        write_file(dir.file(name), "int x;\n");
    }
    ASSERT_EQ(mkdir(dir.file("sub.c").c_str(), 0700), 0);
    ASSERT_EQ(symlink(dir.file("a.c").c_str(), dir.file("link.c").c_str()), 0);
    ASSERT_EQ(symlink(dir.file("nowhere.c").c_str(), dir.file("dangling.c").c_str()), 0);
    ASSERT_EQ(mkfifo(dir.file("fifo.c").c_str(), 0600), 0);
    // Sorted by name in byte order, whatever order the file system lists.
    const std::vector<std::string> accepted = {dir.file(".c"), dir.file("a.c"), dir.file("a.tar.c"), dir.file("b.h"),
                                               dir.file("link.c")};
    EXPECT_EQ(scan(dir.path(), {".c", ".h"}), accepted);
    varnel::Owned<char *, source_list_free> listed(source_list_directory(dir.path().c_str(), nullptr, 0));
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(listed.get()[0], nullptr);
    EXPECT_EQ(scan(dir.path(), {}), std::vector<std::string>{});
    EXPECT_EQ(scan(dir.path(), {".C"}), std::vector<std::string>{dir.file("main.C")});
    // A trailing slash is kept: the joined paths hold "//".
    EXPECT_EQ(scan(dir.path() + "/", {".h"}), std::vector<std::string>{dir.path() + "//b.h"});
    EXPECT_EQ(scan(dir.file("missing"), {".c"}), std::vector<std::string>{"<null>"});
    EXPECT_EQ(source_scan_directory(nullptr, nullptr, 0), nullptr);
    source_scan_free(nullptr);
}

// The recursive walk: subfolders in byte order, excluded names and globs
// left out, links (a loop, one out of the tree, one to a file) not followed.
TEST(DirectoryScan, WalksTheTreeWithExclusions) {
    TempDir dir;
    TempDir outside;
    for (const char *folder : {"sub", "sub/deeper", "build", "node_modules", "skip", "vendor"}) {
        ASSERT_EQ(mkdir(dir.file(folder).c_str(), 0700), 0);
    }
    for (const char *name : {"b.c", "a.c", "sub/b.c", "sub/deeper/c.h", "sub/notes.txt", "build/x.c",
                             "node_modules/y.c", "skip/z.c", "vendor/v.c", "vendor/test_v.c"}) {
        write_file(dir.file(name), "int x;\n");
    }
    write_file(outside.file("o.c"), "int x;\n");
    ASSERT_EQ(symlink(dir.path().c_str(), dir.file("sub/loop").c_str()), 0);
    ASSERT_EQ(symlink(outside.path().c_str(), dir.file("out").c_str()), 0);
    ASSERT_EQ(symlink(dir.file("a.c").c_str(), dir.file("again.c").c_str()), 0);
    auto walk = [&](std::vector<const char *> globs) {
        const char *const extensions[] = {".c", ".h"};
        const char *const excluded[] = {"build", "node_modules"};
        varnel::Owned<char *, source_list_free> listed(
            source_list_tree(dir.path().c_str(), extensions, 2, excluded, 2, globs.data(), globs.size()));
        std::vector<std::string> paths;
        for (char **p = listed.get(); p != nullptr && *p != nullptr; p++) paths.emplace_back(*p);
        return paths;
    };
    EXPECT_EQ(walk({}), (std::vector<std::string>{dir.file("a.c"), dir.file("b.c"), dir.file("skip/z.c"),
                                                  dir.file("sub/b.c"), dir.file("sub/deeper/c.h"),
                                                  dir.file("vendor/test_v.c"), dir.file("vendor/v.c")}));
    // A glob matches the path relative to the root, or the name.
    EXPECT_EQ(
        walk({"skip", "sub/deeper/*", "test_*"}),
        (std::vector<std::string>{dir.file("a.c"), dir.file("b.c"), dir.file("sub/b.c"), dir.file("vendor/v.c")}));
    EXPECT_EQ(source_list_tree(dir.file("a.c").c_str(), nullptr, 0, nullptr, 0, nullptr, 0), nullptr);
}

TEST(DirectoryScan, JoinsLongPathsWhole) {
    TempDir dir;
    std::string deep = dir.path();
    // Nest folders until the joined path is well past 1023 characters.
    while (deep.size() < 1200) {
        deep += "/" + std::string(200, 'd');
        ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
    }
    write_file(deep + "/long.c", "int f(void) { return 0; }\n");
    EXPECT_EQ(scan(deep, {".c"}), std::vector<std::string>{deep + "/long.c"});
}

// Removes the entry name of the folder dirfd and all below it, however
// long its paths: each step names one entry of an open folder.
void remove_below(int parent, const char *name) {
    int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (fd < 0) {
        unlinkat(parent, name, 0);
        return;
    }
    DIR *folder = fdopendir(fd);
    if (folder == nullptr) {
        close(fd);
        return;
    }
    std::vector<std::string> names;
    while (const dirent *entry = readdir(folder)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            names.emplace_back(entry->d_name);
        }
    }
    for (const std::string &entry : names) remove_below(fd, entry.c_str());
    closedir(folder);
    unlinkat(parent, name, AT_REMOVEDIR);
}

// Folders nested deeper than the walk enters, and paths longer than the
// system takes, are noted as not read, with the folder named; the rest of
// the tree is listed. A run counts each as a failed input, and so it does
// a path where nothing is and a device.
TEST(DirectoryScan, NotesWhatItCannotRead) {
    TempDir dir;
    write_file(dir.file("top.c"), "int f(void) { return 0; }\n");
    std::string deep = dir.file("deep");
    ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
    std::string deepest = deep;
    for (int level = 0; level <= SOURCE_MAX_DEPTH; level++) deepest += "/d";
    ASSERT_EQ(std::filesystem::create_directories(deepest), true);
    write_file(deepest + "/hidden.c", "int g(void) { return 0; }\n");
    // Past PATH_MAX: made one folder at a time from an open folder.
    ASSERT_EQ(mkdir(dir.file("long").c_str(), 0700), 0);
    int at = open(dir.file("long").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(at, 0);
    std::string name(200, 'L');
    std::string longest = dir.file("long");
    for (int level = 0; level < 25; level++) {
        ASSERT_EQ(mkdirat(at, name.c_str(), 0700), 0);
        int next = openat(at, name.c_str(), O_RDONLY | O_DIRECTORY);
        close(at);
        at = next;
        longest += "/" + name;
    }
    close(at);

    const char *const extensions[] = {".c"};
    SourceUnread *unread = nullptr;
    size_t unread_count = 0;
    varnel::Owned<char *, source_list_free> listed(
        source_list_tree_noting(dir.path().c_str(), extensions, 1, nullptr, 0, nullptr, 0, &unread, &unread_count));
    ASSERT_NE(listed, nullptr);
    EXPECT_STREQ(listed.get()[0], dir.file("top.c").c_str());
    EXPECT_EQ(listed.get()[1], nullptr);
    ASSERT_EQ(unread_count, 2u);
    EXPECT_EQ(unread[0].path, deepest.substr(0, deepest.size() - 2));
    EXPECT_EQ(unread[0].error, SOURCE_TOO_DEEP);
    EXPECT_EQ(std::string(unread[1].path).rfind(dir.file("long/") + name, 0), 0u);
    EXPECT_LT(std::string(unread[1].path).size(), longest.size() + 1);
    EXPECT_EQ(unread[1].error, ENAMETOOLONG);
    source_unread_free(unread, unread_count);

    varnel::Owned<Config, config_free> config(config_create_default());
    config->recursive = true;
    varnel::Owned<AnalysisReport, analysis_report_free> tree(varnel_analyze(dir.path().c_str(), config.get()));
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->file_count, 3u);
    EXPECT_EQ(analysis_failed_files(tree.get()), 2);
    EXPECT_EQ(std::string(tree->files[1]->failure),
              "Cannot read '" + deepest.substr(0, deepest.size() - 2) + "': more than 256 folders deep");
    for (const char *path : {"/nonexistent/x.c", "/dev/zero"}) {
        varnel::Owned<AnalysisReport, analysis_report_free> report(varnel_analyze(path, nullptr));
        ASSERT_NE(report, nullptr);
        EXPECT_EQ(analysis_failed_files(report.get()), 1) << path;
        ASSERT_EQ(report->file_count, 1u);
        EXPECT_EQ(std::string(report->files[0]->failure).rfind(std::string("Cannot read '") + path + "': ", 0), 0u)
            << report->files[0]->failure;
    }
    int root = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    remove_below(root, "long");
    close(root);
}

}  // namespace

// A file of more lines than a line number holds is listed with the error,
// not analysed (its line numbers would overflow).
TEST(SourceLoader, MoreLinesThanALineNumberHolds) {
    // One line feed short of 2^31 + 1 lines, written to a file a block at a
    // time, so that the text is in memory once (the loader's copy).
    TempDir dir;
    const std::string path = dir.file("huge.c");
    {
        std::FILE *out = std::fopen(path.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        const std::string block(size_t{1} << 20, '\n');
        for (size_t written = 0; written < (size_t{1} << 31); written += block.size()) {
            ASSERT_EQ(std::fwrite(block.data(), 1, block.size(), out), block.size());
        }
        ASSERT_EQ(std::fclose(out), 0);
    }
    varnel::Owned<AnalysisReport, analysis_report_free> report(varnel_analyze(path.c_str(), nullptr));
    ASSERT_NE(report, nullptr);
    ASSERT_EQ(report->file_count, 1u);
    const FileReport *file = report->files[0];
    EXPECT_EQ(file->function_count, 0u);
    ASSERT_EQ(file->error_count, 1u);
    EXPECT_STREQ(file->errors[0], "File too large: more than 2147483647 lines");
    EXPECT_EQ(std::string(file->failure), path + ": File too large: more than 2147483647 lines");
    EXPECT_FALSE(file->fatal);
    EXPECT_EQ(analysis_failed_files(report.get()), 1);
}
