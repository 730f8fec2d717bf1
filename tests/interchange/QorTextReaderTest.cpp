#include "interchange/import/QorImportSource.h"
#include "interchange/import/QorTextNumber.h"
#include "interchange/import/QorTextReader.h"

#include "InterchangeTestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <locale>
#include <random>
#include <sstream>
#include <string>

namespace {

struct ReadOutcome {
    bool ok;
    double value;
    std::string rest; // what the next read sees

    bool operator==(const ReadOutcome& other) const {
        // Bit for bit: the reader must give the stream's double, not a close one.
        return ok == other.ok && (!ok || std::memcmp(&value, &other.value, sizeof value) == 0) && rest == other.rest;
    }
};

std::ostream& operator<<(std::ostream& out, const ReadOutcome& o) {
    return out << (o.ok ? "ok " : "fail ") << o.value << " rest \"" << o.rest << "\"";
}

std::string Rest(std::istream& in) {
    in.clear();
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Rest(QorTextReader& reader) {
    reader.Clear();
    std::string rest;
    for (int c = reader.Get(); c != QorTextReader::kEnd; c = reader.Get())
        rest.push_back(static_cast<char>(c));
    return rest;
}

ReadOutcome DoubleByStream(const std::string& text) {
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    double v = 0.0;
    in >> v;
    const bool ok = !in.fail();
    return {ok, v, Rest(in)};
}

ReadOutcome DoubleByReader(const std::string& text) {
    QorTextReader reader;
    reader.OpenText(text);
    double v = 0.0;
    const bool ok = reader.ReadDouble(v);
    return {ok, v, Rest(reader)};
}

ReadOutcome IntByStream(const std::string& text) {
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    int v = 0;
    in >> v;
    const bool ok = !in.fail();
    return {ok, static_cast<double>(v), Rest(in)};
}

// Out of range counts as a failure here: the stream fails where the reader reports it.
ReadOutcome IntByReader(const std::string& text) {
    QorTextReader reader;
    reader.OpenText(text);
    int32_t v = 0;
    const bool ok = reader.ReadInt(v) == QorTextReader::IntRead::kOk;
    return {ok, static_cast<double>(v), Rest(reader)};
}

// The forms where a hand-written number parser most often parts from the stream.
TEST(QorTextReader, NumberFormsReadAsTheStreamReadsThem) {
    const char* forms[] = {"+1",
                           "1e",
                           "1.e5",
                           ".5",
                           "1,5",
                           "inf",
                           "0x1p3",
                           "-",
                           ".",
                           "1e+",
                           "1e-5x",
                           "00012",
                           "1.2.3",
                           "-0",
                           "1e400",
                           "-1e400",
                           "1e-400",
                           "4.9e-324",
                           "2.2250738585072011e-308",
                           "  7 8",
                           "1E5",
                           ".e5",
                           "0e",
                           "12345678901234567890123",
                           "nan",
                           "+.5",
                           "-.e1",
                           "1e5.5",
                           "\n\t-3.25\r\n",
                           "",
                           "0.1",
                           "1e-7",
                           "9007199254740993",
                           "0.30000000000000004",
                           "1.7976931348623157e308",
                           "1.7976931348623159e308",
                           "e5",
                           "+-1",
                           "5-"};
    for (const char* form : forms) {
        SCOPED_TRACE(std::string("\"") + form + "\"");
        EXPECT_EQ(DoubleByReader(form), DoubleByStream(form));
        EXPECT_EQ(IntByReader(form), IntByStream(form));
    }
}

TEST(QorTextReader, ValuesOfTheFormsTable) {
    struct Row {
        const char* text;
        bool ok;
        double value;
        const char* rest;
    };
    const Row rows[] = {
        {"+1", true, 1.0, ""},    {"1e", false, 0.0, ""},     {"1.e5", true, 1e5, ""},      {".5", true, 0.5, ""},
        {"1,5", true, 1.0, ",5"}, {"inf", false, 0.0, "inf"}, {"0x1p3", true, 0.0, "x1p3"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const ReadOutcome o = DoubleByReader(row.text);
        EXPECT_EQ(o.ok, row.ok);
        if (row.ok) {
            EXPECT_EQ(o.value, row.value);
        }
        EXPECT_EQ(o.rest, row.rest);
    }
}

// A seeded differential test against the stream over texts drawn from the characters that matter.
TEST(QorTextReader, DifferentialFuzzAgainstTheStream) {
    std::mt19937 random(20240522);
    const std::string alphabet = "0123456789000111+-..eE ,\nxi";
    for (int round = 0; round < 40000; ++round) {
        std::string text;
        const int length = static_cast<int>(random() % 28);
        for (int i = 0; i < length; ++i)
            text.push_back(alphabet[random() % alphabet.size()]);
        SCOPED_TRACE("\"" + text + "\"");
        ASSERT_EQ(DoubleByReader(text), DoubleByStream(text));
        ASSERT_EQ(IntByReader(text), IntByStream(text));
    }
    // Well-formed numbers of every size, printed at random precision.
    std::uniform_real_distribution<double> exponent(-330.0, 310.0);
    for (int round = 0; round < 20000; ++round) {
        std::ostringstream out;
        out.precision(static_cast<int>(1 + random() % 20));
        out << ((random() & 1) ? "-" : "") << std::pow(10.0, exponent(random)) * (1.0 + (random() % 1000) / 999.0);
        const std::string text = out.str();
        SCOPED_TRACE(text);
        ASSERT_EQ(DoubleByReader(text), DoubleByStream(text));
    }
}

// A comma-decimal locale made global for the whole program changes nothing, on the fast path
// nor on the rare texts decided by a stream.
TEST(QorTextReader, NumbersIgnoreTheGlobalLocale) {
    struct CommaDecimal : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
    };
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    const ReadOutcome plain = DoubleByReader("1.5 2,5");
    const ReadOutcome denormal = DoubleByReader("4.9e-324");
    std::locale::global(previous);
    EXPECT_TRUE(plain.ok);
    EXPECT_EQ(plain.value, 1.5);
    EXPECT_EQ(plain.rest, " 2,5");
    EXPECT_TRUE(denormal.ok);
    EXPECT_GT(denormal.value, 0.0);
}

// Numbers cut by the reader's window read as they do in one piece, a number longer than the
// window included.
TEST(QorTextReader, NumbersAcrossTheWindowRead) {
    std::mt19937 random(7);
    std::string text;
    while (text.size() < 3 * QorTextReader::kWindowSize) {
        text += std::to_string(static_cast<int>(random() % 2000000) - 1000000) + "." +
                std::to_string(random() % 100000) + "e-" + std::to_string(random() % 5) + " ";
    }
    text += "1" + std::string(QorTextReader::kWindowSize + 17, '0') + "e-1048590 4";
    const std::string path = interchange_test::WriteText("numbers.txt", text);

    std::istringstream expected(text);
    expected.imbue(std::locale::classic());
    QorTextReader reader;
    ASSERT_TRUE(reader.Open(QorString(path.c_str())));
    int count = 0;
    for (;;) {
        double a = 0.0;
        double b = 0.0;
        const bool streamOk = static_cast<bool>(expected >> a);
        const bool readerOk = reader.ReadDouble(b);
        ASSERT_EQ(readerOk, streamOk) << "number " << count;
        if (!streamOk)
            break;
        ASSERT_EQ(b, a) << "number " << count;
        ++count;
    }
    EXPECT_GT(count, 100000);
    EXPECT_EQ(reader.GetBytesRead(), text.size());
}

// getline into a buffer of 4096: 4095 characters and the line end pass, one more fails.
TEST(QorTextReader, SkipLineFailsOnlyPastItsBuffer) {
    QorTextReader reader;
    reader.OpenText(std::string(4095, 'x') + "\nA" + std::string(4096, 'y') + "\nB");
    EXPECT_TRUE(reader.SkipLine(4096));
    EXPECT_EQ(reader.Get(), 'A');
    EXPECT_FALSE(reader.SkipLine(4096));
    EXPECT_TRUE(reader.Fail());

    reader.OpenText("\n");
    EXPECT_TRUE(reader.SkipLine(4096));  // the line end alone counts
    EXPECT_FALSE(reader.SkipLine(4096)); // nothing before the end
}

TEST(QorTextReader, GetUngetAndPeekKeepTheStreamStates) {
    QorTextReader reader;
    reader.OpenText("ab");
    EXPECT_EQ(reader.Get(), 'a');
    reader.Unget();
    EXPECT_EQ(reader.Peek(), 'a');
    EXPECT_EQ(reader.Get(), 'a');
    EXPECT_EQ(reader.Get(), 'b');
    EXPECT_EQ(reader.Peek(), QorTextReader::kEnd);
    EXPECT_TRUE(reader.Eof());
    EXPECT_FALSE(reader.Fail());
    EXPECT_EQ(reader.Get(), QorTextReader::kEnd);
    EXPECT_TRUE(reader.Fail());
    // A failed stream reads nothing until cleared.
    double v = 3.0;
    EXPECT_FALSE(reader.ReadDouble(v));
    EXPECT_EQ(v, 3.0);

    EXPECT_FALSE(reader.Open(QorString("/nonexistent/file.obj")));
    EXPECT_FALSE(reader.Open(QorString()));
}

} // namespace

// What is left of a file bounds what a reader may make room for: it falls by every byte taken,
// across window reads, and is the whole text again after Unget.
TEST(QorTextReader, BytesLeftFallByEveryByteTaken) {
    const std::string text = std::string(2 * QorTextReader::kWindowSize + 5, 'a') + " 12.5 x";
    const std::string path = interchange_test::WriteText("bytes-left.txt", text);
    QorTextReader reader;
    EXPECT_EQ(reader.GetBytesLeft(), 0u);
    ASSERT_TRUE(reader.Open(QorString(path.c_str())));
    EXPECT_EQ(reader.GetBytesLeft(), text.size());
    ASSERT_EQ(reader.Get(), 'a');
    EXPECT_EQ(reader.GetBytesLeft(), text.size() - 1);
    reader.Unget();
    EXPECT_EQ(reader.GetBytesLeft(), text.size());
    for (size_t i = 0; i < 2 * QorTextReader::kWindowSize + 5; ++i)
        ASSERT_EQ(reader.Get(), 'a');
    EXPECT_EQ(reader.GetBytesLeft(), 7u);
    double value = 0.0;
    ASSERT_TRUE(reader.ReadDouble(value));
    EXPECT_EQ(value, 12.5);
    EXPECT_EQ(reader.GetBytesLeft(), 2u);
    reader.SkipWhiteSpace();
    EXPECT_EQ(reader.Get(), 'x');
    EXPECT_EQ(reader.GetBytesLeft(), 0u);
    reader.Close();
    EXPECT_EQ(reader.GetBytesLeft(), 0u);

    reader.OpenText("v 1\n");
    EXPECT_EQ(reader.GetBytesLeft(), 4u);
    reader.Get();
    EXPECT_EQ(reader.GetBytesLeft(), 3u);
}

namespace {

// Every read of the file, one after another, as far as the reader goes: the values, the states
// and the bytes left after each.
std::string ReadAllOf(const std::string& path, uint32_t seed) {
    std::mt19937 random(seed);
    QorTextReader reader;
    if (!reader.Open(QorString(path.c_str())))
        return "not opened";
    std::ostringstream log;
    log.precision(17);
    for (int step = 0; step < 400000 && !(reader.Fail() && reader.Eof()); ++step) {
        switch (random() % 5) {
        case 0: {
            double v = 0.0;
            log << 'd' << reader.ReadDouble(v) << v;
            break;
        }
        case 1: {
            int32_t v = 0;
            log << 'i' << static_cast<int>(reader.ReadInt(v)) << v;
            break;
        }
        case 2:
            log << 'g' << reader.Get();
            break;
        case 3:
            reader.Unget();
            log << 'u' << reader.Peek();
            break;
        default:
            log << 's' << reader.SkipLine(64);
            reader.Clear();
            break;
        }
        log << reader.Fail() << reader.Eof() << reader.GetBytesLeft() << ' ';
    }
    return log.str();
}

} // namespace

// While an import's source is current the file is read from the bytes it holds, in place: every
// read gives what the windowed read of the same file gives, across window ends too (seeded texts
// of numbers, words and line ends).
TEST(QorTextReader, TheImportSourcesBytesReadAsTheFileDoes) {
    std::mt19937 random(152);
    const std::string alphabet = "0123456789+-.eE \n\tvf/#";
    for (const size_t size : {size_t{0}, size_t{1}, size_t{63}, size_t{4000}, 2 * QorTextReader::kWindowSize + 5}) {
        std::string text;
        while (text.size() < size)
            text.push_back(alphabet[random() % alphabet.size()]);
        const std::string path = interchange_test::WriteText("held.txt", text);
        SCOPED_TRACE(size);
        const std::string windowed = ReadAllOf(path, static_cast<uint32_t>(size));
        const QorImportSource source;
        EXPECT_EQ(ReadAllOf(path, static_cast<uint32_t>(size)), windowed);
        // Held: the file replaced now is not what the import reads.
        interchange_test::WriteText("held.txt", "1 2 3");
        EXPECT_EQ(ReadAllOf(path, static_cast<uint32_t>(size)), windowed);
        EXPECT_EQ(source.GetHeldBytes(), text.size());
    }
}
