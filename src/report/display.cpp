// Escaping control bytes for terminals and logs.
#include "report/display.h"

#include <cstdio>
#include <cstring>

#include "util/utf8.h"

namespace {

// Whether the byte at p (a continuation byte) belongs to a well-formed
// character that starts before it in text.
bool continues_character(const char *text, const char *p) {
    for (const char *lead = p - 1; lead >= text && p - lead < 4; lead--) {
        auto byte = static_cast<unsigned char>(*lead);
        if ((byte & 0xc0) == 0x80) continue;
        size_t length = varnel::utf8_sequence_length(reinterpret_cast<const unsigned char *>(lead), strnlen(lead, 4));
        return length > static_cast<size_t>(p - lead);
    }
    return false;
}

}  // namespace

extern "C" void display_write(std::FILE *out, const char *text) {
    if (out == nullptr) return;
    if (text == nullptr) {
        std::fputs("(null)", out);
        return;
    }
    const char *run = text;
    for (const char *p = text;; p++) {
        auto byte = static_cast<unsigned char>(*p);
        // C1 controls: as UTF-8 (U+0080 to U+009F, the CSI a terminal acts
        // on among them) and as the raw bytes 0x80 to 0x9f outside a
        // character.
        auto next = static_cast<unsigned char>(p[byte != 0 ? 1 : 0]);
        bool c1_character = byte == 0xc2 && next >= 0x80 && next <= 0x9f;
        bool raw_c1 = byte >= 0x80 && byte <= 0x9f && !continues_character(text, p);
        if (byte != 0 && byte >= 0x20 && byte != 0x7f && !c1_character && !raw_c1) continue;
        std::fwrite(run, 1, static_cast<size_t>(p - run), out);
        if (byte == 0) return;
        run = p + 1;
        switch (byte) {
            case '\n': std::fputs("\\n", out); break;
            case '\r': std::fputs("\\r", out); break;
            case '\t': std::fputs("\\t", out); break;
            default: std::fprintf(out, "\\x%02x", byte); break;
        }
        if (c1_character) {
            std::fprintf(out, "\\x%02x", next);
            p++;
            run = p + 1;
        }
    }
}
