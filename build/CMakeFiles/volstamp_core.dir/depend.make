# Empty dependencies file for volstamp_core.
# This may be replaced when dependencies are built.
