# Empty dependencies file for scenario_tests.
# This may be replaced when dependencies are built.
