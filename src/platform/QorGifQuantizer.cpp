/*
 * Reduces 32-bit pixels to a palette of at most 256 colours and one palette index per pixel.
 * QuantizeForGif runs a short-lived GifQuantizer, which collects the exact colours first and falls
 * back to median cut when a 257th turns up. The median cut gathers counts and colour sums per
 * histogram bin, splits the occupied bins into boxes and averages each box into a palette colour.
 * Pixels then get their index through their bin, so all pixels of one bin share a colour. The top
 * byte of a pixel plays no part.
 */
#include "platform/QorImageFormats.h"

#include <algorithm>
#include <new>
#include <vector>

namespace {

// Colour quantiser for GIF writing: the exact palette when the picture has at most 256 colours,
// otherwise median cut over a 5-bit-per-channel histogram.
class GifQuantizer {
public:
    std::vector<uint32_t> palette; // 0x00RRGGBB
    std::vector<uint8_t> indexes;

    // Sizes indexes up front because both methods write it by position. Running out of memory in
    // either gives false, with palette and indexes possibly half filled.
    bool Run(const uint32_t* pixels, size_t count) {
        try {
            indexes.resize(count);
            if (!Exact(pixels, count))
                MedianCut(pixels, count);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }

private:
    static constexpr int kBins = 32 * 32 * 32;

    // Keeps the top five bits of each channel, red highest: 0x00FF8040 gives 31, 16 and 8, so bin
    // 31 * 1024 + 16 * 32 + 8 = 32264.
    static int BinOf(uint32_t p) {
        return static_cast<int>(((p >> 9) & 0x7C00) | ((p >> 6) & 0x03E0) | ((p >> 3) & 0x1F));
    }

    // Numbers the colours in order of first appearance, using an open-addressed hash table. False
    // at the 257th colour; the indexes written up to then are all overwritten by MedianCut.
    bool Exact(const uint32_t* pixels, size_t count) {
        // Cannot collide with a colour, since the masked pixels have a zero top byte.
        constexpr uint32_t kEmpty = 0xFFFFFFFFu;
        constexpr size_t kSlots = 1024;
        std::vector<uint32_t> keys(kSlots, kEmpty);
        std::vector<uint8_t> values(kSlots, 0);
        palette.clear();
        uint32_t lastColor = kEmpty;
        uint8_t lastIndex = 0;
        for (size_t i = 0; i < count; ++i) {
            const uint32_t c = pixels[i] & 0x00FFFFFFu;
            if (c != lastColor) {
                // The shift leaves the top 10 bits of the product, a slot from 0 to 1023. With at
                // most 256 of the 1024 slots taken, the probe below always meets an empty one.
                size_t slot = (c * 2654435761u) >> 22;
                while (keys[slot] != kEmpty && keys[slot] != c)
                    slot = (slot + 1) & (kSlots - 1);
                if (keys[slot] == kEmpty) {
                    if (palette.size() == 256)
                        return false;
                    keys[slot] = c;
                    values[slot] = static_cast<uint8_t>(palette.size());
                    palette.push_back(c);
                }
                lastColor = c;
                lastIndex = values[slot];
            }
            indexes[i] = lastIndex;
        }
        return true;
    }

    // A block of histogram bins; lo and hi are both inclusive, in 5-bit units from 0 to 31.
    struct Box {
        int lo[3];
        int hi[3];
        uint64_t count;
    };

    std::vector<uint32_t> histogram_;
    std::vector<uint64_t> sums_; // red, green, blue sums of the full 8-bit values per bin

    uint32_t Count(int r, int g, int b) const { return histogram_[static_cast<size_t>((r << 10) | (g << 5) | b)]; }

    // Tightens the box to its occupied bins and counts them.
    void Shrink(Box& box) const {
        // Start values outside the range, so the first occupied bin sets both ends. A box without
        // pixels would keep lo 32 and hi -1, over which every loop runs zero times.
        int lo[3] = {32, 32, 32};
        int hi[3] = {-1, -1, -1};
        uint64_t count = 0;
        for (int r = box.lo[0]; r <= box.hi[0]; ++r)
            for (int g = box.lo[1]; g <= box.hi[1]; ++g)
                for (int b = box.lo[2]; b <= box.hi[2]; ++b) {
                    const uint32_t n = Count(r, g, b);
                    if (n == 0)
                        continue;
                    count += n;
                    const int v[3] = {r, g, b};
                    for (int a = 0; a < 3; ++a) {
                        lo[a] = std::min(lo[a], v[a]);
                        hi[a] = std::max(hi[a], v[a]);
                    }
                }
        for (int a = 0; a < 3; ++a) {
            box.lo[a] = lo[a];
            box.hi[a] = hi[a];
        }
        box.count = count;
    }

    // Cuts the box across its longest side, red before green before blue on a tie. False when the
    // box is a single bin. The box must have been through Shrink: its end slices are then
    // occupied, so neither half comes out empty.
    bool Split(const Box& box, Box& first, Box& second) const {
        int axis = 0;
        for (int a = 1; a < 3; ++a)
            if (box.hi[a] - box.lo[a] > box.hi[axis] - box.lo[axis])
                axis = a;
        if (box.hi[axis] == box.lo[axis])
            return false;
        std::vector<uint64_t> slices(32, 0);
        for (int r = box.lo[0]; r <= box.hi[0]; ++r)
            for (int g = box.lo[1]; g <= box.hi[1]; ++g)
                for (int b = box.lo[2]; b <= box.hi[2]; ++b) {
                    const int v[3] = {r, g, b};
                    slices[static_cast<size_t>(v[axis])] += Count(r, g, b);
                }
        uint64_t running = 0;
        int cut = box.lo[axis];
        // Stops at the slice where half the pixels are reached, but at hi - 1 at the latest, to
        // leave the second half a slice. Slices holding 1, 1, 1 and 7 pixels are cut after the
        // third.
        for (; cut < box.hi[axis] - 1; ++cut) {
            running += slices[static_cast<size_t>(cut)];
            if (running * 2 >= box.count)
                break;
        }
        first = box;
        second = box;
        first.hi[axis] = cut;
        second.lo[axis] = cut + 1;
        Shrink(first);
        Shrink(second);
        return first.count > 0 && second.count > 0;
    }

    void MedianCut(const uint32_t* pixels, size_t count) {
        histogram_.assign(kBins, 0);
        sums_.assign(static_cast<size_t>(kBins) * 3, 0);
        for (size_t i = 0; i < count; ++i) {
            const uint32_t p = pixels[i];
            const int bin = BinOf(p);
            histogram_[static_cast<size_t>(bin)]++;
            // The full 8-bit values are summed, so the averages are finer than the 5-bit bins.
            uint64_t* s = &sums_[static_cast<size_t>(bin) * 3];
            s[0] += (p >> 16) & 0xFF;
            s[1] += (p >> 8) & 0xFF;
            s[2] += p & 0xFF;
        }
        std::vector<Box> boxes(1, Box{{0, 0, 0}, {31, 31, 31}, 0});
        Shrink(boxes[0]);
        while (boxes.size() < 256) {
            // Split the box whose pixels spread most: population times longest side.
            size_t best = boxes.size();
            uint64_t bestScore = 0;
            for (size_t i = 0; i < boxes.size(); ++i) {
                const Box& b = boxes[i];
                const int extent = std::max({b.hi[0] - b.lo[0], b.hi[1] - b.lo[1], b.hi[2] - b.lo[2]});
                const uint64_t score = b.count * static_cast<uint64_t>(extent);
                // Single-bin boxes cannot be split and are passed over. When only those are left,
                // best keeps its start value and the palette ends up with fewer than 256 colours.
                if (extent > 0 && score > bestScore) {
                    bestScore = score;
                    best = i;
                }
            }
            if (best == boxes.size())
                break;
            Box first, second;
            if (!Split(boxes[best], first, second))
                break;
            boxes[best] = first;
            boxes.push_back(second);
        }

        palette.clear();
        for (const Box& box : boxes) {
            uint64_t s[3] = {0, 0, 0};
            for (int r = box.lo[0]; r <= box.hi[0]; ++r)
                for (int g = box.lo[1]; g <= box.hi[1]; ++g)
                    for (int b = box.lo[2]; b <= box.hi[2]; ++b) {
                        const uint64_t* bs = &sums_[static_cast<size_t>((r << 10) | (g << 5) | b) * 3];
                        s[0] += bs[0];
                        s[1] += bs[1];
                        s[2] += bs[2];
                    }
            const uint64_t n = std::max<uint64_t>(box.count, 1);
            // Adding n / 2 rounds to nearest: a sum of 301 over 2 pixels gives 151. A mean of
            // 8-bit values never exceeds 255, so no channel spills into the next.
            palette.push_back(
                static_cast<uint32_t>(((s[0] + n / 2) / n) << 16 | ((s[1] + n / 2) / n) << 8 | ((s[2] + n / 2) / n)));
        }

        // Each occupied bin maps to the palette colour nearest its mean.
        std::vector<int16_t> binIndex(kBins, -1);
        // The search covers the whole palette, as a neighbouring box's average may lie closer than
        // that of the bin's own box. Equal distances go to the lower index.
        for (int bin = 0; bin < kBins; ++bin) {
            const uint32_t n = histogram_[static_cast<size_t>(bin)];
            if (n == 0)
                continue;
            const uint64_t* s = &sums_[static_cast<size_t>(bin) * 3];
            const int r = static_cast<int>(s[0] / n), g = static_cast<int>(s[1] / n), b = static_cast<int>(s[2] / n);
            int bestIndex = 0;
            int bestDistance = std::numeric_limits<int>::max();
            for (size_t i = 0; i < palette.size(); ++i) {
                const int dr = r - static_cast<int>((palette[i] >> 16) & 0xFF);
                const int dg = g - static_cast<int>((palette[i] >> 8) & 0xFF);
                const int db = b - static_cast<int>(palette[i] & 0xFF);
                const int d = dr * dr + dg * dg + db * db;
                if (d < bestDistance) {
                    bestDistance = d;
                    bestIndex = static_cast<int>(i);
                }
            }
            binIndex[static_cast<size_t>(bin)] = static_cast<int16_t>(bestIndex);
        }
        // The -1 of empty bins is never read here, because each pixel was counted into its own
        // bin.
        for (size_t i = 0; i < count; ++i)
            indexes[i] = static_cast<uint8_t>(binIndex[static_cast<size_t>(BinOf(pixels[i]))]);
    }
};

} // namespace

namespace QorImageFormats {

bool QuantizeForGif(const uint32_t* pixels, size_t count, std::vector<uint32_t>& palette,
                    std::vector<uint8_t>& indexes) {
    GifQuantizer quantizer;
    // On failure the caller's palette and indexes stay as they were; the results are moved out
    // only after a complete run.
    if (!quantizer.Run(pixels, count))
        return false;
    palette = std::move(quantizer.palette);
    indexes = std::move(quantizer.indexes);
    return true;
}

} // namespace QorImageFormats
