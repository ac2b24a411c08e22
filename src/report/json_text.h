// JSON string literals and documents written in parts, shared by the JSON
// and SARIF reporters.
#ifndef VARNEL_REPORT_JSON_TEXT_H
#define VARNEL_REPORT_JSON_TEXT_H

#include <cstdio>
#include <cstring>

#include "util/string_builder.h"
#include "util/utf8.h"

namespace varnel {

// Writes what sb holds to out and empties sb, for documents written in
// parts; false without a builder.
inline bool flush_builder(StringBuilder *sb, std::FILE *out) {
    const char *text = sb_to_string(sb);
    if (text == nullptr) return false;
    std::fwrite(text, 1, sb_length(sb), out);
    sb_clear(sb);
    return true;
}

// A JSON string: quotes, backslashes and control bytes escaped, and every
// byte that is not part of a well-formed UTF-8 sequence replaced by
// \ufffd, so that the document is valid UTF-8 whatever the input holds.
inline void escape_json(StringBuilder *sb, const char *text) {
    if (text == nullptr) {
        sb_append(sb, "null");
        return;
    }
    sb_append_char(sb, '"');
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    size_t length = std::strlen(text);
    size_t run = 0;
    size_t i = 0;
    while (i < length) {
        unsigned char byte = bytes[i];
        if (byte >= 0x20 && byte < 0x80 && byte != '"' && byte != '\\') {
            i++;
            continue;
        }
        size_t sequence = byte >= 0x80 ? varnel::utf8_sequence_length(bytes + i, length - i) : 0;
        if (sequence > 0) {
            i += sequence;
            continue;
        }
        sb_append_substr(sb, text + run, i - run);
        switch (byte) {
            case '"': sb_append(sb, "\\\""); break;
            case '\\': sb_append(sb, "\\\\"); break;
            case 0x08: sb_append(sb, "\\b"); break;
            case 0x09: sb_append(sb, "\\t"); break;
            case 0x0A: sb_append(sb, "\\n"); break;
            case 0x0C: sb_append(sb, "\\f"); break;
            case 0x0D: sb_append(sb, "\\r"); break;
            default:
                if (byte < 0x20) {
                    sb_appendf(sb, "\\u%04x", byte);
                } else {
                    sb_append(sb, "\\ufffd");
                }
                break;
        }
        i++;
        run = i;
    }
    sb_append_substr(sb, text + run, length - run);
    sb_append_char(sb, '"');
}

}  // namespace varnel

#endif
