/*
 * Supplies the test suite's shared machinery: printing parsed trees as S-expressions, naming
 * table-driven cases, file and temporary-folder helpers, and running the built varnel binary. The
 * binary runs in a forked child with redirected streams, resource limits and an optional signal.
 * Tree printing walks each node's slots through the node table, so no kind needs its own printing
 * code here. run_varnel writes the child's output into files of a TempDir that lives until the
 * parent has read them. Report helpers drop or pin the clock fields so output can be compared with
 * golden files, which VARNEL_UPDATE_GOLDEN rewrites instead.
 */
#include "test_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "syntax/node_table.h"
#include "syntax/ts_parser.h"

namespace testing_support {

namespace {

// A missing text prints as "_", the same mark as a missing node, so absent names stay visible in
// the printed tree.
void print_text(std::ostringstream &out, const char *text) { out << (text != nullptr ? text : "_"); }

// Identifiers print as their bare name, integer literals as their value and
// string literals as their text; every other node as (kind slots...), its
// slots in the order of the node table.
void print(std::ostringstream &out, const VarnelNode *node) {
    if (node == nullptr) {
        out << '_';
        return;
    }
    switch (node->type) {
        case NODE_IDENTIFIER: print_text(out, node->identifier.name); return;
        case NODE_INT_LITERAL: out << node->int_literal.value; return;
        case NODE_STRING_LITERAL: print_text(out, node->string_literal.value); return;
        default: break;
    }
    out << '(' << varnel_node_type_string(node->type);
    // A kind without node-table info prints as its name alone in parentheses; a list slot adds one
    // space-separated entry per item, so an empty list adds nothing at all.
    if (const varnel::KindInfo *info = varnel::kind_info(node->type)) {
        for (uint8_t i = 0; i < info->slot_count; i++) {
            const varnel::SlotInfo &slot = info->slots[i];
            switch (slot.shape) {
                case varnel::SlotShape::node:
                    out << ' ';
                    print(out, varnel::slot_node(node, slot));
                    break;
                case varnel::SlotShape::list: {
                    const VarnelNodeList &list = varnel::slot_list(node, slot);
                    for (size_t j = 0; j < list.count; j++) {
                        out << ' ';
                        print(out, list.items[j]);
                    }
                    break;
                }
                case varnel::SlotShape::text:
                    out << ' ';
                    print_text(out, varnel::slot_text(node, slot));
                    break;
            }
        }
    }
    out << ')';
}

}  // namespace

// Example: index 3 with code "int x = 1;" gives "3_int_x_1", where each run of letters and digits
// gets one leading underscore and any other character only opens a gap. The length check runs
// before each character, so a name can end slightly past 40.
std::string case_name(size_t index, const char *code) {
    std::string name = std::to_string(index);
    bool gap = true;
    for (const char *p = code; *p != '\0' && name.size() < 40; p++) {
        bool word = (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9');
        if (word) {
            if (gap) name += '_';
            name += *p;
        }
        gap = !word;
    }
    return name;
}

std::string sexpr(const VarnelNode *node) {
    std::ostringstream out;
    print(out, node);
    return out.str();
}

std::string parse_to_sexpr(const std::string &text) {
    VarnelNode *root = ts_parse_c(text.c_str());
    std::string printed = sexpr(root);
    varnel_node_free(root);
    return printed;
}

std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

void write_file(const std::string &path, const std::string &contents) {
    std::ofstream out(path, std::ios::binary);
    out << contents;
}

TempDir::TempDir() {
    // mkdtemp rewrites the trailing XXXXXX in place, so it needs a writable, null-terminated copy
    // of the pattern; if it fails path_ stays empty and the destructor removes nothing.
    std::string pattern = (std::filesystem::temp_directory_path() / "varnel-test-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) != nullptr) path_ = buffer.data();
}

TempDir::~TempDir() {
    // The error_code overload keeps remove_all from throwing out of a destructor.
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

// A line is dropped when a marker appears anywhere in it; every kept line gets its own newline, so
// a last line lacking one gains it.
std::string steady(const std::string &report) {
    std::istringstream lines(report);
    std::string line, kept;
    while (std::getline(lines, line)) {
        if (line.find("\"timestamp\"") != std::string::npos || line.find("duration_ms") != std::string::npos ||
            line.find("TimeUtc") != std::string::npos || line.find("Analysis time") != std::string::npos) {
            continue;
        }
        kept += line + "\n";
    }
    return kept;
}

RunResult run_varnel(const std::vector<std::string> &args, const std::string &cwd) {
    RunOptions options;
    options.cwd = cwd;
    return run_varnel(args, options);
}

RunResult run_varnel(const std::vector<std::string> &args, const RunOptions &options) {
    TempDir capture;
    std::string out_path = capture.file("stdout");
    std::string err_path = capture.file("stderr");
    pid_t pid = fork();
    if (pid == 0) {
        int in = open(options.stdin_path.empty() ? "/dev/null" : options.stdin_path.c_str(), O_RDONLY);
        int out = -1;
        if (options.stdout_path.empty()) {
            out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        } else if (options.stdout_path != "-") {
            out = open(options.stdout_path.c_str(), O_WRONLY);
        }
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(in, 0);
        if (out >= 0) {
            dup2(out, 1);
        } else {
            close(1);
        }
        dup2(err, 2);
        // Exit codes 127, 126 and 125 mark a child that stopped before the program ran: a bad
        // folder or failed exec, a rejected limit, a failed change of user.
        if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(127);
        // Soft and hard limits get the same value, so the program cannot raise them again; zero
        // leaves that resource as inherited.
        auto limit = [](int resource, unsigned long bytes) {
            struct rlimit value {
                static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)
            };
            if (bytes != 0 && setrlimit(resource, &value) != 0) _exit(126);
        };
        limit(RLIMIT_AS, options.memory_limit);
        limit(RLIMIT_STACK, options.stack_limit);
        limit(RLIMIT_FSIZE, options.file_limit);
        if (options.file_limit != 0) signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead
        if (options.unprivileged && getuid() == 0) {
            // The group is changed first because once the user id is dropped the process may no
            // longer change its group.
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(125);
        }
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>("varnel"));
        for (const std::string &arg : args) argv.push_back(const_cast<char *>(arg.c_str()));
        argv.push_back(nullptr);
        execv(VARNEL_BINARY, argv.data());
        // _exit rather than exit skips atexit handlers and the flushing of stdio buffers copied
        // from the test process.
        _exit(127);
    }
    if (options.signal != 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(options.signal_after_ms));
        kill(pid, options.signal);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    RunResult result;
    // A killed child reports 128 plus its signal number, as shells do: SIGKILL (9) gives 137.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = read_file(out_path);
    result.err = read_file(err_path);
    return result;
}

bool built_with_sanitizers() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

AnalysisReport *analyze_text(const std::string &text) { return varnel_analyze_source(text.c_str(), "t.c", nullptr); }

const FunctionReport *first_function(const AnalysisReport *report) {
    if (report == nullptr || report->file_count == 0 || report->files[0]->function_count == 0) return nullptr;
    return report->files[0]->functions[0];
}

// The old timestamp is released with free, so it must come from malloc; strdup keeps the
// replacement releasable the same way.
void fix_report_clock(AnalysisReport *report) {
    std::free(report->timestamp);
    report->timestamp = strdup("2026-01-02T03:04:05");
    report->duration_ms = 12.345;
}

// With the variable set to any value the file is written and nothing is compared, so the test
// passes; otherwise an unreadable golden file reads as empty.
void expect_golden(const std::string &name, const std::string &text) {
    std::string path = std::string(VARNEL_TEST_DATA) + "/" + name;
    if (std::getenv("VARNEL_UPDATE_GOLDEN") != nullptr) {
        write_file(path, text);
        return;
    }
    EXPECT_EQ(read_file(path), text) << "golden file " << path;
}

}  // namespace testing_support
