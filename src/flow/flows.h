#pragma once
// Every flow of the program, and the program's entry.

#include "flow/step_runner.h"

namespace vs {

const Flow& startUpFlow();
const Flow& storedNumberCheckFlow();
const Flow& mainMenuFlow();
const Flow& driveSelectionFlow();
const Flow& labelingFlow();
const Flow& numberEntryFlow();
const Flow& retrievalFlow();
const Flow& diskViewFlow();
const Flow& terminateDialogFlow();
const Flow& errorPromptFlow();

void registerFlows(StepRunner& runner);
// Runs the program from start-up until it ends (ProgramExit propagates).
[[noreturn]] void runVolstamp(StepRunner& runner);

}  // namespace vs
