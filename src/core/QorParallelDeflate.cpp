#include "core/QorParallelDeflate.h"

#include "platform/QorChildHeap.h"
#include "platform/QorCrashCapture.h"
#include "platform/QorMemoryRoom.h"
#include "platform/QorParallelFor.h"
#include "platform/QorRawThreads.h"

#include <pthread.h>
#include <sys/mman.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

namespace {

constexpr size_t kWindow = 32768;
// Each helper is this name followed by its number from 1.
constexpr const char* kDeflateThread = "Vantor Deflate ";
// A sync flush ends each block with an empty stored block; the bound covers it and the block
// headers deflateBound leaves out for a stream that is not finished.
constexpr size_t kFlushSlack = 64;

// A block's deflate data, in pages mapped for it alone: the workers take no memory from the C
// library's heap, which would give each of them an arena of its own that the process keeps, with
// its address space, long after the save.
class Output {
public:
    Output() = default;
    ~Output() { Release(); }
    Output(Output&& other) noexcept
        : bytes_(std::exchange(other.bytes_, nullptr)), capacity_(std::exchange(other.capacity_, size_t{0})),
          size(other.size) {}
    Output& operator=(Output&& other) noexcept {
        if (this != &other) {
            Release();
            bytes_ = std::exchange(other.bytes_, nullptr);
            capacity_ = std::exchange(other.capacity_, size_t{0});
            size = other.size;
        }
        return *this;
    }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // Room for at least bytes; false (none held) when the system has no memory for it.
    bool Reserve(size_t bytes) {
        if (capacity_ >= bytes)
            return true;
        Release();
        void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            return false;
        bytes_ = static_cast<uint8_t*>(mapped);
        capacity_ = bytes;
        return true;
    }
    void Release() {
        if (bytes_ != nullptr)
            munmap(bytes_, capacity_);
        bytes_ = nullptr;
        capacity_ = 0;
    }
    uint8_t* Bytes() const { return bytes_; }

private:
    uint8_t* bytes_ = nullptr;
    size_t capacity_ = 0;

public:
    size_t size = 0;
};

// How a block or a whole compression ended.
enum class BlockEnd : int { kDone, kNoMemory, kFailed };

// A raw deflate stream, made by the thread that starts the compression (its quarter megabyte of
// state comes from that thread's heap) and reset between the blocks a worker takes.
class Deflater {
public:
    Deflater() {
        std::memset(&stream_, 0, sizeof(stream_));
        init_ = deflateInit2(&stream_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    }
    ~Deflater() {
        if (init_ == Z_OK)
            deflateEnd(&stream_);
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    bool Ready() const { return init_ == Z_OK; }
    // Whether the stream could not be made for want of memory.
    bool OutOfMemory() const { return init_ == Z_MEM_ERROR; }

    // The deflate data of [begin, end) of data into out, the window before begin as dictionary;
    // last ends the stream.
    BlockEnd Block(const uint8_t* data, size_t begin, size_t end, bool last, Output& out) {
        if (!Ready())
            return OutOfMemory() ? BlockEnd::kNoMemory : BlockEnd::kFailed;
        if (deflateReset(&stream_) != Z_OK)
            return BlockEnd::kFailed;
        if (begin > 0) {
            const size_t from = begin > kWindow ? begin - kWindow : 0;
            if (deflateSetDictionary(&stream_, data + from, static_cast<uInt>(begin - from)) != Z_OK)
                return BlockEnd::kFailed;
        }
        const size_t bound = deflateBound(&stream_, static_cast<uLong>(end - begin)) + kFlushSlack;
        // Grown only and never cleared: only the bytes deflate writes are touched, and a buffer kept
        // from an earlier save is written over.
        if (!out.Reserve(bound))
            return BlockEnd::kNoMemory;
        stream_.next_in = const_cast<Bytef*>(data + begin);
        stream_.avail_in = static_cast<uInt>(end - begin);
        stream_.next_out = out.Bytes();
        stream_.avail_out = static_cast<uInt>(bound);
        const int result = deflate(&stream_, last ? Z_FINISH : Z_SYNC_FLUSH);
        const bool done = last ? result == Z_STREAM_END : result == Z_OK && stream_.avail_out > 0;
        if (!done || stream_.avail_in != 0)
            return result == Z_MEM_ERROR ? BlockEnd::kNoMemory : BlockEnd::kFailed;
        out.size = bound - stream_.avail_out;
        return BlockEnd::kDone;
    }

private:
    z_stream stream_;
    int init_ = Z_STREAM_ERROR;
};

// The blocks' outputs, kept between calls so a save writes into memory it has used before instead
// of pages the kernel must clear; one set per call in flight.
struct Outputs {
    std::vector<Output> blocks;
    std::vector<uLong> checks;
};

std::mutex gOutputsLock;
std::vector<std::unique_ptr<Outputs>> gSpareOutputs;

// The spares are kept only to be quicker next time: whoever measures the room the process has
// gets them back first. Left alone while another thread holds them.
void ReleaseSpareOutputs() {
    std::vector<std::unique_ptr<Outputs>> spares;
    {
        std::unique_lock<std::mutex> lock(gOutputsLock, std::try_to_lock);
        if (!lock.owns_lock())
            return;
        spares.swap(gSpareOutputs);
    }
}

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
    static const bool registered = QorMemoryRoom::AddKeptMemory(ReleaseSpareOutputs);
    (void)registered;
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
    // Set with failed when it was memory that ran out.
    std::atomic<bool> noMemory{false};
    std::atomic<size_t> next{0};
    // One deflater per thread index, made by the calling thread: the workers allocate nothing.
    std::vector<std::unique_ptr<Deflater>> deflaters;

    void Fail(BlockEnd end) {
        if (end == BlockEnd::kNoMemory)
            noMemory.store(true);
        failed.store(true);
    }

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
            if (const BlockEnd ended = deflater.Block(data, begin, end, b + 1 == blockCount, outputs->blocks[b]);
                ended != BlockEnd::kDone)
                Fail(ended);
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
                if (!sink(sinkContext, block.Bytes(), block.size))
                    failed.store(true);
                // Handed over: its memory goes at once, so only blocks waiting for an earlier one are held.
                block.Release();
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

// A helper of the calling thread, started with the thread library alone: nothing of it allocates
// from the C library's heap, which would give it an arena of its own.
struct Helper {
    pthread_t thread{};
    DeflateJob* job = nullptr;
    size_t index = 0;
    char name[48] = {};
};

void* RunHelper(void* context) {
    Helper& helper = *static_cast<Helper*>(context);
    QorCrashCapture::SetThreadName(helper.name);
    helper.job->Work(*helper.job->deflaters[helper.index]);
    QorCrashCapture::ReleaseCurrentThread();
    return nullptr;
}

// Enough for zlib's deflate; the thread library keeps a few stacks of ended threads for the next.
constexpr size_t kHelperStack = size_t{1} << 20;

// Deflaters for threads (false when memory ran out for one).
bool MakeDeflaters(DeflateJob& job, size_t threads) {
    for (size_t i = 0; i < threads; ++i) {
        auto deflater = std::unique_ptr<Deflater>(new (std::nothrow) Deflater());
        if (!deflater || !deflater->Ready()) {
            job.Fail(!deflater || deflater->OutOfMemory() ? BlockEnd::kNoMemory : BlockEnd::kFailed);
            return false;
        }
        job.deflaters.push_back(std::move(deflater));
    }
    return true;
}

// Runs the job's blocks on every core it may use.
void RunJob(DeflateJob& job) {
    if (QorChildHeap::Active()) {
        // The crash's child, on memory of its own: its threads are started by clone, as the thread
        // library's locks may be held by threads of the crashed process, and each is handed a
        // deflater made here. Every core it may use takes part, whatever the engine's loops use.
        const size_t threads = std::min<size_t>(static_cast<size_t>(QorRawThreads::UsableProcessors()),
                                                std::min<size_t>(job.blockCount, QorRawThreads::kMaxThreads));
        if (!MakeDeflaters(job, threads))
            return;
        QorRawThreads::Run(static_cast<int>(threads), WorkOnRawThread, &job);
        return;
    }
    // Threads of its own rather than the engine's pool: a save and a crash copy compress at the
    // same time, and the pool would leave one of them a single core.
    const size_t threads = std::max<size_t>(
        1, std::min<size_t>(static_cast<size_t>(std::max(1, QorParallel::ThreadCount())), job.blockCount));
    if (!MakeDeflaters(job, threads))
        return;
    std::vector<Helper> helpers(threads - 1);
    pthread_attr_t attributes;
    const bool sized = pthread_attr_init(&attributes) == 0;
    if (sized)
        pthread_attr_setstacksize(&attributes, kHelperStack);
    size_t started = 0;
    for (; started < helpers.size(); ++started) {
        Helper& helper = helpers[started];
        helper.job = &job;
        helper.index = started + 1;
        std::snprintf(helper.name, sizeof(helper.name), "%s%zu", kDeflateThread, started + 1);
        if (pthread_create(&helper.thread, sized ? &attributes : nullptr, RunHelper, &helper) != 0)
            break;
    }
    if (sized)
        pthread_attr_destroy(&attributes);
    job.Work(*job.deflaters[0]);
    for (size_t i = 0; i < started; ++i)
        pthread_join(helpers[i].thread, nullptr);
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

QorParallelDeflate::Result QorParallelDeflate::CompressInto(const uint8_t* data, size_t size,
                                                            std::vector<uint8_t>& out) {
    if (size > 0 && data == nullptr)
        return Result::kFailed;
    const size_t blockCount = BlockCount(size);
    std::unique_ptr<Outputs> outputs;
    try {
        outputs = TakeOutputs();
        if (outputs->blocks.size() < blockCount)
            outputs->blocks.resize(blockCount);
        outputs->checks.assign(blockCount, 0);
    } catch (const std::bad_alloc&) {
        return Result::kNoMemory;
    }
    DeflateJob job;
    job.data = data;
    job.size = size;
    job.blockCount = blockCount;
    job.outputs = outputs.get();
    RunJob(job);
    if (!job.failed.load()) {
        size_t total = 2 + 4;
        for (size_t b = 0; b < blockCount; ++b)
            total += outputs->blocks[b].size;
        const size_t start = out.size();
        try {
            out.resize(start + total);
        } catch (const std::bad_alloc&) {
            job.Fail(BlockEnd::kNoMemory);
        }
        if (!job.failed.load()) {
            uint8_t* at = out.data() + start;
            *at++ = kStreamHeader[0];
            *at++ = kStreamHeader[1];
            for (size_t b = 0; b < blockCount; ++b) {
                const Output& block = outputs->blocks[b];
                std::memcpy(at, block.Bytes(), block.size);
                at += block.size;
            }
            PutU32BigEndian(at, static_cast<uint32_t>(Combined(*outputs, size, blockCount)));
        }
    }
    // Outputs that held a block this call could not finish are let go, not kept.
    if (!job.failed.load())
        ReturnOutputs(std::move(outputs));
    if (!job.failed.load())
        return Result::kOk;
    return job.noMemory.load() ? Result::kNoMemory : Result::kFailed;
}

bool QorParallelDeflate::Compress(const uint8_t* data, size_t size, std::vector<uint8_t>& out) {
    return CompressInto(data, size, out) == Result::kOk;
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
