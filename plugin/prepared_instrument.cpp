/*
 * Clones the prototype copyCount times into a vector reserved for that many, and keeps none unless
 * every clone succeeds; take and giveBack then use the vector as a stack, and take resets a copy
 * before handing it out.
 */
#include "plugin/prepared_instrument.h"

#include <utility>

PreparedInstrument::PreparedInstrument(InstrumentTree prototype) : prototype_(std::move(prototype))
{
    if (!prototype_) {
        return;
    }
    copies_.reserve(copyCount);
    for (std::size_t i = 0; i < copyCount; ++i) {
        InstrumentTree copy(prototype_->cloneTree());
        if (!copy) {
            copies_.clear();
            return;
        }
        copies_.push_back(std::move(copy));
    }
    ready_ = true;
}

InstrumentTree PreparedInstrument::take()
{
    if (copies_.empty()) {
        return nullptr;
    }
    InstrumentTree copy = std::move(copies_.back());
    copies_.pop_back();
    copy->resetTree();
    return copy;
}

void PreparedInstrument::giveBack(InstrumentTree copy)
{
    // Keeping the size below capacity means push_back never reallocates; a copy beyond that is not
    // kept.
    if (copy && copies_.size() < copies_.capacity()) {
        copies_.push_back(std::move(copy));
    }
}
