/* What the harnesses share: the input cut into pieces (a byte that says how
 * long the next piece is, then the piece), each a terminated text. */
#ifndef FUZZ_INPUT_H
#define FUZZ_INPUT_H

#include <stddef.h>
#include <stdint.h>

#include <string>

class FuzzInput {
public:
    FuzzInput(const uint8_t *data, size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    /* one byte, 0 when none is left */
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    /* a piece of at most `most` bytes, its length from the next byte */
    std::string piece(size_t most = 255)
    {
        size_t n = byte();
        if (n > most)
            n = most;
        if (n > size_ - at_)
            n = size_ - at_;
        std::string s(reinterpret_cast<const char *>(data_ + at_), n);
        at_ += n;
        return s;
    }
    /* everything that is left */
    std::string rest()
    {
        std::string s(reinterpret_cast<const char *>(data_ + at_), size_ - at_);
        at_ = size_;
        return s;
    }

private:
    const uint8_t *data_;
    size_t size_;
    size_t at_ = 0;
};

#endif
