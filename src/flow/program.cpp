/*
 * Registers the ten flows, then runs from StartUp; registration comes first because each transfer
 * looks its flow up by id.
 */
#include "flow/flows.h"

namespace vs {

void registerFlows(StepRunner& runner) {
  for (const Flow* flow :
       {&startUpFlow(), &storedNumberCheckFlow(), &mainMenuFlow(), &driveSelectionFlow(), &labelingFlow(),
        &numberEntryFlow(), &retrievalFlow(), &diskViewFlow(), &terminateDialogFlow(), &errorPromptFlow()})
    runner.add(*flow);
}

void runVolstamp(StepRunner& runner) {
  registerFlows(runner);
  runner.run({FlowId::StartUp});
}

}  // namespace vs
