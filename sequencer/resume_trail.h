#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "sequencer/resume_point.h"
#include "synth/sample_rate.h"

// The resume points a render leaves behind: one every `spacing` rows (the
// fewest rows, a power of two, that last a set time: a second unless told
// otherwise), so that getting back to any row of the song renders fewer
// rows than that. They stay
// within a memory budget: when the next point would pass it, the spacing
// doubles and the points off the wider grid go.
//
// Points are shared, never changed: a trail copied for an edited song
// holds the same points as the one it came from.
class ResumeTrail {
public:
    // 32 MiB: some 600 points of the shipped song (about 50 KB each), many
    // more than its two minutes need at a second apart.
    static constexpr std::size_t defaultBudget = std::size_t{32} << 20;

    static constexpr std::uint32_t defaultSpacingSamples = sampleRate;

    explicit ResumeTrail(std::size_t budget = defaultBudget, std::uint32_t spacingSamples = defaultSpacingSamples)
        : budget_(budget), spacingSamples_(spacingSamples)
    {
    }

    // Forgets every point; a song with rows of `rowSamples` samples follows.
    void clear(std::uint32_t rowSamples);
    // A point belongs before row `row` and is not held yet. Row 0 never
    // needs one: the song's start serves.
    bool due(std::uint32_t row) const;
    // Keeps the point (one that is not complete is dropped), thinning the
    // trail if it passes the budget.
    void add(std::shared_ptr<const ResumePoint> point);
    // The latest point at or before row `row`; null when there is none.
    std::shared_ptr<const ResumePoint> latest(std::uint32_t row) const;
    // Drops the points after row `row` (an edit changed what follows).
    void keepUpTo(std::uint32_t row);
    // The point before row `row` exactly; null when there is none.
    std::shared_ptr<const ResumePoint> at(std::uint32_t row) const;
    // Adds the points of `other` from row `first` to row `last` that are
    // due here (their state serves this trail's song as well).
    void takeUp(const ResumeTrail& other, std::uint32_t first, std::uint32_t last);

    std::size_t size() const { return points_.size(); }
    std::size_t bytes() const { return bytes_; }
    std::size_t budget() const { return budget_; }
    std::uint32_t spacingSamples() const { return spacingSamples_; }
    std::uint32_t spacing() const { return spacing_; }

private:
    void thin();

    std::size_t budget_;
    std::uint32_t spacingSamples_;
    std::uint32_t spacing_ = 1;
    std::size_t bytes_ = 0;
    std::vector<std::shared_ptr<const ResumePoint>> points_;  // by row
};
