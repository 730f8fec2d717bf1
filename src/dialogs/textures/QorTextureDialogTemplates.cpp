/*
 * Describes the texture dialogs as data: titles, control ids, labels, parameter names and rows
 * from which a dialog is laid out. Small helpers build the groups that several dialogs share, and
 * Join strings the fragments into one row list. The dialog classes address the same controls by
 * number, so an id or the order of list entries changed here must be changed there too. The tables
 * are built at start-up from top to bottom, so a shared row list has to stand above the layouts
 * that copy it.
 */
#include "dialogs/textures/QorTextureDialogTemplates.h"

namespace QorTextureDialogTemplates {

namespace {

using namespace QorParameterDialogRows;
using T = QorTextureDialogTemplate;

// Lists and plain fields whose values the dialogs exchange themselves.
const QorParameterDialogField kOwn{};

// The position in this list is the value stored for an axis, so "Wrap" is 2. It must be defined
// before kTile, which copies it.
const std::vector<const char*> kWrapModes = {"None", "Clamp", "Wrap", "Mirror"};

// Opens and closes its own group, so it can be joined anywhere between other groups. The file name
// field and the "Load..." button have the same ids in all layouts that use it.
std::vector<QorParameterDialogRow> ImageSource(const char* group) {
    return {Group(group), Field(1310, "File Name", kOwn), Button(1002, "Load..."), EndGroup()};
}

// The group title is a parameter because the same two fields stand under "Resolution" for bitmaps
// and under an information heading for the other image types.
std::vector<QorParameterDialogRow> Resolution(const char* group) {
    return {Group(group), Field(1739, "Horizontal Resolution", kOwn), Field(1007, "Vertical Resolution", kOwn),
            EndGroup()};
}

// Two groups in one fragment. The field labelled "x" follows the width, so the pair reads as a
// size such as "Width 512 x 256", with 1736 first and 1735 second.
std::vector<QorParameterDialogRow> ResampleAndSoften() {
    return {Group("Resample (Resize)"), Field(1736, "Width", kOwn),  Field(1735, "x", kOwn),
            Button(1737, "Resample"),  EndGroup(),                   Group("Soften (Blur)"),
            Button(1738, "Soften (Blur)"), EndGroup()};
}

// The HDR and OpenEXR dialogs share these rows and differ in the headings passed in. Any change to
// a control here affects both.
std::vector<QorParameterDialogRow> HighRange(const char* source, const char* information) {
    return Join({ImageSource(source), Resolution(information),
                 {Group("Properties"), Edit(2546, "Image Exposure Ratio", "Exposure", 1770, 0.01),
                  Edit(2547, "Image Gamma Correction", "Gamma Correction", 2548, 0.01),
                  FieldCheck(2549, "Spherical Map (Light Probe)", kOwn), EndGroup()},
                 ResampleAndSoften()});
}

// One checker field. The ids come in the order of CheckerFieldIds up to the mapping, then the
// parameter name, then the button. The two radios form one group per field, which is how the
// dialog finds the pair of field i. The default labels are the long ones of the 2D dialog.
std::vector<QorParameterDialogRow> CheckerField(const char* group, int32_t texture, int32_t colour, int32_t swatch,
                                                int32_t list, int32_t mapping, const char* parameter, int32_t pick,
                                                const char* mappingLabel = "Texture Local Mapping",
                                                const char* pickLabel = "Pick Color...") {
    // The radio values are 0 for the texture and 1 for the colour. The list gets no entries here
    // because the dialog fills it with textures when it opens.
    return {Group(group),
            Radio(texture, "Texture", 0),
            Radio(colour, "Color", 1),
            Swatch(swatch, "Color"),
            List(list, "Texture", kOwn),
            Check(mapping, mappingLabel, parameter),
            Button(pick, pickLabel),
            EndGroup()};
}

// The same rows with shorter labels, as eight fields have to fit where the 2D dialog has four.
std::vector<QorParameterDialogRow> Checker3DField(const char* group, int32_t texture, int32_t colour, int32_t swatch,
                                                  int32_t list, int32_t mapping, const char* parameter, int32_t pick) {
    return CheckerField(group, texture, colour, swatch, list, mapping, parameter, pick, "LM", "Pick...");
}

// A colour of the solid textures: its swatch and its button.
std::vector<QorParameterDialogRow> SolidColour(int32_t swatch, const char* label, int32_t pick) {
    // Has no group of its own, so it must be joined between a Group and its EndGroup. The swatch
    // comes first, then the button, with the label between the two ids.
    return {Swatch(swatch, label), Button(pick, "Pick Color...")};
}

// The solid textures: drawn on request, a number marks the thumbnail, the preview is 3D.
QorTextureDialogTemplate Solid(const char* className, const char* engineClass, int32_t templateId, const char* title,
                               const char* previewGroup, std::vector<QorParameterDialogRow> rows) {
    // The initialiser is positional, so the four booleans are told apart by their order alone;
    // inserting a member in the middle of the type would shift their meaning without an error.
    QorTextureDialogTemplate layout{className,
                                    engineClass,
                                    templateId,
                                    title,
                                    previewGroup,
                                    1013,
                                    2568,
                                    std::move(rows),
                                    QorTextureDialogTemplate::kCommitOnChange,
                                    true,
                                    false,
                                    true,
                                    false};
    // These two flags are set by name after the positional part, which spares the list above the
    // members in between.
    layout.greyAtStart = true;
    layout.preview3D = true;
    return layout;
}

// One ramp key. The five ids keep the order of RampKeyIds, so a row of kRampKeys can be compared
// with a call argument by argument. The last two texts are parameter names, not labels.
std::vector<QorParameterDialogRow> RampKey(const char* group, int32_t swatch, int32_t pick, int32_t edit,
                                           int32_t glider, int32_t enable, const char* value, const char* enabled) {
    // Edit takes the field id, its label, the parameter name and then the glider id. For key 1
    // that is field 1006 and glider 1748, both working on "Field Value 1".
    return {Group(group),          Swatch(swatch, "Color"), Button(pick, "Pick Color..."),
            Edit(edit, "Value", value, glider, 0.001), Check(enable, "Enable", enabled), EndGroup()};
}

} // namespace

// The crop fields have no parameter of their own and use kOwn, so the dialog class has to exchange
// them. The ids at the end name the file name and the two resolution fields from the joined
// helpers; if a helper's id changes, this list must follow.
const T kBitmap{"CQorEditTextureBitmap",
                "QorTextureBitmap",
                276,
                "2D Bitmap Texture",
                "Bitmap Preview",
                1740,
                0,
                Join({ImageSource("Bitmap Source File"),
                      Resolution("Resolution"),
                      {Group("Crop Region"), Field(1468, "Start X", kOwn), Field(1732, "Start Y", kOwn),
                       Field(1733, "End X", kOwn), Field(1734, "End Y", kOwn), EndGroup()},
                      ResampleAndSoften()}),
                T::kCommitOnChange,
                true,
                false,
                false,
                false,
                {1310, 1739, 1007}};

// Uses the same control ids as the OpenEXR layout because both take their rows from HighRange;
// class names, template number and headings set them apart.
const T kHDR{"CQorEditTextureHDR",
             "QorTextureHDR",
             350,
             "2D High Dynamic Range Texture",
             "HDR Preview",
             1013,
             0,
             HighRange("HDR Source File", "HDR Image Information"),
             T::kCommitOnChange,
             false,
             true,
             true,
             false,
             {1310, 1739, 1007}};

// Must stay in step with kHDR in its flags and trailing ids, since the rows they refer to are
// shared.
const T kEXR{"CQorEditTextureEXR",
             "QorTextureEXR",
             361,
             "2D High Dynamic Range OpenEXR Texture",
             "OpenEXR Preview",
             1013,
             0,
             HighRange("OpenEXR Source File", "OpenEXR Image Information"),
             T::kCommitOnChange,
             false,
             true,
             true,
             false,
             {1310, 1739, 1007}};

// The radio pair stores 0 for grey and 1 for the colour map. Ids 1880 and 1881 return in the
// colour map layout with another meaning, which works because ids are looked up within one dialog.
const T kHeightMap{"CQorEditTextureHeightMap",
                   "QorTextureHeightMap",
                   280,
                   "2D Height Map Texture",
                   "Height Map Preview",
                   1781,
                   0,
                   Join({ImageSource("Dataset Source File"),
                         Resolution("Height Map Information"),
                         {Group("Preview Color Map"), Radio(1880, "Use Grey Scale", 0), Radio(1881, "Use Color Map", 1),
                          EndGroup()}}),
                   T::kCommitOnChange,
                   false,
                   true,
                   true,
                   false,
                   {1310, 1739, 1007}};

// Resolution() is not used because the frame count and rate share the group with the two sizes.
// Field 1468, labelled "of", follows the playback frame, so the two read as "frame of count". The
// closing list names the file field, the four information fields and this one.
const T kMovie{"CQorEditTextureMovie",
               "QorTextureMovie",
               365,
               "2D Movie Texture",
               "Frame Preview",
               2708,
               0,
               Join({ImageSource("Movie Source File"),
                     {Group("Movie Information"), Field(1739, "Horizontal Resolution", kOwn),
                      Field(1007, "Vertical Resolution", kOwn), Field(2706, "Video Frame Count", kOwn),
                      Field(1851, "Video Frame Rate", kOwn), EndGroup(), Group("Playback Options"),
                      Edit(2707, "Playback Frame", "Playback Frame", 2709, 0.1, 1.0), Field(1468, "of", kOwn),
                      EndGroup()}}),
               T::kCommitOnChange,
               false,
               true,
               true,
               true,
               {1310, 1739, 1007, 2706, 1851, 1468}};

// The four fields must stay in this order, as the dialog pairs the first radio group with field 0
// and so on. Each call repeats a row of kCheckerFields: the 2nd field has texture 1789, colour
// 1790 and list 1796. The ids do not rise with the fields, so they cannot be computed from the
// index. Width changes commit on release here, unlike in the 3D layout.
const T kChecker{
    "CQorEditTextureChecker",
    "QorTextureChecker",
    281,
    "2D Checker Texture",
    "Checker Preview",
    1782,
    1799,
    Join({{Group("Checker Properties"), Edit(1007, "U Width", "Width U", 1785, 0.01),
           Edit(1468, "V Width", "Width V", 1786, 0.01), EndGroup()},
          CheckerField("1st Field", 1784, 1783, 1013, 1800, 1140, "Local Mapping1", 1804),
          CheckerField("2nd Field", 1789, 1790, 1154, 1796, 1141, "Local Mapping2", 1801),
          CheckerField("3rd Field", 1787, 1788, 1157, 1797, 1142, "Local Mapping3", 1802),
          CheckerField("4th Field", 1791, 1792, 1159, 1798, 1143, "Local Mapping4", 1803),
          {Button(1002, "Preview")}}),
    T::kCommitOnRelease,
    false,
    true,
    true,
    false};

// The three lists store the position of the chosen entry, so "Tartan Ramp" is 5 and "HSV" is 1;
// new entries belong at the end. There is no "Preview" button, and id 1002, which means that in
// other layouts, is the colour button of key 1. The key rows must match kRampKeys.
const T kRamp{"CQorEditTextureRamp",
              "QorTextureRamp",
              277,
              "2D Ramp Texture",
              "Ramp Preview",
              1749,
              0,
              Join({{Group("Ramp Properties"),
                     List(1057, "Ramp Type", kOwn,
                          {"U Ramp", "V Ramp", "Diagonal Ramp", "Circular Ramp", "Box Ramp", "Tartan Ramp"}),
                     List(1163, "Ramp Interpolation Method", kOwn,
                          {"Linear", "Smooth", "Exponential Up", "Exponential Down"}),
                     List(1164, "Ramp Color Model", kOwn, {"RGB", "HSV"}), EndGroup()},
                    RampKey("Key 1", 1013, 1002, 1006, 1748, 1152, "Field Value 1", "Enable Field 1"),
                    RampKey("Key 2", 1154, 1156, 1007, 1746, 1153, "Field Value 2", "Enable Field 2"),
                    RampKey("Key 3", 1157, 1158, 1179, 1745, 1161, "Field Value 3", "Enable Field 3"),
                    RampKey("Key 4", 1159, 1160, 1180, 1757, 1162, "Field Value 4", "Enable Field 4"),
                    RampKey("Key 5", 1750, 1756, 1468, 1758, 1759, "Field Value 5", "Enable Field 5"),
                    RampKey("Key 6", 1752, 1753, 1754, 1747, 1755, "Field Value 6", "Enable Field 6")}),
              T::kCommitOnChange,
              false,
              true,
              true,
              true};

// The source list is filled by the dialog, while the wrap lists get their fixed entries here. U, V
// and W use 2886, 2885 and 1461, in the order of the dialog's axis table. The offset and scale
// gliders are numbered in no regular order, so each has to be checked against its own field.
const T kTile{"CQorEditTextureTile",
              "QorTextureTile",
              457,
              "Tile Texture",
              "Tile Preview",
              2882,
              2881,
              {Group("Tile Properties"),
               List(1460, "Source Texture", kOwn),
               Edit(1170, "Tile Offset U", "Offset U", 1786, 0.01),
               Edit(1171, "Tile Offset V", "Offset V", 1823, 0.01),
               Edit(2588, "Tile Offset W", "Offset W", 1826, 0.01),
               Edit(1172, "Tile Scale U", "Scale U", 1824, 0.01),
               Edit(1173, "Tile Scale V", "Scale V", 1822, 0.01),
               Edit(2587, "Tile Scale W", "Scale W", 1825, 0.01),
               List(2886, "Tile Wrap U", kOwn, kWrapModes),
               List(2885, "Tile Wrap V", kOwn, kWrapModes),
               List(1461, "Tile Wrap W", kOwn, kWrapModes),
               Check(1174, "Flip U", "Flip U"),
               Check(1175, "Flip V", "Flip V"),
               Check(2589, "Flip W", "Flip W"),
               EndGroup()},
              T::kCommitOnRelease,
              true,
              true,
              true,
              false};

// The controls that edit one wave. They are a table of their own because the waves dialog binds
// and unbinds exactly these rows whenever the current wave changes. They contain no Group, since
// they are spliced into one below, and must be defined before kWaves copies them. The entry order
// of the three lists has to match the names shown in the wave rows.
const std::vector<QorParameterDialogRow> kWaveRows = {
    List(1057, "Type", kOwn, {"Parallel", "Concentric", "Ripple"}),
    List(1318, "Form", kOwn, {"Sine", "Square", "Saw", "Triangle"}),
    List(1319, "Inverter", kOwn, {"None", "Cut", "Invert"}),
    Edit(1006, "Amplitude", "Amplitude", 1767, 0.01),
    Edit(1166, "Frequency", "Frequency", 1760, 0.01),
    Edit(1007, "Decay Ratio", "Decay Ratio", 1761, 0.01),
    Edit(1322, "Time Offset", "Time Offset", 1763, 0.01),
    Edit(1005, "Origin/Dir X", "Origin/Dir X", 1764, 0.005),
    Edit(1323, "Origin/Dir Y", "Origin/Dir Y", 1766, 0.005),
    Check(1316, "Enabled", "Enabled"),
};

// The group "Wave Properties" is opened in the first fragment, takes in kWaveRows and is closed by
// the last one. The dialog finds this group by its exact title to place the wave tree in it, so
// renaming it would leave the tree out of the grid. The smoothness and time stand outside
// kWaveRows because they belong to the whole texture and stay usable without a current wave.
const T kWaves{"CQorEditTextureWaves",
               "QorTextureWaves",
               278,
               "2D Waves Texture",
               "Waves Preview / Selector",
               1768,
               0,
               Join({{Field(1328, "X Position", kOwn), Field(1329, "Y Position", kOwn), Button(1327, "Preview"),
                      Group("Global Properties"), Edit(1326, "Smoothness", "Smoothness", 1762, 0.1),
                      Edit(1233, "Time ", "Time", 1765, 0.01), EndGroup(), Group("Wave Properties"),
                      Button(1002, "Add New Wave"), Button(1314, "Delete Current Wave"), Button(1416, "Key")},
                     kWaveRows,
                     {EndGroup()}}),
               T::kCommitOnChange,
               false,
               true,
               true,
               true,
               {1328, 1329}};

// Shared by the 2D and 3D noise dialogs, so a row added here appears in both. The list must stand
// above kNoise and kNoise3D, whose initialisers copy it at start-up.
const std::vector<QorParameterDialogRow> kNoiseRows = {
    Group("Noise Properties"),
    Edit(1006, "Noise Threshold", "Threshold", 1769, 0.01),
    Edit(1007, "Noise Amplitude", "Amplitude", 1770, 0.01),
    Edit(1777, "Noise Amplitude Ratio", "Amplitude Ratio", 1771, 0.01),
    Edit(1166, "Noise Frequency", "Frequency", 1760, 0.01),
    Edit(1778, "Noise Frequency Ratio", "Frequency Ratio", 1775, 0.01),
    Edit(1165, "Noise Depth Max", "Depth", 1548, 0.1, 1.0),
    Check(1178, "Smooth Noise", "Smooth"),
    EndGroup(),
    Group("Time Animatable"),
    Check(1780, "Enable Time Animation  (slower performance)", "Time Animatable"),
    Edit(1233, "Noise Time", "Time", 1765, 0.01),
    EndGroup(),
};

namespace {

// The noise family: drawn on request only, a committed change marks the thumbnail.
T NoiseFamily(const char* className, const char* engineClass, int32_t templateId, const char* title, bool in3D) {
    // Puts the "Preview" button ahead of the shared rows. The values are positional, as in Solid,
    // and the two noise layouts differ in names, template number and title apart from the flag set
    // below.
    T layout{className,
             engineClass,
             templateId,
             title,
             "Noise Preview",
             1776,
             1779,
             Join({{Button(1002, "Preview")}, kNoiseRows}),
             T::kCommitOnChange,
             true,
             false,
             false,
             false};
    layout.greyAtStart = true;
    // The one behavioural difference between the two noise layouts: false for kNoise, true for
    // kNoise3D.
    layout.preview3D = in3D;
    return layout;
}

// A function instead of a plain initialiser, because greyAtStart has to be set by name after the
// positional values. The layout is then copied or moved into kTurbulence.
T Turbulence() {
    // Like the noise layouts it starts with "Preview" and ends with a time group, and it uses the
    // same ids 1780 and 1233 there. The rows are written out because the parameters in between
    // differ.
    T layout{"CQorEditTextureTurbulence",
             "QorTextureTurbulence",
             354,
             "Turbulence Texture",
             "Turbulence Preview",
             1013,
             2884,
             {Button(1002, "Preview"),
              Group("Turbulence Properties"),
              List(1460, "Source Texture", kOwn),
              Edit(2556, "Turbulence Value U", "Value U", 2555, 0.01),
              Edit(2557, "Turbulence Value V", "Value V", 2558, 0.01),
              Edit(1468, "Turbulence Value W", "Value W", 2559, 0.01),
              Edit(2560, "Turbulence Omega Ratio", "Omega", 2563, 0.01),
              Edit(2561, "Turbulence Lambda Ratio", "Lambda", 2564, 0.01),
              Edit(2562, "Turbulence Octaves", "Octaves", 2565, 0.1, 1.0),
              Check(1178, "Smooth Turbulence", "Smooth"),
              Check(2566, "Crop U", "Crop U"),
              Check(1720, "Crop V", "Crop V"),
              Check(1721, "Crop W", "Crop W"),
              EndGroup(),
              Group("Time Animatable"),
              Check(1780, "Enable Time Animation  (slower performance)", "Time Animatable"),
              Edit(1233, "Turbulence Time", "Time", 1765, 0.01),
              EndGroup()},
             T::kCommitOnChange,
             true,
             false,
             true,
             false};
    // preview3D is not set here, so it keeps the default of the type.
    layout.greyAtStart = true;
    return layout;
}

} // namespace

// Built by calls at start-up, after kNoiseRows above has been filled; moving these lines ahead of
// it would join an unfilled list.
const T kNoise = NoiseFamily("CQorEditTextureNoise", "QorTextureNoise", 279, "2D Noise Texture", false);
const T kNoise3D = NoiseFamily("CQorEditTextureNoise3D", "QorTextureNoise3D", 351, "3D Noise Texture", true);
const T kTurbulence = Turbulence();

// Both lists are left without entries, to be filled when the dialog runs. The radio pair stores 0
// for the U direction and 1 for V. Id 1750 is a glider here but a swatch in the ramp and 3D
// checker layouts, so ids must not be carried over between dialogs.
const T kColorMap{"CQorEditTextureColorMap",
                  "QorTextureColorMap",
                  353,
                  "Color Map Texture",
                  "Color Map Preview",
                  2883,
                  2554,
                  {Group("Color Map Properties"), List(1460, "Source Texture", kOwn),
                   List(2551, "Color Map Texture", kOwn), Edit(1166, "Frequency Ratio", "Frequency", 1760, 0.01),
                   Edit(2553, "Phase Shift", "Phase", 1750, 0.01), Radio(1880, "Use U Direction", 0),
                   Radio(1881, "Use V Direction", 1), FieldCheck(2552, "Reverse Order", kOwn), EndGroup()},
                  T::kCommitOnChange,
                  false,
                  true,
                  true,
                  false};

// The first four fields have the same ids as in the 2D layout, so one id table serves both
// dialogs; fields five to eight continue it. The "Front" and "Back" groups hold only text, a small
// map of which field number lies where on the cube. They contain no radio buttons, so the first
// radio group still belongs to field 0.
const T kChecker3D{
    "CQorEditTextureChecker3D",
    "QorTextureChecker3D",
    352,
    "3D Checker Texture",
    "Checker Preview",
    1782,
    1799,
    Join({{Button(1002, "Preview"), Group("Front"), Text("1    2"), Text("3    4"), EndGroup(), Group("Back"),
           Text("5    6"), Text("7    8"), EndGroup(), Group("Checker Properties"),
           Edit(1007, "U Width", "Width U", 1785, 0.01), Edit(1468, "V Width", "Width V", 1786, 0.01),
           Edit(2550, "W Width", "Width W", 1818, 0.01), EndGroup()},
          Checker3DField("1st Field", 1784, 1783, 1013, 1800, 1140, "Local Mapping1", 1804),
          Checker3DField("2nd Field", 1789, 1790, 1154, 1796, 1141, "Local Mapping2", 1801),
          Checker3DField("3rd Field", 1787, 1788, 1157, 1797, 1142, "Local Mapping3", 1802),
          Checker3DField("4th Field", 1791, 1792, 1159, 1798, 1143, "Local Mapping4", 1803),
          Checker3DField("5th Field", 1793, 1794, 1750, 1806, 1144, "Local Mapping5", 1805),
          Checker3DField("6th Field", 1795, 1807, 1752, 1809, 1145, "Local Mapping6", 1808),
          Checker3DField("7th Field", 1810, 1811, 1751, 1813, 1146, "Local Mapping7", 1812),
          Checker3DField("8th Field", 1814, 1815, 1753, 1817, 1147, "Local Mapping8", 1816)}),
    T::kCommitOnChange,
    false,
    true,
    true,
    false};

// The first fragment opens the group and the last one closes it, with the colours joined between
// them. Each pair of swatch and button ids is repeated in the dialog class: 2591 with 2592 for the
// marble, 2569 with 1463 for the vein.
const T kMarble3D = Solid("CQorEditTextureMarble3D", "QorTextureMarble3D", 357, "3D Marble Texture", "Marble Preview",
                          Join({{Button(1002, "Preview"), Group("Marble Properties")},
                                SolidColour(2591, "Marble Color", 2592),
                                SolidColour(2569, "Vein Color", 1463),
                                {Edit(2593, "Vein Size", "Vein Size", 2564, 0.01),
                                 Edit(1851, "Vein Power", "Vein Power", 2561, 0.01),
                                 Edit(2577, "Turbulence Strength", "Turbulence Strength", 2562, 0.01),
                                 Edit(2590, "Turbulence Depth", "Turbulence Depth", 2563, 0.1, 1.0), EndGroup()}}));

// Each weight follows the colour it belongs to, so the bands stay in order from 1 to 4 and a new
// row must not come between them. Glider 2569 belongs to the fourth weight, while the marble and
// wood layouts use that number for the vein swatch.
const T kGranite3D = Solid(
    "CQorEditTextureGranite3D", "QorTextureGranite3D", 358, "3D Granite Texture", "Granite Preview",
    Join({{Button(1002, "Preview"), Group("Granite Properties")},
          SolidColour(2594, "Granite Color 1", 2595),
          {Edit(2601, "", "Weight 1", 2565, 0.01)},
          SolidColour(2598, "Granite Color 2", 2599),
          {Edit(2602, "", "Weight 2", 2566, 0.01)},
          SolidColour(2596, "Granite Color 3", 2600),
          {Edit(1007, "", "Weight 3", 2567, 0.01)},
          SolidColour(2597, "Granite Color 4", 1464),
          {Edit(1468, "", "Weight 4", 2569, 0.01), Edit(2607, "Noise Size", "Noise Size", 2608, 0.01),
           Edit(2603, "Noise Depth", "Noise Depth", 2604, 0.1, 1.0),
           Edit(1852, "Blend Ratio", "Blend Ratio", 2570, 0.01), Edit(2605, "Value Power", "Value Power", 2606, 0.01),
           Edit(2577, "Turbulence Strength", "Turbulence Strength", 2562, 0.01),
           Edit(2590, "Turbulence Depth", "Turbulence Depth", 2563, 0.1, 1.0), EndGroup()}}));

// Two groups share the joined fragments: the middle one ends "Wood Properties" and opens "Grains",
// so the grain colour lands in the second group. Moving that SolidColour call further up would put
// it under the wood colours. The vein uses the same ids as in the marble layout.
const T kWood3D = Solid("CQorEditTextureWood3D", "QorTextureWood3D", 355, "3D Wood Texture", "Wood Preview",
                        Join({{Button(1002, "Preview"), Group("Wood Properties")},
                              SolidColour(2572, "Wood Color", 2575),
                              SolidColour(2569, "Vein Color", 1463),
                              {Edit(2573, "Center U", "Center U", 2576, 0.01),
                               Edit(2574, "Center V", "Center V", 2556, 0.01),
                               Edit(2577, "Turbulence", "Turbulence", 2562, 0.001),
                               Edit(1007, "Ring Size", "Ring Size", 2557, 0.001),
                               Edit(1468, "Ring Randomness", "Ring Randomness", 2558, 0.01),
                               Edit(1851, "Vein Power", "Vein Power", 2561, 0.01), EndGroup(), Group("Grains")},
                              SolidColour(2570, "Grain Color", 1464),
                              {Edit(1852, "Grain Density", "Grain Density", 2559, 1.0),
                               Edit(2571, "Grain Size", "Grain Size", 2560, 0.001), EndGroup()}}));

// The filter is a chain of name and pattern pairs separated by bars and closed by a double bar, so
// each new type needs both parts. "All Files" stands first here, in line with the leading ".*".
const FileChoice kBitmapFiles{
    ".*", "All Files (*.*)|*.*|BLP Files (*.blp)|*.blp|BMP Files (*.bmp)|*.bmp|GIF Files (*.gif)|*.gif|JPG Files "
          "(*.jpg)|*.jpg|JPEG Files (*.jpeg)|*.jpeg|PNG Files (*.png)|*.png|TIF Files (*.tif)|*.tif|TIFF Files "
          "(*.tiff)|*.tiff|TGA Files (*.tga)|*.tga||"};
// The HDR pair comes first and agrees with the ".hdr" in front; "All Files" closes the chain.
const FileChoice kHDRFiles{".hdr", "HDR Files (*.hdr)|*.hdr|All Files (*.*)|*.*||"};
const FileChoice kEXRFiles{".exr", "OpenEXR Files (*.exr)|*.exr|All Files (*.*)|*.*||"};
// Leads with ".*" although the AVI pair is the first in the chain and "All Files" the last.
const FileChoice kMovieFiles{".*", "AVI Files (*.avi)|*.avi|MPG Files (*.mpg)|*.mpg|MPEG Files (*.mpeg)|*.mpeg|WMV "
                                   "Files (*.wmv)|*.wmv|All Files (*.*)|*.*||"};
// Three height formats come before "All Files". The first pair is the TGA one, matching the ".tga"
// in front, and the second lists datasets by their ".hdr" file alone.
const FileChoice kHeightMapFiles{".tga", "16 bit TGA Files (*.tga)|*.tga|Height Datasets BIN/HDR (*.hdr)|*.hdr|"
                                         "Terragen Files (*.ter)|*.ter|All Files (*.*)|*.*||"};

} // namespace QorTextureDialogTemplates
