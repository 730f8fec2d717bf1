#include "core/QorParallelDeflate.h"

#include "platform/QorChildHeap.h"
#include "platform/QorParallelFor.h"
#include "platform/QorRawThreads.h"
#include "platform/QorThread.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>

namespace {

constexpr size_t kWindow = 32768;
// Each helper is this name followed by its number from 1.
constexpr const char* kDeflateThread = "Vantor Deflate ";
// A sync flush ends each block with an empty stored block; the bound covers it and the block
// headers deflateBound leaves out for a stream that is not finished.
constexpr size_t kFlushSlack = 64;

struct Output {
    std::unique_ptr<uint8_t[]> bytes;
    size_t capacity = 0;
    size_t size = 0;
};

// A raw deflate stream kept per thread and reset between blocks: its quarter megabyte of state is
// made once rather than once a block.
class Deflater {
public:
    Deflater() {
        std::memset(&stream_, 0, sizeof(stream_));
        ready_ = deflateInit2(&stream_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~Deflater() {
        if (ready_)
            deflateEnd(&stream_);
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // The deflate data of [begin, end) of data into out, the window before begin as dictionary;
    // last ends the stream. False when zlib fails.
    bool Block(const uint8_t* data, size_t begin, size_t end, bool last, Output& out) {
        if (!ready_ || deflateReset(&stream_) != Z_OK)
            return false;
        if (begin > 0) {
            const size_t from = begin > kWindow ? begin - kWindow : 0;
            if (deflateSetDictionary(&stream_, data + from, static_cast<uInt>(begin - from)) != Z_OK)
                return false;
        }
        const size_t bound = deflateBound(&stream_, static_cast<uLong>(end - begin)) + kFlushSlack;
        // Grown only and never cleared: only the bytes deflate writes are touched, and a buffer kept
        // from an earlier save is written over.
        if (out.capacity < bound) {
            // Not thrown: the crash child's threads have no exception state of their own.
            out.bytes.reset(new (std::nothrow) uint8_t[bound]);
            out.capacity = out.bytes ? bound : 0;
            if (!out.bytes)
                return false;
        }
        stream_.next_in = const_cast<Bytef*>(data + begin);
        stream_.avail_in = static_cast<uInt>(end - begin);
        stream_.next_out = out.bytes.get();
        stream_.avail_out = static_cast<uInt>(bound);
        const int result = deflate(&stream_, last ? Z_FINISH : Z_SYNC_FLUSH);
        const bool done = last ? result == Z_STREAM_END : result == Z_OK && stream_.avail_out > 0;
        if (!done || stream_.avail_in != 0)
            return false;
        out.size = bound - stream_.avail_out;
        return true;
    }

private:
    z_stream stream_;
    bool ready_ = false;
};

Deflater& ThreadDeflater() {
    thread_local Deflater deflater;
    return deflater;
}

// The blocks' outputs, kept between calls so a save writes into memory it has used before instead
// of pages the kernel must clear; one set per call in flight.
struct Outputs {
    std::vector<Output> blocks;
    std::vector<uLong> checks;
};

std::mutex gOutputsLock;
std::vector<std::unique_ptr<Outputs>> gSpareOutputs;

// The spares are never waited for: the crash files' child compresses too, and its image of the
// lock may be held by a thread that was not forked with it. Under contention a call makes new
// outputs, or lets its own go.
std::unique_ptr<Outputs> TakeOutputs() {
    std::unique_lock<std::mutex> lock(gOutputsLock, std::try_to_lock);
    if (!lock.owns_lock() || gSpareOutputs.empty())
        return std::make_unique<Outputs>();
    std::unique_ptr<Outputs> outputs = std::move(gSpareOutputs.back());
    gSpareOutputs.pop_back();
    return outputs;
}

void ReturnOutputs(std::unique_ptr<Outputs> outputs) {
    std::unique_lock<std::mutex> lock(gOutputsLock, std::try_to_lock);
    if (lock.owns_lock())
        gSpareOutputs.push_back(std::move(outputs));
}

void PutU32BigEndian(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// One compression: the blocks are claimed by counter, so whoever is free takes the next one.
struct DeflateJob {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t blockCount = 0;
    Outputs* outputs = nullptr;
    std::atomic<bool> failed{false};
    std::atomic<size_t> next{0};
    // The crash child's deflaters, one per thread index (its threads have no storage of their own).
    std::vector<std::unique_ptr<Deflater>> deflaters;

    // Streamed: the blocks done, the next one the sink takes, and who is handing blocks over. Only
    // atomics: the crash child's threads cannot use the thread library's locks.
    QorParallelDeflate::Sink sink = nullptr;
    void* sinkContext = nullptr;
    std::unique_ptr<std::atomic<bool>[]> done;
    std::atomic<size_t> nextOut{0};
    std::atomic<bool> handing{false};

    void Work(Deflater& deflater) {
        for (size_t b = next.fetch_add(1); b < blockCount && !failed.load(std::memory_order_relaxed);
             b = next.fetch_add(1)) {
            const size_t begin = b * QorParallelDeflate::kBlockSize;
            const size_t end = std::min(size, begin + QorParallelDeflate::kBlockSize);
            if (!deflater.Block(data, begin, end, b + 1 == blockCount, outputs->blocks[b]))
                failed.store(true);
            outputs->checks[b] = adler32(adler32(0, Z_NULL, 0), data + begin, static_cast<uInt>(end - begin));
            if (sink != nullptr) {
                done[b].store(true);
                HandOver();
            }
        }
    }

    // Hands the blocks done, in order, to the sink. One thread at a time does it; a block finished
    // while another thread hands over is taken by that thread, which looks again once it has let go.
    void HandOver() {
        for (;;) {
            bool idle = false;
            if (!handing.compare_exchange_strong(idle, true))
                return;
            size_t b = nextOut.load();
            while (b < blockCount && done[b].load() && !failed.load()) {
                Output& block = outputs->blocks[b];
                if (!sink(sinkContext, block.bytes.get(), block.size))
                    failed.store(true);
                // Handed over: its memory goes at once, so only blocks waiting for an earlier one are held.
                block.bytes.reset();
                block.capacity = 0;
                nextOut.store(++b);
            }
            handing.store(false);
            if (b >= blockCount || !done[b].load() || failed.load())
                return;
        }
    }
};

void WorkOnRawThread(int index, void* context) {
    DeflateJob& job = *static_cast<DeflateJob*>(context);
    job.Work(*job.deflaters[static_cast<size_t>(index)]);
}

} // namespace

namespace {

// Runs the job's blocks on every core it may use.
void RunJob(DeflateJob& job) {
    if (QorChildHeap::Active()) {
        // The crash's child, on memory of its own: its threads are started by clone, as the thread
        // library's locks may be held by threads of the crashed process, and each is handed a
        // deflater made here. Every core it may use takes part, whatever the engine's loops use.
        const size_t threads = std::min<size_t>(static_cast<size_t>(QorRawThreads::UsableProcessors()),
                                                std::min<size_t>(job.blockCount, QorRawThreads::kMaxThreads));
        for (size_t i = 0; i < threads; ++i)
            job.deflaters.push_back(std::make_unique<Deflater>());
        QorRawThreads::Run(static_cast<int>(threads), WorkOnRawThread, &job);
    } else {
        const auto work = [&job] { job.Work(ThreadDeflater()); };
        // Threads of its own rather than the engine's pool: a save and a crash copy compress at the
        // same time, and the pool would leave one of them a single core.
        const size_t helperCount =
            std::min<size_t>(static_cast<size_t>(QorParallel::ThreadCount()), job.blockCount) - 1;
        std::vector<std::unique_ptr<QorThread>> helpers;
        for (size_t i = 0; i < helperCount; ++i) {
            auto helper = std::make_unique<QorThread>();
            if (!helper->Start(kDeflateThread + std::to_string(i + 1), work))
                break;
            helpers.push_back(std::move(helper));
        }
        work();
        for (const std::unique_ptr<QorThread>& helper : helpers)
            helper->Join();
    }
}

size_t BlockCount(size_t size) {
    return std::max<size_t>(1, (size + QorParallelDeflate::kBlockSize - 1) / QorParallelDeflate::kBlockSize);
}

// The stream's Adler-32 from the blocks' own.
uLong Combined(const Outputs& outputs, size_t size, size_t blockCount) {
    uLong check = adler32(0, Z_NULL, 0);
    for (size_t b = 0; b < blockCount; ++b) {
        const size_t length =
            std::min(size, (b + 1) * QorParallelDeflate::kBlockSize) - b * QorParallelDeflate::kBlockSize;
        check = adler32_combine(check, outputs.checks[b], static_cast<z_off_t>(length));
    }
    return check;
}

// The header compress() writes: deflate, 32 KiB window, default level, no dictionary.
constexpr uint8_t kStreamHeader[2] = {0x78, 0x9C};

} // namespace

bool QorParallelDeflate::Compress(const uint8_t* data, size_t size, std::vector<uint8_t>& out) {
    if (size > 0 && data == nullptr)
        return false;
    const size_t blockCount = BlockCount(size);
    std::unique_ptr<Outputs> outputs = TakeOutputs();
    if (outputs->blocks.size() < blockCount)
        outputs->blocks.resize(blockCount);
    outputs->checks.assign(blockCount, 0);
    DeflateJob job;
    job.data = data;
    job.size = size;
    job.blockCount = blockCount;
    job.outputs = outputs.get();
    RunJob(job);
    const std::atomic<bool>& failed = job.failed;
    if (!failed.load()) {
        size_t total = 2 + 4;
        for (size_t b = 0; b < blockCount; ++b)
            total += outputs->blocks[b].size;
        const size_t start = out.size();
        out.resize(start + total);
        uint8_t* at = out.data() + start;
        *at++ = kStreamHeader[0];
        *at++ = kStreamHeader[1];
        for (size_t b = 0; b < blockCount; ++b) {
            const Output& block = outputs->blocks[b];
            std::memcpy(at, block.bytes.get(), block.size);
            at += block.size;
        }
        PutU32BigEndian(at, static_cast<uint32_t>(Combined(*outputs, size, blockCount)));
    }
    ReturnOutputs(std::move(outputs));
    return !failed.load();
}

bool QorParallelDeflate::Compress(const uint8_t* data, size_t size, Sink sink, void* context) {
    if ((size > 0 && data == nullptr) || sink == nullptr)
        return false;
    if (!sink(context, kStreamHeader, sizeof(kStreamHeader)))
        return false;
    const size_t blockCount = BlockCount(size);
    // Outputs of its own, each let go once handed over: none is kept for a later call.
    Outputs outputs;
    outputs.blocks.resize(blockCount);
    outputs.checks.assign(blockCount, 0);
    DeflateJob job;
    job.data = data;
    job.size = size;
    job.blockCount = blockCount;
    job.outputs = &outputs;
    job.sink = sink;
    job.sinkContext = context;
    job.done.reset(new (std::nothrow) std::atomic<bool>[blockCount]);
    if (!job.done)
        return false;
    for (size_t b = 0; b < blockCount; ++b)
        job.done[b].store(false);
    RunJob(job);
    if (job.failed.load() || job.nextOut.load() != blockCount)
        return false;
    uint8_t check[4];
    PutU32BigEndian(check, static_cast<uint32_t>(Combined(outputs, size, blockCount)));
    return sink(context, check, sizeof(check));
}
