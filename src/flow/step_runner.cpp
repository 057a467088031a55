/*
 * Interprets the flow tables: the main loop holds a flow and a step index, does the break check,
 * the test and the action of that step, then moves as the returned Next says. A failure thrown by
 * a test or an action goes to the trap with a location number, and once the trap returns the loop
 * carries on at the next resumption point. Flows must be added before the run, because transfers
 * look their target up in flows_, which keeps only pointers to them.
 */
#include "flow/step_runner.h"

#include <stdexcept>

namespace vs {

StepRunner::StepRunner(const Services& services) : app_(services, *this) {}

void StepRunner::add(const Flow& flow) {
  // Jumps find steps by name, so the names of a flow must not repeat.
  for (std::size_t i = 0; i < flow.steps.size(); ++i)
    for (std::size_t j = i + 1; j < flow.steps.size(); ++j)
      if (flow.steps[i].name == flow.steps[j].name)
        throw std::logic_error("step name used twice: " + std::string(flow.steps[i].name));
  flows_[flow.id] = &flow;
}

std::uint32_t StepRunner::location(FlowId flow, std::size_t step) {
  // Flow number in the high half, step number in the low, both counted from 1: the first step of
  // StartUp is 0x00010001. Flow numbers stay below 0x8000, the bit that marks screen procedures.
  return (static_cast<std::uint32_t>(flow) + 1u) << 16 | static_cast<std::uint32_t>(step + 1u);
}

std::size_t StepRunner::indexOf(const Flow& flow, std::string_view name) const {
  if (name.empty()) return 0;
  for (std::size_t i = 0; i < flow.steps.size(); ++i)
    if (flow.steps[i].name == name) return i;
  throw std::logic_error("no step named " + std::string(name));
}

StepRunner::Position StepRunner::resolve(Target target) const {
  const auto it = flows_.find(target.flow);
  if (it == flows_.end()) throw std::logic_error("flow not registered");
  return {it->second, indexOf(*it->second, target.step)};
}

void StepRunner::checkBreak() {
  if (app_.keyboard.checkBreak() == BreakCheck::Break) app_.trap.breakEnd();
}

void StepRunner::handle(const Failure& failure, std::uint32_t where) { app_.trap.route(failure, where); }

void StepRunner::armWithHandler(FlowId handler) {
  handler_ = handler;
  app_.trap.armErrorTrap([this] { runHandler(); });
}

// The handler's own steps: a failure among them is fatal, and its last step
// resumes the interrupted flow.
void StepRunner::runHandler() {
  const Flow& flow = *resolve({handler_}).flow;
  for (std::size_t i = 0; i < flow.steps.size(); ++i) {
    const Step& step = flow.steps[i];
    if (step.breakCheck) checkBreak();
    try {
      if (step.test && !step.test(app_)) continue;
      // A handler flow runs straight through: only Resume is heeded, while a Jump or Transfer has
      // no effect here.
      if (step.action(app_).kind == Next::Kind::Resume) break;
    } catch (const Failure& failure) {
      app_.trap.route(failure, location(flow.id, i));
    }
  }
  app_.trap.resumeNext();
}

void StepRunner::runProcedure(std::uint16_t id, const Procedure& procedure) {
  for (std::size_t i = 0; i < procedure.size(); ++i) {
    checkBreak();
    try {
      procedure[i](app_);
    } catch (const Failure& failure) {
      handle(failure, static_cast<std::uint32_t>(0x8000u | id) << 16 | static_cast<std::uint32_t>(i + 1));
    }
  }
}

void StepRunner::run(Target start) {
  Position at = resolve(start);
  for (;;) {
    if (at.step >= at.flow->steps.size()) {
      at = resolve(at.flow->continuesAt);
      continue;
    }
    const Step& step = at.flow->steps[at.step];
    const std::uint32_t where = location(at.flow->id, at.step);
    if (step.breakCheck) checkBreak();
    if (step.test) {
      bool holds = true;  // a test that fails runs its action
      try {
        holds = step.test(app_);
      } catch (const Failure& failure) {
        handle(failure, where);
      }
      if (!holds) {
        ++at.step;
        continue;
      }
    }
    Next next;
    try {
      next = step.action(app_);
    } catch (const Failure& failure) {
      // A failed action counts as done: the jump or transfer it might have returned is lost and
      // the next step follows.
      handle(failure, where);
      ++at.step;
      continue;
    }
    switch (next.kind) {
      case Next::Kind::Proceed:
      case Next::Kind::Resume:
        ++at.step;
        break;
      case Next::Kind::Jump:
        // Next::jump fills target.flow with StartUp as a filler, so only the step name is read,
        // and it is looked up in the current flow.
        at.step = indexOf(*at.flow, next.target.step);
        break;
      case Next::Kind::Transfer:
        at = resolve(next.target);
        break;
    }
  }
}

}  // namespace vs
