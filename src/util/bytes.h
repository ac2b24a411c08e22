// Bytes that grow as they are written, and numbers of variable length in
// them (seven bits a byte, low bits first; the last byte's high bit clear).
#ifndef VARNEL_UTIL_BYTES_H
#define VARNEL_UTIL_BYTES_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace varnel {

// The most bytes a number takes.
constexpr size_t kNumberBytes = 10;

// Writes value into out (room for kNumberBytes); the number of bytes.
inline size_t put_number(uint64_t value, uint8_t *out) {
    size_t n = 0;
    do {
        uint8_t low = value & 0x7f;
        value >>= 7;
        out[n++] = static_cast<uint8_t>(low | (value != 0 ? 0x80 : 0));
    } while (value != 0);
    return n;
}

// Reads a number at at, moving past it, not beyond end (null: bytes this
// program wrote, read without a limit). False for a number cut short or too
// long.
inline bool get_number(const uint8_t *&at, const uint8_t *end, uint64_t *value) {
    *value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (end != nullptr && at == end) return false;
        uint8_t byte = *at++;
        *value |= static_cast<uint64_t>(byte & 0x7f) << shift;
        if ((byte & 0x80) == 0) return true;
    }
    return false;
}

// A malloc'd block that grows by doubling; the owner frees it (or takes it
// with release).
class ByteBuffer {
  public:
    ByteBuffer() = default;
    ByteBuffer(const ByteBuffer &) = delete;
    ByteBuffer &operator=(const ByteBuffer &) = delete;
    ~ByteBuffer() { std::free(bytes_); }

    uint8_t *data() { return bytes_; }
    size_t size() const { return size_; }
    void clear() { size_ = 0; }
    // Room for more bytes after the size; false when memory runs out.
    bool room(size_t more) {
        if (size_ + more <= capacity_) return true;
        size_t next = capacity_ == 0 ? 256 : capacity_;
        while (next < size_ + more) next *= 2;
        void *grown = std::realloc(bytes_, next);
        if (grown == nullptr) return false;
        bytes_ = static_cast<uint8_t *>(grown);
        capacity_ = next;
        return true;
    }
    bool append(const void *data, size_t length) {
        if (length == 0) return true;
        if (!room(length)) return false;
        std::memcpy(bytes_ + size_, data, length);
        size_ += length;
        return true;
    }
    bool append_number(uint64_t value) {
        uint8_t out[kNumberBytes];
        return append(out, put_number(value, out));
    }
    // Sets the size (within what room gave).
    void resize(size_t size) { size_ = size; }
    // The block and its size, the buffer left empty.
    uint8_t *release(size_t *size) {
        *size = size_;
        uint8_t *out = bytes_;
        bytes_ = nullptr;
        size_ = capacity_ = 0;
        return out;
    }

  private:
    uint8_t *bytes_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

}  // namespace varnel

#endif
