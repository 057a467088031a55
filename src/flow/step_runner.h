#pragma once
// Runs the flows: one step after the other, the break check at the start of
// each, a failure handed to the error trap and execution resumed at the next
// resumption point. Screen procedures run through the same runner with a
// resumption point per step.

#include <functional>
#include <map>
#include <vector>

#include "flow/steps.h"

namespace vs {

using Procedure = std::vector<std::function<void(App&)>>;

class StepRunner {
 public:
  explicit StepRunner(const Services& services);

  void add(const Flow& flow);
  App& app() { return app_; }

  // Arms the trap with the error prompt flow as its handler.
  void armWithHandler(FlowId handler);
  // Runs from `start` until the program ends (ProgramExit propagates).
  [[noreturn]] void run(Target start);
  // Runs the steps of a screen procedure, each a resumption point.
  void runProcedure(std::uint16_t id, const Procedure& procedure);

 private:
  struct Position {
    const Flow* flow;
    std::size_t step;
  };
  Position resolve(Target target) const;
  std::size_t indexOf(const Flow& flow, std::string_view name) const;
  void checkBreak();
  void handle(const Failure& failure, std::uint32_t location);
  void runHandler();
  static std::uint32_t location(FlowId flow, std::size_t step);

  App app_;
  std::map<FlowId, const Flow*> flows_;
  FlowId handler_ = FlowId::ErrorPrompt;
};

}  // namespace vs
