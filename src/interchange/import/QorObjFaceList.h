#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

// One corner of a Wavefront OBJ face: zero-based indices of its position, texture coordinate and
// normal as resolved when the face was read; -1 where the corner gives none.
struct QorObjCorner {
    int32_t position = -1;
    int32_t texCoord = -1;
    int32_t normal = -1;
    bool operator==(const QorObjCorner& other) const {
        return position == other.position && texCoord == other.texCoord && normal == other.normal;
    }
};

// A face as read: a view of its corners in the face list.
class QorObjFace {
public:
    QorObjFace() = default;
    QorObjFace(const QorObjCorner* corners, int32_t count) : corners_(corners), count_(count) {}
    int32_t GetCornerCount() const { return count_; }
    // (-1, -1, -1) outside the face.
    QorObjCorner GetCorner(int index) const { return index >= 0 && index < count_ ? corners_[index] : QorObjCorner(); }
    const QorObjCorner* GetCorners() const { return corners_; }

private:
    const QorObjCorner* corners_ = nullptr;
    int32_t count_ = 0;
};

// The faces gathered for the surface being read, their corners kept in one array: a face costs its
// corners and one offset, not a record of its own.
class QorObjFaceList {
public:
    void Clear() {
        std::vector<QorObjCorner>().swap(corners_);
        std::vector<size_t>().swap(starts_);
    }
    // The faces let go. The room of a small surface is kept for the next, untouched room costing
    // nothing: a file of many small groups makes its room once, not once a group. A large
    // surface gives its memory back.
    void Empty() {
        if (corners_.size() > kKeptCorners) {
            Clear();
            return;
        }
        corners_.clear();
        starts_.clear();
    }
    bool IsEmpty() const { return starts_.empty(); }
    size_t GetFaceCount() const { return starts_.size(); }
    size_t GetCornerCount() const { return corners_.size(); }
    // Room made for this many faces and corners where it can be had: a list grown by doubling
    // holds its last copy twice over while it moves. Room never touched costs no memory.
    void Reserve(size_t faces, size_t corners) {
        try {
            starts_.reserve(faces);
            corners_.reserve(corners);
        } catch (const std::bad_alloc&) {
        }
    }
    size_t GetFaceRoom() const { return starts_.capacity(); }
    // True when another face might have to move the list: no room made yet, or the room kept from
    // a small surface running out.
    bool NeedsRoom() const {
        return starts_.size() == starts_.capacity() || corners_.size() + kCornerSlack > corners_.capacity();
    }
    void BeginFace() { starts_.push_back(corners_.size()); }
    // Appends to the face begun last.
    void AddCorner(const QorObjCorner& corner) { corners_.push_back(corner); }
    // An empty face outside the list.
    QorObjFace GetFace(size_t index) const {
        if (index >= starts_.size())
            return QorObjFace();
        const size_t end = index + 1 < starts_.size() ? starts_[index + 1] : corners_.size();
        return QorObjFace(corners_.data() + starts_[index], static_cast<int32_t>(end - starts_[index]));
    }
    const std::vector<QorObjCorner>& GetCorners() const { return corners_; }

    // The room an emptied list keeps at most: 64 K corners, 768 KB and their offsets.
    static constexpr size_t kKeptCorners = size_t{1} << 16;
    static constexpr size_t kCornerSlack = 64;

private:
    std::vector<QorObjCorner> corners_;
    std::vector<size_t> starts_;
};
