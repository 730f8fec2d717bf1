/*
 * Checks, from a table of pairs, how ToQtFilter rewrites an engine filter, in which descriptions
 * and patterns alternate between bars, as a Qt filter with its entries joined by double
 * semicolons.
 */
#include "app/QorQtPrompts.h"

#include <gtest/gtest.h>

namespace {

TEST(QorQtPrompts, EngineFiltersBecomeQtFilters) {
    // Images|*.bmp;*.png| shows the main steps: the semicolon splits two patterns, each is
    // followed by its upper-case form, and the list goes in parentheses after the description. A
    // description that already ends in its pattern, such as YSL Files (*.ysl), has that part
    // replaced and not repeated.
    const struct {
        // The input may end in one bar or two; neither adds an empty entry to the result.
        const char* engine;
        const char* qt;
    } cases[] = {
        {"", ""},
        // Patterns also match upper-case names; "*.*" is every file.
        {"YSL Files (*.ysl)|*.ysl|", "YSL Files (*.ysl *.YSL)"},
        {"Scenes (*.yvf)|*.yvf|All Files (*.*)|*.*||", "Scenes (*.yvf *.YVF);;All Files (*)"},
        {"Images|*.bmp;*.png|", "Images (*.bmp *.BMP *.png *.PNG)"},
        {"Any|*|", "Any (*)"},
        // The texture dialogs' file choices.
        {"All Files (*.*)|*.*|BLP Files (*.blp)|*.blp|BMP Files (*.bmp)|*.bmp|GIF Files (*.gif)|*.gif|JPG Files "
         "(*.jpg)|*.jpg|JPEG Files (*.jpeg)|*.jpeg|PNG Files (*.png)|*.png|TIF Files (*.tif)|*.tif|TIFF Files "
         "(*.tiff)|*.tiff|TGA Files (*.tga)|*.tga||",
         "All Files (*);;BLP Files (*.blp *.BLP);;BMP Files (*.bmp *.BMP);;GIF Files (*.gif *.GIF);;JPG Files (*.jpg "
         "*.JPG);;JPEG Files (*.jpeg *.JPEG);;PNG Files (*.png *.PNG);;TIF Files (*.tif *.TIF);;TIFF Files (*.tiff "
         "*.TIFF);;TGA Files (*.tga *.TGA)"},
        {"HDR Files (*.hdr)|*.hdr|All Files (*.*)|*.*||", "HDR Files (*.hdr *.HDR);;All Files (*)"},
        {"OpenEXR Files (*.exr)|*.exr|All Files (*.*)|*.*||", "OpenEXR Files (*.exr *.EXR);;All Files (*)"},
        {"AVI Files (*.avi)|*.avi|MPG Files (*.mpg)|*.mpg|MPEG Files (*.mpeg)|*.mpeg|WMV Files (*.wmv)|*.wmv|All "
         "Files (*.*)|*.*||",
         "AVI Files (*.avi *.AVI);;MPG Files (*.mpg *.MPG);;MPEG Files (*.mpeg *.MPEG);;WMV Files (*.wmv *.WMV);;All "
         "Files (*)"},
        {"16 bit TGA Files (*.tga)|*.tga|Height Datasets BIN/HDR (*.hdr)|*.hdr|Terragen Files (*.ter)|*.ter|All Files "
         "(*.*)|*.*||",
         "16 bit TGA Files (*.tga *.TGA);;Height Datasets BIN/HDR (*.hdr *.HDR);;Terragen Files (*.ter *.TER);;All "
         "Files (*)"},
        // A description without its pattern is left out.
        {"Broken|", ""},
    };
    for (const auto& c : cases) {
        // Names the failing input, since all rows share the one check below.
        SCOPED_TRACE(c.engine);
        EXPECT_EQ(QorQtPrompts::ToQtFilter(c.engine).toStdString(), c.qt);
    }
}

} // namespace
