// The code editor's text model on a 100,000-line text, without a window. Goals: one typed
// character (edit, colour of that line, commit) 0.1 ms and the same on a short text; SetText of
// the whole text 300 ms; a paste of 10,000 lines in the middle 100 ms.

#include "ui/codeedit/QorColorEditModel.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Each line holds a number, plain code and a "//" comment, so a colouring pass over it takes every
// branch of WordColorizer.
std::string MakeText(int lines) {
    std::string text;
    text.reserve(static_cast<size_t>(lines) * 48);
    for (int i = 0; i < lines; ++i) {
        text += "    float value_";
        text += std::to_string(i);
        text += " = input * 2.0; // step\n";
    }
    return text;
}

// A colourer with some work per character, like a language's.
class WordColorizer : public QorColorEditColorizer {
public:
    // The comment flag starts afresh on every call, so a line's colours depend on that line alone
    // and it can be coloured again without its neighbours.
    void ColorLine(const std::u32string& line, QorColorEditColors& colors) override {
        colors.resize(line.size());
        bool comment = false;
        for (size_t i = 0; i < line.size(); ++i) {
            // The first slash of a pair already sets the flag, so both slashes get the comment
            // colour; a lone slash, or one ending the line, does not set it.
            comment = comment || (line[i] == U'/' && i + 1 < line.size() && line[i + 1] == U'/');
            // Digits are coloured wherever they stand, also inside a name such as value_12, but
            // not after "//", where the comment colour wins.
            colors[i] = comment ? 0x008000u : (line[i] >= U'0' && line[i] <= U'9' ? 0x0000FFu : 0x000000u);
        }
    }
};

void BM_TypeOneCharacter(benchmark::State& state) {
    const auto lines = static_cast<int>(state.range(0));
    WordColorizer colorizer;
    QorColorEditModel model;
    model.SetClientSize(800, 600);
    model.SetColorizer(&colorizer);
    model.SetText(QorString(MakeText(lines)));
    int32_t line = lines / 2;
    int typed = 0;
    model.SetCursorPosition(10, line);
    model.SetSelectionAnchor(10, line);
    for (auto _ : state) {
        model.TypeCharacter(U'x');
        // Keep the line and the history from growing without end.
        if (++typed % 100 == 0) {
            line = line + 1 < lines ? line + 1 : 0;
            model.SetCursorPosition(10, line);
            model.SetSelectionAnchor(10, line);
        }
        // Falls on every hundredth change of line; the emptying is timed too, spread over 10,000
        // characters.
        if (typed % 10000 == 0)
            model.EmptyUndoBuffer();
    }
    model.SetColorizer(nullptr);
}
BENCHMARK(BM_TypeOneCharacter)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_SetWholeText(benchmark::State& state) {
    const QorString text(MakeText(100000));
    WordColorizer colorizer;
    QorColorEditModel model;
    model.SetColorizer(&colorizer);
    for (auto _ : state) {
        model.SetText(text);
        benchmark::DoNotOptimize(model.GetLineCount());
    }
    model.SetColorizer(nullptr);
}
BENCHMARK(BM_SetWholeText)->Unit(benchmark::kMillisecond);

void BM_PasteTenThousandLinesInTheMiddle(benchmark::State& state) {
    const QorString text(MakeText(100000));
    const QorString pasted(MakeText(10000));
    WordColorizer colorizer;
    QorColorEditModel model;
    model.SetColorizer(&colorizer);
    for (auto _ : state) {
        state.PauseTiming();
        // Set again outside the timing, so that each paste meets 100,000 lines and not the 110,000
        // left by the pass before.
        model.SetText(text);
        // Column 8 lies inside the word "float", so the paste has to split a line instead of
        // slipping in between two.
        model.SetCursorPosition(8, 50000);
        model.SetSelectionAnchor(8, 50000);
        state.ResumeTiming();
        model.Paste(pasted);
        benchmark::DoNotOptimize(model.GetLineCount());
    }
    model.SetColorizer(nullptr);
}
BENCHMARK(BM_PasteTenThousandLinesInTheMiddle)->Unit(benchmark::kMillisecond);

// No colourer is set here, so the figure is that of the undo without any WordColorizer work. The
// paste is the last edit before the clock resumes, which makes it the step that Undo meets.
void BM_UndoTheTenThousandLinePaste(benchmark::State& state) {
    const QorString text(MakeText(100000));
    const QorString pasted(MakeText(10000));
    QorColorEditModel model;
    for (auto _ : state) {
        state.PauseTiming();
        model.SetText(text);
        model.SetCursorPosition(8, 50000);
        model.SetSelectionAnchor(8, 50000);
        model.Paste(pasted);
        state.ResumeTiming();
        model.Undo();
        benchmark::DoNotOptimize(model.GetLineCount());
    }
}
BENCHMARK(BM_UndoTheTenThousandLinePaste)->Unit(benchmark::kMillisecond);

} // namespace
