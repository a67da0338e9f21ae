/*
 * Keeps the faults found while a program is read, dropping exact repeats and faults that follow
 * from an earlier one, and throws them together as one CompileError sorted by line and column.
 * add() collects faults and stops reading by throwing Stop once the list is full; raise() then
 * reports them.
 */
#include "diagnostics.hpp"

#include <algorithm>

namespace tavro::hostrt::basic {

void FaultList::add(const CompileError& fault, bool following) {
    // A following fault is dropped whenever any fault is already kept, so it survives only as the
    // first one.
    if (following && !faults_.empty()) return;
    for (const CompileError& f : faults_) {
        if (f.line == fault.line && f.column == fault.column && f.message == fault.message) return;
    }
    // The list holds at most maxReportedFaults: the next distinct fault is not kept; it sets
    // truncated and stops reading.
    if (faults_.size() == maxReportedFaults) {
        truncated_ = true;
        throw Stop{};
    }
    faults_.push_back(CompileError{fault.line, fault.column, fault.message});
}

void FaultList::raise() const {
    std::vector<CompileError> sorted = faults_;
    // stable_sort keeps faults with the same line and column in the order they were found.
    std::stable_sort(sorted.begin(), sorted.end(), [](const CompileError& a, const CompileError& b) {
        return a.line != b.line ? a.line < b.line : a.column < b.column;
    });
    // front() needs a non-empty list, so raise must only be called after at least one fault was
    // added.
    CompileError first = sorted.front();
    first.further.assign(sorted.begin() + 1, sorted.end());
    first.truncated = truncated_;
    throw first;
}

}  // namespace tavro::hostrt::basic
