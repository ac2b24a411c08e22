// Escaping control bytes for terminals and logs.
#include "report/display.h"

#include <cstdio>

extern "C" void display_write(std::FILE *out, const char *text) {
    if (text == nullptr) {
        std::fputs("(null)", out);
        return;
    }
    const char *run = text;
    for (const char *p = text;; p++) {
        auto byte = static_cast<unsigned char>(*p);
        if (byte != 0 && byte >= 0x20 && byte != 0x7f) continue;
        std::fwrite(run, 1, static_cast<size_t>(p - run), out);
        if (byte == 0) return;
        run = p + 1;
        switch (byte) {
            case '\n': std::fputs("\\n", out); break;
            case '\r': std::fputs("\\r", out); break;
            case '\t': std::fputs("\\t", out); break;
            default: std::fprintf(out, "\\x%02x", byte); break;
        }
    }
}
