#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// A set of 64-bit words in one flat table (open addressing, linear probing): no allocation per
// element, so the hundreds of thousands of vertex pairs a mesh operation looks up stay cheap.
// Every word can be held, the one equal to the free-slot marker by a flag.
class QorWordSet {
public:
    // Room for count words without growing.
    void Reserve(size_t count) {
        size_t slots = 16;
        while (slots / 2 < count)
            slots *= 2;
        if (slots > slots_.size())
            Rehash(slots);
    }
    // True when the word was not there yet.
    bool Insert(uint64_t word) {
        if (word == kFree) {
            const bool added = !hasFree_;
            hasFree_ = true;
            return added;
        }
        if ((count_ + 1) * 2 > slots_.size())
            Rehash(slots_.empty() ? 16 : slots_.size() * 2);
        size_t slot = Home(word);
        while (slots_[slot] != kFree) {
            if (slots_[slot] == word)
                return false;
            slot = (slot + 1) & (slots_.size() - 1);
        }
        slots_[slot] = word;
        ++count_;
        return true;
    }
    bool Contains(uint64_t word) const {
        if (word == kFree)
            return hasFree_;
        if (slots_.empty())
            return false;
        for (size_t slot = Home(word); slots_[slot] != kFree; slot = (slot + 1) & (slots_.size() - 1))
            if (slots_[slot] == word)
                return true;
        return false;
    }
    // Empty again, its table kept for the next use.
    void Clear() {
        if (count_ > 0)
            std::fill(slots_.begin(), slots_.end(), kFree);
        count_ = 0;
        hasFree_ = false;
    }
    size_t Size() const { return count_ + (hasFree_ ? 1 : 0); }
    bool Empty() const { return Size() == 0; }

private:
    static constexpr uint64_t kFree = ~uint64_t{0};

    size_t Home(uint64_t word) const {
        // Fibonacci hashing: the high bits of the product mix every bit of the pair.
        return static_cast<size_t>((word * 0x9E3779B97F4A7C15ull) >> 32) & (slots_.size() - 1);
    }
    void Rehash(size_t slots) {
        std::vector<uint64_t> old(slots, kFree);
        old.swap(slots_);
        count_ = 0;
        for (uint64_t word : old)
            if (word != kFree)
                Insert(word);
    }

    std::vector<uint64_t> slots_;
    size_t count_ = 0;
    bool hasFree_ = false;
};
