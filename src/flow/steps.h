#pragma once
// Flows as tables of steps.
//
// Each step is an action, a one-line conditional (a test, then an action) or
// a transfer of control. Every step starts with the break check and is a
// resumption point of the error trap; a conditional's action is a second
// one, so a test that fails still runs its action. Steps that other steps
// jump to carry a label; a transfer names a flow and, optionally, a label
// in it.

#include <functional>
#include <string_view>
#include <vector>

#include "flow/app.h"

namespace vs {

enum class FlowId {
  StartUp,
  StartUpCheck,
  MainMenu,
  DriveSelection,
  Labeling,
  NumberEntry,
  Retrieval,
  DiskView,
  TerminateDialog,
  ErrorPrompt,
};

struct Target {
  FlowId flow;
  std::string_view label = {};
};

// What happens after a step's action.
struct Next {
  enum class Kind { Proceed, Jump, Transfer, Resume } kind = Kind::Proceed;
  Target target{FlowId::StartUp};

  static Next proceed() { return {}; }
  static Next jump(std::string_view label) { return {Kind::Jump, {FlowId::StartUp, label}}; }
  static Next transfer(FlowId flow, std::string_view label = {}) { return {Kind::Transfer, {flow, label}}; }
  static Next resume() { return {Kind::Resume, {}}; }
};

using Test = std::function<bool(App&)>;
using Action = std::function<Next(App&)>;

struct Step {
  std::string_view label;  // "" unless another step jumps here
  Test test;               // empty for an unconditional step
  Action action;
  bool breakCheck = true;  // false only inside runs of plain assignments
};

struct Flow {
  FlowId id;
  std::vector<Step> steps;
  // Where control goes after the last step (when it did not leave itself,
  // or when it failed).
  Target continuesAt;
};

// Builders that keep the tables readable.
namespace steps {

template <typename F>
Action asAction(F f) {
  if constexpr (std::is_same_v<std::invoke_result_t<F, App&>, Next>) {
    return Action(std::move(f));
  } else {
    return [f = std::move(f)](App& a) {
      f(a);
      return Next::proceed();
    };
  }
}

// An action step.
template <typename F>
Step Do(F f) {
  return Step{{}, {}, asAction(std::move(f))};
}
// A labelled action step.
template <typename F>
Step At(std::string_view label, F f) {
  return Step{label, {}, asAction(std::move(f))};
}
// If test: action.
template <typename F>
Step If(Test test, F f) {
  return Step{{}, std::move(test), asAction(std::move(f))};
}
// The actions that transfer control.
inline Action JumpTo(std::string_view label) {
  return [label](App&) { return Next::jump(label); };
}
inline Action GoTo(FlowId flow, std::string_view label = {}) {
  return [flow, label](App&) { return Next::transfer(flow, label); };
}
// A step that only transfers control.
inline Step Jump(std::string_view label) { return Step{{}, {}, JumpTo(label)}; }
inline Step Go(FlowId flow, std::string_view label = {}) { return Step{{}, {}, GoTo(flow, label)}; }

// A step without a break check of its own.
inline Step unchecked(Step s) {
  s.breakCheck = false;
  return s;
}
inline Step labelled(std::string_view label, Step s) {
  s.label = label;
  return s;
}

}  // namespace steps

}  // namespace vs
