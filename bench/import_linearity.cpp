// Whether each reader's cost grows with its file and no faster: one kind of item at N, 3N and 9N
// (3DS objects with their keyframer nodes, keyframer nodes on one object, pivot records on one large
// object, a long name, a chunk the reader passes over; a Wavefront face's corners, its unused "vt"
// and "vn" lines, its groups with and without a face), each size imported by its word in a child
// process of its own. Printed: the processor time and the peak resident memory at each size, and
// their ratios from one size to the next (linear: 3; the goal: at most 3.3), with the ratios of
// the user instructions run and of the processor time outside the kernel, which a loaded machine
// disturbs less.

#include "commands/QorCommandHandlers.h"
#include "engine/QorEngine.h"
#include "engine/QorGlobal.h"
#include "interchange/import/QorImportPlan.h"

#include "../tests/support/ImportFloodFiles.h"
#include "support/EngineChild.h"
#include "support/ProcessFigures.h"

#include <benchmark/benchmark.h>
#include <linux/perf_event.h>
#include <malloc.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {


using namespace import_flood;

struct Dimension {
    const char* name;
    const char* word;
    const char* extension;
    std::string (*make)(int size);
    // N: the sizes are N, 3N and 9N.
    int size;
    // Where the plan has a term of its own for the item: the items per unit of size and its cost in
    // the plan's table, printed beside the marginal peak per item between 3N and 9N.
    double itemsPerSize;
    double QorImportPlan::ReadCosts::*cost;
};

std::string Megabytes3DS(std::string (*make)(size_t), int n) {
    return make((size_t{1} << 20) * static_cast<size_t>(n));
}

const Dimension kDimensions[] = {
    {"3DS objects with their keyframer nodes", "import3ds", "3ds", [](int n) { return ObjectsWithNodes3DS(n); }, 1000,
     0.0, nullptr},
    {"3DS keyframer nodes on the last of 1,000 objects", "import3ds", "3ds",
     [](int n) { return NodesOnObjects3DS(1000, n); }, 10000, 0.0, nullptr},
    {"3DS pivot records on one object of 65,000 vertices", "import3ds", "3ds",
     [](int n) { return PivotsOnOneObject3DS(65000, n); }, 270, 0.0, nullptr},
    {"3DS object name of N MB", "import3ds", "3ds", [](int n) { return Megabytes3DS(LongName3DS, n); }, 30, 0.0,
     nullptr},
    {"3DS skipped chunk of N MB", "import3ds", "3ds", [](int n) { return Megabytes3DS(SkippedChunk3DS, n); }, 30, 0.0,
     nullptr},
    {"OBJ corners of one face over three vertices", "importobj", "obj", [](int n) { return ManyCornersOBJ(n); }, 300000,
     1.0, &QorImportPlan::ReadCosts::corner},
    {"OBJ unused vt and vn lines (N of each)", "importobj", "obj", [](int n) { return UnusedAttributesOBJ(n); }, 300000,
     2.0, &QorImportPlan::ReadCosts::attribute},
    {"OBJ empty groups and a triangle", "importobj", "obj", [](int n) { return EmptyGroupsOBJ(n); }, 100000, 1.0,
     &QorImportPlan::ReadCosts::message},
    {"OBJ one-face groups", "importobj", "obj", [](int n) { return GroupsOBJ(n); }, 10000, 0.0, nullptr},
};

std::string Folder() {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "vantor_bench_import_linearity";
    std::filesystem::create_directories(folder);
    return folder.string();
}

// The process's own processor time and the part of it the kernel spent (mostly clearing the pages
// it hands out, which on a loaded machine costs more the more memory is asked for).
void ProcessorSeconds(double& all, double& system) {
    all = bench_process::ProcessorSeconds(&system);
}

// The instructions the process runs in user space from Start to Stop, which the other programs on
// a loaded machine do not change as they change its processor time; 0 where counters cannot be had.
class InstructionCount {
public:
    InstructionCount() {
        perf_event_attr attr{};
        attr.type = PERF_TYPE_HARDWARE;
        attr.size = sizeof(attr);
        attr.config = PERF_COUNT_HW_INSTRUCTIONS;
        attr.disabled = 1;
        attr.exclude_kernel = 1;
        attr.exclude_hv = 1;
        fd_ = static_cast<int>(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
    }
    ~InstructionCount() {
        if (fd_ >= 0)
            close(fd_);
    }
    void Start() {
        if (fd_ >= 0) {
            ioctl(fd_, PERF_EVENT_IOC_RESET, 0);
            ioctl(fd_, PERF_EVENT_IOC_ENABLE, 0);
        }
    }
    double Stop() {
        long long count = 0;
        if (fd_ < 0)
            return 0;
        ioctl(fd_, PERF_EVENT_IOC_DISABLE, 0);
        return read(fd_, &count, sizeof(count)) == sizeof(count) ? static_cast<double>(count) : 0;
    }

private:
    int fd_ = -1;
};

struct Measured {
    double processor = 0;
    double system = 0;
    double instructions = 0;
    double peak = 0;
    int done = 0;
};

// The word's import of the file in a fresh engine in a child of its own: the processor time of the
// import and the rise of the resident high-water mark over what the engine held before it.
Measured Import(const char* word, const std::string& path) {
    return bench_process::InFreshEngine<Measured>([&](QorGlobal& global) {
        Measured m;
        const long before = bench_process::ResetPeak();
        double start = 0;
        double startSystem = 0;
        ProcessorSeconds(start, startSystem);
        InstructionCount instructions;
        instructions.Start();
        m.done = global.GetScriptManager().Execute(QorString((std::string(word) + " -file \"" + path + "\"").c_str()));
        m.instructions = instructions.Stop();
        ProcessorSeconds(m.processor, m.system);
        m.processor -= start;
        m.system -= startSystem;
        m.peak = bench_process::PeakRiseBytes(before);
        return m;
    });
}

constexpr int kRuns = 3;

void BM_ImportLinearity(benchmark::State& state) {
    const Dimension& dimension = kDimensions[state.range(0)];
    const std::string path = Folder() + "/linearity." + dimension.extension;
    Measured figures[3];
    for (auto _ : state) {
        int size = dimension.size;
        for (Measured& figure : figures) {
            { std::ofstream(path, std::ios::binary) << dimension.make(size); }
            malloc_trim(0);
            // The least of a few runs: what the other programs on the machine add to each run is not
            // the import's.
            for (int run = 0; run < kRuns; ++run) {
                const Measured measured = Import(dimension.word, path);
                if (measured.done != 1)
                    state.SkipWithError("the import failed");
                if (run == 0 || measured.processor < figure.processor)
                    figure = measured;
                figure.peak = run == 0 ? measured.peak : std::min(figure.peak, measured.peak);
            }
            size *= 3;
        }
    }
    std::filesystem::remove(path);
    state.SetLabel(std::string(dimension.name) + ", N = " + std::to_string(dimension.size));
    const char* const sizes[] = {"N", "3N", "9N"};
    for (int s = 0; s < 3; ++s) {
        state.counters[std::string("cpu_s_") + sizes[s]] = figures[s].processor;
        state.counters[std::string("peak_MB_") + sizes[s]] = figures[s].peak / (1 << 20);
    }
    const auto ratio = [](double a, double b) { return a > 0.0 ? b / a : 0.0; };
    state.counters["cpu_3N/N"] = ratio(figures[0].processor, figures[1].processor);
    state.counters["cpu_9N/3N"] = ratio(figures[1].processor, figures[2].processor);
    state.counters["instr_3N/N"] = ratio(figures[0].instructions, figures[1].instructions);
    state.counters["instr_9N/3N"] = ratio(figures[1].instructions, figures[2].instructions);
    state.counters["user_3N/N"] =
        ratio(figures[0].processor - figures[0].system, figures[1].processor - figures[1].system);
    state.counters["user_9N/3N"] =
        ratio(figures[1].processor - figures[1].system, figures[2].processor - figures[2].system);
    state.counters["peak_3N/N"] = ratio(figures[0].peak, figures[1].peak);
    state.counters["peak_9N/3N"] = ratio(figures[1].peak, figures[2].peak);
    if (dimension.cost != nullptr) {
        const double items = dimension.itemsPerSize * 6.0 * dimension.size;
        state.counters["marginal_B_per_item"] = (figures[2].peak - figures[1].peak) / items;
        state.counters["table_B_per_item"] = QorImportPlan::GetReadCosts(QorImportPlan::kWaveOBJ).*dimension.cost;
    }
}

} // namespace

BENCHMARK(BM_ImportLinearity)
    ->DenseRange(0, static_cast<int>(std::size(kDimensions)) - 1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
