// "textures.setvalue load" on an image file that cannot be read: the word still succeeds (a scene
// whose image is gone must open), the texture has no pixels, and the status bar names the file
// and says whether it is missing, no readable image or larger than the memory left. Every image
// kind, every way of failing.

#include "commands/CommandsTestSupport.h"
#include "commands/QorTextureCommands.h"
#include "core/QorMessageIds.h"
#include "textures/QorImageIO.h"
#include "textures/QorPicture.h"
#include "textures/QorTexture.h"
#include "textures/QorTextureBitmap.h"
#include "textures/QorTextureHDR.h"
#include "textures/StatedSizeSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using commands_test::CommandsFixture;
using commands_test::Outcome;

// Writes one good image for each file kind, derives a broken file from its bytes for each way of
// failing, and loads every result into a new texture. After each load it checks three things: the
// word's success, whether the texture holds pixels, and the last status text. The reason strings
// here are searched for inside that text, so the rest of the wording may vary.
constexpr const char* kMissingReason = "could not be read: the file is missing.";
constexpr const char* kUnreadableReason = "could not be read: it is not a readable image.";
constexpr const char* kNoMemoryReason = "could not be read: There is not enough memory to complete the operation.";

class TextureLoadMessageTest : public CommandsFixture {
protected:
    // A 64 × 64 picture with a different colour in each row, written in the extension's format.
    bool WriteGood(const std::string& path, const std::string& extension) {
        // These two kinds hold floating-point colours and need a picture class of their own. The
        // other kinds share the 32-bit picture further down.
        if (extension == "hdr" || extension == "exr") {
            QorHdrPicture picture;
            if (!picture.Allocate(64, 64))
                return false;
            for (int32_t y = 0; y < 64; ++y)
                for (int32_t x = 0; x < 64; ++x) {
                    float* p = picture.At(x, y);
                    // Red grows with the column and green with the row, from 0 up to 63/64, so the
                    // values stay below 1. Row 32, for example, has a green of 0.5.
                    p[0] = static_cast<float>(x) / 64.0f;
                    p[1] = static_cast<float>(y) / 64.0f;
                    p[2] = 0.5f;
                    p[3] = 1.0f;
                }
            return extension == "hdr" ? QorImageIO::WriteRadiance(path, picture) : QorImageIO::WriteEXR(path, picture);
        }
        QorPicture picture;
        if (!picture.Allocate(64, 64))
            return false;
        for (int32_t y = 0; y < 64; ++y)
            for (int32_t x = 0; x < 64; ++x)
                picture.At(x, y) = 0xFF000000u | static_cast<uint32_t>(x * 4) << 16 | static_cast<uint32_t>(y * 4) << 8;
        // No format is passed along, so the path must carry the extension of the wanted kind.
        return QorImageIO::SaveImage(path, picture);
    }
    // The last status text, or "".
    std::string LastStatus() const {
        // Searched from the newest message back, since other messages may follow the status text
        // and an older status must not win.
        for (auto m = listener->messages.rbegin(); m != listener->messages.rend(); ++m)
            if (m->id == QOR_MESSAGE_STATUS_INFO)
                return m->text;
        return std::string();
    }
    // Needs a current texture. The bitmap and high dynamic range classes are asked in turn, and a
    // definition of neither class counts as having no pixels, which makes the good file's check
    // fail if the type word chose something unexpected.
    bool HasPixels() {
        const QorTextureDefinition* definition = handlers.GetTextureCommands().GetCurrent()->GetDefinition().get();
        if (const auto* bitmap = dynamic_cast<const QorTextureBitmap*>(definition))
            return bitmap->HasPixels();
        if (const auto* hdr = dynamic_cast<const QorTextureHDR*>(definition))
            return hdr->HasPixels();
        return false;
    }
};

TEST_F(TextureLoadMessageTest, UnreadableImagesSaySoAndTheWordSucceeds) {
    const struct {
        const char* extension;
        const char* type;
    } kinds[] = {{"png", "2dbitmap"}, {"tiff", "2dbitmap"}, {"jpeg", "2dbitmap"}, {"bmp", "2dbitmap"},
                 {"tga", "2dbitmap"}, {"hdr", "2dhdr"},     {"exr", "2dexr"}};
    enum Damage { kGood, kMissing, kEmpty, kTruncated, kHeaderOverwritten, kStatesMoreThanFits };
    // A null reason marks the one case that must load. The other rows name the text their failure
    // has to show.
    const struct {
        Damage damage;
        const char* name;
        const char* reason;
    } damages[] = {{kGood, "good", nullptr},
                   {kMissing, "missing", kMissingReason},
                   {kEmpty, "empty", kUnreadableReason},
                   {kTruncated, "truncated", kUnreadableReason},
                   {kHeaderOverwritten, "damaged", kUnreadableReason},
                   // 600 million pixels, more than a picture may hold: not decoded.
                   {kStatesMoreThanFits, "huge", kNoMemoryReason}};
    // Numbers the textures across all kinds and damages: 7 kinds times 6 cases gives Picture1 to
    // Picture42, so no name is used twice.
    int made = 0;
    for (const auto& kind : kinds) {
        const std::string good = Path(std::string("good.") + kind.extension);
        ASSERT_TRUE(WriteGood(good, kind.extension)) << kind.extension;
        const std::vector<uint8_t> bytes = vantor_test::ReadBytes(good);
        // The header case overwrites the first 80 bytes in place, so the file must be longer than
        // that or the fill would run past its end.
        ASSERT_GT(bytes.size(), 80u);
        for (const auto& damage : damages) {
            SCOPED_TRACE(std::string(kind.extension) + ", " + damage.name);
            std::string path = good;
            // The good case loads the original file directly. The others get a path of their own,
            // such as truncated.png, and leave the original untouched.
            if (damage.damage != kGood) {
                path = Path(std::string(damage.name) + "." + kind.extension);
                std::vector<uint8_t> written = bytes;
                if (damage.damage == kEmpty)
                    written.clear();
                // Keeps the front half, so the file still begins like a proper image but ends too
                // early.
                if (damage.damage == kTruncated)
                    written.resize(bytes.size() / 2);
                if (damage.damage == kHeaderOverwritten)
                    std::fill(written.begin(), written.begin() + 80, uint8_t{'X'});
                if (damage.damage == kStatesMoreThanFits) {
                    // The bytes are altered to state 30000 by 20000 pixels, although they were
                    // made from a 64 by 64 picture. If this cannot be done for a kind, the test
                    // stops, because the file would then not be the intended case.
                    ASSERT_TRUE(stated_size_test::StateSize(kind.extension, written, 30000, 20000));
                }
                // For the missing case the path is built but nothing is written there.
                if (damage.damage != kMissing) {
                    ASSERT_TRUE(vantor_test::WriteBytes(path, written));
                }
            }
            // A new texture for every file, so pixels from an earlier good load cannot be mistaken
            // for the result of this one.
            ASSERT_TRUE(Run("textures.create Picture" + std::to_string(++made)).done);
            ASSERT_TRUE(Run(std::string("textures.type ") + kind.type).done);
            // Cleared after the create and type words, so that LastStatus can only find what the
            // load reported.
            listener->messages.clear();
            const Outcome outcome = Run("textures.setvalue load \"" + path + "\"");
            EXPECT_TRUE(outcome.done) << outcome.text;
            EXPECT_EQ(HasPixels(), damage.damage == kGood);
            const std::string status = LastStatus();
            if (damage.reason == nullptr) {
                // A good load may report something else or nothing at all, as an empty status
                // passes too.
                EXPECT_EQ(status.find("could not be read"), std::string::npos) << status;
            } else {
                // The full path must appear in double quotes, so the user can see which of several
                // images failed.
                EXPECT_NE(status.find("\"" + path + "\""), std::string::npos) << status;
                EXPECT_NE(status.find(damage.reason), std::string::npos) << status;
            }
        }
    }
}

} // namespace
