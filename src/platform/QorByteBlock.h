#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

// A fresh block of bytes that is not written before its owner writes it. A scene's chunk and
// its compressed form are hundreds of megabytes that a writer or zlib fills whole: zeroing them
// first cost as much as the filling. Blocks of a large page or more are advised for large pages.
class QorByteBlock {
public:
    QorByteBlock() = default;
    // size bytes, their contents undefined until written.
    explicit QorByteBlock(size_t size);
    // A block moved from is empty.
    QorByteBlock(QorByteBlock&& other) noexcept
        : bytes_(std::move(other.bytes_)), size_(std::exchange(other.size_, size_t{0})) {}
    QorByteBlock& operator=(QorByteBlock&& other) noexcept {
        bytes_ = std::move(other.bytes_);
        size_ = std::exchange(other.size_, size_t{0});
        return *this;
    }

    // Lets the system take the block's pages back when it runs short of memory, without a cost
    // until then: a block kept for reuse stays in place between uses. The contents are undefined
    // afterwards until written again.
    void FreeLazily();

    uint8_t* Data() { return bytes_.get(); }
    const uint8_t* Data() const { return bytes_.get(); }
    size_t Size() const { return size_; }
    bool Empty() const { return size_ == 0; }

private:
    std::unique_ptr<uint8_t[]> bytes_;
    size_t size_ = 0;
};
