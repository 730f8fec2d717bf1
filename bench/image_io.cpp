// Reading and writing a 4096 × 4096 picture in every format, in megapixels per second, each beside
// the plain library call doing the same job (or, for our own formats, a raw read or write of the
// same number of bytes: the floor set by the file system). After the run a table gives the ratio
// ours / reference: 1.0 means no overhead, below 1 the share of time our layer adds.

#include "platform/QorImageCodec.h"
#include "textures/QorImageIO.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#if __has_include(<ImfRgbaFile.h>)
#include <ImfRgbaFile.h>
#include <half.h>
// Set only when the OpenEXR header is found. Without it the EXR reference functions and their two
// registrations drop out, and the EXR rows of the final table show "-" in place of a ratio.
#define VANTOR_BENCH_HAVE_EXR 1
#endif

namespace {

constexpr int kSize = 4096;
// 16.777216 for the 4096 × 4096 picture. The rate counter and the table both divide this by
// seconds.
constexpr double kMegapixels = kSize * double(kSize) / 1e6;

// The directory is made on the first call and its name kept, so every later PathOf call leads to
// the same place and a read benchmark finds what the write benchmark left there.
const std::string& Folder() {
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "vantor-bench-XXXXXX").string();
        // mkdtemp overwrites the six trailing X characters in place, which is why the string is
        // mutable and why it holds the real directory name afterwards.
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        std::atexit([] { std::filesystem::remove_all(Folder()); });
        return pattern;
    }();
    return folder;
}

std::string PathOf(const std::string& name) {
    return Folder() + "/" + name;
}

// A photograph-like picture: smooth gradients with fine texture, so that no codec gets it for free.
const QorPicture& Picture() {
    static const QorPicture picture = [] {
        QorPicture p;
        p.Allocate(kSize, kSize);
        // The seed is fixed and the unsigned arithmetic wraps in a defined way, so each run
        // encodes exactly the same picture and timings stay comparable.
        uint32_t noise = 12345;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                noise = noise * 1103515245u + 12345u;
                const uint32_t n = (noise >> 16) & 7;
                // One noise value from 0 to 7 goes into all three channels, and the mask wraps
                // sums above 255. At x = 160, y = 320 with n = 3: r = 10 + 3 = 13, g = 20 + 3 =
                // 23, b = 15 + 3 = 18, stored as 0xFF0D1712.
                const uint32_t r = ((x >> 4) + n) & 0xFF, g = ((y >> 4) + n) & 0xFF, b = (((x + y) >> 5) + n) & 0xFF;
                p.At(x, y) = 0xFF000000u | r << 16 | g << 8 | b;
            }
        return p;
    }();
    return picture;
}

const QorHdrPicture& HdrPicture() {
    static const QorHdrPicture picture = [] {
        QorHdrPicture p;
        p.Allocate(kSize, kSize);
        const QorPicture& s = Picture();
        for (size_t i = 0; i < s.pixels.size(); ++i) {
            // Four floats per pixel in the order R, G, B, A. Dividing by 64 takes a channel of 255
            // to about 3.98, so the picture holds values above 1 that an 8-bit format could not
            // keep.
            p.pixels[4 * i] = static_cast<float>((s.pixels[i] >> 16) & 0xFF) / 64.0f;
            p.pixels[4 * i + 1] = static_cast<float>((s.pixels[i] >> 8) & 0xFF) / 64.0f;
            p.pixels[4 * i + 2] = static_cast<float>(s.pixels[i] & 0xFF) / 64.0f;
            p.pixels[4 * i + 3] = 1.0f;
        }
        return p;
    }();
    return picture;
}

// RGBA bytes of the picture, as the libraries take them.
const std::vector<uint8_t>& Rgba() {
    static const std::vector<uint8_t> rgba = [] {
        std::vector<uint8_t> out;
        out.reserve(Picture().pixels.size() * 4);
        for (uint32_t p : Picture().pixels)
            out.insert(out.end(), {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p),
                                   static_cast<uint8_t>(p >> 24)});
        return out;
    }();
    return rgba;
}

// Seconds per iteration of every benchmark, for the table at the end.
std::map<std::string, double>& Timings() {
    static std::map<std::string, double> timings;
    return timings;
}

// Runs the body once per iteration and keeps its own clock beside the library's, because
// PrintRatios needs seconds per iteration after the benchmark state is gone. The name must end in
// "/ours" or "/reference", as the table pairs entries by that suffix.
template <typename F> void Measure(benchmark::State& state, const std::string& name, F body) {
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!body()) {
            // Leaving here skips the assignment at the end, so a failed run records no time of its
            // own.
            state.SkipWithError(("failed: " + name).c_str());
            return;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["MP/s"] =
        benchmark::Counter(kMegapixels * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // The library may call a benchmark several times while it settles on an iteration count. Each
    // call overwrites the entry, so the table shows the last one.
    Timings()[name] = seconds / static_cast<double>(state.iterations());
}

// ------------------------------------------------------------------------------------------------
// Raw file reads and writes: the reference for our own formats.

bool RawWrite(const std::string& path, size_t bytes) {
    // Holds 16 bytes per pixel, 268,435,456 in all, and is filled once. The byte count asked for
    // must not exceed that, since fwrite reads straight from this buffer.
    static const std::vector<uint8_t> data(static_cast<size_t>(kSize) * kSize * 16, 0x5A);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool ok = std::fwrite(data.data(), 1, bytes, f) == bytes;
    // The close comes first in the expression so that the file is closed even after a short write.
    // Its result counts too, because buffered data may only reach the file system at that point.
    return std::fclose(f) == 0 && ok;
}

bool RawRead(const std::string& path) {
    std::vector<uint8_t> bytes;
    // An empty file counts as a failure, so a missing write cannot pass for a very fast read.
    return QorImageCodec::ReadWholeFile(path, bytes) && !bytes.empty();
}

// ------------------------------------------------------------------------------------------------
// The plain library calls.

bool PngWrite(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here, where setjmp then returns non-zero. The file and
    // both structs are set up before this line and left alone while rows are written, so the
    // clean-up can still use their values.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, kSize, kSize, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < kSize; ++y)
        png_write_row(png, &Rgba()[static_cast<size_t>(y) * kSize * 4]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

bool PngRead(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    // The format has to be set before PNG_IMAGE_SIZE, which works out the buffer size from it and
    // from the dimensions read out of the header. The row stride of 0 passed below means tightly
    // packed rows.
    image.format = PNG_FORMAT_BGRA;
    std::vector<uint8_t> out(PNG_IMAGE_SIZE(image));
    const bool ok = png_image_finish_read(&image, nullptr, out.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

// Encodes the shared picture either to an open file or, when file is null, to memory that is then
// copied into the vector. The caller keeps ownership of the file and closes it.
bool JpegEncode(int quality, FILE* file, std::vector<uint8_t>* memory) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // The error handler must be in place before jpeg_create_compress, which can already report
    // errors through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (file != nullptr)
        jpeg_stdio_dest(&info, file);
    else
        jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = kSize;
    info.image_height = kSize;
    info.input_components = 4;
    // A 0xAARRGGBB pixel lies in little-endian memory as B, G, R, A, so the picture's rows go to
    // the encoder without conversion. The colour space must precede jpeg_set_defaults, which
    // derives the file's colour space from it, and the quality must follow, since the defaults set
    // one as well.
    info.in_color_space = JCS_EXT_BGRA;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    // jpeg_write_scanlines advances next_scanline itself, which is what ends the loop.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(
            const_cast<uint32_t*>(&Picture().pixels[static_cast<size_t>(info.next_scanline) * kSize]));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Buffer and size are final only after jpeg_finish_compress. The library allocates the buffer
    // but leaves freeing it to the caller; with a file destination it is still null and the free
    // does nothing.
    if (memory != nullptr)
        memory->assign(buffer, buffer + size);
    std::free(buffer);
    return true;
}

bool JpegWrite(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    JpegEncode(QorImageIO::kDefaultJpegQuality, f, nullptr);
    return std::fclose(f) == 0;
}

// The counterpart of JpegEncode: reads from the file if there is one, otherwise from memory, which
// must then not be null. The pixels are decoded in full and dropped.
bool JpegDecode(FILE* file, const std::vector<uint8_t>* memory) {
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    if (file != nullptr)
        jpeg_stdio_src(&info, file);
    else
        jpeg_mem_src(&info, memory->data(), memory->size());
    jpeg_read_header(&info, TRUE);
    // Reading the header picks a default output colour space, so this override belongs after it
    // and before jpeg_start_decompress. The output dimensions used below are valid only once
    // decompression has started.
    info.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    std::vector<uint32_t> out(static_cast<size_t>(info.output_width) * info.output_height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(&out[static_cast<size_t>(info.output_scanline) * info.output_width]);
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

bool JpegRead(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return false;
    JpegDecode(f, nullptr);
    return std::fclose(f) == 0;
}

bool TiffWrite(const std::string& path) {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (tif == nullptr)
        return false;
    // Declares the fourth sample as plain alpha, not premultiplied into the colours.
    uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kSize);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kSize);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    // The predictor tag belongs to the LZW codec, so the compression has to be chosen first.
    // Likewise the default strip size below is worked out from the width, depth and sample count
    // already set.
    TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    std::vector<uint8_t> row(static_cast<size_t>(kSize) * 4); // the library may change the row it is given
    bool ok = true;
    for (int y = 0; ok && y < kSize; ++y) {
        // The horizontal predictor may turn the row into differences in place. Working on a copy
        // keeps the shared Rgba() bytes intact for later iterations and for PngWrite.
        std::copy_n(&Rgba()[static_cast<size_t>(y) * kSize * 4], row.size(), row.begin());
        ok = TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0) == 1;
    }
    TIFFClose(tif);
    return ok;
}

bool TiffRead(const std::string& path) {
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (tif == nullptr)
        return false;
    // Sized from kSize and not from the file's tags, so this only suits files of the dimensions
    // that TiffWrite produces.
    std::vector<uint8_t> out(static_cast<size_t>(kSize) * kSize * 4);
    bool ok = true;
    for (int y = 0; ok && y < kSize; ++y)
        ok = TIFFReadScanline(tif, &out[static_cast<size_t>(y) * kSize * 4], static_cast<uint32_t>(y), 0) == 1;
    TIFFClose(tif);
    return ok;
}

// The picture's colours mapped to a fixed 256-colour palette, outside the timing: the reference
// writes indices the way a program with an indexed picture would.
const std::vector<GifPixelType>& GifIndices() {
    static const std::vector<GifPixelType> indices = [] {
        std::vector<GifPixelType> out;
        out.reserve(Picture().pixels.size());
        // Packs each colour as RRRGGGBB, keeping its top bits. Red 200, green 100, blue 50 gives
        // 0xC0 | 0x0C | 0 = 204.
        for (uint32_t p : Picture().pixels)
            out.push_back(static_cast<GifPixelType>(((p >> 16) & 0xE0) | ((p >> 11) & 0x1C) | ((p >> 6) & 0x03)));
        return out;
    }();
    return indices;
}

bool GifWrite(const std::string& path) {
    std::vector<GifColorType> colors(256);
    // Unpacks the same RRRGGGBB layout into palette colours: entry 204 becomes (192, 96, 0). This
    // and GifIndices must change together, or the indices point at the wrong colours.
    for (int i = 0; i < 256; ++i)
        colors[static_cast<size_t>(i)] = {static_cast<GifByteType>(i & 0xE0), static_cast<GifByteType>((i << 3) & 0xE0),
                                          static_cast<GifByteType>((i << 6) & 0xC0)};
    ColorMapObject* map = GifMakeMapObject(256, colors.data());
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    // The null map in the image descriptor makes the image use the global palette given with the
    // screen descriptor.
    bool ok = gif != nullptr && EGifPutScreenDesc(gif, kSize, kSize, 8, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, kSize, kSize, false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < kSize; ++y)
        ok =
            EGifPutLine(gif, const_cast<GifPixelType*>(&GifIndices()[static_cast<size_t>(y) * kSize]), kSize) == GIF_OK;
    // The close stands left of && so that it runs even after a failed line, since it also releases
    // the handle. The library keeps its own copy of the palette, so ours is freed separately
    // below.
    if (gif != nullptr)
        ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
    GifFreeMapObject(map);
    return ok;
}

bool GifRead(const std::string& path) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (gif == nullptr)
        return false;
    // Decodes every image of the file into memory owned by the handle, which the close then frees.
    const bool ok = DGifSlurp(gif) == GIF_OK;
    DGifCloseFile(gif, &error);
    return ok;
}

#ifdef VANTOR_BENCH_HAVE_EXR
const std::vector<Imf::Rgba>& ExrPixels() {
    static const std::vector<Imf::Rgba> pixels = [] {
        std::vector<Imf::Rgba> out;
        const QorHdrPicture& p = HdrPicture();
        for (size_t i = 0; i < p.pixels.size(); i += 4)
            out.emplace_back(half(p.pixels[i]), half(p.pixels[i + 1]), half(p.pixels[i + 2]), half(p.pixels[i + 3]));
        return out;
    }();
    return pixels;
}

bool ExrWrite(const std::string& path) {
    Imf::RgbaOutputFile file(path.c_str(), kSize, kSize, Imf::WRITE_RGBA, 1.0f, Imath::V2f(0, 0), 1.0f,
                             Imf::INCREASING_Y, Imf::PIZ_COMPRESSION);
    // The strides are counted in pixels, not bytes: 1 to the next pixel and kSize to the next row.
    // OpenEXR reports errors by throwing, so reaching the end means success.
    file.setFrameBuffer(ExrPixels().data(), 1, kSize);
    file.writePixels(kSize);
    return true;
}

bool ExrRead(const std::string& path) {
    Imf::RgbaInputFile file(path.c_str());
    std::vector<Imf::Rgba> out(static_cast<size_t>(kSize) * kSize);
    file.setFrameBuffer(out.data(), 1, kSize);
    // Both row numbers are inclusive, hence kSize - 1. The frame buffer starts at pixel (0, 0),
    // which matches the data window ExrWrite creates.
    file.readPixels(0, kSize - 1);
    return true;
}
#endif

// ------------------------------------------------------------------------------------------------

uint64_t FileSize(const std::string& path) {
    // The file must already exist, since this overload throws when it cannot get a size.
    return std::filesystem::file_size(path);
}

void Add(const std::string& name, std::function<void(benchmark::State&)> body) {
    // The body is captured by copy because the benchmark runs long after Register has returned.
    // Real time makes the rate count waiting for the disk, which CPU time would leave out.
    benchmark::RegisterBenchmark(name.c_str(), [body](benchmark::State& s) { body(s); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

void Register() {
    struct Format {
        const char* name;
        const char* file;
    };
    const Format standard[] = {{"BMP", "ours.bmp"},  {"GIF", "ours.gif"}, {"JPEG", "ours.jpg"}, {"PNG", "ours.png"},
                               {"TIFF", "ours.tif"}, {"TGA", "ours.tga"}, {"BLP", "ours.blp"}};
    // Benchmarks run in the order they are registered, so each write comes before the read that
    // needs its file. The same holds for the references further down.
    for (const Format& f : standard) {
        const std::string name = f.name, path = PathOf(f.file);
        Add("Write/" + name + "/ours", [=](benchmark::State& s) {
            Measure(s, "Write/" + name + "/ours", [&] { return QorImageIO::SaveImage(path, Picture()); });
        });
        Add("Read/" + name + "/ours", [=](benchmark::State& s) {
            Measure(s, "Read/" + name + "/ours", [&] {
                QorPicture p;
                return QorImageIO::LoadImage(path, p);
            });
        });
    }
    Add("Write/HDR/ours", [](benchmark::State& s) {
        Measure(s, "Write/HDR/ours", [] { return QorImageIO::WriteRadiance(PathOf("ours.hdr"), HdrPicture()); });
    });
    Add("Read/HDR/ours", [](benchmark::State& s) {
        Measure(s, "Read/HDR/ours", [] {
            QorHdrPicture p;
            return QorImageIO::ReadRadiance(PathOf("ours.hdr"), p);
        });
    });
    Add("Write/EXR/ours", [](benchmark::State& s) {
        Measure(s, "Write/EXR/ours", [] { return QorImageIO::WriteEXR(PathOf("ours.exr"), HdrPicture()); });
    });
    Add("Read/EXR/ours", [](benchmark::State& s) {
        Measure(s, "Read/EXR/ours", [] {
            QorHdrPicture p;
            return QorImageIO::ReadEXR(PathOf("ours.exr"), p);
        });
    });

    // References. The raw ones write and read as many bytes as our file of that format has.
    const auto reference = [](const std::string& name, std::function<bool()> body) {
        Add(name + "/reference", [=](benchmark::State& s) { Measure(s, name + "/reference", body); });
    };
    reference("Write/PNG", [] { return PngWrite(PathOf("ref.png")); });
    reference("Read/PNG", [] { return PngRead(PathOf("ref.png")); });
    reference("Write/JPEG", [] { return JpegWrite(PathOf("ref.jpg")); });
    reference("Read/JPEG", [] { return JpegRead(PathOf("ref.jpg")); });
    reference("Write/TIFF", [] { return TiffWrite(PathOf("ref.tif")); });
    reference("Read/TIFF", [] { return TiffRead(PathOf("ref.tif")); });
    reference("Write/GIF", [] { return GifWrite(PathOf("ref.gif")); });
    reference("Read/GIF", [] { return GifRead(PathOf("ref.gif")); });
    // BLP: one JPEG of the full picture at the BLP quality, in memory, as the level-0 work.
    reference("Write/BLP", [] {
        std::vector<uint8_t> memory;
        return JpegEncode(QorImageIO::kBlpJpegQuality, nullptr, &memory);
    });
    reference("Read/BLP", [] {
        // Encoded on the first call and then kept, so later calls only decode and nothing depends
        // on Write/BLP having run.
        static std::vector<uint8_t> memory;
        if (memory.empty())
            JpegEncode(QorImageIO::kBlpJpegQuality, nullptr, &memory);
        return JpegDecode(nullptr, &memory);
    });
    for (const auto& [name, file] : {std::pair{"BMP", "ours.bmp"}, {"TGA", "ours.tga"}, {"HDR", "ours.hdr"}}) {
        const std::string ours = PathOf(file), raw = PathOf(std::string("raw_") + file);
        // The size is looked up when the benchmark runs, not here, because our file does not exist
        // yet at registration. The "raw_" prefix keeps the filler bytes from overwriting the file
        // that our reader loads.
        reference(std::string("Write/") + name, [=] { return RawWrite(raw, FileSize(ours)); });
        reference(std::string("Read/") + name, [=] { return RawRead(raw); });
    }
#ifdef VANTOR_BENCH_HAVE_EXR
    reference("Write/EXR", [] { return ExrWrite(PathOf("ref.exr")); });
    reference("Read/EXR", [] { return ExrRead(PathOf("ref.exr")); });
#endif
}

void PrintRatios() {
    std::printf("\n%-12s %12s %12s %8s\n", "", "ours MP/s", "ref MP/s", "ratio");
    for (const auto& [name, seconds] : Timings()) {
        const std::string suffix = "/ours";
        // Only the "/ours" entries start a row; references are looked up from them. The length
        // test comes first because the unsigned subtraction would wrap for a shorter name.
        if (name.size() < suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const std::string base = name.substr(0, name.size() - suffix.size());
        const auto ref = Timings().find(base + "/reference");
        // There is no reference time when a filter left it out, when it failed, or when EXR was
        // built without its library; the row then shows our speed alone.
        if (ref == Timings().end()) {
            std::printf("%-12s %12.1f %12s %8s\n", base.c_str(), kMegapixels / seconds, "-", "-");
            continue;
        }
        // Ours over reference in MP/s reduces to reference seconds over our seconds. With 0.5 s
        // for ours and 0.4 s for the reference the row reads 33.6, 41.9 and 0.80.
        std::printf("%-12s %12.1f %12.1f %8.2f\n", base.c_str(), kMegapixels / seconds, kMegapixels / ref->second,
                    ref->second / seconds);
    }
}

} // namespace

int main(int argc, char** argv) {
    // Registration has to precede the run, and it already creates the temporary folder through
    // PathOf. The table comes last because Timings fills up only while the benchmarks run.
    Register();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintRatios();
    return 0;
}
