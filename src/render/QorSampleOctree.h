#pragma once

#include <cstdint>
#include <vector>

// One final-gather result (184 bytes in the final-gather file).
struct QorIrradianceSample {
    double position[4] = {0.0, 0.0, 0.0, 0.0};
    double normal[4] = {0.0, 0.0, 0.0, 0.0};
    float value[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float translational[3][4] = {};
    float rotational[3][4] = {};
    double harmonicDistance = 0.0;
};
static_assert(sizeof(QorIrradianceSample) == 184, "samples are stored as they are");

// What a lookup reads of a sample is a number, its normal has a direction and its distance, by
// which the lookup divides, is above zero as every gathered one is: what the cache file may bring.
bool QorIsSoundSample(const QorIrradianceSample& sample);

// A search for the nearest samples within a radius; the lists belong to the caller.
struct QorSampleQuery {
    double position[4] = {0.0, 0.0, 0.0, 0.0};
    std::vector<QorIrradianceSample*> results;
    std::vector<double> distances;
    int32_t found = 0;
    int32_t maximum = 1;
    double radius = 0.0;
};

// The octree node of the irradiance cache; leaves hold up to 8 samples (owned).
class QorSampleOctree {
public:
    static constexpr int32_t kEntries = 8;
    static constexpr int32_t kInterior = -1;

    QorSampleOctree() = default;
    QorSampleOctree(double x, double y, double z, double halfSize, int32_t depth = 0);
    ~QorSampleOctree();
    QorSampleOctree(const QorSampleOctree&) = delete;
    QorSampleOctree& operator=(const QorSampleOctree&) = delete;

    // Takes ownership; false when the sample was not filed (its path is too deep) and was deleted.
    bool Insert(QorIrradianceSample* sample);
    void Gather(QorSampleQuery& query) const;
    int32_t CountSamples() const;
    void CollectSamples(std::vector<QorIrradianceSample*>& list) const;
    void Free();

    int32_t GetCount() const { return count_; }
    int32_t GetDepth() const { return depth_; }
    const QorSampleOctree* GetChild(int index) const { return children_[index]; }
    const QorIrradianceSample* GetEntry(int index) const { return entries_[index]; }
    const double* GetCentre() const { return centre_; }
    double GetHalfSize() const { return halfSize_; }
    int ChildIndex(const double* position) const;

private:
    void Split();

    QorSampleOctree* children_[8] = {};
    QorIrradianceSample* entries_[8] = {};
    int32_t count_ = 0;
    int32_t depth_ = 0;
    double centre_[3] = {0.0, 0.0, 0.0};
    double halfSize_ = 0.0;
};
