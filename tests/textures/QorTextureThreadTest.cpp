/*
 * Runs evaluations of a texture on several threads while the test thread changes the definition,
 * the filter or the whole content, and counts the answers that no single consistent state could
 * have given. Readers owns the evaluating threads: they start in its constructor, loop over one
 * shared texture and meet the test thread through atomics, until Stop joins them and returns the
 * count. The changing loops go on until enough evaluations have overlapped with them, so their
 * length depends on the machine. Two further tests cover nesting, which one thread must not impose
 * on another, and preview marks, which a worker's success must not wipe out.
 */
#include "QorTextureTestSupport.h"

#include "command/QorScriptContext.h"
#include "command/ScriptTestSupport.h"
#include "support/TestFiles.h"
#include "textures/QorImageIO.h"
#include "textures/QorTexture.h"
#include "textures/QorTextureBitmap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace {

using texture_test::TextureRef;

// Two fields that every change sets to one value: an evaluation that saw them differ read a
// definition while it was being written.
class PairDefinition : public QorTextureDefinition {
public:
    static constexpr int32_t kTypeId = 0x7F10;

    // The tracks hold the addresses of this object's own fields, so each copy has to bind them
    // again.
    explicit PairDefinition(QorTexture* owner) : QorTextureDefinition(owner, kTypeId) {
        GetAnimatable().Add(
            new QorController("First", QorController::kTypeDouble, 0, 0, &first, 0, 0, 0, 1, 0.0, 1.0, 0.0));
        GetAnimatable().Add(
            new QorController("Second", QorController::kTypeDouble, 0, 0, &second, 0, 0, 0, 1, 0.0, 1.0, 0.0));
    }
    // Binds both tracks to the fields of this object after the base copy. A track left on the
    // source's field would make ApplyAtTime write into a definition that readers may be
    // evaluating. A source of another type leaves the two values as they were.
    void CopyFrom(QorTexture* owner, const QorTextureDefinition& other) override {
        QorTextureDefinition::CopyFrom(owner, other);
        GetAnimatable().BindVariable("First", &first);
        GetAnimatable().BindVariable("Second", &second);
        if (const auto* pair = dynamic_cast<const PairDefinition*>(&other)) {
            first = pair->first;
            second = pair->second;
        }
    }
    QorTextureDefinition* Clone(QorTexture* owner) const override {
        auto* copy = new PairDefinition(owner);
        copy->CopyFrom(owner, *this);
        return copy;
    }
    // Answers 0 when the word is not its own, -1 when the number is missing and 1 when the option
    // was taken. The number is read even when the context does not execute, so the line is still
    // consumed.
    int ScriptSet(QorScriptContext& context) override {
        if (!context.MatchOption("both"))
            return 0;
        double value = 0.0;
        if (!context.GetFloat(value, "Float value expected."))
            return -1;
        if (context.ShouldExecute())
            first = second = value;
        return 1;
    }
    int32_t GetDimension() const override { return 1; }
    // Red carries one field and green the other, so a torn read shows as red differing from green
    // at whatever coordinate was asked.
    QorColor Evaluate(double u, double v) const override {
        return QorColor(static_cast<float>(first), static_cast<float>(second), 0.0f, 1.0f);
    }

    double first = 0.0;
    double second = 0.0;
};

// Readers evaluating the texture every way until told to stop; a check of each answer counts
// the bad ones.
class Readers {
public:
    // The threads keep a reference to the texture and to this object, so both must outlive them;
    // the check is copied into each thread. The atomics are initialised before this body runs, so
    // a thread can use them at once.
    Readers(const QorTexture& texture, int count, std::function<bool(const QorColor&)> good) {
        for (int i = 0; i < count; ++i)
            threads_.emplace_back([this, &texture, good, i] {
                double u = 0.1 * i;
                while (!stop_.load()) {
                    // Each reader starts 0.1 apart and walks in small steps. Past 0.9 it goes back
                    // to 0.05, which keeps u below 1.
                    u = u > 0.9 ? 0.05 : u + 0.0137;
                    const QorColor answers[] = {
                        texture.Evaluate(u, 1.0 - u),
                        texture.Evaluate3D(u, 0.5, 0.5),
                        texture.EvaluateFiltered(u, 0.3, 0, 0.0, 1, false, false),
                        texture.EvaluateFiltered(u, 0.3, 4, 0.05, 16, true, true),
                    };
                    for (const QorColor& answer : answers)
                        if (!good(answer))
                            bad_.fetch_add(1);
                    // Must match the number of answers in the array above.
                    evaluations_.fetch_add(4);
                }
            });
    }
    // Joins; the number of bad answers.
    int Stop() {
        stop_.store(true);
        for (std::thread& thread : threads_)
            thread.join();
        // Leaves nothing to join, so the destructor does not stop the threads a second time.
        threads_.clear();
        return bad_.load();
    }
    // Needed when a failed ASSERT leaves a test before its Stop: destroying a thread that is still
    // joinable would terminate the program.
    ~Readers() {
        if (!threads_.empty())
            Stop();
    }
    int64_t Evaluations() const { return evaluations_.load(); }
    // Until every reader has been through its loop a few times.
    void WaitUntilRunning(int64_t evaluations) const {
        // The count is a sum over all readers: 160 means 40 rounds altogether, ten for each of
        // four readers on average.
        while (evaluations_.load() < evaluations)
            std::this_thread::yield();
    }

private:
    std::vector<std::thread> threads_;
    std::atomic<bool> stop_{false};
    std::atomic<int> bad_{0};
    std::atomic<int64_t> evaluations_{0};
};

constexpr int kReaderCount = 4;
constexpr int kChanges = 600;
// Evaluations that must happen while the changes go on.
constexpr int64_t kMinEvaluations = 20000;

TEST(QorTextureThreadTest, EvaluationsNeverSeeAHalfChangedDefinition) {
    TextureRef texture;
    texture->SetDefinition(new PairDefinition(nullptr));
    TextureRef other;
    other->SetDefinition(new PairDefinition(nullptr));

    // Red and green are compared exactly, filtered answers included: samples with equal red and
    // green stay equal under the same weights.
    Readers readers(*texture, kReaderCount,
                    [](const QorColor& c) { return c.r == c.g && c.r >= 0.0f && c.r <= 1.0f && (c.a == 1.0f); });
    readers.WaitUntilRunning(kReaderCount * 40);
    const int64_t before = readers.Evaluations();
    // Both conditions must be met: at least kChanges changes, and kMinEvaluations evaluations
    // since the count was taken.
    for (int i = 0; i < kChanges || readers.Evaluations() < before + kMinEvaluations; ++i) {
        // Multiples of 1/64 are exact in float as well as double, and so is 1 - value. For
        // example, i = 70 gives 6/64 = 0.09375.
        const double value = (i % 64) / 64.0;
        switch (i % 6) {
        case 0:
            texture->EditDefinition([value](QorTextureDefinition& copy) {
                auto& pair = static_cast<PairDefinition&>(copy);
                pair.first = value;
                pair.second = value;
                return true;
            });
            break;
        // Both fields are filled in before the texture receives the definition, while no reader
        // can reach it.
        case 1: {
            auto* fresh = new PairDefinition(nullptr);
            fresh->first = fresh->second = value;
            texture->SetDefinition(fresh);
            break;
        }
        case 2: {
            script_test::TokenizedLine tokens("both " + script_test::Number(value));
            QorScriptContext context(&tokens.line, false, QorString("Success"));
            texture->ScriptSetDefinition(context);
            break;
        }
        case 3:
            // Animated: ApplyAtTime writes both tracks on a copy.
            texture->EditDefinition([value](QorTextureDefinition& copy) {
                // Both tracks get the same single key, so they must give equal values at whatever
                // time is applied.
                for (int k = 0; k < 2; ++k) {
                    QorController* track = copy.GetAnimatable().GetAt(k);
                    track->ClearKeys();
                    track->InsertKey(QorControllerKey(0.0f, value));
                }
                return true;
            });
            texture->ApplyAtTime(static_cast<double>(i));
            break;
        case 4:
            // Changes the filter under the readers. This case comes every sixth i, and 6 and 5
            // share no factor, so all five types come up within 30 changes: i = 4, 10, 16, 22, 28
            // give 4, 0, 1, 2, 3.
            texture->EditFilter([i](QorTextureFilter& filter) {
                filter.SetFilterType(i % 5);
                filter.SetSize(0.001 * (i % 7));
                filter.SetSamples(1 + i % 20);
            });
            break;
        default:
            // The other texture has no readers; it is prepared first and then copied over the one
            // being read.
            other->EditDefinition([value](QorTextureDefinition& copy) {
                auto& pair = static_cast<PairDefinition&>(copy);
                pair.first = pair.second = 1.0 - value;
                return true;
            });
            texture->CopyFrom(*other);
            break;
        }
    }
    EXPECT_EQ(readers.Stop(), 0);
}

TEST(QorTextureThreadTest, BitmapPixelsAreReplacedWhileTheyAreRead) {
    const std::string folder = vantor_test::MakeTempDir("threads") + "/";
    QorPicture a;
    a.Allocate(8, 8);
    for (uint32_t& p : a.pixels)
        p = 0xFF402010u;
    QorPicture b;
    b.Allocate(16, 4);
    for (uint32_t& p : b.pixels)
        p = 0xFFC0E0F0u;
    ASSERT_TRUE(QorImageIO::SaveImage(folder + "a.bmp", a));
    ASSERT_TRUE(QorImageIO::SaveImage(folder + "b.bmp", b));

    TextureRef texture;
    texture->SetDefinition(new QorTextureBitmap(nullptr));
    // Every answer is one picture's colour, scaled down only where a filter's weights sum below
    // 1e-14 (and black before the first picture arrives): never a mixture of the two pictures.
    auto scaled = [](const QorColor& c, double r, double g, double bl) {
        // Takes the scale from red and asks green and blue to agree with it. An even mixture of
        // the two pictures is (0.5, 0.5, 0.5): against the first k is 2, too large, and against
        // the second k is 0.667, which wants green 0.583. Black gives k = 0 and passes.
        const double k = c.r / r;
        return k <= 1.0 + 1e-5 && std::fabs(c.g - k * g) < 1e-5 && std::fabs(c.b - k * bl) < 1e-5;
    };
    Readers readers(*texture, kReaderCount, [&scaled](const QorColor& c) {
        return scaled(c, 0x40 / 256.0, 0x20 / 256.0, 0x10 / 256.0) ||
               scaled(c, 0xC0 / 256.0, 0xE0 / 256.0, 0xF0 / 256.0);
    });
    // Each picture is one flat colour, so the edits between the loads are expected to leave that
    // colour, at most scaled down.
    const std::string lines[] = {
        "load \"a.bmp\" \"" + folder + "\"", "resample 5 3",  "crop 1 1 40 -3", "soften",
        "load \"b.bmp\" \"" + folder + "\"", "resample 32 7", "crop -9 0 2 2",
    };
    readers.WaitUntilRunning(kReaderCount * 40);
    const int64_t before = readers.Evaluations();
    for (int i = 0; i < kChanges / 2 || readers.Evaluations() < before + kMinEvaluations; ++i) {
        script_test::TokenizedLine tokens(lines[i % 7]);
        QorScriptContext context(&tokens.line, false, QorString("Success"));
        ASSERT_EQ(texture->ScriptSetDefinition(context), 1);
        // Also swaps in a clone after every tenth command. With seven lines and a step of ten, the
        // clone follows each of the lines once by i = 69.
        if (i % 10 == 9)
            texture->SetDefinition(texture->GetDefinition()->Clone(nullptr));
    }
    EXPECT_EQ(readers.Stop(), 0);
}

// A render thread deep in derived textures while another thread's evaluations stay filtered.
TEST(QorTextureThreadTest, NestedEvaluationOnOneThreadLeavesAnotherFiltered) {
    TextureRef source;
    source->SetDefinition(new texture_test::CoordinateDefinition(nullptr));
    TextureRef derived;
    std::atomic<bool> inside{false};
    std::atomic<bool> release{false};
    auto* definition = new texture_test::DerivedDefinition(nullptr, source.get());
    // The hook is set before the texture takes the definition. It captures locals by reference, so
    // the render thread must be joined before they go.
    definition->insideHook = [&] {
        inside.store(true);
        while (!release.load())
            std::this_thread::yield();
    };
    derived->SetDefinition(definition);
    derived->EditFilter([](QorTextureFilter& filter) { filter.SetFilterType(QorTextureFilter::kOff); });

    std::thread render([&] { derived->Evaluate(0.5, 0.5); });
    // Without this wait the preview could be evaluated before the other thread had entered its
    // level, and the test would show nothing.
    while (!inside.load())
        std::this_thread::yield();
    // The render thread holds one level now; this thread's evaluation is filtered as ever.
    const QorColor preview = source->Evaluate(0.5, 0.5);
    // The hook spins until this is set, so it must come before the join. Nothing between the
    // thread's start and its join may return early.
    release.store(true);
    render.join();
    // The source definition itself answers alpha 0.5, so 1.0 shows that the filter was applied.
    EXPECT_EQ(preview.a, 1.0f);
}

} // namespace

namespace {

// A mark set while the thumbnail worker draws the texture survives the worker's end: the worker
// calls its picture current only when no mark came in since it began.
TEST(QorTexturePreviewMarks, AMarkDuringADrawIsNotLost) {
    QorTexture texture;
    uint32_t marks = texture.GetPreviewMarks();
    texture.MarkPreviewChanged();
    // The count was read before the mark, so the attempt is refused and the state stays changed.
    EXPECT_FALSE(texture.SetPreviewCurrentIf(marks));
    EXPECT_EQ(texture.GetPreviewState(), QorTexture::kPreviewChanged);
    marks = texture.GetPreviewMarks();
    EXPECT_TRUE(texture.SetPreviewCurrentIf(marks));
    EXPECT_EQ(texture.GetPreviewState(), QorTexture::kPreviewCurrent);

    // The interface marks while a worker draws over and over; at the end the state is current only
    // if the worker's last success saw every mark.
    std::atomic<bool> done{false};
    std::atomic<uint32_t> lastSeen{0};
    // Tells a real success from the initial 0 in lastSeen.
    std::atomic<bool> anySuccess{false};
    std::thread worker([&] {
        while (!done.load()) {
            const uint32_t seen = texture.GetPreviewMarks();
            if (texture.SetPreviewCurrentIf(seen)) {
                lastSeen.store(seen);
                anySuccess.store(true);
            }
        }
    });
    for (int i = 0; i < 20000; ++i)
        texture.MarkPreviewChanged();
    done.store(true);
    worker.join();
    const bool current = texture.GetPreviewState() == QorTexture::kPreviewCurrent;
    // Either outcome is valid, depending on timing; what must hold is that they agree. If marks
    // came in after the worker's last success, lastSeen is behind the final count and the state
    // must not be current. Both sides are read after the join, when nothing changes them any more.
    EXPECT_EQ(current, anySuccess.load() && lastSeen.load() == texture.GetPreviewMarks());
    if (!current) {
        EXPECT_EQ(texture.GetPreviewState(), QorTexture::kPreviewChanged);
    }
}

} // namespace
