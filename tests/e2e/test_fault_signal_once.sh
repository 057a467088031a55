#!/usr/bin/env bash
# Every signal the command runner sends reaches each process of the command
# once, also when the machine is slow between the runner's kill(2) calls:
# the runner's own tests of the break key and of ending signals, with every
# kill slowed by 300 ms (a busy machine lets the command take the first
# signal before the next call; a second one to the same process was a
# second "INT" in the command's report).
source "$(dirname "$0")/lib.sh" "$1"
e2e_need_strace
strace -qq -o /dev/null -e trace=kill -e inject=kill:delay_exit=300000 \
  "$BUILD/tests/unit_tests" --gtest_brief=1 \
  --gtest_filter='CommandRunnerTest.BreakKey*:CommandRunnerTest.EndOfInput*:CommandRunnerTest.*Signal*'
echo "each signal once, with slow kills: ok"
