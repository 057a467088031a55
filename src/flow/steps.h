#pragma once
// Flows as tables of steps.
//
// Each step is an action, a one-line conditional (a test, then an action) or
// a transfer of control, each named by what it does. Every step starts
// with the break check and is a resumption point of the error trap; a
// conditional's action is a second one, so a test that fails still runs its
// action. A jump names the step it goes to; a transfer names a flow and,
// optionally, a step in it.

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
  std::string_view step = {};  // the name of the step; "" for the first
};

// What happens after a step's action.
struct Next {
  enum class Kind { Proceed, Jump, Transfer, Resume } kind = Kind::Proceed;
  Target target{FlowId::StartUp};

  static Next proceed() { return {}; }
  static Next jump(std::string_view step) { return {Kind::Jump, {FlowId::StartUp, step}}; }
  static Next transfer(FlowId flow, std::string_view step = {}) { return {Kind::Transfer, {flow, step}}; }
  static Next resume() { return {Kind::Resume, {}}; }
};

using Test = std::function<bool(App&)>;
using Action = std::function<Next(App&)>;

struct Step {
  std::string_view name;   // what the step does; jumps name the step they go to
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
Step Do(std::string_view name, F f) {
  return Step{name, {}, asAction(std::move(f))};
}
// A one-line conditional: if the test holds, the action.
template <typename F>
Step If(std::string_view name, Test test, F f) {
  return Step{name, std::move(test), asAction(std::move(f))};
}
// The actions that transfer control: to a step of this flow, or to a flow
// (at its start or at a named step).
inline Action JumpTo(std::string_view step) {
  return [step](App&) { return Next::jump(step); };
}
inline Action GoTo(FlowId flow, std::string_view step = {}) {
  return [flow, step](App&) { return Next::transfer(flow, step); };
}
// A step that only transfers control.
inline Step Jump(std::string_view name, std::string_view step) { return Step{name, {}, JumpTo(step)}; }
inline Step Go(std::string_view name, FlowId flow, std::string_view step = {}) {
  return Step{name, {}, GoTo(flow, step)};
}

// A step without a break check of its own.
inline Step unchecked(Step s) {
  s.breakCheck = false;
  return s;
}

}  // namespace steps

}  // namespace vs
