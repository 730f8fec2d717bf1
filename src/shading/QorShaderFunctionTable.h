/*
 * Keeps the built-ins as constexpr data in a header, so that the compiler and the running program
 * work from the same rows. From a name, QorShaderOpcode gives the id during compilation; from an
 * opcode, the two functions at the end give the row or the instruction size at run time, through
 * an index made from the table. QorShaderFunctionRegistry copies the rows into objects for lookups
 * by name or position. A new row needs a higher QOR_SHADER_FUNCTION_COUNT, and an id outside 1300
 * to 1517 also needs a wider range in that index.
 */
#pragma once

#include <cstdint>
#include <string_view>

// The built-in functions of the shading language, in registration order: one row per entry with
// its id (the instruction code of a call), return type, name, parameter types (one prefix letter
// each: b, n, f, c, v, t), prototype and help text (lines separated by '\n'). The registry, the
// code checker, the listing and the machine all read this one table.
struct QorShaderFunctionRow {
    // Not the same as the row position: "if" is row 0 with id 0, fFloat is row 1 with id 1300 and
    // cColor is row 37 with id 1400. Ids rise down the table but leave gaps, as from 1411 to 1415
    // and from 1416 to 1500. Each must be unique: for a duplicate, the opcode index would keep the
    // last row while FindFunctionById returns the first.
    int32_t id;
    // Agrees with the first letter of the name: 3 for f, 4 for c, 5 for v, and 0 for "if". The
    // registry stores this number as it stands, whereas parameter letters go through
    // QorShaderTypeFromPrefix, so a renumbering of the types has to be carried into this column by
    // hand.
    int32_t returnType;
    // Compared byte for byte, case included, by QorShaderOpcode and by FindFunction. Both stop at
    // the first match, so a second row with the same name could not be reached through either.
    // Like the other texts of a row it points at a string literal, which lives as long as the
    // program, so a row owns nothing and needs no cleanup.
    const char* name;
    // The letters stand in argument order, and their number sets the instruction size: "ffff" of
    // cColor means four registers and 4 * (2 + 4) = 24 bytes. Output arguments count too: "vvfff"
    // of fFresnel includes its two out values and takes 4 * (2 + 5) = 28 bytes. Must not be null,
    // because the registry and the size calculation read up to the terminator; a string without
    // letters means no parameters and 8 bytes.
    const char* parameters;
    // The registry copies this text unparsed over its default "VOID". Parameter types and
    // instruction size come from the letters in parameters, so a changed argument list has to be
    // entered in both columns. For fFresnel, the five arguments named here match the five letters
    // of "vvfff".
    const char* prototype;
    // Must not be null, since the registry reads the first character at once. It stores the text
    // as separate lines, so the text of fNeg becomes four: the sentence, an empty line, the
    // "Example:" heading and the sample. A long paragraph needs its own '\n' at each break, as the
    // registry does no wrapping.
    const char* help;
};

// One row for "if", 36 for ids 1300 to 1335, 14 for 1400 to 1416 and 18 for 1500 to 1517: 1 + 36 +
// 14 + 18 = 69. The array is declared with this size, so a surplus row does not compile. A count
// above the number of rows would add zero-filled rows at the end, whose null text pointers the
// registry's constructor would read through, so change the count and the rows together.
constexpr int32_t QOR_SHADER_FUNCTION_COUNT = 69;

// clang-format off
inline constexpr QorShaderFunctionRow kQorShaderFunctionRows[QOR_SHADER_FUNCTION_COUNT] = {
    {0, 0, "if", "b", " if (boolean expression) { statments; } ",
     " The if instruction evaluates the "},
    {1300, 3, "fFloat", "f", "FLOAT = fFloat( fValue )",
     "-> The \"fFloat\" instruction returns a float value.\n\nExamples: \n fTemp = fFloat(1.0);\n fTemp = fFloat(fTemp * 3.0 + 2.0);\n\nRemarks:\nThe \"fFloat\" instruction can be replaced with\nassignment operator \"=\"."},
    {1301, 3, "fNeg", "f", "FLOAT = fNeg( fValue )",
     "-> The \"fNeg\" instruction returns a negative value.\n\nExample: \n fTemp = fNeg(1.0); // returns -1.0"},
    {1302, 3, "fPow", "ff", "FLOAT = fPow( fValue, fPower )",
     "-> The \"fPow\" instruction returns a power value.\n\nExample:\n fTemp = fPow(2.0, 3.0); // returns 8.0"},
    {1303, 3, "fLog", "ff", "FLOAT = fLog( fValue, fLogPower )",
     "-> The \"fLog\" instruction returns a logarithm value.\n\nExample:\n fTemp = fLog(8.0, 2.0); // returns 3.0"},
    {1304, 3, "fRem", "ff", "FLOAT = fRem( fValue1, fValue2 )",
     "-> The \"fRem\" instruction returns a remainder value.\n\nExample:\n fTemp = fRem(7.0, 4.0); // returns 3.0"},
    {1305, 3, "fSqrt", "f", "FLOAT = fSqrt( fValue )",
     "-> The \"fSqrt\" instruction returns a square root value.\n\nExample:\n fTemp = fSqrt(4.0); // returns 2.0"},
    {1306, 3, "fSin", "f", "FLOAT = fSin( fDeg )",
     "-> The \"fSin\" instruction returns a sine value.\n\nExample:\n fTemp = fSin(30.0); // returns 0.5"},
    {1307, 3, "fCos", "f", "FLOAT = fCos( fDeg )",
     "-> The \"fCos\" instruction returns a cosine value.\n\nExample:\n fTemp = fCos(60.0); // returns 0.5"},
    {1308, 3, "fASin", "f", "FLOAT = fASin( fValue )",
     "-> The \"fASin\" instruction returns a arc-sin value.\n\nExample:\n fTemp = fASin(0.5); // returns 30.0"},
    {1309, 3, "fACos", "f", "FLOAT = fACos( fValue )",
     "-> The \"fACos\" instruction returns a arc-cosine value.\n\nExample:\n fTemp = fACos(0.5); // returns 60.0"},
    {1310, 3, "fRand", "ff", "FLOAT = fRand( fMin, fMax )",
     "-> The \"fRand\" instruction returns a random value."},
    {1311, 3, "fMin", "ff", "FLOAT = fMin( fValue1, fValue2 )",
     "-> The \"fMin\" instruction returns smaller of two values."},
    {1312, 3, "fMax", "ff", "FLOAT = fMax( fValue1, fValue2 )",
     "-> The \"fMax\" instruction returns larger of two values."},
    {1313, 3, "fAvg", "ff", "FLOAT = fAvg( fValue1, fValue2 )",
     "-> The \"fAvg\" instruction returns an average value.\n\nExample:\n fTemp = fAvg(3.0, 7.0); // returns 5.0"},
    {1314, 3, "fAbs", "f", "FLOAT = fAbs( fValue )",
     "-> The \"fAbs\" instruction returns an absolute value.\n\nExamples:\n fTemp = fAbs(4.0); // returns 4.0\n fTemp = fAbs(-3.0); // returns 3.0"},
    {1315, 3, "fPos", "f", "FLOAT = fPos( fValue )",
     "-> The \"fPos\" instruction returns only positive values.\n\nExamples:\n fTemp = fPos(4.0); // returns 4.0\n fTemp = fPos(-3.0); // returns 0.0"},
    {1316, 3, "fCeil", "f", "FLOAT = fCeil( fValue )",
     "-> The \"fCeil\" instruction returns a ceil of a value.\n\nExample:\n fTemp = fCeil(4.6); // returns 5.0"},
    {1317, 3, "fFloor", "f", "FLOAT = fFloor( fValue )",
     "-> The \"fFloor\" instruction returns a floor of a value.\n\nExample:\n fTemp = fFloor(4.6); // returns 4.0"},
    {1318, 3, "fClamp", "fff", "FLOAT = fClamp( fValue, fMin, fMax )",
     "-> The \"fClamp\" instruction returns a clamped value.\n\nExamples:\n fTemp = fClamp(4.0, 2.0, 7.0); // returns 4.0\n fTemp = fClamp(2.0, 5.0, 6.0); // returns 5.0"},
    {1319, 3, "fDeg", "f", "FLOAT = fDeg( fRad )",
     "-> The \"fDeg\" instruction returns a degree value of a radian value.\n\nExample:\n fTemp = fDeg(3.14); // returns 180.0"},
    {1320, 3, "fRad", "f", "FLOAT = fRad( fDeg )",
     "-> The \"fRad\" instruction returns a radian value of a degree value.\n\nExample:\n fTemp = fRad(180.0); // returns 3.14"},
    {1321, 3, "fInt", "n", "FLOAT = fInt( nValue )",
     "-> The \"fInt\" instruction returns an integer value.\n\nExample:\n fTemp = fInt(4.7); // returns 4.0"},
    {1322, 3, "fColorAvg", "c", "FLOAT = fColorAvg( cValue )",
     "-> The \"fColorAvg\" instruction returns an average color value.\n\nExample:\n fTemp = fColorAvg(cColor(0.0, 0.0, 1.0, 1.0)); // returns 0.333"},
    {1323, 3, "fColorMin", "c", "FLOAT = fColorMin( cValue )",
     "-> The \"fColorMin\" instruction returns a minimum color value.\n\nExample:\n fTemp = fColorMin(cColor(0.1, 0.4, 0.7, 1.0)); // returns 0.1"},
    {1324, 3, "fColorMax", "c", "FLOAT = fColorMax( cValue )",
     "-> The \"fColorMax\" instruction returns a maximum color value.\n\nExample:\n fTemp = fColorMax(cColor(0.1, 0.4, 0.7, 1.0)); // returns 0.7"},
    {1325, 3, "fColorRed", "c", "FLOAT = fColorRed( cValue )",
     "-> The \"fColorRed\" instruction returns a red color component.\n\nExample:\n fTemp = fColorRed(cColor(0.1, 0.4, 0.7, 1.0)); // returns 0.1"},
    {1326, 3, "fColorGreen", "c", "FLOAT = fColorGreen( cValue )",
     "-> The \"fColorGreen\" instruction returns a green color component.\n\nExample:\n fTemp = fColorGreen(cColor(0.1, 0.4, 0.7, 1.0)); // returns 0.4"},
    {1327, 3, "fColorBlue", "c", "FLOAT = fColorBlue( cValue )",
     "-> The \"fColorBlue\" instruction returns a blue color component.\n\nExample:\n fTemp = fColorBlue(cColor(0.1, 0.4, 0.7, 1.0)); // returns 0.7"},
    {1328, 3, "fColorAlpha", "c", "FLOAT = fColorAlpha( cValue )",
     "-> The \"fColorAlpha\" instruction returns an alpha color component.\n\nExample:\n fTemp = fColorAlpha(cColor(0.1, 0.4, 0.7, 1.0)); // returns 1.0"},
    {1329, 3, "fVectorX", "v", "FLOAT = fVectorX( vValue )",
     "-> The \"fVectorX\" instruction returns a X vector component.\n\nExample:\n fTemp = fVectorX(vVector(0.1, 0.4, 0.7)); // returns 0.1"},
    {1330, 3, "fVectorY", "v", "FLOAT = fVectorY( vValue )",
     "-> The \"fVectorY\" instruction returns a Y vector component.\n\nExample:\n fTemp = fVectorY(vVector(0.1, 0.4, 0.7)); // returns 0.4"},
    {1331, 3, "fVectorZ", "v", "FLOAT = fVectorZ( vValue )",
     "-> The \"fVectorZ\" instruction returns a Z vector component.\n\nExample:\n fTemp = fVectorZ(vVector(0.1, 0.4, 0.7)); // returns 0.7"},
    {1332, 3, "fVectorDot", "vv", "FLOAT = fVectorDot( vValue1, vValue2 )",
     "-> The \"fVectorDot\" instruction returns vector dot product value."},
    {1333, 3, "fVectorMagn", "v", "FLOAT = fVectorMagn( vValue )",
     "-> The \"fVectorMagn\" instruction returns vector magnitude (length)."},
    {1334, 3, "fFresnel", "vvfff", "FLOAT = fFresnel( vNormal, vDir, fEta, out fKReflected, out fKRefracted )",
     "-> The \"fFresnel\" instruction returns Fresnel cooeficients."},
    {1335, 3, "fFresnelRT", "vvfffvv", "FLOAT = fFresnelRT( vNormal, vDir, fEta, out fKReflected, out fKRefracted, out vReflected, out vRefracted )",
     "-> The \"fFresnelRT\" instruction returns Fresnel cooeficients and vectors."},
    {1400, 4, "cColor", "ffff", "COLOR = cColor( fRed, fGreen, fBlue, fAlpha )",
     "-> The \"cColor\" instruction returns a color value.\n\nExamples: \n cTemp = cColor(1.0, 1.0, 1.0, 1.0);\n cTemp = cColor(fTemp * 3.0, fTemp * 2.0, fTemp, 1.0);\n\nRemarks:\n None"},
    {1401, 4, "cSetRed", "cf", "COLOR = cSetRed( cSourceColor, fRed )",
     "-> The \"cSetRed\" instruction returns a color with red component set.\n\nExamples: \n cTemp = cSetRed(cColor(0.1, 0.4, 0.7, 1.0), 0.5); // returns (0.5, 0.4, 0.7, 1.0)"},
    {1402, 4, "cSetGreen", "cf", "COLOR = cSetGreen( cSourceColor, fGreen )",
     "-> The \"cSetGreen\" instruction returns a color with green component set.\n\nExamples: \n cTemp = cSetGreen(cColor(0.1, 0.4, 0.7, 1.0), 0.5); // returns (0.1, 0.5, 0.7, 1.0)"},
    {1403, 4, "cSetBlue", "cf", "COLOR = cSetBlue( cSourceColor, fBlue )",
     "-> The \"cSetBlue\" instruction returns a color with blue component set.\n\nExamples: \n cTemp = cSetBlue(cColor(0.1, 0.4, 0.7, 1.0), 0.5); // returns (0.1, 0.4, 0.5, 1.0)"},
    {1404, 4, "cSetAlpha", "cf", "COLOR = cSetAlpha( cSourceColor, fAlpha )",
     "-> The \"cSetAlpha\" instruction returns a color with alpha component set.\n\nExamples: \n cTemp = cSetAlpha(cColor(0.1, 0.4, 0.7, 1.0), 0.5); // returns (0.1, 0.4, 0.7, 0.5)"},
    {1405, 4, "cInvert", "c", "COLOR = cInvert( cSourceColor )",
     "-> The \"cInvert\" instruction returns an inverted color value.\n\nExamples: \n cTemp = cInvert(cColor(0.1, 0.4, 0.7, 1.0), 0.5); // returns (0.9, 0.6, 0.3, 1.0)"},
    {1406, 4, "cNorm", "c", "COLOR = cNorm( cSourceColor )",
     "-> The \"cNorm\" instruction returns a normalized color value."},
    {1407, 4, "cInterpolate", "ccf", "COLOR = cInterpolate( cSourceColor1, cSourceColor2, fRatio )",
     "-> The \"cInterpolate\" instruction returns an interpolated color value."},
    {1408, 4, "cTextureSample", "tff", "COLOR = cTextureSample( tTexture, fS, fT )",
     "-> The \"cTextureSample\" instruction returns a sampled texture color."},
    {1409, 4, "cTextureSampleFilter", "tffnfnbb", "COLOR = cTextureSampleFilter( tTexture, fS, fT, FilterType, fFilterSize, nFilterSamples, bFilterU, bFilterV )",
     "-> The \"cTextureSampleFilter\" instruction returns a sampled texture color with defined filter.\n\nFilter types: \n0 - Off\n1 - Box\n2 - Quadratic\n3 - Quartic\n4 - Gaussian"},
    {1410, 4, "cTextureSampleUVW", "tfff", "COLOR = cTextureSampleUVW( tTexture, fU, fV, fW )",
     "-> The \"cTextureSampleUVW\" instruction returns a sampled UVW texture color."},
    {1411, 4, "cTextureSampleUVWFilter", "tfffnfnbbb", "COLOR = cTextureSampleUVWFilter( tTexture, fU, fV, fW, FilterType, fFilterSize, nFilterSamples, bFilterU, bFilterV, bFilterW )",
     "-> The \"cTextureSampleUVWFilter\" instruction returns a sampled UVW texture color with defined filter.\n\nFilter types: \n0 - Off\n1 - Box\n2 - Quadratic\n3 - Quartic\n4 - Gaussian"},
    {1415, 4, "cTraceRay", "vf", "COLOR = cTraceRay( vDir, fWeight )",
     "-> The \"cTraceRay\" instruction returns a traced ray color."},
    {1416, 4, "cTraceRays", "vffnb", "COLOR = cTraceRays( vDir, fWeight, fAngleSpan, nSamples, bUniform )",
     "-> The \"cTraceRays\" instruction returns an average color of a group of traced rays."},
    {1500, 5, "vSetX", "vf", "VECTOR = vSetX( vSource, fX )",
     ""},
    {1501, 5, "vSetY", "vf", "VECTOR = vSetY( vSource, fY )",
     ""},
    {1502, 5, "vSetZ", "vf", "VECTOR = vSetZ( vSource, fZ )",
     ""},
    {1503, 5, "vInvert", "v", "VECTOR = vInvert( vSource )",
     ""},
    {1504, 5, "vCross", "vv", "VECTOR = vCross( vSource1, vSource2 )",
     ""},
    {1505, 5, "vNorm", "v", "VECTOR = vNorm( vSource )",
     ""},
    {1506, 5, "vFaceForward", "vvv", "VECTOR = vFaceForward( vNormal, vDir, VReference )",
     ""},
    {1507, 5, "vInterpolate", "vvf", "VECTOR = vInterpolate( vSource1, vSource2, fRatio )",
     ""},
    {1508, 5, "vReflect", "vv", "VECTOR = vReflect( vNormal, vDir )",
     ""},
    {1509, 5, "vRefract", "vvf", "VECTOR = vRefract( vNormal, vDir, fEta )",
     ""},
    {1510, 5, "vGetUVW", "n", "VECTOR = vGetUVW( nChannel )",
     ""},
    {1511, 5, "vGetUVWPoint", "vn", "VECTOR = vGetUVWPoint( vUVW, nChannel )",
     ""},
    {1512, 5, "vGetUVWVolume", "vn", "VECTOR = vGetUVWVolume( vPoint, nChannel )",
     ""},
    {1513, 5, "vBumpMap", "vtnff", "VECTOR = vBumpMap( vNormal, tTexture, nChannel, fDelta, fCooef )",
     ""},
    {1514, 5, "vSkew", "vfb", "VECTOR = vSkew( vSource, fMaxAngle, bUniform )",
     ""},
    {1515, 5, "vScatterIsotropic", "", "VECTOR = vScatterIsotropic()",
     ""},
    {1516, 5, "vScatterHG", "vf", "VECTOR = vScatterHG( vSource, fG )",
     ""},
    {1517, 5, "vScatterSchlick", "vf", "VECTOR = vScatterSchlick( vSource, fK )",
     ""},
};
// clang-format on

// The opcode of a built-in by its name, at compile time: a name that is not in the table does
// not compile.
consteval int32_t QorShaderOpcode(std::string_view name) {
    // A plain scan costs the program nothing, because it runs in the compiler:
    // QorShaderOpcode("fNeg") becomes the constant 1301, while "fneg" is refused for its case.
    // "if" is a row like the others here, so it yields 0, which is no instruction code.
    for (const QorShaderFunctionRow& row : kQorShaderFunctionRows)
        if (name == row.name)
            return row.id;
    // Nothing is thrown at run time. A consteval call has to be a constant expression, and one
    // that reaches a throw is not, so the compiler rejects it. The argument must be a compile-time
    // constant for the same reason; a name that is known only at run time goes through
    // QorShaderFunctionRegistry::FindFunction.
    throw "not a built-in function";
}

// The row of an opcode, or null; only ids 1300 and up are instructions ("if" has id 0).
const QorShaderFunctionRow* QorShaderFindFunctionRow(int32_t opcode);
// The bytes of a built-in instruction: the opcode, the destination and one register per
// parameter; 0 for an opcode that is no built-in.
int32_t QorShaderBuiltInSize(int32_t opcode);
