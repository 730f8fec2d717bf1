#include "interchange/import/QorImportWaveOBJ.h"

#include "interchange/import/QorObjCornerIndex.h"
#include "interchange/import/QorTextReader.h"
#include "scene/QorObject.h"
#include "scene/QorSurfacePolygonal.h"
#include "scene/QorWorldNode.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <new>
#include <system_error>

namespace {

constexpr int kEnd = QorTextReader::kEnd;
// An index read beyond 32 bits: outside every array.
constexpr int32_t kOutOfRangeEntry = std::numeric_limits<int32_t>::max();
// An array never holds more entries than an int32 index can name.
constexpr size_t kMaxEntries = static_cast<size_t>(std::numeric_limits<int32_t>::max()) - 1;

bool IsWordChar(int c) {
    return c >= 0x21 && c <= 0x7E;
}

bool IsLineEnd(int c) {
    return c == '\r' || c == '\n';
}

bool IsBlank(int c) {
    return c == ' ' || c == '\t';
}

// Passes over a run of blanks and tabs, the separator of every statement; the number passed.
int SkipBlanks(QorTextReader& in) {
    int count = 0;
    while (IsBlank(in.Peek())) {
        in.Get();
        ++count;
    }
    return count;
}

// A run of 0x21 to 0x7E after any other bytes; the byte that ends it is taken. False when the
// file ends first, the word cut off by the end included.
bool ReadWord(QorTextReader& in, std::string& word, bool& endedByLineEnd) {
    word.clear();
    endedByLineEnd = false;
    int c = in.Get();
    while (c != kEnd && !IsWordChar(c))
        c = in.Get();
    while (c != kEnd && IsWordChar(c)) {
        if (word.size() < QorImportScene::kMaxNameLength)
            word.push_back(static_cast<char>(c));
        c = in.Get();
    }
    if (c == kEnd)
        return false;
    endedByLineEnd = IsLineEnd(c);
    return true;
}

// The name after "g" or "o": the blanks after the keyword are dropped, then everything up to a
// blank, a line end or the end of the file, which stay in the stream. A line end right after the
// keyword ends an empty name, so that a bare "g" does not swallow the next line.
QorString ReadName(QorTextReader& in) {
    std::string name;
    SkipBlanks(in);
    for (int c = in.Peek(); c != kEnd && !IsBlank(c) && !IsLineEnd(c); c = in.Peek()) {
        in.Get();
        if (name.size() < QorImportScene::kMaxNameLength)
            name.push_back(static_cast<char>(c));
    }
    return QorString(name);
}

// Up to and including the next line end (with a directly following CR or LF), then the error
// state cleared. Nothing is taken when the statement already ended on a line end.
void SkipRestOfLine(QorTextReader& in, bool atLineEnd) {
    if (!atLineEnd) {
        int c = in.Get();
        while (c != kEnd && !IsLineEnd(c))
            c = in.Get();
        if (c != kEnd && IsLineEnd(in.Peek()))
            in.Get();
    }
    in.Clear();
}

// n ≥ 0 gives n − 1 (0 gives -1), n < 0 counts back from the entries read so far.
int32_t Resolve(int32_t n, QorTextReader::IntRead read, size_t count) {
    if (read == QorTextReader::IntRead::kOutOfRange)
        return kOutOfRangeEntry;
    const int64_t index = n >= 0 ? int64_t{n} - 1 : int64_t{n} + static_cast<int64_t>(count);
    return static_cast<int32_t>(std::max<int64_t>(index, std::numeric_limits<int32_t>::min()));
}

template <typename T> const T* At(const std::vector<T>& array, int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < array.size() ? &array[static_cast<size_t>(index)] : nullptr;
}

// Room for every entry the rest of the file can hold, made once at an array's first statement:
// grown by doubling, the array's last copy held it twice over while it moved. A statement that
// makes an entry takes at least two bytes ("v " before the next), so the file's length bounds the
// count whatever the file says; room never touched costs no memory. Where the room cannot be had,
// the array grows as it goes.
void ReserveFromLength(std::vector<QorVector>& array, uint64_t bytesLeft) {
    const uint64_t bound = std::min<uint64_t>(bytesLeft / 2 + 1, kMaxEntries);
    try {
        array.reserve(static_cast<size_t>(bound));
    } catch (const std::bad_alloc&) {
    }
}

// One ring per position index, its members in vertex order, the last linked back to the first;
// a vertex alone in its index is in no ring. Where every index names a position and the positions
// are not many more than the vertices, a table over the positions links each vertex after the
// previous one of its index in one pass. Otherwise (a small surface of a large file, indices
// outside the array) the vertices sorted by index give the same rings: a table over all
// positions would cost every small surface the whole position count.
void LinkRings(const std::vector<QorObjCorner>& corners, size_t positionCount, std::vector<QorPolyVertex>& vertices) {
    bool indexed = positionCount <= 2 * corners.size() + 4096;
    for (size_t v = 0; indexed && v < corners.size(); ++v)
        indexed = corners[v].position >= 0 && static_cast<size_t>(corners[v].position) < positionCount;
    if (indexed) {
        std::vector<int32_t> first(positionCount, -1);
        std::vector<int32_t> last(positionCount, -1);
        for (size_t v = 0; v < corners.size(); ++v) {
            const auto p = static_cast<size_t>(corners[v].position);
            if (last[p] < 0) {
                first[p] = static_cast<int32_t>(v);
            } else {
                QorPolyVertex& previous = vertices[static_cast<size_t>(last[p])];
                previous.next = static_cast<int32_t>(v);
                previous.flags |= QorPolyVertex::kFlagLinked;
                vertices[v].flags |= QorPolyVertex::kFlagLinked;
            }
            last[p] = static_cast<int32_t>(v);
        }
        for (size_t p = 0; p < positionCount; ++p)
            if (first[p] != last[p])
                vertices[static_cast<size_t>(last[p])].next = first[p];
        return;
    }
    std::vector<uint64_t> byPosition(corners.size());
    for (size_t v = 0; v < corners.size(); ++v)
        byPosition[v] = (uint64_t{static_cast<uint32_t>(corners[v].position)} << 32) | v;
    std::sort(byPosition.begin(), byPosition.end());
    for (size_t i = 0; i < byPosition.size();) {
        size_t j = i + 1;
        while (j < byPosition.size() && (byPosition[j] >> 32) == (byPosition[i] >> 32))
            ++j;
        if (j - i > 1) {
            for (size_t k = i; k < j; ++k) {
                QorPolyVertex& vertex = vertices[static_cast<uint32_t>(byPosition[k])];
                vertex.next = static_cast<int32_t>(static_cast<uint32_t>(byPosition[k + 1 < j ? k + 1 : i]));
                vertex.flags |= QorPolyVertex::kFlagLinked;
            }
        }
        i = j;
    }
}

QorColor ToColor(const double rgb[3]) {
    return QorColor(static_cast<float>(rgb[0]), static_cast<float>(rgb[1]), static_cast<float>(rgb[2]), 1.0f);
}

} // namespace

QorImportWaveOBJ::QorImportWaveOBJ(QorWorld* world, QorScriptManager* commands) : scene_(world, commands) {
    ResetArrays();
}

QorImportWaveOBJ::~QorImportWaveOBJ() {
    ReleaseObject();
}

QorVector QorImportWaveOBJ::Entry(const std::vector<QorVector>& array, int index) {
    const QorVector* entry = At(array, index);
    return entry != nullptr ? *entry : QorVector(0.0, 0.0, 0.0, 1.0);
}

void QorImportWaveOBJ::ResetArrays() {
    // No room is made before a statement needs it: a file without texture coordinates or normals
    // makes none of those arrays.
    std::vector<QorVector>().swap(positions_);
    std::vector<QorVector>().swap(texCoords_);
    std::vector<QorVector>().swap(normals_);
    faceList_.Clear();
}

bool QorImportWaveOBJ::Import(QorString path) {
    if (path.GetLength() < kMinPathLength) {
        AddMessage("No file selected.");
        return false;
    }
    QorTextReader in;
    if (!in.Open(path)) {
        AddMessage("Failed to open input file.");
        return false;
    }
    ResetArrays();
    scene_.ForgetMaterials();
    librariesRead_.clear();
    librarySpellings_.clear();

    const bool building = mode == kModeImport;
    parent_ = scene_.GetRoot();
    // The main group comes with the first object: a file without one leaves no group behind.
    wantGroup_ = building && createMainGroup != 0;
    group_ = nullptr;
    made_.clear();
    triangles_ = 0;
    surfaceStart_ = 0;
    noGeometry = false;
    ReleaseObject();
    currentNode_ = nullptr;
    surfaceName_ = kDefaultSurfaceName;
    currentMaterial_ = -1;
    unfinished_ = false;

    for (;;) {
        in.SkipWhiteSpace();
        const int c = in.Get();
        if (c == kEnd)
            break;
        switch (c) {
        case 'f':
            ReadFace(in);
            break;
        case 'g':
            ReadGroup(in);
            break;
        case 'm':
            ReadLibraryStatement(in, path);
            break;
        case 'o':
            ReadObject(in);
            break;
        case 'u':
            ReadMaterialUse(in);
            break;
        case 'v':
            ReadVertexData(in);
            break;
        default:
            SkipRestOfLine(in, false);
            break;
        }
    }
    in.Close();

    if (building)
        CloseObject();
    else
        Tally();
    ReleaseObject();
    currentNode_ = nullptr;
    if (triangles_ == 0) {
        // Points, lines or nothing at all: the scene stays as it was.
        if (group_ != nullptr)
            QorImportScene::DiscardNode(group_);
        else
            for (QorWorldNode* node : made_)
                QorImportScene::DiscardNode(node);
        made_.clear();
        scene_.DiscardMaterials();
        noGeometry = true;
        AddMessage(kNoGeometry);
        return false;
    }
    made_.clear();
    scene_.SendClosingMessages(kSenderName);
    return true;
}

void QorImportWaveOBJ::Tally() {
    for (size_t f = 0; f < faceList_.GetFaceCount(); ++f) {
        const QorObjFace face = faceList_.GetFace(f);
        const int32_t n = face.GetCornerCount();
        if (n < 3) {
            Count(skippedFaces);
            continue;
        }
        triangles_ += n - 2;
        plannedCorners += n - 3;
        for (int32_t k = 0; k < n; ++k)
            if (At(positions_, face.GetCorners()[k].position) == nullptr)
                Count(skippedIndices);
    }
}

void QorImportWaveOBJ::ReadVertexData(QorTextReader& in) {
    int kind = in.Get();
    if (IsBlank(kind))
        kind = ' ';
    if (kind != ' ' && kind != 'n' && kind != 't') {
        SkipRestOfLine(in, kind == kEnd || IsLineEnd(kind));
        return;
    }
    double v[4] = {0.5, 0.5, 0.5, 0.0};
    for (double& component : v)
        if (!in.ReadDouble(component))
            break;
    in.Clear();
    std::vector<QorVector>& array = kind == ' ' ? positions_ : kind == 'n' ? normals_ : texCoords_;
    if (array.capacity() == 0)
        ReserveFromLength(array, in.GetBytesLeft());
    if (kind == ' ') {
        ExtendBounds(v[0], v[1], v[2]);
        Count(vertices);
        if (array.size() < kMaxEntries)
            array.push_back(TransformPoint(v[0], v[1], v[2], 1.0, true));
    } else if (array.size() < kMaxEntries) {
        array.push_back(kind == 'n' ? TransformNormal(v[0], v[1], v[2]) : QorVector(v[0], v[1], v[2], v[3]));
        ++plannedAttributes;
    }
}

void QorImportWaveOBJ::ReadFace(QorTextReader& in) {
    if (faceList_.NeedsRoom()) {
        // A face statement takes at least two bytes ("f" and its line end), a corner two (a
        // digit and what ends it): what the list holds and the rest of the file bound both
        // whatever the file says. Made once for the file, and again only after a surface large
        // enough to give its room back, so many groups cost no more than one.
        const uint64_t bound =
            std::min<uint64_t>(in.GetBytesLeft() / 2 + 1 + faceList_.GetCornerCount() + 64, kMaxEntries);
        faceList_.Reserve(static_cast<size_t>(bound), static_cast<size_t>(bound));
    }
    faceList_.BeginFace();
    Count(faces);
    // A corner that does not read ends the face with what it has and skips the rest of the
    // line; the reading goes on with the next statement.
    auto broken = [&](const QorObjCorner* partial) {
        if (partial != nullptr)
            faceList_.AddCorner(*partial);
        in.Clear();
        SkipRestOfLine(in, false);
        Count(skippedLines);
    };
    if (SkipBlanks(in) == 0)
        return;
    for (;;) {
        int c = in.Get();
        if (c != '-' && (c < '0' || c > '9'))
            return;
        in.Unget();
        QorObjCorner corner;
        int32_t n = 0;
        QorTextReader::IntRead read = in.ReadInt(n);
        if (read == QorTextReader::IntRead::kFail) {
            broken(nullptr);
            return;
        }
        corner.position = Resolve(n, read, positions_.size());
        c = in.Get();
        if (c != '/') {
            in.Unget();
        } else {
            if (in.Peek() != '/') {
                read = in.ReadInt(n);
                if (read == QorTextReader::IntRead::kFail) {
                    broken(&corner);
                    return;
                }
                corner.texCoord = Resolve(n, read, texCoords_.size());
            }
            c = in.Get();
            if (c == '/') {
                read = in.ReadInt(n);
                if (read == QorTextReader::IntRead::kFail) {
                    broken(&corner);
                    return;
                }
                corner.normal = Resolve(n, read, normals_.size());
            } else {
                in.Unget();
            }
        }
        faceList_.AddCorner(corner);
        if (SkipBlanks(in) == 0)
            return;
    }
}

void QorImportWaveOBJ::ReadGroup(QorTextReader& in) {
    const QorString name = ReadName(in);
    if (surfacePerGroup != 0) {
        AddMessage(QorString("  - Group: ") + name);
        ++plannedMessages;
        if (mode == kModeImport) {
            CloseSurface();
            if (currentNode_ == nullptr)
                CreateNode(kDefaultNodeName);
        } else {
            CountSurface();
        }
        surfaceName_ = name;
    }
    SkipRestOfLine(in, false);
}

void QorImportWaveOBJ::ReadObject(QorTextReader& in) {
    const QorString name = ReadName(in);
    AddMessage(QorString(" * Object: ") + name);
    if (mode == kModeImport) {
        CloseObject();
        CreateNode(name);
    } else {
        CountSurface();
        Count(plannedNodes);
    }
    surfaceName_ = kDefaultSurfaceName;
    SkipRestOfLine(in, false);
}

void QorImportWaveOBJ::ReadLibraryStatement(QorTextReader& in, const QorString& objPath) {
    std::string word;
    bool lineEnd = false;
    if (!ReadWord(in, word, lineEnd) || word != "tllib") {
        SkipRestOfLine(in, lineEnd);
        return;
    }
    if (!ReadWord(in, word, lineEnd)) {
        SkipRestOfLine(in, lineEnd);
        return;
    }
    // Libraries named on Windows use backslashes.
    std::replace(word.begin(), word.end(), '\\', '/');
    const QorString library = ExtractFilePath(objPath) + QorString(word);
    // A spelling met before names a library read before; a new one is resolved, since one file
    // under many spellings ("a.mtl", "./a.mtl", a link to it) is still one library.
    if (!librarySpellings_.insert(library.ToStdString()).second)
        return;
    std::error_code error;
    std::filesystem::path key = std::filesystem::weakly_canonical(library.ToStdString(), error);
    if (error)
        key = std::filesystem::path(library.ToStdString()).lexically_normal();
    if (librariesRead_.insert(key.string()).second)
        ReadMaterialLibrary(library);
}

void QorImportWaveOBJ::ReadMaterialUse(QorTextReader& in) {
    std::string word;
    bool lineEnd = false;
    if (!ReadWord(in, word, lineEnd) || word != "semtl") {
        SkipRestOfLine(in, lineEnd);
        return;
    }
    if (!ReadWord(in, word, lineEnd)) {
        SkipRestOfLine(in, lineEnd);
        return;
    }
    currentMaterial_ = scene_.FindMaterialId(QorImportScene::SanitiseName(QorString(word)));
}

bool QorImportWaveOBJ::ReadMaterialLibrary(QorString path) {
    if (path.GetLength() < kMinPathLength) {
        AddMessage("Invalid material file.");
        return false;
    }
    QorTextReader in;
    if (!in.Open(path)) {
        AddMessage("Failed to open material file.");
        return false;
    }
    QorString name;
    double ambient[3];
    double diffuse[3];
    double specular[3];
    double dissolve = 1.0;
    double exponent = 0.0;
    int32_t illumination = 1;
    auto defaults = [&] {
        std::fill(ambient, ambient + 3, 0.2);
        std::fill(diffuse, diffuse + 3, 0.8);
        std::fill(specular, specular + 3, 1.0);
        dissolve = 1.0;
        exponent = 0.0;
        illumination = 1;
    };
    auto create = [&] {
        if (!name.IsEmpty())
            CreateMaterial(name, ToColor(ambient), ToColor(diffuse), ToColor(specular), dissolve, exponent,
                           illumination);
    };
    defaults();

    std::string word;
    bool lineEnd = false;
    while (ReadWord(in, word, lineEnd)) {
        if (word == "newmtl") {
            if (!ReadWord(in, word, lineEnd))
                break;
            create();
            defaults();
            name = QorImportScene::SanitiseName(QorString(word));
        } else if (word == "Ka" || word == "Kd" || word == "Ks") {
            double* rgb = word == "Ka" ? ambient : word == "Kd" ? diffuse : specular;
            for (int i = 0; i < 3 && in.ReadDouble(rgb[i]); ++i) {
            }
        } else if (word == "d" || word == "Tr") {
            in.ReadDouble(dissolve);
        } else if (word == "Ns") {
            in.ReadDouble(exponent);
        } else if (word == "illum") {
            in.ReadInt(illumination);
        } else if (word == "map_Ka") {
            if (!ReadWord(in, word, lineEnd))
                break;
        } else {
            SkipRestOfLine(in, lineEnd);
        }
    }
    in.Close();
    create();
    return true;
}

void QorImportWaveOBJ::CreateMaterial(const QorString& name, const QorColor& ambient, const QorColor& diffuse,
                                      const QorColor& specular, double dissolve, double exponent,
                                      int32_t illumination) {
    (void)illumination;
    if (scene_.IsResourceNameTaken(name)) {
        AddMessage(QorString("Material with that name already found - ") + name);
        return;
    }
    if (mode == kModeImport && createMaterials == 0)
        return;
    if (mode == kModeImport) {
        QorImportScene::MaterialLines lines;
        lines.name = name;
        lines.diffuse = diffuse;
        lines.setShader = kSetShader;
        lines.loadShader = kLoadShader;
        auto value = [&lines](const char* input, const QorString& text) {
            lines.values.push_back(QorString("Materials.setvalue \"") + input + "\" " + text);
        };
        value("cAmbientColor", QorImportScene::ColorText(ambient));
        value("cDiffuseColor", QorImportScene::ColorText(diffuse));
        value("cSpecularColor", QorImportScene::ColorText(specular));
        value("fSpecularLevel", QorImportScene::NumberText(1.0));
        value("fSpecularPower", QorImportScene::NumberText(exponent));
        value("fSelfIllumination", QorImportScene::NumberText(0.0));
        value("fKRefract", QorImportScene::NumberText(1.0 - dissolve));
        value("fKReflect", QorImportScene::NumberText(0.0));
        scene_.CreateMaterial(lines);
    }
    Count(materials);
    AddMessage(QorString(" * Material: ") + name);
}

void QorImportWaveOBJ::CreateNode(const QorString& name) {
    ReleaseObject();
    if (wantGroup_ && group_ == nullptr)
        parent_ = group_ = scene_.CreateGroupNode(kGroupName);
    currentNode_ = scene_.CreateObjectNode(parent_, name);
    if (currentNode_ != nullptr)
        made_.push_back(currentNode_);
    currentObject_ = currentNode_ != nullptr ? scene_.CreateObject(currentNode_) : nullptr;
}

void QorImportWaveOBJ::ReleaseObject() {
    if (currentObject_ != nullptr)
        currentObject_->Release();
    currentObject_ = nullptr;
}

void QorImportWaveOBJ::CountSurface() {
    if (faceList_.GetFaceCount() > surfaceStart_)
        Count(plannedSurfaces);
    surfaceStart_ = faceList_.GetFaceCount();
}

void QorImportWaveOBJ::CloseSurface() {
    if (faceList_.IsEmpty())
        return;
    if (currentNode_ == nullptr)
        CreateNode(kDefaultNodeName);
    if (currentNode_ == nullptr || currentObject_ == nullptr) {
        faceList_.Clear();
        return;
    }
    QorSurfacePolygonal* surface =
        QorImportScene::AddSurface(currentNode_, currentObject_, surfaceName_, currentMaterial_);
    BuildSurface(*surface);
    Count(meshObjects);
    unfinished_ = true;
}

void QorImportWaveOBJ::CloseObject() {
    CloseSurface();
    if (unfinished_ && currentNode_ != nullptr && currentObject_ != nullptr)
        scene_.CompleteObjectNode(currentNode_, currentObject_, kCollapsedName);
    unfinished_ = false;
}

void QorImportWaveOBJ::BuildSurface(QorSurfacePolygonal& surface) {
    Tally();
    std::vector<int32_t> vertexOf;
    std::vector<QorObjCorner> corners;
    QorObjCornerIndex::Number(faceList_.GetCorners(), vertexOf, corners, positions_.size());

    int64_t triangleCount = 0;
    int64_t faceCount = 0;
    for (size_t f = 0; f < faceList_.GetFaceCount(); ++f) {
        const int32_t n = faceList_.GetFace(f).GetCornerCount();
        if (n == 3 || n == 4) {
            triangleCount += n - 2;
            faceCount += 1;
        } else if (n > 4) {
            triangleCount += n - 2;
            faceCount += n - 2;
        }
    }
    constexpr int64_t kLimit = std::numeric_limits<int32_t>::max();
    if (triangleCount > kLimit || static_cast<int64_t>(corners.size()) > kLimit) {
        faceList_.Clear();
        return;
    }

    surface.AllocateMesh(static_cast<int32_t>(corners.size()), static_cast<int32_t>(triangleCount),
                         static_cast<int32_t>(faceCount), 0, 0);
    std::vector<QorPolyVertex>& vertices = surface.GetVertices();
    bool missingNormal = false;
    for (size_t v = 0; v < corners.size(); ++v) {
        const QorObjCorner& corner = corners[v];
        const QorVector* position = At(positions_, corner.position);
        const QorVector* normal = At(normals_, corner.normal);
        const QorVector* uvw = At(texCoords_, corner.texCoord);
        missingNormal = missingNormal || corner.normal == -1;
        vertices[v].Set(position != nullptr ? *position : QorVector(0.0, 0.0, 0.0, 1.0),
                        normal != nullptr ? *normal : QorVector(0.0, 0.0, 0.0, 0.0),
                        uvw != nullptr ? static_cast<float>(uvw->x) : 0.0f,
                        uvw != nullptr ? static_cast<float>(uvw->y) : 0.0f,
                        uvw != nullptr ? static_cast<float>(uvw->z) : 0.0f);
    }

    // The file's corner order is reversed when flip Y-Z and flip normals agree.
    const bool reversed = (flipYZ != 0) == (flipNormals != 0);
    std::vector<QorPolyTriangle>& triangles = surface.GetTriangles();
    std::vector<QorPolyFace>& meshFaces = surface.GetFaces();
    int32_t t = 0;
    int32_t m = 0;
    const std::vector<QorObjCorner>& all = faceList_.GetCorners();
    for (size_t f = 0; f < faceList_.GetFaceCount(); ++f) {
        const QorObjFace face = faceList_.GetFace(f);
        const int32_t n = face.GetCornerCount();
        const int32_t* c = vertexOf.data() + (face.GetCorners() - all.data());
        if (n == 3) {
            if (reversed) {
                triangles[static_cast<size_t>(t)].Set(c[2], c[1], c[0]);
                meshFaces[static_cast<size_t>(m++)].SetTriangle(c[2], c[1], c[0], t);
            } else {
                triangles[static_cast<size_t>(t)].Set(c[0], c[1], c[2]);
                meshFaces[static_cast<size_t>(m++)].SetTriangle(c[0], c[1], c[2], t);
            }
            ++t;
        } else if (n == 4) {
            if (reversed) {
                triangles[static_cast<size_t>(t)].Set(c[2], c[1], c[0]);
                triangles[static_cast<size_t>(t + 1)].Set(c[0], c[3], c[2]);
                meshFaces[static_cast<size_t>(m++)].SetQuad(c[3], c[2], c[1], c[0], t, t + 1);
            } else {
                triangles[static_cast<size_t>(t)].Set(c[0], c[1], c[2]);
                triangles[static_cast<size_t>(t + 1)].Set(c[2], c[3], c[0]);
                meshFaces[static_cast<size_t>(m++)].SetQuad(c[0], c[1], c[2], c[3], t, t + 1);
            }
            t += 2;
        } else if (n > 4) {
            for (int32_t k = 0; k + 2 < n; ++k, ++t) {
                if (reversed) {
                    triangles[static_cast<size_t>(t)].Set(c[k + 2], c[k + 1], c[0]);
                    meshFaces[static_cast<size_t>(m++)].SetTriangle(c[k + 2], c[k + 1], c[0], t);
                } else {
                    triangles[static_cast<size_t>(t)].Set(c[0], c[k + 1], c[k + 2]);
                    meshFaces[static_cast<size_t>(m++)].SetTriangle(c[0], c[k + 1], c[k + 2], t);
                }
            }
        }
    }

    // The face list and the corner numbering are used up once the vertices and triangles hold
    // them: the mesh update below need not find them still held.
    faceList_.Empty();
    std::vector<int32_t>().swap(vertexOf);
    LinkRings(corners, positions_.size(), vertices);
    std::vector<QorObjCorner>().swap(corners);

    surface.UpdateMesh(0);
    if (missingNormal)
        surface.ComputeVertexNormals();
}
