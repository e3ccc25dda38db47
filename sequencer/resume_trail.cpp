/*
 * Holds resume points sorted by row in a vector, searched with lower_bound and upper_bound. clear
 * sets the starting spacing from the row length. add admits only complete points that are due on
 * the current grid, and widens the grid while the byte total is over budget. keepUpTo and takeUp
 * let a trail be cut back after an edit and refilled from another trail's shared points. bytes_ is
 * the sum of the held points' bytes and is adjusted at every insert and erase.
 */
#include "sequencer/resume_trail.h"

#include <algorithm>

namespace {

// 2^31 is the largest power of two a uint32_t holds, so doubling spacing_ up to this cap never
// overflows.
constexpr std::uint32_t widestSpacing = std::uint32_t{1} << 31;

bool before(const std::shared_ptr<const ResumePoint>& point, std::uint32_t row)
{
    return point->row() < row;
}

}  // namespace

void ResumeTrail::clear(std::uint32_t rowSamples)
{
    points_.clear();
    bytes_ = 0;
    spacing_ = 1;
    // With spacingSamples 48000 and rowSamples 5000, spacing runs 1, 2, 4, 8, 16 and stops at 16,
    // since 16 × 5000 = 80000 ≥ 48000. The product is taken in 64 bits so it cannot wrap.
    while (std::uint64_t{spacing_} * rowSamples < spacingSamples_) {
        spacing_ *= 2;
    }
}

bool ResumeTrail::due(std::uint32_t row) const
{
    if (row == 0 || row % spacing_ != 0) {
        return false;
    }
    const auto at = std::lower_bound(points_.begin(), points_.end(), row, before);
    // `at` is the first point at or after `row`. The row is due only when no point already sits at
    // exactly that row, so the same row is never held twice.
    return at == points_.end() || (*at)->row() != row;
}

void ResumeTrail::add(std::shared_ptr<const ResumePoint> point)
{
    if (!point->complete() || !due(point->row())) {
        return;
    }
    bytes_ += point->bytes();
    points_.insert(std::lower_bound(points_.begin(), points_.end(), point->row(), before), std::move(point));
    // Each doubling drops the points that fall off the wider grid. At the cap the loop stops even
    // if the total is still over budget.
    while (bytes_ > budget_ && spacing_ < widestSpacing) {
        spacing_ *= 2;
        thin();
    }
}

void ResumeTrail::thin()
{
    std::erase_if(points_, [this](const auto& point) {
        const bool off = point->row() % spacing_ != 0;
        // erase_if calls the predicate once per point, so the bytes of each point it drops are
        // subtracted here.
        bytes_ -= off ? point->bytes() : 0;
        return off;
    });
}

std::shared_ptr<const ResumePoint> ResumeTrail::latest(std::uint32_t row) const
{
    const auto after = std::upper_bound(points_.begin(), points_.end(), row,
                                         [](std::uint32_t r, const auto& point) { return r < point->row(); });
    // upper_bound finds the first point after `row`; the one before it is the latest at or before
    // `row`.
    return after == points_.begin() ? nullptr : *(after - 1);
}

void ResumeTrail::keepUpTo(std::uint32_t row)
{
    const auto after = std::upper_bound(points_.begin(), points_.end(), row,
                                        [](std::uint32_t r, const auto& point) { return r < point->row(); });
    for (auto it = after; it != points_.end(); ++it) {
        bytes_ -= (*it)->bytes();
    }
    points_.erase(after, points_.end());
}

std::shared_ptr<const ResumePoint> ResumeTrail::at(std::uint32_t row) const
{
    const auto found = std::lower_bound(points_.begin(), points_.end(), row, before);
    return found != points_.end() && (*found)->row() == row ? *found : nullptr;
}

void ResumeTrail::takeUp(const ResumeTrail& other, std::uint32_t first, std::uint32_t last)
{
    for (auto it = std::lower_bound(other.points_.begin(), other.points_.end(), first, before);
         it != other.points_.end() && (*it)->row() <= last; ++it) {
        // add checks completeness and due-ness against this trail's own spacing, so points from a
        // finer-spaced trail are taken only where they land on this grid.
        add(*it);
    }
}
