/* An independent count of function definitions: every function_definition
 * node anywhere in the raw tree-sitter tree of each file named, inside
 * preprocessor blocks and error nodes included. Prints the total. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <tree_sitter/api.h>

/* Entry point of the tree-sitter C grammar, which main gives to the parser before any file is
   read. */
const TSLanguage *tree_sitter_c(void);

/* Returns a NUL-terminated copy of the file and stores in *size the number of bytes actually read.
   Returns NULL when the file cannot be opened or the buffer cannot be allocated, and main then
   skips that file. */
static char *read_all(const char *path, long *size) {
    FILE *file = fopen(path, "rb");
    if (file == NULL) return NULL;
    fseek(file, 0, SEEK_END);
    *size = ftell(file);
    fseek(file, 0, SEEK_SET);
    /* The extra byte holds the terminator, which the strlen call in main relies on. */
    char *text = malloc((size_t)*size + 1);
    if (text != NULL) {
        *size = (long)fread(text, 1, (size_t)*size, file);
        text[*size] = '\0';
    }
    fclose(file);
    return text;
}

int main(int argc, char **argv) {
    TSParser *parser = ts_parser_new();
    ts_parser_set_language(parser, tree_sitter_c());
    long total = 0;
    for (int i = 1; i < argc; i++) {
        long size = 0;
        char *text = read_all(argv[i], &size);
        if (text == NULL) continue;
        /* The length comes from strlen, so bytes after an embedded NUL are not parsed. */
        TSTree *tree = ts_parser_parse_string(parser, NULL, text, (uint32_t)strlen(text));
        TSTreeCursor cursor = ts_tree_cursor_new(ts_tree_root_node(tree));
        long count = 0;
        /* Pre-order walk: go down to the first child if there is one, else to the next sibling,
           climbing until a sibling exists. Failing to climb above the root ends the walk, so
           nested definitions are counted too. */
        for (;;) {
            if (strcmp(ts_node_type(ts_tree_cursor_current_node(&cursor)), "function_definition") == 0) count++;
            if (ts_tree_cursor_goto_first_child(&cursor)) continue;
            while (!ts_tree_cursor_goto_next_sibling(&cursor)) {
                if (!ts_tree_cursor_goto_parent(&cursor)) goto done;
            }
        }
    done:
        ts_tree_cursor_delete(&cursor);
        ts_tree_delete(tree);
        free(text);
        printf("%s %ld\n", argv[i], count);
        total += count;
    }
    printf("total %ld\n", total);
    ts_parser_delete(parser);
    return 0;
}
