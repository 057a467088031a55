# Empty dependencies file for volstamp_test_support.
# This may be replaced when dependencies are built.
