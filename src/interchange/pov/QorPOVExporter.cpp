// The scene writer: the files of one export, the frame loop, the global settings, the number
// formats, the render script and the POV-Ray arguments.

#include "interchange/pov/QorPOVExporter.h"

#include "core/QorResource.h"
#include "core/QorResourceManager.h"
#include "core/QorStructAnimation.h"
#include "interchange/export/QorTextWriter.h"
#include "interchange/pov/QorPOVExportSettings.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A component of at most this size does not count as set when WriteAxisVector looks for the short
// axis form.
constexpr double kAxisEpsilon = 1e-14;

void Line(QorTextWriter& out, std::string_view text) {
    out << text;
    out.EndLine();
}

} // namespace

// The pointers are kept as given, so all three must outlive the exporter. The world and the
// animation may be null and are tested before use; the settings are read without a test and must
// be there.
QorPOVExporter::QorPOVExporter(QorPOVExportSettings* settings, QorWorld* world, const QorStructAnimation* animation)
    : settings_(settings), world_(world), animation_(animation) {}

// The entries of PATH are tried from left to right and the first one that holds the program wins,
// the order in which a shell would find it.
QorString QorPOVExporter::GetPOVRayHome() {
    const char* path = std::getenv("PATH");
    if (path == nullptr)
        return QorString();
    std::string_view rest(path);
    while (true) {
        const size_t colon = rest.find(':');
        // Without a further colon the position is npos, and substr then takes all that is left,
        // which is the last entry.
        std::string folder(rest.substr(0, colon));
        // An empty entry is the working folder; a home that moves with it is no home.
        if (!folder.empty() && folder.front() == '/') {
            if (folder.back() != '/')
                folder.push_back('/');
            const std::string program = folder + "povray";
            struct stat info {};
            // A folder can pass the X_OK test too, so the entry must also be a regular file. stat
            // follows symbolic links, so a link to the program counts as the program.
            if (stat(program.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(program.c_str(), X_OK) == 0)
                return QorString(folder);
        }
        // This must come before the prefix is removed: npos + 1 wraps to 0, nothing would be cut
        // off, and the loop would try the last entry for ever.
        if (colon == std::string_view::npos)
            return QorString();
        rest.remove_prefix(colon + 1);
    }
}

// --- Numbers and lines ---

void QorPOVExporter::AppendFixed(std::string& text, double value, int decimals) {
    // The largest double has 309 digits before the point; with a sign and the point that leaves
    // room for 89 decimals.
    char digits[400];
    const std::to_chars_result result =
        std::to_chars(digits, digits + sizeof(digits), value, std::chars_format::fixed, decimals);
    // to_chars puts no terminating zero behind the digits, so the text is taken up to the end
    // pointer it returns.
    if (result.ec == std::errc()) {
        text.append(digits, result.ptr);
        return;
    }
    // Only a value beyond the buffer's 400 places gets here: the stream's form is too long to be
    // of use, and the general form still reads back as the same number.
    text += QorTextWriter::General(value, 17);
}

QorString QorPOVExporter::Identifier(const QorString& name, int32_t number) {
    // The number is attached before the first character is looked at, so a name that yields
    // nothing is covered as well: with number 7 it becomes "7" and then "_7".
    const QorString identifier = MakeIdentifier(name) + QorString(number);
    const char first = identifier.GetAt(0);
    return first >= '0' && first <= '9' ? QorString("_") + identifier : identifier;
}

// WriteScene and WriteBatchFile both take their names from here, so the script names the files
// that were written: prefix "img", frame 7 and 5 digits give "img00007".
QorString QorPOVExporter::FrameName(const QorString& prefix, int32_t frame, int32_t digits) {
    return prefix + ZeroPadInt(frame, digits);
}

// A line break in a name would end the comment line, and POV-Ray would read the rest of the name
// as scene code. Each byte is replaced singly, so CR LF becomes two blanks and the length stays
// the same.
QorString QorPOVExporter::CommentText(const QorString& text) {
    std::string bytes = text.ToStdString();
    for (char& c : bytes)
        if (c == '\r' || c == '\n')
            c = ' ';
    return QorString(bytes);
}

void QorPOVExporter::WriteIndent(QorTextWriter& out) const {
    for (int32_t i = 0; i < level_; ++i)
        out << '\t';
}

void QorPOVExporter::WriteText(QorTextWriter& out, const QorString& text) const {
    out << std::string_view(text.GetBuffer(), static_cast<size_t>(text.GetLength()));
}

void QorPOVExporter::WriteLine(QorTextWriter& out, const QorString& text) const {
    WriteText(out, text);
    out.EndLine();
}

// The settings' digit count is read at each call. With 6 digits, 0.5 is written as "0.500000";
// trailing zeros are kept.
void QorPOVExporter::WriteNumber(QorTextWriter& out, double value) const {
    std::string text;
    AppendFixed(text, value, settings_->floatDigits);
    out << text;
}

void QorPOVExporter::WriteVector(QorTextWriter& out, const QorVector& v) const {
    std::string text = "<";
    AppendFixed(text, v.x, settings_->floatDigits);
    text += ", ";
    AppendFixed(text, v.y, settings_->floatDigits);
    text += ", ";
    AppendFixed(text, v.z, settings_->floatDigits);
    text += '>';
    out << text;
}

// A vector along a single axis is written as a product, (0, 2, 0) as "2.000000*y " with a blank
// behind it. Anything else, the zero vector included, takes the bracket form, which has no blank
// behind it.
void QorPOVExporter::WriteAxisVector(QorTextWriter& out, const QorVector& v) const {
    const bool x = std::fabs(v.x) > kAxisEpsilon;
    const bool y = std::fabs(v.y) > kAxisEpsilon;
    const bool z = std::fabs(v.z) > kAxisEpsilon;
    // The other two components must lie strictly below the limit. One exactly at the limit is
    // neither set nor zero, so such a vector falls through to the bracket form and loses nothing.
    const bool yzZero = std::fabs(v.y) < kAxisEpsilon && std::fabs(v.z) < kAxisEpsilon;
    const bool xzZero = std::fabs(v.x) < kAxisEpsilon && std::fabs(v.z) < kAxisEpsilon;
    const bool xyZero = std::fabs(v.x) < kAxisEpsilon && std::fabs(v.y) < kAxisEpsilon;
    if (x && yzZero) {
        WriteNumber(out, v.x);
        out << "*x ";
    } else if (y && xzZero) {
        WriteNumber(out, v.y);
        out << "*y ";
    } else if (z && xyZero) {
        WriteNumber(out, v.z);
        out << "*z ";
    } else {
        WriteVector(out, v);
    }
}

// The colour borrows the vector's bracket form. The fourth component only fills the constructor,
// as WriteVector writes x, y and z; the callers pass no alpha.
void QorPOVExporter::WriteColor(QorTextWriter& out, float r, float g, float b) const {
    WriteVector(out, QorVector(r, g, b, 0.0));
}

void QorPOVExporter::WriteSection(QorTextWriter& out, const char* title) const {
    out.EndLine();
    Line(out, "// *");
    out << "// *** " << title << " ***";
    out.EndLine();
    Line(out, "// *");
    out.EndLine();
}

// --- The global settings ---

void QorPOVExporter::WriteGlobalSettings(QorTextWriter& out) {
    const QorPOVExportSettings& s = *settings_;
    // An empty keyword is allowed: it writes the last value of a line already begun and ends that
    // line, as the photon lists below do.
    const auto number = [&](const char* keyword, double value) {
        out << keyword;
        WriteNumber(out, value);
        out.EndLine();
    };
    const auto integer = [&](const char* keyword, int32_t value) {
        out << keyword << static_cast<int>(value);
        out.EndLine();
    };
    const auto onOff = [&](const char* keyword, uint8_t value) {
        out << keyword << (value != 0 ? "on" : "off");
        out.EndLine();
    };
    const auto color = [&](const char* keyword, const QorColor& c) {
        out << keyword;
        WriteColor(out, c.r, c.g, c.b);
        out.EndLine();
    };

    Line(out, "global_settings {");
    number("\tadc_bailout       ", s.adcBailout);
    color("\tambient_light     ", s.ambientLight);
    number("\tassumed_gamma     ", s.assumedGamma);
    onOff("\thf_gray_16        ", s.heightFields16);
    color("\tirid_wavelength   ", s.iridWavelength);
    // Only a loaded scene can hold another set; POV-Ray's own default stands in for it.
    static constexpr const char* kCharsets[] = {"ascii", "utf8", "sys"};
    // The range is tested before the table is read, since the settings keep no limits: 1 gives
    // "utf8", while -1 or 3 would lie outside the three entries.
    out << "\tcharset           " << (s.characterSet >= 0 && s.characterSet <= 2 ? kCharsets[s.characterSet] : "ascii");
    out.EndLine();
    integer("\tmax_intersections ", s.maxIntersections);
    integer("\tmax_trace_level   ", s.maxTraceLevel);
    integer("\tnumber_of_waves   ", s.numberOfWaves);
    integer("\tnoise_generator   ", s.noiseGenerator);
    // When radiosity is off the whole block is left out, so none of its values reaches the scene
    // file, whatever they are.
    if (s.radiosity != 0) {
        Line(out, "\tradiosity {");
        number("\t\tadc_bailout      ", s.radiosityAdcBailout);
        number("\t\tbrightness       ", s.radiosityBrightness);
        integer("\t\tcount            ", s.radiosityCount);
        number("\t\terror_bound      ", s.radiosityErrorBound);
        number("\t\tgray_threshold   ", s.radiosityGrayThreshold);
        number("\t\tlow_error_factor ", s.radiosityLowErrorFactor);
        number("\t\tmax_sample       ", s.radiosityMaxSample);
        number("\t\tminimum_reuse    ", s.radiosityMinimumReuse);
        integer("\t\tnearest_count    ", s.radiosityNearestCount);
        integer("\t\trecursion_limit  ", s.radiosityRecursionLimit);
        number("\t\tpretrace_start   ", s.radiosityPretraceStart);
        number("\t\tpretrace_end\t ", s.radiosityPretraceEnd);
        onOff("\t\talways_sample    ", s.radiosityAlwaysSample);
        onOff("\t\tmedia            ", s.radiosityMedia);
        onOff("\t\tnormal           ", s.radiosityNormal);
        Line(out, "\t}");
    }
    if (s.photons != 0) {
        Line(out, "\tphotons {");
        // Count and spacing are two ways to set the photon density, and only one is written. A
        // count other than 0 wins; the starting values, count 0 and spacing 1.0, give the spacing
        // line.
        if (s.photonCount != 0)
            integer("\t\tcount             ", s.photonCount);
        else
            number("\t\tspacing           ", s.photonSpacing);
        out << "\t\tgather            " << static_cast<int>(s.photonGatherMin) << ", "
            << static_cast<int>(s.photonGatherMax);
        out.EndLine();
        out << "\t\tmedia             " << static_cast<int>(s.photonMediaSteps) << ", ";
        number("", s.photonMediaFactor);
        number("\t\tjitter            ", s.photonJitter);
        integer("\t\tmax_trace_level   ", s.photonMaxTraceLevel);
        number("\t\tadc_bailout       ", s.photonAdcBailout);
        number("\t\tautostop          ", s.photonAutostop);
        out << "\t\texpand_thresholds ";
        WriteNumber(out, s.photonExpandPercent);
        out << ", ";
        number("", s.photonExpandMin);
        // Four values share this line, and their position alone tells them apart: radius, its
        // multiplier, media radius, its multiplier. Their order must not change.
        out << "\t\tradius            ";
        WriteNumber(out, s.photonRadius);
        out << ", ";
        WriteNumber(out, s.photonRadiusMultiplier);
        out << ", ";
        WriteNumber(out, s.photonMediaRadius);
        out << ", ";
        number("", s.photonMediaRadiusMultiplier);
        Line(out, "\t}");
    }
    Line(out, "}");
    out.EndLine();
    // The background is a statement of its own in the scene language, so it follows the closing
    // brace of the global settings.
    out << "background { color ";
    WriteColor(out, s.backgroundColor.r, s.backgroundColor.g, s.backgroundColor.b);
    out << " }";
    out.EndLine();
    out.EndLine();
}

// --- The frame loop ---

void QorPOVExporter::ApplyFrame(double time) {
    if (world_ == nullptr)
        return;
    // Textures and materials follow the time as the scene's own time change makes them.
    if (QorResourceManager* resources = world_->GetResourceManager()) {
        // The flag given to GetCount returns as the last argument of GetByType, here and in the
        // loops of WriteScene. Keep the two alike, so that the index runs over the resources that
        // were counted.
        for (int32_t kind : {int32_t{QorResource::kTexture}, int32_t{QorResource::kMaterial}}) {
            for (int i = 0; i < resources->GetCount(kind, true); ++i)
                if (QorResource* resource = resources->GetByType(kind, i, false, true))
                    resource->ApplyAtTime(time);
        }
    }
    world_->ApplyAtTime(time);
    // The transforms are brought up to date after the new time is applied, so that they follow
    // from this frame's values.
    if (world_->GetRoot() != nullptr)
        world_->GetRoot()->UpdateTransform();
}

bool QorPOVExporter::ForEachFrame(bool singleFrame, int32_t first, const std::function<bool(int32_t)>& write) const {
    // The counter is wider than the frame number, so adding the step cannot overflow when the end
    // frame lies near the largest int32.
    int64_t frame = first;
    // A step below 1 would never reach the end frame: it counts as 1.
    const int64_t step = settings_->frameStep < 1 ? 1 : settings_->frameStep;
    while (true) {
        // The frame is written before the end is tested, so there is at least one frame: with
        // start 200 and end 100, frame 200 is still written.
        if (!write(static_cast<int32_t>(frame)))
            return false;
        if (singleFrame || frame >= settings_->endFrame)
            return true;
        frame += step;
        // Beyond this the cast to int32 at the top of the loop would no longer give the same frame
        // number.
        if (frame > INT32_MAX)
            return true;
    }
}

bool QorPOVExporter::WriteScene(QorPOVExportProgress* progress, const QorString& folder, const QorString& prefix,
                                bool preview) {
    // A null status moves the position and leaves the shown text as it is; without a progress
    // object nothing happens.
    const auto report = [progress](int position, const char* status) {
        if (progress == nullptr)
            return;
        progress->SetProgress(position);
        if (status != nullptr)
            progress->SetStatus(QorString(status));
    };
    {
        // The shared include is written once, ahead of the frames, because each scene file names
        // it. If it fails, no scene file is begun. The block ends the writer's life before the
        // first frame opens its own.
        QorTextWriter shared;
        if (!shared.Open(folder + prefix + QorString(".inc")))
            return false;
        Line(shared, "// Vantor POV-Ray export: shared declarations");
        Line(shared, "// Every scene file of the export includes this file.");
        if (!shared.Close())
            return false;
    }

    // A preview is a single frame even when the settings ask for a whole range.
    const bool singleFrame = settings_->currentFrameOnly != 0 || preview;
    const double now = animation_ != nullptr ? animation_->GetCurrentTime() : 0.0;
    // The current time is cut toward zero to a whole frame, so 12.7 exports frame 12. The scene is
    // then set to that whole frame as well, not to 12.7.
    const int32_t first = singleFrame ? static_cast<int32_t>(std::trunc(now)) : settings_->startFrame;
    return ForEachFrame(singleFrame, first, [&](int32_t frame) {
        // The time is applied before nodes and resources are read, so that the writers below see
        // the state of this frame.
        ApplyFrame(frame);
        // A single frame carries the bare prefix, "scene.pov", while a range gives
        // "scene00012.pov" and so on. WriteBatchFile repeats this choice, and the two must stay
        // alike.
        const QorString name = singleFrame ? prefix : FrameName(prefix, frame, settings_->indexDigits);
        QorTextWriter out;
        if (!out.Open(folder + name + QorString(".pov")))
            return false;
        // The indent depth belongs to the exporter, not to the file, so each scene file starts it
        // afresh.
        level_ = 0;
        const std::vector<QorWorldNode*> nodes =
            world_ != nullptr ? world_->GetNodes(0, false) : std::vector<QorWorldNode*>();
        QorResourceManager* resources = world_ != nullptr ? world_->GetResourceManager() : nullptr;

        Line(out, "// POV-Ray 3.5 scene file");
        out << "// Exported by Vantor, frame " << static_cast<int>(frame);
        out.EndLine();
        out << "#include \"";
        WriteText(out, prefix);
        out << ".inc\"";
        out.EndLine();
        out.EndLine();
        Line(out, "// *");
        Line(out, "// *** GLOBAL SETTINGS ***");
        Line(out, "// *");
        out.EndLine();
        out.EndLine();
        WriteGlobalSettings(out);

        if (settings_->generateTextures != 0) {
            report(10, "Generating Textures...");
            const int32_t count = resources != nullptr ? resources->GetCount(QorResource::kTexture, false) : 0;
            for (int32_t i = 0; i < count; ++i) {
                // The images fill the span from 10 up to 40: the fourth of 4 stands at 10 + 90 / 4
                // = 32. The division is reached only when count is above 0.
                report(10 + 30 * i / count, nullptr);
                WriteTextureImage(resources->GetByType(QorResource::kTexture, i, false, false), folder);
            }
        }

        report(40, "Creating Materials...");
        WriteSection(out, "MATERIALS");
        // POV-Ray knows a declared name only from its declaration on, so this texture comes ahead
        // of the materials and objects.
        Line(out, "#declare Default_Texture = texture { pigment { color rgb <0.9, 0.8, 0.2> } } ");
        out.EndLine();
        const int32_t materials = resources != nullptr ? resources->GetCount(QorResource::kMaterial, true) : 0;
        for (int32_t i = 0; i < materials; ++i)
            WriteMaterial(out, resources->GetByType(QorResource::kMaterial, i, false, true));

        report(44, "Creating Camera...");
        WriteSection(out, "CAMERA");
        // An id of -1 stands for no camera. An id whose node is not found also writes none, and
        // the section then holds its heading alone.
        if (settings_->cameraId != -1 && world_ != nullptr)
            if (QorWorldNode* camera = world_->FindNode(settings_->cameraId, false))
                WriteCamera(out, camera);

        report(46, "Creating Lights...");
        WriteSection(out, "LIGHTS");
        for (QorWorldNode* node : nodes)
            if (node->GetKind() == QorWorldNode::kKindLight && node->GetTargetMode() != QorWorldNode::kTargetTarget)
                WriteLight(out, node);

        report(50, "Creating Objects...");
        WriteSection(out, "OBJECTS");
        // The index counts every node in the list, not just the objects: an object behind two
        // lights is passed as 2.
        for (size_t i = 0; i < nodes.size(); ++i)
            if (nodes[i]->GetKind() == QorWorldNode::kKindObject &&
                nodes[i]->GetTargetMode() != QorWorldNode::kTargetTarget)
                WriteObject(out, nodes[i], folder, static_cast<int32_t>(i));

        WriteSection(out, "END");
        // The result of closing decides whether the frame counts as written; false ends the frame
        // loop and becomes the answer of WriteScene.
        return out.Close();
    });
}

bool QorPOVExporter::ExportFromSettings(QorPOVExportProgress* progress) {
    QorString folder = settings_->outputFolder;
    // An empty folder stays empty, so the files go to the working folder; a "/" added to it would
    // name the root folder instead.
    if (!folder.IsEmpty() && folder.GetAt(folder.GetLength() - 1) != '/')
        folder += QorString("/");
    if (progress != nullptr) {
        progress->SetProgress(0);
        progress->SetStatus(QorString("Export Started..."));
    }
    bool done = WriteScene(progress, folder, settings_->filePrefix, false);
    // The script is written only after the whole scene succeeded, and its own failure makes the
    // export fail too.
    if (done && settings_->createBatchFile != 0)
        done = WriteBatchFile(folder, settings_->filePrefix);
    // The display is cleared after a failure as well; the caller learns the outcome from the
    // return value alone.
    if (progress != nullptr) {
        progress->SetProgress(0);
        progress->SetStatus(QorString());
    }
    return done;
}

// --- The render script and the arguments ---

std::string QorPOVExporter::ShellQuote(const std::string& text) {
    // Between single quotes the shell takes every character literally, so a quote cannot be
    // escaped there. It is written by closing the quotes, adding an escaped quote and opening them
    // again: it's becomes 'it'\''s'. An empty text gives '' and so remains an argument.
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted.push_back(c);
    }
    quoted.push_back('\'');
    return quoted;
}

// Each switch and its value form one entry, unquoted, so a name with blanks stays whole when the
// program is started from the vector. Quoting is added only by BuildCommandLine.
std::vector<QorString> QorPOVExporter::BuildCommandArguments(const QorString& name, bool preview, bool display) const {
    const QorPOVExportSettings& s = *settings_;
    const auto number = [](int32_t value) { return QorString(value); };
    std::vector<QorString> args;
    args.push_back(s.GetExecutablePath());
    args.push_back(QorString("+I") + name + QorString(".pov"));
    args.push_back(QorString("+O") + name + QorString(".tga"));
    args.push_back(QorString("+FT"));
    args.push_back(QorString("+V"));
    args.push_back(QorString(display ? "+D" : "-D"));
    args.push_back(QorString("+W") + number(s.width));
    args.push_back(QorString("+H") + number(s.height));
    // X values go to the column switches (+SC, +EC) and Y values to the row switches (+SR, +ER).
    if (s.renderRegion != 0) {
        args.push_back(QorString("+SC") + number(s.regionStartX));
        args.push_back(QorString("+SR") + number(s.regionStartY));
        args.push_back(QorString("+EC") + number(s.regionEndX));
        args.push_back(QorString("+ER") + number(s.regionEndY));
    }
    if (s.antialiasing != 0) {
        args.push_back(QorString("+A") + QorString(static_cast<float>(s.antialiasingThreshold), 3));
        // The settings count the method from 0 and POV-Ray from 1, so the starting value 0 is
        // passed as +AM1.
        args.push_back(QorString("+AM") + number(s.antialiasingMethod + 1));
        args.push_back(QorString("+J") + QorString(static_cast<float>(s.antialiasingJitter), 3));
    } else {
        args.push_back(QorString("-A"));
    }
    args.push_back(QorString("+Q") + number(s.quality));
    // Only a preview sends POV-Ray's warnings, fatal errors and statistics to files, named after
    // the scene. The script's commands are built without these switches.
    if (preview) {
        args.push_back(QorString("+GW") + name + QorString(".warning"));
        args.push_back(QorString("+GF") + name + QorString(".fatal"));
        args.push_back(QorString("+GS") + name + QorString(".txt"));
    }
    return args;
}

QorString QorPOVExporter::BuildCommandLine(const QorString& name, bool preview) const {
    std::string line;
    // The display argument keeps its default, so a command line always carries -D and renders
    // without a window.
    for (const QorString& arg : BuildCommandArguments(name, preview)) {
        if (!line.empty())
            line.push_back(' ');
        line += ShellQuote(arg.ToStdString());
    }
    return QorString(line);
}

bool QorPOVExporter::WriteBatchFile(const QorString& folder, const QorString& prefix) {
    const QorString path = folder + prefix + QorString(".sh");
    QorTextWriter out;
    if (!out.Open(path))
        return false;
    Line(out, "#!/bin/sh");
    Line(out, "# Vantor POV-Ray export: renders every exported frame with POV-Ray.");
    // The file names are relative: POV-Ray runs in the script's own folder.
    Line(out, "cd \"$(dirname \"$0\")\" || exit 1");
    const bool singleFrame = settings_->currentFrameOnly != 0;
    // The same frame loop as in WriteScene gives one command per scene file. For a single frame
    // the start frame passed here has no effect, since the name is then the prefix alone.
    ForEachFrame(singleFrame, settings_->startFrame, [&](int32_t frame) {
        const QorString name = singleFrame ? prefix : FrameName(prefix, frame, settings_->indexDigits);
        WriteLine(out, BuildCommandLine(name, false));
        return true;
    });
    // The file is closed before its mode is changed, so a script that could not be completed is
    // not made executable.
    if (!out.Close())
        return false;
    // The owner may write, and everyone may read and run the script. If the mode cannot be set the
    // answer is false, though the file stays.
    return chmod(path.ToStdString().c_str(), 0755) == 0;
}
