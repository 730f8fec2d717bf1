/*
 * Tests the POV-Ray exporter from its smallest helpers up to whole exports. Number text, quoting,
 * identifiers and frame names come first, then the command line and the batch script that are
 * built from them. Next the writers of single sections run on small scenes and are compared with
 * kept texts, and finally whole exports are judged by the files they leave in a folder. The
 * exporter reads its settings through a pointer at each call, so tests change the settings between
 * calls on the same exporter.
 */
#include "interchange/pov/QorPOVExporter.h"

#include "POVTestSupport.h"
#include "core/QorResourceManager.h"
#include "scene/QorCamera.h"
#include "scene/QorLight.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "shading/QorMaterial.h"
#include "textures/QorImageIO.h"
#include "textures/QorPicture.h"
#include "textures/QorTexture.h"
#include "textures/QorTextureChecker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <limits>
#include <locale>
#include <sstream>
#include <sys/stat.h>

namespace {

using pov_test::ExpectFixture;
using pov_test::POVScene;

// Turns the arguments into standard strings, so a whole command line is compared in one
// expectation, order included, and a failure prints it readably.
std::vector<std::string> Texts(const std::vector<QorString>& args) {
    std::vector<std::string> texts;
    for (const QorString& a : args)
        texts.push_back(a.ToStdString());
    return texts;
}

// The fast writer and a C-locale stream in fixed notation agree on every value and precision.
TEST(QorPOVNumbers, FixedTextEqualsTheStreams) {
    // Values where a fast writer easily goes astray. 2.5 at 0 digits and 0.125 at 2 are exact
    // ties, so both sides must round halves alike. -9.9999999 at 6 digits carries into a new
    // integer digit and becomes -10.000000. Negative zero keeps its sign, as does -0.0000005 when
    // its digits round away. 1e300 fits no 64-bit integer and, scaled by 10^9 or more, not even a
    // double.
    const double values[] = {0.0,
                             -0.0,
                             1.0,
                             -1.0,
                             0.5,
                             0.25,
                             0.125,
                             2.5,
                             0.00392,
                             0.0000005,
                             -0.0000005,
                             0.0000015,
                             1.0 / 3.0,
                             -2.0 / 3.0,
                             123456.7890123,
                             1e-300,
                             1e15,
                             -9.9999999,
                             0.9999995,
                             3.14159265358979,
                             static_cast<double>(0.18f),
                             static_cast<double>(0.14f),
                             1e300,
                             std::numeric_limits<double>::denorm_min()};
    std::ostringstream stream;
    // The program's global locale could bring a decimal comma or digit grouping, which the
    // expected text must not have.
    stream.imbue(std::locale::classic());
    for (int digits = 0; digits <= 16; ++digits) {
        for (double v : values) {
            // Only the text is emptied; the stream object and its locale are used again for all 24
            // values at each of the 17 precisions.
            stream.str("");
            stream << std::fixed << std::setprecision(digits) << v;
            std::string text;
            // AppendFixed adds to the end of the string, so each value needs a fresh one.
            QorPOVExporter::AppendFixed(text, v, digits);
            EXPECT_EQ(text, stream.str()) << v << " at " << digits;
        }
    }
}

TEST(QorPOVExporter, ShellQuotingKeepsEveryByte) {
    EXPECT_EQ(QorPOVExporter::ShellQuote("plain"), "'plain'");
    // Inside single quotes the shell expands nothing, but a quote cannot be escaped there either.
    // So the quoted text is closed, an escaped quote is put in and a new quoted text is opened: '
    // becomes '\''.
    EXPECT_EQ(QorPOVExporter::ShellQuote("a'b $(x)"), "'a'\\''b $(x)'");
    // Without the pair of quotes an empty argument would vanish from the command line and the ones
    // after it would move up.
    EXPECT_EQ(QorPOVExporter::ShellQuote(""), "''");
}

TEST(QorPOVExporter, CommentTextHasNoLineBreaks) {
    // Names end up in // comments, where a line break would turn the rest of the name into scene
    // code. Each break character becomes one blank, so \r\n leaves two.
    EXPECT_EQ(QorPOVExporter::CommentText("a\r\nb\nc").ToStdString(), "a  b c");
}

// POV-Ray takes no name that begins with a digit.
TEST(QorPOVExporter, IdentifiersNeverBeginWithADigit) {
    // The name is put in lower case, its blanks become underscores and the id is added at the end,
    // which keeps objects of the same name apart.
    EXPECT_EQ(QorPOVExporter::Identifier("Red Paint", 12).ToStdString(), "red_paint12");
    EXPECT_EQ(QorPOVExporter::Identifier("2nd Box", 3).ToStdString(), "_2nd_box3");
    // An empty name leaves the id alone, and that begins with a digit, so the underscore is needed
    // here too.
    EXPECT_EQ(QorPOVExporter::Identifier("", 40).ToStdString(), "_40");
}

TEST(QorPOVExporter, FrameNamesArePaddedToTheDigits) {
    EXPECT_EQ(QorPOVExporter::FrameName("S", 30, 5).ToStdString(), "S00030");
    // The digits are a minimum width: a longer frame number is written in full, since cutting it
    // would give two frames the same name.
    EXPECT_EQ(QorPOVExporter::FrameName("S", 123456, 5).ToStdString(), "S123456");
}

// The preview's arguments at the starting values: the program first, then the switches; no
// "/EXIT", and no display window.
TEST(QorPOVExporter, ArgumentsAtTheStartingValues) {
    QorPOVExportSettings settings;
    settings.SetExecutablePath("/usr/bin/povray");
    const QorPOVExporter exporter(&settings, nullptr, nullptr);
    // The second argument asks for the three +G switches, which send warnings, fatal errors and
    // statistics to files named after the prefix.
    EXPECT_EQ(Texts(exporter.BuildCommandArguments("POVTemp", true)),
              (std::vector<std::string>{"/usr/bin/povray", "+IPOVTemp.pov", "+OPOVTemp.tga", "+FT", "+V", "-D", "+W320",
                                        "+H240", "+A0.300", "+AM1", "+J1.000", "+Q9", "+GWPOVTemp.warning",
                                        "+GFPOVTemp.fatal", "+GSPOVTemp.txt"}));
    // The third argument opens the display window. The switch for it is the sixth argument, behind
    // the program, input, output, file type and verbosity.
    EXPECT_EQ(exporter.BuildCommandArguments("x", false, true)[5].ToStdString(), "+D");

    // The exporter already exists, so this also shows that it sees later changes. With
    // antialiasing off a single -A replaces +A, +AM and +J, and the region adds its first and last
    // column and row, counted from 1.
    settings.antialiasing = 0;
    settings.renderRegion = 1;
    EXPECT_EQ(Texts(exporter.BuildCommandArguments("F", false)),
              (std::vector<std::string>{"/usr/bin/povray", "+IF.pov", "+OF.tga", "+FT", "+V", "-D", "+W320", "+H240",
                                        "+SC1", "+SR1", "+EC320", "+ER240", "-A", "+Q9"}));
}

// The script of a prefix with a quote, blanks and a command substitution hands the program
// exactly those bytes: a stand-in program records its arguments.
TEST(QorPOVExporter, BatchScriptPassesTheArgumentsUnchanged) {
    const std::string folder = vantor_test::MakeTempDir("pov-batch") + "/";
    // The blank in the program's name means that its path has to be quoted in the script as well.
    const std::string program = folder + "fake povray";
    std::ofstream(program) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n";
    chmod(program.c_str(), 0755);
    QorPOVExportSettings settings;
    settings.SetExecutablePath(QorString(program.c_str()));
    QorPOVExporter exporter(&settings, nullptr, nullptr);
    const QorString prefix("a'b $(x)");
    ASSERT_TRUE(exporter.WriteBatchFile(QorString(folder.c_str()), prefix));

    const std::string script = folder + "a'b $(x).sh";
    struct stat info {};
    ASSERT_EQ(stat(script.c_str(), &info), 0);
    // The script is started by its path below, so it needs the execute permission of its owner.
    EXPECT_NE(info.st_mode & S_IXUSR, 0u);
    const std::string text = vantor_test::ReadText(script);
    EXPECT_EQ(text.rfind("#!/bin/sh\n", 0), 0u);
    // A carriage return at the end of the first line would become part of the interpreter's name,
    // and the system would not find it.
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_NE(text.find("'+Ia'\\''b $(x).pov'"), std::string::npos);

    ASSERT_EQ(pov_test::RunIn(folder, {script}), 0) << vantor_test::ReadText(folder + "output.txt");
    // $(x) arrives as typed, so the shell has not run it. The program's own name is missing
    // because "$@" starts behind it, and the script leaves out the +G switches that the preview
    // uses.
    EXPECT_EQ(vantor_test::ReadText(program + ".args"),
              "+Ia'b $(x).pov\n+Oa'b $(x).tga\n+FT\n+V\n-D\n+W320\n+H240\n+A0.300\n+AM1\n+J1.000\n+Q9\n");
}

TEST(QorPOVExporter, BatchScriptOfAnAnimationHasALinePerFrame) {
    const std::string folder = vantor_test::MakeTempDir("pov-batch") + "/";
    QorPOVExportSettings settings;
    settings.currentFrameOnly = 0;
    settings.startFrame = 0;
    settings.endFrame = 100;
    settings.frameStep = 30;
    QorPOVExporter exporter(&settings, nullptr, nullptr);
    ASSERT_TRUE(exporter.WriteBatchFile(QorString(folder.c_str()), "S"));
    const std::string text = vantor_test::ReadText(folder + "S.sh");
    // The end, 100, is no multiple of the step, 30, so the last frame is the first one at or
    // beyond it: 120. The frame after that, 150, must be missing. All frames share one script
    // named by the bare prefix.
    for (const char* frame : {"'+IS00000.pov'", "'+IS00030.pov'", "'+IS00060.pov'", "'+IS00090.pov'", "'+IS00120.pov'"})
        EXPECT_NE(text.find(frame), std::string::npos) << frame;
    EXPECT_EQ(text.find("S00150"), std::string::npos);
    EXPECT_FALSE(exporter.WriteBatchFile("/nonexistent-folder/", "S"));
}

TEST_F(POVScene, GlobalSettingsAtTheStartingValues) {
    ExpectFixture("pov-global-settings-default.txt",
                  Written([&](QorTextWriter& w) { exporter.WriteGlobalSettings(w); }));
}

// Radiosity and photons on, the photon count 0 (the spacing line), at three digits.
TEST_F(POVScene, GlobalSettingsWithRadiosityAndPhotons) {
    // Both are 0 in a fresh record, so the default text above does not cover these two blocks.
    settings.radiosity = 1;
    settings.photons = 1;
    settings.floatDigits = 3;
    settings.characterSet = 1;
    settings.heightFields16 = 1;
    ExpectFixture("pov-global-settings-radiosity-photons.txt",
                  Written([&](QorTextWriter& w) { exporter.WriteGlobalSettings(w); }));
    // Any count above zero would do: the count and the spacing are two ways to set the same
    // density, so one line takes the place of the other.
    settings.photonCount = 5000;
    const std::string text = Written([&](QorTextWriter& w) { exporter.WriteGlobalSettings(w); });
    EXPECT_NE(text.find("\t\tcount             5000\n"), std::string::npos);
    EXPECT_EQ(text.find("spacing"), std::string::npos);
}

// A camera at the origin aiming at (0, 0, 10): the right vector points to +x, so POV-Ray's image
// is not mirrored.
TEST_F(POVScene, CameraBlock) {
    QorWorldNode* camera = Node("Default Camera");
    ASSERT_NE(camera, nullptr);
    Place(camera, 0, 0, 0);
    // The camera's first child node is its target; moving it is what aims the camera along +z.
    Place(camera->GetChild(0), 0, 0, 10);
    // The nodes were moved directly, so their transforms are brought up to date before the writer
    // uses them.
    camera->UpdateTransform();
    camera->SetName("Lens\r\nOne");
    ExpectFixture("pov-camera.txt", Written([&](QorTextWriter& w) { exporter.WriteCamera(w, camera); }));
}

TEST_F(POVScene, LightBlocks) {
    QorWorldNode* point = Create("lightPoint", "Bulb", 1, 2, 3);
    QorWorldNode* spot = Create("lightSpot", "Spot", 0, 5, 0);
    QorWorldNode* sun = Create("lightDirectional", "Sun", 0, 9, 0);
    QorWorldNode* ambient = Create("lightAmbient", "Fill", 0, 0, 0);
    // A failed creation ends the test here, before the light resources are reached through these
    // pointers.
    for (QorWorldNode* node : {point, spot, sun, ambient})
        ASSERT_NE(node, nullptr);
    auto* bulb = dynamic_cast<QorLight*>(point->GetLightResource());
    bulb->SetDecay(QorLight::kDecayQuadratic);
    bulb->SetShadows(true);
    bulb->SetColor(QorColor(1.0f, 0.5f, 0.25f, 1.0f));
    dynamic_cast<QorLight*>(spot->GetLightResource())->SetShadows(false);
    dynamic_cast<QorLight*>(sun->GetLightResource())->SetDecay(7);
    ExpectFixture("pov-lights.txt", Written([&](QorTextWriter& w) {
                      for (QorWorldNode* node : {point, spot, sun, ambient})
                          exporter.WriteLight(w, node);
                  }));
    // The level must be back at 0 after four different kinds of light, or whatever is written next
    // would start too deep.
    EXPECT_EQ(exporter.GetLevel(), 0);
}

// The grey default for a material without POV-Ray text, the user's own lines written as given.
TEST_F(POVScene, MaterialBlocks) {
    auto* plain = new QorMaterial();
    plain->SetName("Red Paint");
    // Clearing the text makes sure the material has none, which is the case that gets the grey
    // default. The own material below is cleared too, so that it holds just the two lines added to
    // it.
    plain->GetData()->ClearPovText();
    global.GetResourceManager().AddWithId(plain, 12);
    auto* own = new QorMaterial();
    own->SetName("Own");
    own->GetData()->ClearPovText();
    // The tab, the trailing comma and the leading blanks of the next line are there to be kept; a
    // writer that trimmed or indented the user's lines would change the text.
    own->GetData()->AddPovTextLine("texture { pigment { color rgb <1, 0, 0> } }\t// as typed,");
    own->GetData()->AddPovTextLine("  kept");
    global.GetResourceManager().AddWithId(own, 13);
    ExpectFixture("pov-materials.txt", Written([&](QorTextWriter& w) {
                      exporter.WriteMaterial(w, plain);
                      exporter.WriteMaterial(w, own);
                  }));
}

// A sphere, a quadric and a torus, each alone in its node, and a box of six polygonal surfaces:
// the shapes, their textures, the includes, the union and the transform lines (inside the object
// of a single shape, after the last object of a union).
TEST_F(POVScene, ObjectBlocksAndMeshInclude) {
    QorWorldNode* ball = Sphere("Ball", 1, 2, 3, 0.5);
    QorWorldNode* quadric = Create("quadric", "Bowl", 0, 0, 0);
    QorWorldNode* ring = Create("torus", "Ring", 0, 0, 0);
    QorWorldNode* box = Create("polyCube", "Box 1", 2, 0, 0);
    // Rotation and scale are set straight on the transform, so the update has to follow before the
    // ring is written.
    ring->GetTransform().SetRotate(90, 0, 0, 0);
    ring->GetTransform().SetScale(2, 2, 2, 0);
    ring->UpdateTransform();
    auto* material = new QorMaterial();
    material->SetName("Gold");
    global.GetResourceManager().AddWithId(material, 40);
    // The surface record refers to its material by id, so 40 must match the id under which the
    // material was added above.
    ball->GetSurfaceInfos().GetAt(0)->SetMaterialId(40);

    const QorString folder(out.c_str());
    // The last argument is a number added to the object's name in identifiers and include names;
    // the box gets 3.
    ExpectFixture("pov-objects.txt", Written([&](QorTextWriter& w) {
                      exporter.WriteObject(w, ball, folder, 7);
                      exporter.WriteObject(w, quadric, folder, 8);
                      exporter.WriteObject(w, ring, folder, 9);
                      exporter.WriteObject(w, box, folder, 3);
                  }));
    EXPECT_EQ(exporter.GetLevel(), 0);
    const QorSurfaceInfo* record = box->GetSurfaceInfos().GetAt(0);
    // "Box 1" becomes box_1 and the number 3 is added, which gives box_13. Then follow an
    // underscore, the surface record's identifier with its id, and the extension. Names made this
    // way keep the six surfaces of the box in files of their own.
    const std::string include =
        "box_13_" + MakeIdentifier(record->GetName()).ToStdString() + std::to_string(record->GetId()) + ".inc";
    ExpectFixture("pov-mesh-box.inc", vantor_test::ReadText(out + include));
}

// The 256 × 256 image: its top row holds the texture at v = 1, its left column u = 0.
TEST_F(POVScene, TextureImageSamplesTopRowAtVOne) {
    auto* texture = new QorTexture();
    texture->SetName("Check Board");
    texture->SetDefinition(new QorTextureChecker(texture));
    global.GetResourceManager().Add(texture);
    exporter.WriteTextureImage(texture, QorString(out.c_str()));
    QorPicture picture;
    // The file takes the texture's identifier, its name in lower case with the id behind it.
    ASSERT_TRUE(QorImageIO::ReadTGA(out + "check_board" + std::to_string(texture->GetId()) + ".tga", picture));
    ASSERT_EQ(picture.width, 256);
    ASSERT_EQ(picture.height, 256);
    // Pixel (c, r) is sampled at u = c / 256 and v = 1 - r / 256, so row 0 is at v = 1 and row 255
    // at 1/256; v = 0 and u = 1 are not reached. The mask drops the alpha byte, leaving the colour
    // to be compared.
    for (int32_t r : {0, 17, 128, 255})
        for (int32_t c : {0, 3, 200, 255})
            EXPECT_EQ(picture.At(c, r) & 0xFFFFFF, texture->Evaluate(c / 256.0, 1.0 - r / 256.0).ToARGB() & 0xFFFFFF)
                << r << " " << c;
    settings.textureResolution = 0;
    EXPECT_NO_FATAL_FAILURE(exporter.WriteTextureImage(texture, QorString(out.c_str())));
}

// A single frame: the shared include, the scene and the mesh include, LF line ends only, and the
// sections in their order with the camera and the objects in them.
TEST_F(POVScene, SingleFrameExportWritesItsFiles) {
    Sphere("Ball", 0, 0, 0, 1);
    Create("polyCube", "Box", 2, 0, 0);
    Create("lightPoint", "Lamp", 0, 5, -5);
    // A fresh record has -1 here, which names no node, so the test picks the camera to export.
    settings.cameraId = Node("Default Camera")->GetId();
    settings.generateTextures = 1;
    ASSERT_TRUE(Export("Scene"));
    EXPECT_TRUE(std::filesystem::exists(out + "Scene.inc"));
    const std::string scene = vantor_test::ReadText(out + "Scene.pov");
    EXPECT_EQ(scene.find('\r'), std::string::npos);
    EXPECT_EQ(scene.rfind("// POV-Ray 3.5", 0), 0u);
    size_t at = 0;
    // Each search starts where the last part was found, so the parts must be present and in this
    // order.
    for (const char* part :
         {"#include \"Scene.inc\"", "// *** GLOBAL SETTINGS ***", "global_settings {",
          "background { color <0.000000, 0.000000, 1.000000> }", "// *** MATERIALS ***",
          "#declare Default_Texture = texture { pigment { color rgb <0.9, 0.8, 0.2> } } \n", "// *** CAMERA ***",
          "camera {", "// *** LIGHTS ***", "// Light: Lamp", "// *** OBJECTS ***", "// *** END ***"}) {
        const size_t next = scene.find(part, at);
        ASSERT_NE(next, std::string::npos) << part;
        at = next;
    }
    // The objects come in the world's own order.
    const size_t objects = scene.find("// *** OBJECTS ***");
    for (const char* part : {"// Object: Ball", "sphere {", "// Object: Box", "#include \"box_"})
        EXPECT_GT(scene.find(part), objects) << part;
    // A single frame uses the bare prefix; the five digits belong to animations.
    EXPECT_EQ(std::filesystem::exists(out + "Scene00000.pov"), false);
}

// Frames 0 to 100 by 30: five scene files, the last at or beyond the end; the world stays at the
// last frame while the animation time is left alone.
TEST_F(POVScene, AnimationExportNamesItsFramesAndStopsAtTheEnd) {
    settings.currentFrameOnly = 0;
    settings.frameStep = 30;
    // A time that is none of the exported frames, so a writer that moved the animation and did not
    // restore it would be noticed.
    global.GetAnimation()->SetCurrentTime(7.0);
    ASSERT_TRUE(Export("Anim"));
    for (const char* name : {"Anim00000.pov", "Anim00030.pov", "Anim00060.pov", "Anim00090.pov", "Anim00120.pov"})
        EXPECT_TRUE(std::filesystem::exists(out + name)) << name;
    EXPECT_FALSE(std::filesystem::exists(out + "Anim00150.pov"));
    EXPECT_EQ(global.GetAnimation()->GetCurrentTime(), 7.0);

    // A step of 0 would leave the frame number standing still. The export must nevertheless end,
    // and reach frame 2.
    settings.frameStep = 0;
    settings.endFrame = 2;
    ASSERT_TRUE(Export("Slow"));
    EXPECT_TRUE(std::filesystem::exists(out + "Slow00002.pov"));
}

// The settings' folder (its separator added) and prefix, and the script when asked for.
TEST_F(POVScene, ExportFromTheSettingsWritesSceneAndScript) {
    // The folder is given without its last character, the separator, so the files land in it only
    // if the exporter puts the separator back.
    settings.outputFolder = QorString(out.substr(0, out.size() - 1).c_str());
    settings.filePrefix = "FromSettings";
    // No progress object is passed: the export has to manage without one.
    ASSERT_TRUE(exporter.ExportFromSettings(nullptr));
    EXPECT_TRUE(std::filesystem::exists(out + "FromSettings.pov"));
    EXPECT_TRUE(std::filesystem::exists(out + "FromSettings.sh"));
    // The script was written above without being asked for here, as the option is on from the
    // start; this turns it off.
    settings.createBatchFile = 0;
    settings.filePrefix = "NoScript";
    ASSERT_TRUE(exporter.ExportFromSettings(nullptr));
    EXPECT_TRUE(std::filesystem::exists(out + "NoScript.pov"));
    EXPECT_FALSE(std::filesystem::exists(out + "NoScript.sh"));
}

TEST_F(POVScene, UnwritableFolderFailsTheExport) {
    EXPECT_FALSE(exporter.WriteScene(nullptr, "/nonexistent-folder/", "Scene", false));
}

// Keeps the reported positions and texts in the order they arrive, each in a list of its own, so
// how the two kinds interleave is not recorded.
class Progress : public QorPOVExportProgress {
public:
    void SetProgress(int position) override { positions.push_back(position); }
    void SetStatus(const QorString& text) override { statuses.push_back(text.ToStdString()); }
    std::vector<int> positions;
    std::vector<std::string> statuses;
};

TEST_F(POVScene, ProgressGoesFromTenToFortyWithoutTextures) {
    Progress progress;
    ASSERT_TRUE(exporter.WriteScene(&progress, QorString(out.c_str()), "P", true));
    // The whole list is compared, so an extra report fails the test as much as a missing one. With
    // no textures to write, the bar jumps from 10 straight to 40, yet the texture step still
    // announces itself in the first text below.
    EXPECT_EQ(progress.positions, (std::vector<int>{10, 40, 44, 46, 50}));
    EXPECT_EQ(progress.statuses,
              (std::vector<std::string>{"Generating Textures...", "Creating Materials...", "Creating Camera...",
                                        "Creating Lights...", "Creating Objects..."}));
}

} // namespace
