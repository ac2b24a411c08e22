/* The benchmark's baseline: reads each file given (or the .c/.h files of a
 * directory, one level deep) and parses it with tree-sitter, nothing more. */
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <tree_sitter/api.h>

const TSLanguage *tree_sitter_c(void);

/* Reads and parses one file and returns its root's descendant count, which includes the root
   itself. Returns 0 when the file cannot be opened. */
static unsigned long long parse_file(TSParser *parser, const char *path) {
    FILE *file = fopen(path, "rb");
    if (file == NULL) return 0;
    fseek(file, 0, SEEK_END);
    long size = ftell(file);
    fseek(file, 0, SEEK_SET);
    char *text = malloc((size_t)size + 1);
    size_t read = fread(text, 1, (size_t)size, file);
    text[read] = '\0';
    fclose(file);
    /* The length comes from strlen, so a file with an embedded NUL is parsed only up to that byte. */
    TSTree *tree = ts_parser_parse_string(parser, NULL, text, (uint32_t)strlen(text));
    unsigned long long nodes = ts_node_descendant_count(ts_tree_root_node(tree));
    ts_tree_delete(tree);
    free(text);
    return nodes;
}

/* Tests only the text after the last dot, so "a.tar.c" matches while "Makefile" and "a.cc" do not. */
static int has_suffix(const char *name) {
    const char *dot = strrchr(name, '.');
    return dot != NULL && (strcmp(dot, ".c") == 0 || strcmp(dot, ".h") == 0);
}

int main(int argc, char **argv) {
    TSParser *parser = ts_parser_new();
    ts_parser_set_language(parser, tree_sitter_c());
    unsigned long long nodes = 0;
    for (int i = 1; i < argc; i++) {
        struct stat status;
        /* Arguments that cannot be stat'ed are skipped silently. */
        if (stat(argv[i], &status) != 0) continue;
        if (!S_ISDIR(status.st_mode)) {
            nodes += parse_file(parser, argv[i]);
            continue;
        }
        DIR *dir = opendir(argv[i]);
        struct dirent *entry;
        /* Only the directory's own entries are read. Subdirectories are not entered, and a
           directory named like "x.c" fails the S_ISREG test below. */
        while (dir != NULL && (entry = readdir(dir)) != NULL) {
            if (!has_suffix(entry->d_name)) continue;
            /* Leaves room for the slash and the terminator, so "src" joined with "a.c" needs 3 + 3
               + 2 = 8 bytes. */
            size_t length = strlen(argv[i]) + strlen(entry->d_name) + 2;
            char *joined = malloc(length);
            snprintf(joined, length, "%s/%s", argv[i], entry->d_name);
            if (stat(joined, &status) == 0 && S_ISREG(status.st_mode)) nodes += parse_file(parser, joined);
            free(joined);
        }
        if (dir != NULL) closedir(dir);
    }
    ts_parser_delete(parser);
    printf("%llu nodes\n", nodes);
    return 0;
}
