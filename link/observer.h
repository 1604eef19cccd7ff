#pragma once
#include <string>

#include "link/update_failure.h"

namespace tarvel {

// How the engine reports to whoever drives it (the wizard's pages, the command-line
// tool). Calls come from the thread that runs the engine.
class EngineObserver {
  public:
    virtual ~EngineObserver() = default;
    // The status line's new text, character for character.
    virtual void onStatus(const std::string& text) { (void)text; }
    // The progress bar: position within 0..maximum.
    virtual void onProgress(int position, int maximum) {
        (void)position;
        (void)maximum;
    }
    // An update ended without success: what happened, just before its result is returned.
    virtual void onFailure(const UpdateFailure& failure) { (void)failure; }
};

// Tracks a progress bar's position: plain steps, and steps taken only while the bar is
// below a target, which is how each sequence moves the bar towards its share of the work.
class ProgressTracker {
  public:
    explicit ProgressTracker(EngineObserver& observer, int maximum = 100)
        : observer_(observer), maximum_(maximum) {}
    void reset(int maximum) {
        maximum_ = maximum;
        position_ = 0;
        observer_.onProgress(position_, maximum_);
    }
    void step() {
        if (position_ < maximum_) ++position_;
        observer_.onProgress(position_, maximum_);
    }
    void stepBelow(long long target) {
        if (position_ < target) step();
    }

  private:
    EngineObserver& observer_;
    int maximum_;
    int position_ = 0;
};

}  // namespace tarvel
