#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "change_run/ChangeRunHost.h"

namespace nerika::test {

// A window stand-in for the change run: answers the confirmation as told and
// keeps what the run showed.
class RecordingHost : public ChangeRunHost {
public:
    Answer answer = Answer::Ok;
    // Runs while the confirmation is open, after the list was taken.
    std::function<void()> duringConfirmation;

    // The text of each message shown, its kind and its reason.
    std::vector<std::string> messages;
    std::vector<ChangeRunMessage::Kind> kinds;
    std::vector<Failure> reasons;
    std::vector<Pointer> pointerAtMessage;
    int confirmations = 0;
    std::vector<std::string> listed;
    std::string countCaption;

    Pointer pointer = Pointer::Arrow;
    std::vector<Pointer> pointerChanges;

    bool progressVisible = false;
    bool progressEverShown = false;
    int progressMaximum = -1;
    std::vector<int> progressValues;
    bool valueSetWhileHidden = false;
    bool valuePassedMaximum = false;

    // The bar while the copy of copy mode runs (before the confirmation):
    // its maximum (the files to copy) and its values (the files copied).
    // The fields above record the bar of the change loop alone.
    bool copyShown = false;
    int copyMaximum = -1;
    std::vector<int> copyValues;

    // The bar while a copy, or what a copy replaced, is removed or put back:
    // each such phase's total and its values.
    std::vector<int> removalTotals;
    std::vector<int> removalValues;

    // Every phase begun, in order, and whether the input was frozen when it
    // began; whether the input is frozen now, and whether a message or the
    // confirmation ever came while it was.
    std::vector<Phase> phases;
    std::vector<bool> frozenAtPhase;
    bool inputFrozen = false;
    bool askedWhileFrozen = false;

    struct TargetOutcome {
        std::string path;
        bool changed = false;
        Failure failure;
        // The bar's value when the outcome came (-1 when none was set yet).
        int barValue = -1;
    };
    std::vector<TargetOutcome> outcomes;

    void showMessage(ChangeRunMessage::Kind kind, const Failure& reason) override
    {
        askedWhileFrozen = askedWhileFrozen || inputFrozen;
        messages.emplace_back(ChangeRunMessage::text(kind));
        kinds.push_back(kind);
        reasons.push_back(reason);
        pointerAtMessage.push_back(pointer);
    }

    Answer confirmTargets(PathArrayView targets, const std::string& caption) override
    {
        askedWhileFrozen = askedWhileFrozen || inputFrozen;
        ++confirmations;
        listed = targets.strings();
        countCaption = caption;
        if (duringConfirmation)
            duringConfirmation();
        return answer;
    }

    void beginPhase(Phase phase, int total) override
    {
        phases.push_back(phase);
        frozenAtPhase.push_back(inputFrozen);
        m_phase = phase;
        progressVisible = true;
        if (phase == Phase::Copy) {
            copyShown = true;
            copyMaximum = total;
        } else if (phase == Phase::Change) {
            progressEverShown = true;
            progressMaximum = total;
        } else {
            removalTotals.push_back(total);
        }
    }

    void endPhase() override
    {
        progressVisible = false;
        m_phase.reset();
    }

    void freezeInput(bool frozen) override { inputFrozen = frozen; }

    void setProgressValue(int value) override
    {
        if (!m_phase) {
            valueSetWhileHidden = true;
            return;
        }
        if (m_phase != Phase::Change && m_phase != Phase::Copy) {
            removalValues.push_back(value);
            valuePassedMaximum = valuePassedMaximum || value > removalTotals.back();
            return;
        }
        if (m_phase == Phase::Copy) {
            copyValues.push_back(value);
            valuePassedMaximum = valuePassedMaximum || value > copyMaximum;
            return;
        }
        progressValues.push_back(value);
        valueSetWhileHidden = valueSetWhileHidden || !progressVisible;
        valuePassedMaximum = valuePassedMaximum || value > progressMaximum;
    }

    void setPointer(Pointer newPointer) override
    {
        pointer = newPointer;
        pointerChanges.push_back(newPointer);
    }

    void targetChanged(const std::string& path, bool changed, const Failure& failure) override
    {
        outcomes.push_back({path, changed, failure, progressValues.empty() ? -1 : progressValues.back()});
    }

private:
    std::optional<Phase> m_phase;
};

} // namespace nerika::test
