// Textures that show one picture file share its decoded pixels: a scene of many textures naming one
// large picture decodes it once. An edit gives a texture a copy of its own; a file changed since
// it was read is decoded again; a file stating more pixels than fit is refused for want of memory,
// by its header, before anything is decoded.

#include "textures/QorPictureCache.h"
#include "PictureTestSupport.h"

#include "command/QorScriptContext.h"
#include "command/ScriptTestSupport.h"
#include "core/QorEventManager.h"
#include "core/QorMessageClient.h"
#include "core/QorMessageIds.h"
#include "core/QorMessageManager.h"
#include "platform/QorMemoryRoom.h"
#include "support/AddressLimit.h"
#include "support/TestFiles.h"
#include "textures/ImageTestSupport.h"
#include "textures/QorImageIO.h"
#include "textures/QorPicture.h"
#include "textures/QorTextureBitmap.h"
#include "textures/QorTextureHDR.h"
#include "textures/StatedSizeSupport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace picture_cache_test {

using Outcome = QorPictureCache::Outcome;

// A picture file of this extension, as this program writes it.
std::vector<uint8_t> Encoded(const std::string& extension, int32_t width, int32_t height) {
    const std::string path = vantor_test::MakeTempDir("encoded") + "/picture." + extension;
    bool written = false;
    if (extension == "hdr")
        written = QorImageIO::WriteRadiance(path, image_test::HdrPatternPicture(width, height));
    else if (extension == "exr")
        written = QorImageIO::WriteEXR(path, image_test::HdrPatternPicture(width, height));
    else
        written = QorImageIO::SaveImage(path, image_test::PatternPicture(width, height));
    return written ? vantor_test::ReadBytes(path) : std::vector<uint8_t>();
}

int FormatOf(const std::string& extension) {
    return QorImageIO::GetFormatFromExtension(extension);
}

// Collects the status texts and event-log lines of the textures' reports.
class Reports : public QorMessageClient {
public:
    Reports() : bus_(&log_) {
        bus_.AddClient(this);
        QorMessageManager::SetGlobal(&bus_);
    }
    ~Reports() override {
        QorMessageManager::SetGlobal(nullptr);
        bus_.RemoveClient(this);
    }
    int OnMessage(int32_t id, int32_t, intptr_t data) override {
        if (id == QOR_MESSAGE_STATUS_INFO && data != 0)
            texts_.push_back(reinterpret_cast<const QorString*>(data)->ToStdString());
        return 0;
    }
    QorString GetClientName() const override { return "Reports"; }
    bool Shown(const std::string& text) const { return std::find(texts_.begin(), texts_.end(), text) != texts_.end(); }
    bool Logged(const std::string& description) const {
        for (int32_t i = 0; i < log_.GetCount(); ++i)
            if (log_.GetEvent(i).GetDescription().ToStdString() == description)
                return true;
        return false;
    }

private:
    QorEventManager log_;
    QorMessageManager bus_;
    std::vector<std::string> texts_;
};

int Word(QorTextureBitmap& bitmap, const std::string& line) {
    script_test::TokenizedLine tokens(line);
    QorScriptContext context(&tokens.line, false, QorString("Success"));
    return bitmap.ScriptSet(context);
}

// Sixteen bitmaps naming one 2048 × 2048 picture (a 16 MB decode of a small file), by the word,
// by LoadImage and by copies, hold one picture: it was decoded once.
TEST(QorPictureCacheTest, SixteenBitmapsOfOneLargePictureDecodeItOnce) {
    const std::string folder = vantor_test::MakeTempDir("shared") + "/";
    ASSERT_TRUE(QorImageIO::SaveImage(folder + "large.png", image_test::SolidPicture(2048, 2048, 0xFF336699u)));
    std::vector<std::unique_ptr<QorTextureBitmap>> bitmaps;
    for (int i = 0; i < 16; ++i) {
        auto bitmap = std::make_unique<QorTextureBitmap>(nullptr);
        if (i % 3 == 0)
            EXPECT_EQ(Word(*bitmap, "load \"" + folder + "large.png\""), 1);
        else if (i % 3 == 1)
            EXPECT_TRUE(bitmap->LoadImage(QorImageIO::FORMAT_PNG, "large.png", QorString(folder.c_str())));
        else
            bitmap->CopyFrom(nullptr, *bitmaps.front());
        bitmaps.push_back(std::move(bitmap));
    }
    const QorPicture* shared = bitmaps.front()->GetPicture().get();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->width, 2048);
    for (const auto& bitmap : bitmaps)
        EXPECT_EQ(bitmap->GetPicture().get(), shared);
    // Through another path to the same file, too.
    QorTextureBitmap other(nullptr);
    EXPECT_EQ(Word(other, "load \"" + folder + "../" + folder.substr(folder.rfind('/', folder.size() - 2) + 1) +
                              "large.png\""),
              1);
    EXPECT_EQ(other.GetPicture().get(), shared);
}

// The edits change a copy: the edited bitmap holds new pixels, the others keep the shared ones.
TEST(QorPictureCacheTest, AnEditedBitmapGetsItsOwnCopy) {
    const std::string path = vantor_test::MakeTempDir("edit") + "/pattern.png";
    ASSERT_TRUE(QorImageIO::SaveImage(path, image_test::PatternPicture(32, 16)));
    for (const char* edit : {"resample 8 4", "soften"}) {
        SCOPED_TRACE(edit);
        QorTextureBitmap a(nullptr), b(nullptr), c(nullptr);
        for (QorTextureBitmap* bitmap : {&a, &b, &c})
            ASSERT_EQ(Word(*bitmap, "load \"" + path + "\""), 1);
        const std::shared_ptr<const QorPicture> shared = a.GetPicture();
        const std::vector<uint32_t> original = shared->pixels;
        ASSERT_EQ(b.GetPicture(), shared);
        EXPECT_EQ(Word(b, edit), 1);
        EXPECT_NE(b.GetPicture(), shared);
        EXPECT_NE(b.GetPicture()->pixels, original);
        EXPECT_EQ(a.GetPicture(), shared);
        EXPECT_EQ(c.GetPicture(), shared);
        EXPECT_EQ(shared->pixels, original);
        // A bitmap loaded afterwards gets the file's pixels, not the edit.
        QorTextureBitmap d(nullptr);
        ASSERT_EQ(Word(d, "load \"" + path + "\""), 1);
        EXPECT_EQ(d.GetPicture(), shared);
    }
}

struct ChangeCase {
    const char* name;
    // Replaces the file at path by the picture.
    void (*change)(const std::string& path, const QorPicture& picture);
};

void WriteInPlace(const std::string& path, const QorPicture& picture) {
    const std::string other = path + ".new.bmp";
    ASSERT_TRUE(QorImageIO::SaveImage(other, picture));
    ASSERT_TRUE(vantor_test::WriteBytes(path, vantor_test::ReadBytes(other)));
    std::remove(other.c_str());
}

// The access and modification times of before put back on the file rewritten in place: only its
// change time tells it was written.
void PutTheTimesBack(const std::string& path, const struct stat& before) {
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    struct stat after {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    ASSERT_EQ(after.st_ino, before.st_ino);
    ASSERT_EQ(after.st_size, before.st_size);
    ASSERT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

// As a copy that keeps the times of what it replaces does (cp -p, an archive restored): in place,
// the same size, the same modification time.
void WriteKeepingTheTime(const std::string& path, const QorPicture& picture) {
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    WriteInPlace(path, picture);
    PutTheTimesBack(path, before);
}

void ReplaceByRename(const std::string& path, const QorPicture& picture) {
    ASSERT_TRUE(QorImageIO::SaveImage(path, picture));
}

void WriteLarger(const std::string& path, const QorPicture& picture) {
    QorPicture larger = image_test::SolidPicture(picture.width * 2, picture.height, picture.pixels.front());
    WriteInPlace(path, larger);
}

// A file written again after it was read (in place, of the same size, even keeping its time;
// renamed over; grown) is decoded again; the bitmaps that read it before keep what they read.
TEST(QorPictureCacheTest, AFileChangedAfterItWasReadIsDecodedAgain) {
    const ChangeCase cases[] = {
        {"written in place, same size", WriteInPlace},
        {"written in place, same size and time", WriteKeepingTheTime},
        {"replaced by a rename", ReplaceByRename},
        {"written larger", WriteLarger},
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = vantor_test::MakeTempDir("changed") + "/picture.bmp";
        ASSERT_TRUE(QorImageIO::SaveImage(path, image_test::SolidPicture(8, 8, 0xFF0000FFu)));
        QorTextureBitmap before(nullptr);
        ASSERT_EQ(Word(before, "load \"" + path + "\""), 1);
        c.change(path, image_test::SolidPicture(8, 8, 0xFF00FF00u));
        QorTextureBitmap after(nullptr);
        ASSERT_EQ(Word(after, "load \"" + path + "\""), 1);
        ASSERT_TRUE(after.HasPixels());
        EXPECT_NE(after.GetPicture(), before.GetPicture());
        EXPECT_EQ(after.GetPicture()->At(0, 0), 0xFF00FF00u);
        EXPECT_EQ(before.GetPicture()->At(0, 0), 0xFF0000FFu);
        // Unchanged since: shared again.
        QorTextureBitmap again(nullptr);
        ASSERT_EQ(Word(again, "load \"" + path + "\""), 1);
        EXPECT_EQ(again.GetPicture(), after.GetPicture());
    }
}

// Two pictures of one format and one byte count that differ in their first pixel, and that pixel's
// red channel scaled to 0..255 in each; false when no pair of the candidates has the same size.
struct SameSizePictures {
    std::vector<uint8_t> first;
    std::vector<uint8_t> second;
    int firstRed = 0;
    int secondRed = 0;
};

bool MakeSameSizePictures(const std::string& extension, SameSizePictures& out) {
    const std::string path = vantor_test::MakeTempDir("samesize") + "/picture." + extension;
    const bool hdr = extension == "hdr" || extension == "exr";
    std::vector<std::pair<std::vector<uint8_t>, int>> made;
    for (int red = 16; red <= 240; red += 16) {
        bool written = false;
        if (hdr) {
            QorHdrPicture picture;
            picture.Allocate(8, 8);
            for (size_t i = 0; i < picture.pixels.size(); ++i)
                picture.pixels[i] = i % 4 == 0 ? static_cast<float>(red) / 256.0f : (i % 4 == 3 ? 1.0f : 0.25f);
            written =
                extension == "hdr" ? QorImageIO::WriteRadiance(path, picture) : QorImageIO::WriteEXR(path, picture);
        } else {
            written = QorImageIO::SaveImage(
                path, image_test::SolidPicture(8, 8, 0xFF000000u | static_cast<uint32_t>(red) << 16));
        }
        if (!written)
            return false;
        std::vector<uint8_t> bytes = vantor_test::ReadBytes(path);
        for (const auto& [other, otherRed] : made)
            if (other.size() == bytes.size() && other != bytes) {
                out = {other, bytes, otherRed, red};
                return true;
            }
        made.emplace_back(std::move(bytes), red);
    }
    return false;
}

// The red channel of a texture's first pixel, 0..255.
int FirstRed(const QorTextureBitmap& bitmap) {
    return static_cast<int>(bitmap.GetPicture()->At(0, 0) >> 16 & 0xFFu);
}

int FirstRed(const QorTextureHDR& texture) {
    return static_cast<int>(std::lround(texture.GetPixels()->pixels[0] * 256.0f));
}

// Sets the file's access and modification times an hour back, as an old file has them.
void MakeOld(const std::string& path) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const timespec old{now.tv_sec - 3600, 0};
    const timespec times[2] = {old, old};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// A picture rewritten in place by another of the same byte count, its modification time then set
// back to what it was (cp -p, touch -r): only its change time tells. Two textures naming it read
// it again on a reload, for the bitmap, HDR and OpenEXR textures alike.
TEST(QorPictureCacheTest, APictureRewrittenWithItsTimeSetBackIsDecodedAgain) {
    for (const char* extension : {"png", "bmp", "hdr", "exr"}) {
        SCOPED_TRACE(extension);
        SameSizePictures pictures;
        ASSERT_TRUE(MakeSameSizePictures(extension, pictures));
        const std::string folder = vantor_test::MakeTempDir("timesetback") + "/";
        const std::string name = std::string("picture.") + extension;
        const std::string path = folder + name;
        ASSERT_TRUE(vantor_test::WriteBytes(path, pictures.first));
        MakeOld(path);
        struct stat before {};
        ASSERT_EQ(stat(path.c_str(), &before), 0);
        const bool hdr = std::string(extension) == "hdr" || std::string(extension) == "exr";
        std::unique_ptr<QorTextureBitmap> a, b;
        std::unique_ptr<QorTextureHDR> ha, hb;
        const auto load = [&](bool second) {
            if (hdr) {
                // The same textures load again, as the word "load" on them does.
                auto& texture = second ? hb : ha;
                if (!texture)
                    texture = std::string(extension) == "hdr" ? std::make_unique<QorTextureHDR>(nullptr)
                                                              : std::make_unique<QorTextureEXR>(nullptr);
                ASSERT_TRUE(texture->LoadImage(QorString(name.c_str()), QorString(folder.c_str())));
            } else {
                auto& bitmap = second ? b : a;
                if (!bitmap)
                    bitmap = std::make_unique<QorTextureBitmap>(nullptr);
                ASSERT_EQ(Word(*bitmap, "load \"" + path + "\""), 1);
            }
        };
        load(false);
        load(true);
        const auto red = [&](bool second) { return hdr ? FirstRed(second ? *hb : *ha) : FirstRed(second ? *b : *a); };
        const auto shared = [&] {
            return hdr ? ha->GetPixels() == hb->GetPixels() : a->GetPicture() == b->GetPicture();
        };
        ASSERT_TRUE(shared());
        ASSERT_EQ(red(false), pictures.firstRed);

        // In place (the same inode), the same size, the old times put back.
        ASSERT_TRUE(vantor_test::WriteBytes(path, pictures.second));
        PutTheTimesBack(path, before);

        load(false);
        load(true);
        EXPECT_EQ(red(false), pictures.secondRed);
        EXPECT_EQ(red(true), pictures.secondRed);
        EXPECT_TRUE(shared()) << "unchanged since: shared again";
    }
}

// An HDR picture is shared the same way; an edit copies it.
TEST(QorPictureCacheTest, HdrTexturesOfOneFileShareTheirPicture) {
    const std::string folder = vantor_test::MakeTempDir("hdr") + "/";
    ASSERT_TRUE(QorImageIO::WriteRadiance(folder + "sky.hdr", image_test::HdrPatternPicture(16, 8)));
    QorTextureHDR a(nullptr), b(nullptr);
    ASSERT_TRUE(a.LoadImage("sky.hdr", QorString(folder.c_str())));
    ASSERT_TRUE(b.LoadImage("sky.hdr", QorString(folder.c_str())));
    const std::shared_ptr<const QorHdrPicture> shared = a.GetPixels();
    EXPECT_EQ(b.GetPixels(), shared);
    ASSERT_TRUE(b.Resample(4, 4));
    EXPECT_NE(b.GetPixels(), shared);
    EXPECT_EQ(a.GetPixels(), shared);
    EXPECT_EQ(shared->width, 16);
}

// The size each format's header states is what its decoder makes, and a header rewritten to
// state another size is read as stating it.
TEST(QorPictureCacheTest, TheStatedSizeIsReadFromTheHeader) {
    for (const char* extension : {"bmp", "gif", "jpeg", "png", "tiff", "tga", "blp", "hdr", "exr"}) {
        SCOPED_TRACE(extension);
        std::vector<uint8_t> bytes = Encoded(extension, 24, 10);
        ASSERT_FALSE(bytes.empty());
        int64_t width = 0, height = 0;
        ASSERT_TRUE(QorPictureCache::ReadStatedSize(FormatOf(extension), bytes.data(), bytes.size(), width, height));
        EXPECT_EQ(width, 24);
        EXPECT_EQ(height, 10);
        if (std::string(extension) == "blp")
            continue; // its levels state their own sizes too
        ASSERT_TRUE(stated_size_test::StateSize(extension, bytes, 30000, 20000));
        ASSERT_TRUE(QorPictureCache::ReadStatedSize(FormatOf(extension), bytes.data(), bytes.size(), width, height));
        EXPECT_EQ(width, 30000);
        EXPECT_EQ(height, 20000);
    }
    const std::vector<uint8_t> junk = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
    int64_t width = 0, height = 0;
    EXPECT_FALSE(QorPictureCache::ReadStatedSize(QorImageIO::FORMAT_PNG, junk.data(), junk.size(), width, height));
    EXPECT_FALSE(QorPictureCache::ReadStatedSize(QorImageIO::FORMAT_TGA, junk.data(), junk.size(), width, height));
}

// A picture file larger than the head read for its stated size decodes from all of its bytes, as
// a read of the file alone decodes it.
TEST(QorPictureCacheTest, AFileLargerThanItsHeadDecodesWhole) {
    for (const char* extension : {"bmp", "gif", "jpeg", "png", "tiff", "tga"}) {
        SCOPED_TRACE(extension);
        // Seeded noise: no format packs it into its head.
        QorPicture noise;
        ASSERT_TRUE(noise.Allocate(600, 400));
        std::mt19937 random(17);
        for (uint32_t& pixel : noise.pixels)
            pixel = 0xFF000000u | (random() & 0xFFFFFFu);
        const std::string path = vantor_test::MakeTempDir("whole") + "/picture." + extension;
        ASSERT_TRUE(QorImageIO::SaveImage(path, noise));
        ASSERT_GT(vantor_test::ReadBytes(path).size(), size_t{64} << 10);
        QorPicture alone;
        ASSERT_TRUE(QorImageIO::LoadImage(path, alone));
        const QorPictureCache::Result<QorPicture> shared = QorPictureCache::LoadStandard(path);
        ASSERT_EQ(shared.outcome, Outcome::kRead);
        ASSERT_NE(shared.picture, nullptr);
        EXPECT_EQ(shared.picture->width, 600);
        EXPECT_TRUE(shared.picture->pixels == alone.pixels);
    }
}

// A file stating 600 million pixels (above what a picture may hold) is refused for want of memory
// by every texture that reads its format, and reported so, not as unreadable.
TEST(QorPictureCacheTest, APictureStatingMoreThanFitsIsRefusedForMemory) {
    const std::string memoryText = std::string("could not be read: ") + QorMemoryRoom::kNoMemory;
    for (const char* extension : {"bmp", "gif", "jpeg", "png", "tiff", "tga", "hdr", "exr"}) {
        SCOPED_TRACE(extension);
        std::vector<uint8_t> bytes = Encoded(extension, 24, 10);
        ASSERT_TRUE(stated_size_test::StateSize(extension, bytes, 30000, 20000));
        const std::string path = vantor_test::MakeTempDir("huge") + "/huge." + extension;
        ASSERT_TRUE(vantor_test::WriteBytes(path, bytes));
        Reports reports;
        const bool hdr = std::string(extension) == "hdr" || std::string(extension) == "exr";
        if (hdr) {
            EXPECT_EQ(QorPictureCache::LoadHdr(path, FormatOf(extension)).outcome, Outcome::kNoMemory);
            std::unique_ptr<QorTextureHDR> texture(std::string(extension) == "exr" ? new QorTextureEXR(nullptr)
                                                                                   : new QorTextureHDR(nullptr));
            EXPECT_FALSE(texture->LoadImage(QorString(path.c_str()), QorString()));
            EXPECT_FALSE(texture->HasPixels());
        } else {
            EXPECT_EQ(QorPictureCache::LoadStandard(path).outcome, Outcome::kNoMemory);
            QorTextureBitmap bitmap(nullptr);
            EXPECT_EQ(Word(bitmap, "load \"" + path + "\""), 1);
            EXPECT_FALSE(bitmap.HasPixels());
            EXPECT_EQ(bitmap.GetCropRight(), -1);
        }
        EXPECT_TRUE(reports.Shown("The image file \"" + path + "\" " + memoryText));
        EXPECT_TRUE(reports.Logged("Picture too large for the memory left"));
    }
    // The same file stating its real size is damaged, not too large.
    const std::string path = vantor_test::MakeTempDir("short") + "/short.png";
    std::vector<uint8_t> bytes = Encoded("png", 24, 10);
    ASSERT_TRUE(stated_size_test::StateSize("png", bytes, 48, 20));
    ASSERT_TRUE(vantor_test::WriteBytes(path, bytes));
    EXPECT_EQ(QorPictureCache::LoadStandard(path).outcome, Outcome::kUnreadable);
}

// Staged as it happens: the address space held 512 MB above what is in use, a picture of 1 GB
// (within what a picture may hold) stated by a file of a few bytes is refused for memory before
// its pixels are taken.
TEST(QorPictureCacheDeathTest, APictureLargerThanTheRoomLeftIsNotDecoded) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer reserves more address space than any limit a test can set";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::vector<uint8_t> bytes = Encoded("png", 24, 10);
    ASSERT_TRUE(stated_size_test::StateSize("png", bytes, 16384, 16384));
    const std::string path = vantor_test::MakeTempDir("room") + "/gigabyte.png";
    ASSERT_TRUE(vantor_test::WriteBytes(path, bytes));
    const auto refused = [&] {
        const QorMemoryRoom free = QorMemoryRoom::Measure(0);
        vantor_test::SetAddressLimit(free.addressUsed + (rlim_t{512} << 20));
        Reports reports;
        QorTextureBitmap bitmap(nullptr);
        const bool ok = Word(bitmap, "load \"" + path + "\"") == 1 && !bitmap.HasPixels() &&
                        reports.Logged("Picture too large for the memory left");
        return ok ? 0 : 1;
    };
    EXPECT_EXIT(std::_Exit(refused()), testing::ExitedWithCode(0), "");
}

} // namespace picture_cache_test
