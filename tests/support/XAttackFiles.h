#pragma once

#include <cstddef>
#include <string>

// Text .x files built to attack the reader's references and counts, made at the size a test asks
// for instead of kept in the tree.
namespace x_attack {

inline const char* kHeader = "xof 0302txt 0032\n";
inline const char* kTriangle = "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }";

// Frames each holding a reference to the one before, the first holding a triangle, declared inside
// an object of a template the importer passes over; one top-level frame names the last. With the
// main group the triangle's node lies `levels` below the root (levels >= 3).
inline std::string ReferenceChain(int levels) {
    const int frames = levels - 2;
    std::string text = std::string(kHeader) + "Declarations {\n Frame f0 { " + kTriangle + " }\n";
    for (int i = 1; i < frames; ++i)
        text += " Frame f" + std::to_string(i) + " { { f" + std::to_string(i - 1) + " } }\n";
    return text + "}\nFrame top { { f" + std::to_string(frames - 1) + " } }\n";
}

// Frames each naming the one before twice: the walk doubles with every one, the file does not.
// `padding` numbers inside an ignored object make the file larger.
inline std::string FanOut(int frames, int padding = 0) {
    std::string text = std::string(kHeader) + "Frame g0 { " + kTriangle + " }\n";
    for (int i = 1; i <= frames; ++i) {
        const std::string before = "{ g" + std::to_string(i - 1) + " }";
        text += "Frame g" + std::to_string(i) + " { " + before + " " + before + " }\n";
    }
    if (padding > 0) {
        text += "Padding {";
        for (int i = 0; i < padding; ++i)
            text += " 1;";
        text += " }\n";
    }
    return text;
}

// A frame with a triangle and `count` references to a name no object bears.
inline std::string MissingReferences(int count) {
    std::string text = std::string(kHeader) + "Frame holder { " + kTriangle + "\n";
    for (int i = 0; i < count; ++i)
        text += " { nowhere }\n";
    return text + "}\n";
}

// `bytes` of punctuation after the header, where a data object should stand.
inline std::string PunctuationFlood(size_t bytes, char mark = '.') {
    return kHeader + std::string(bytes, mark);
}

// The same inside a data object, where the reader passes punctuation over.
inline std::string PunctuationInsideObject(size_t bytes) {
    return std::string(kHeader) + "Frame flood { " + kTriangle + " " + std::string(bytes, '.') + " }\n";
}

// The body of a mesh of at least `bytes` whose vertices are "1" each, without faces: numbers as
// tightly as the text form packs them, which deflate packs to a six-hundredth.
inline std::string PackedNumbers(size_t bytes) {
    const size_t vertices = bytes / 6 + 1;
    std::string ones;
    for (int i = 0; i < 1024; ++i)
        ones += " 1 1 1";
    std::string body = "Mesh Packed { " + std::to_string(vertices) + ";";
    body.reserve(body.size() + 6 * vertices + ones.size() + 8);
    for (size_t i = 0; i < vertices / 1024; ++i)
        body += ones;
    for (size_t i = 0; i < vertices % 1024; ++i)
        body += " 1 1 1";
    return body + " 0; }\n";
}

} // namespace x_attack
